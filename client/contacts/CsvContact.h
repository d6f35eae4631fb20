#pragma once
// One CSV record as the import uploads it: the UTF-8 value of every mapped field, and the
// batch item that carries it to the service.
//
// Batch item of one contact (the batch text is the items one after another):
//   "<item>" B("2=" owner) { "," B(N "=" value) } "</item>"
// for each non-empty field in parameter order, where B is Base64 with a CR LF after every
// 76 characters. The owner is empty for imports: the service files the contacts under the
// signed-in account.

#include "contacts/CsvColumnMapping.h"

#include <QByteArray>
#include <QStringView>

#include <array>

namespace contacts {

class CsvDocument;

struct CsvContact {
    std::array<QByteArray, CsvColumnMapping::kFieldCount> values; // UTF-8, by field index
    qsizetype line = 0; // the file line the record starts on

    bool isEmpty() const;
    qsizetype byteSize() const;
    const QByteArray& value(const char* fieldName) const;

    // Reads record `index` of the document through the mapping. A column beyond the end of
    // a short record leaves that field empty for this contact.
    static CsvContact fromRecord(
        const CsvDocument& document, qsizetype index, const CsvColumnMapping& mapping);

    QByteArray batchItem(QByteArrayView owner = {}) const;
};

// Birthdays as the service keeps them, "yyyy-MM-dd". Read: yyyy-M-d, yyyy/M/d, yyyy.M.d,
// yyyy年M月d日, yyyyMMdd (each optionally followed by a time), M/d/yyyy (Outlook) and
// d.M.yyyy. Empty (and Outlook's "0/0/00") stays empty; any other text that is not a real
// date becomes "1982-01-01", the program's placeholder birthday.
QByteArray csvBirthday(QStringView text);

// Base64 with a CR LF after every 76 characters (none after the last line).
QByteArray protocolBase64(QByteArrayView bytes);

} // namespace contacts
