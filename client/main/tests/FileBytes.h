#pragma once
// Reading and writing a whole file's bytes in tests of the file formats.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace qelu::test {

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Empty when the file cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace qelu::test
