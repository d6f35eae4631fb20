// qelu-csv: reads a CSV address book as the import does and prints what the import would
// make of it.
//
//   qelu-csv FILE [--json]
//
// Prints the encoding found, the columns, the column proposed for every contact field and
// the contacts as they would be uploaded (UTF-8). With --json, one JSON object:
//   { "encoding": "GBK", "columns": [titles...], "mapping": { field: title, ... },
//     "records": [ { field: value, ... }, ... ] }
// where mapping holds the fields that have a column and each record the fields that have
// a value. Warnings (replaced bytes, an unclosed quote, records with nothing to upload) go
// to standard error. Exit status: 0 read, 1 the file is refused (the message is printed),
// 2 wrong arguments.
#include "contacts/CsvColumnMapping.h"
#include "contacts/CsvContact.h"
#include "contacts/CsvDocument.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace contacts;

namespace {

void printLine(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
}
void printError(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

QString separatorName(char separator)
{
    switch (separator) {
    case ';':
        return QStringLiteral("semicolon");
    case '\t':
        return QStringLiteral("tab");
    default:
        return QStringLiteral("comma");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString path;
    bool json = false;
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument == u"--json") {
            json = true;
        } else if (!argument.startsWith(u"--") && path.isEmpty()) {
            path = argument;
        } else {
            path.clear();
            break;
        }
    }
    if (path.isEmpty()) {
        std::fputs("usage: qelu-csv FILE [--json]\n", stderr);
        return 2;
    }

    const CsvDocument document = CsvDocument::readFile(path);
    if (document.problem() != CsvDocument::Problem::None) {
        printError(document.problemMessage());
        return 1;
    }
    for (const QString& warning : document.warnings()) {
        printError(warning);
    }

    const auto& fields = CsvColumnMapping::fields();
    const QStringList& titles = document.titles();
    const CsvColumnMapping mapping = CsvColumnMapping::propose(titles);
    auto titleOf = [&titles](int column) { return column < titles.size() ? titles[column] : QString(); };

    QJsonArray records;
    QStringList recordTexts;
    for (qsizetype i = 0; i < document.recordCount(); ++i) {
        const CsvContact contact = CsvContact::fromRecord(document, i, mapping);
        if (contact.isEmpty()) {
            printError(QStringLiteral("第 %1 行：所选的列中没有内容，不会上传").arg(contact.line));
            continue;
        }
        QJsonObject record;
        QString text = QStringLiteral("record %1 (line %2)\n").arg(records.size() + 1).arg(contact.line);
        for (int field = 0; field < CsvColumnMapping::kFieldCount; ++field) {
            const QByteArray& value = contact.values[static_cast<size_t>(field)];
            if (!value.isEmpty()) {
                const QString name = QLatin1String(fields[static_cast<size_t>(field)].name);
                record.insert(name, QString::fromUtf8(value));
                text += QStringLiteral("  %1: %2\n").arg(name, QString::fromUtf8(value));
            }
        }
        records.append(record);
        recordTexts.append(text);
    }

    if (json) {
        QJsonObject out;
        out.insert(QStringLiteral("encoding"), csvEncodingName(document.encoding()));
        out.insert(QStringLiteral("columns"), QJsonArray::fromStringList(titles));
        QJsonObject mapped;
        for (int field = 0; field < CsvColumnMapping::kFieldCount; ++field) {
            if (mapping.column(field) >= 0) {
                mapped.insert(
                    QLatin1String(fields[static_cast<size_t>(field)].name), titleOf(mapping.column(field)));
            }
        }
        out.insert(QStringLiteral("mapping"), mapped);
        out.insert(QStringLiteral("records"), records);
        std::fputs(QJsonDocument(out).toJson(QJsonDocument::Indented).constData(), stdout);
        return 0;
    }

    printLine(QStringLiteral("file: %1").arg(path));
    printLine(QStringLiteral("encoding: %1").arg(csvEncodingName(document.encoding())));
    printLine(QStringLiteral("separator: %1").arg(separatorName(document.separator())));
    printLine(QStringLiteral("columns (%1): %2").arg(titles.size()).arg(titles.join(QStringLiteral(" | "))));
    printLine(QStringLiteral("mapping:"));
    for (int field = 0; field < CsvColumnMapping::kFieldCount; ++field) {
        const int column = mapping.column(field);
        printLine(
            QStringLiteral("  %1 <- %2")
                .arg(QLatin1String(fields[static_cast<size_t>(field)].name), -20)
                .arg(column < 0 ? QStringLiteral("(none)")
                                : QStringLiteral("\"%1\" (column %2)").arg(titleOf(column)).arg(column + 1)));
    }
    printLine(QStringLiteral("records: %1 to upload of %2").arg(records.size()).arg(document.recordCount()));
    for (const QString& text : recordTexts) {
        std::fputs(text.toUtf8().constData(), stdout);
    }
    return 0;
}
