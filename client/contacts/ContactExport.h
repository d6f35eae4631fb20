#pragma once
// One export of the address book ("通讯录导出") to a CSV file (format in CsvWriter.h):
//
//   chooseFile()  the save dialog ("Qelu通讯录导出", "QeluContact.csv"; GBK, or UTF-8 as
//                 the second filter), ".csv" added when the name lacks it, and
//                 "该文件名已存在，是否覆盖该文件？" (Yes/No) for an existing file
//   add(record)   each contact of the list, in arrival order
//   finish()      at the end of the list: the file is written whole (a temporary file
//                 renamed over the old one, so a failed write leaves the old file as it
//                 was), even without any contact; "通讯录导出 n 个" (caption "Qelu"), or
//                 the reason the file could not be written
//
// Every message goes through the Prompter.

#include "contacts/CsvWriter.h"

#include <QByteArray>
#include <QString>

namespace contacts {

class ContactExport {
public:
    static QString gbkFilter();
    static QString utf8Filter();

    // false: cancelled, nothing to do.
    bool chooseFile(const QString& folder);
    // Without a dialog (tests, scripts).
    void begin(const QString& path, CsvExportEncoding encoding);

    bool isActive() const { return m_active; }
    const QString& path() const { return m_path; }
    CsvExportEncoding encoding() const { return m_writer.encoding(); }
    int count() const { return m_count; }

    void add(const std::function<QString(const char* field)>& field);
    // Writes the file and tells the user; returns whether the file was written.
    bool finish();

private:
    CsvWriter m_writer { CsvExportEncoding::Gbk };
    QString m_path;
    QByteArray m_lines;
    int m_count = 0;
    bool m_active = false;
};

} // namespace contacts
