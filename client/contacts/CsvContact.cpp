/*
 * Turns one CSV record into a contact's UTF-8 field values and serialises them as a batch item.
 * fromRecord walks every field through the column mapping and decodes each non-empty cell in the
 * document's encoding, with the birthday normalised by csvBirthday. batchItem then emits the
 * non-empty values in parameter order, each wrapped by protocolBase64. The parameter order is
 * computed once from the field table and reused.
 */
#include "contacts/CsvContact.h"

#include "contacts/CsvDocument.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

namespace contacts {

namespace {

// Field indexes in parameter order, the order of a batch item.
std::array<int, CsvColumnMapping::kFieldCount> parameterOrder()
{
    // Starts as the identity 0..kFieldCount-1 and is then sorted by each field's parameter number,
    // so walking it visits fields in ascending parameter order whatever their order in fields().
    std::array<int, CsvColumnMapping::kFieldCount> order {};
    for (int i = 0; i < CsvColumnMapping::kFieldCount; ++i) {
        order[static_cast<size_t>(i)] = i;
    }
    const auto& fields = CsvColumnMapping::fields();
    std::sort(order.begin(), order.end(), [&fields](int a, int b) {
        return fields[static_cast<size_t>(a)].parameter < fields[static_cast<size_t>(b)].parameter;
    });
    return order;
}

// Returns an empty array when QDate rejects the date, e.g. (1990, 2, 30), which csvBirthday turns
// into the placeholder; valid dates are zero-padded, so (1990, 3, 5) gives "1990-03-05".
QByteArray isoDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid()) {
        return QByteArray();
    }
    return date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

} // namespace

QByteArray protocolBase64(QByteArrayView bytes)
{
    const QByteArray plain = bytes.toByteArray().toBase64();
    // Short output needs no breaking. Example: 100 input bytes encode to 136 characters, which
    // become a 76-character line, CR LF, then the remaining 60; the reserve is 136 + 136 / 76 * 2
    // = 138, exactly that size.
    if (plain.size() <= 76) {
        return plain;
    }
    QByteArray out;
    out.reserve(plain.size() + plain.size() / 76 * 2);
    for (qsizetype i = 0; i < plain.size(); i += 76) {
        if (i > 0) {
            out.append("\r\n");
        }
        out.append(plain.constData() + i, std::min<qsizetype>(76, plain.size() - i));
    }
    return out;
}

QByteArray csvBirthday(QStringView text)
{
    const QString value = text.trimmed().toString();
    // Tested explicitly so that both zero dates stay empty: otherwise "0/0/00" would match no
    // pattern and "0/0/0000" would match monthFirst but give no valid date, and both would end as
    // the placeholder.
    if (value.isEmpty() || value == u"0/0/00" || value == u"0/0/0000") {
        return QByteArray();
    }
    static const QRegularExpression yearFirst(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:[ T].*)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression monthFirst(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?: .*)?$"));
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?: .*)?$"));
    QByteArray date;
    // The year-first and compact forms capture year, month and day in that order, so they share
    // one isoDate call; the other two forms reorder the captures. Example: "3/15/1990" fails both,
    // matches monthFirst and yields isoDate(1990, 3, 15) = "1990-03-15".
    QRegularExpressionMatch m = yearFirst.match(value);
    if (!m.hasMatch()) {
        m = compact.match(value);
    }
    if (m.hasMatch()) {
        date = isoDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if ((m = monthFirst.match(value)).hasMatch()) {
        date = isoDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    } else if ((m = dayFirst.match(value)).hasMatch()) {
        date = isoDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    }
    return date.isEmpty() ? QByteArrayLiteral("1982-01-01") : date;
}

bool CsvContact::isEmpty() const
{
    // True when every field is empty, e.g. a record whose mapped columns are all blank or lie
    // beyond its end.
    return std::all_of(values.begin(), values.end(), [](const QByteArray& v) { return v.isEmpty(); });
}

qsizetype CsvContact::byteSize() const
{
    qsizetype size = 0;
    for (const QByteArray& v : values) {
        size += v.size();
    }
    return size;
}

const QByteArray& CsvContact::value(const char* fieldName) const
{
    // Unknown field names get a reference to this static empty array, so the returned reference
    // stays valid after the call.
    static const QByteArray none;
    const int index = CsvColumnMapping::fieldIndex(QLatin1String(fieldName));
    return index < 0 ? none : values[static_cast<size_t>(index)];
}

CsvContact CsvContact::fromRecord(
    const CsvDocument& document, qsizetype index, const CsvColumnMapping& mapping)
{
    // Looked up once; the birthday is the only field parsed as text rather than copied as UTF-8
    // bytes.
    static const int birthdayField = CsvColumnMapping::fieldIndex(u"Birthday");
    CsvContact contact;
    contact.line = document.recordLine(index);
    const std::span<const QByteArrayView> record = document.record(index);
    for (int field = 0; field < CsvColumnMapping::kFieldCount; ++field) {
        const int column = mapping.column(field);
        if (column < 0 || static_cast<size_t>(column) >= record.size()) {
            continue;
        }
        const QByteArrayView raw = record[static_cast<size_t>(column)];
        // Empty cells are skipped before any conversion, so an empty birthday stays empty instead
        // of becoming the placeholder date.
        if (raw.isEmpty()) {
            continue;
        }
        if (field == birthdayField) {
            contact.values[static_cast<size_t>(field)] = csvBirthday(document.toString(raw));
        } else {
            contact.values[static_cast<size_t>(field)] = document.toUtf8(raw);
        }
    }
    return contact;
}

QByteArray CsvContact::batchItem(QByteArrayView owner) const
{
    static const std::array<int, CsvColumnMapping::kFieldCount> order = parameterOrder();
    const auto& fields = CsvColumnMapping::fields();
    // The owner always comes first under parameter 2, even when it is empty.
    QByteArray item = "<item>" + protocolBase64(QByteArray("2=").append(owner));
    for (const int field : order) {
        const QByteArray& value = values[static_cast<size_t>(field)];
        // Empty fields are left out entirely; a field with parameter 5 and value "Li" adds ","
        // followed by the Base64 of "5=Li".
        if (value.isEmpty()) {
            continue;
        }
        item += ',';
        item
            += protocolBase64(QByteArray::number(fields[static_cast<size_t>(field)].parameter) + '=' + value);
    }
    item += "</item>";
    return item;
}

} // namespace contacts
