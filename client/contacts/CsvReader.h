#pragma once
// Splits CSV text into records of values (RFC 4180, read leniently).
//
//   - A record ends at a line feed, a CR LF or a lone CR outside quotes; the last record
//     may lack its line end.
//   - A value that starts with a double quote (after blanks) runs to the matching closing
//     quote; two double quotes inside stand for one, and separators and line breaks inside
//     belong to the value. Anything between the closing quote and the next separator is
//     appended as written.
//   - Any other value runs to the next separator or line end. Blanks inside it stay (an
//     address book's "First Name" title or "Li Lei" value is one value); blanks around it
//     are dropped. A double quote inside such a value is an ordinary character.
//   - A quote that is never closed would swallow the rest of the file. When the end of the
//     text is reached inside quotes, that quote is taken as an ordinary character instead,
//     the value ends at its line end, and every later quote in the file is ordinary too
//     (so the reading stays linear). unbalancedQuoteLine() names the line.
//
// The separator is ',' unless the title line plainly uses ';' or a tab (detectSeparator).
// The text is bytes in any encoding whose multi-byte characters never contain the bytes
// of '"', ',', ';', tab, CR or LF: UTF-8, GBK and GB18030 qualify (UTF-16 is converted to
// UTF-8 before). Values are views into the reader's own copy of the text, which is
// unescaped in place; they stay valid as long as the reader lives.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace contacts {

class CsvReader {
public:
    explicit CsvReader(QByteArray text, char separator = ',');

    // The next record's values; false when the text is used up. An empty line gives one
    // empty value.
    bool readRecord(QList<QByteArrayView>* values);

    // The line (1-based) on which the record last read starts.
    qsizetype recordLine() const { return m_recordLine; }
    // The line of the first quote that was never closed; 0 when every quote closed.
    qsizetype unbalancedQuoteLine() const { return m_unbalancedQuoteLine; }
    char separator() const { return m_separator; }

    // ';' or '\t' when the first line holds that character outside quotes and no comma;
    // ',' otherwise.
    static char detectSeparator(QByteArrayView text);

private:
    QByteArrayView readQuoted(char* start);
    QByteArrayView readPlain(char* start);

    QByteArray m_text;
    char* m_data = nullptr;
    qsizetype m_pos = 0;
    qsizetype m_size = 0;
    qsizetype m_line = 1;
    qsizetype m_recordLine = 0;
    qsizetype m_unbalancedQuoteLine = 0;
    bool m_quotesOn = true;
    char m_separator = ',';
};

} // namespace contacts
