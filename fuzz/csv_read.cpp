// Arbitrary bytes as an address book brought for import: encoding detection, the record
// reader with each separator, the column proposal and the contacts as they would be
// uploaded, and the export of what was read, which must read back with as many records.
#include "contacts/CsvColumnMapping.h"
#include "contacts/CsvContact.h"
#include "contacts/CsvDocument.h"
#include "contacts/CsvReader.h"
#include "contacts/CsvWriter.h"

#include <cstddef>
#include <cstdint>

using namespace contacts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const char separator : { ',', ';', '\t' }) {
        CsvReader reader(raw, separator);
        QList<QByteArrayView> values;
        qsizetype total = 0;
        while (reader.readRecord(&values)) {
            for (const QByteArrayView value : values) {
                // Every value is a view into the reader's own text, never longer than the input.
                total += value.size();
                if (value.size() > raw.size()) {
                    __builtin_trap();
                }
            }
        }
        if (total > raw.size()) {
            __builtin_trap();
        }
    }

    const CsvDocument document = CsvDocument::fromBytes(raw);
    if (document.problem() != CsvDocument::Problem::None) {
        return 0;
    }
    const CsvColumnMapping mapping = CsvColumnMapping::propose(document.titles());
    // Also every field from the first columns, as a user might choose them.
    CsvColumnMapping chosen;
    for (int field = 0; field < CsvColumnMapping::kFieldCount; ++field) {
        chosen.setColumn(field, field % 4);
    }
    const CsvWriter writer(CsvExportEncoding::Utf8);
    QByteArray exported = writer.header();
    qsizetype exportedRecords = 0;
    for (qsizetype i = 0; i < document.recordCount(); ++i) {
        CsvContact::fromRecord(document, i, mapping).batchItem();
        const CsvContact contact = CsvContact::fromRecord(document, i, chosen);
        contact.batchItem();
        if (QString::fromUtf8(contact.value("LastName")).trimmed().isEmpty()) {
            continue;
        }
        exported
            += writer.line([&contact](const char* field) { return QString::fromUtf8(contact.value(field)); });
        ++exportedRecords;
    }
    // A zero byte past the part that is probed for binary files makes the export binary.
    if (exportedRecords > 0 && !exported.contains('\0')) {
        const CsvDocument back = CsvDocument::fromBytes(exported);
        if (back.recordCount() != exportedRecords || !back.warnings().isEmpty()) {
            __builtin_trap();
        }
    }
    return 0;
}
