#pragma once
// A CSV address book as the import reads it: the encoding found, the column titles of the
// first record and the records after it, with what went wrong said in the program's words.
//
// Refused outright (problem() set, no records): a file that cannot be read, a file over
// kMaxBytes, a binary file, a file without any record after the titles. Read with a
// warning: bytes invalid in the encoding (replaced), a quote never closed (read on as an
// ordinary character from there). Lines that hold nothing but separators and blanks are
// skipped; every other record is kept, however many values it has.

#include "contacts/CsvText.h"

#include <QByteArrayView>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

namespace contacts {

class CsvReader;

class CsvDocument {
public:
    enum class Problem {
        None,
        Unreadable,
        TooLarge,
        Binary,
        NoRecords, // empty, or titles only
    };
    // Larger files are refused: an address book of 32 MB already holds some 100,000
    // contacts, and the whole file is kept in memory while it is uploaded.
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

    static CsvDocument readFile(const QString& path);
    static CsvDocument fromBytes(QByteArray raw);

    CsvDocument();
    ~CsvDocument();
    CsvDocument(CsvDocument&&) noexcept;
    CsvDocument& operator=(CsvDocument&&) noexcept;

    Problem problem() const { return m_problem; }
    // The message shown for problem(); empty when there is none.
    QString problemMessage() const;
    QStringList warnings() const { return m_warnings; }

    CsvEncoding encoding() const { return m_text.encoding(); }
    char separator() const { return m_separator; }
    const QStringList& titles() const { return m_titles; }
    qsizetype recordCount() const { return static_cast<qsizetype>(m_lines.size()); }
    std::span<const QByteArrayView> record(qsizetype index) const;
    // The file line on which a record starts (1-based; the titles are line 1).
    qsizetype recordLine(qsizetype index) const { return m_lines[static_cast<size_t>(index)]; }

    QByteArray toUtf8(QByteArrayView value) const { return m_text.toUtf8(value); }
    QString toString(QByteArrayView value) const { return m_text.toString(value); }

private:
    void read();

    Problem m_problem = Problem::NoRecords;
    QString m_detail;
    QStringList m_warnings;
    CsvText m_text;
    char m_separator = ',';
    std::unique_ptr<CsvReader> m_reader;
    QStringList m_titles;
    std::vector<QByteArrayView> m_values;
    std::vector<qsizetype> m_recordStarts; // index into m_values; one more than records
    std::vector<qsizetype> m_lines;
};

} // namespace contacts
