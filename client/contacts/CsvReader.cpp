#include "contacts/CsvReader.h"

#include <algorithm>
#include <cstring>

namespace contacts {

CsvReader::CsvReader(QByteArray text, char separator)
    : m_text(std::move(text))
    , m_separator(separator)
{
    // data() detaches: values are unescaped in this copy, never in the caller's bytes.
    m_data = m_text.data();
    m_size = m_text.size();
}

char CsvReader::detectSeparator(QByteArrayView text)
{
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    qsizetype tabs = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '\n' || c == '\r') {
            break;
        } else if (c == ',') {
            ++commas;
        } else if (c == ';') {
            ++semicolons;
        } else if (c == '\t') {
            ++tabs;
        }
    }
    if (commas > 0 || (semicolons == 0 && tabs == 0)) {
        return ',';
    }
    return semicolons >= tabs ? ';' : '\t';
}

bool CsvReader::readRecord(QList<QByteArrayView>* values)
{
    values->clear();
    if (m_pos >= m_size) {
        return false;
    }
    m_recordLine = m_line;
    const bool tabIsBlank = m_separator != '\t';
    for (;;) {
        qsizetype p = m_pos;
        while (p < m_size && (m_data[p] == ' ' || (tabIsBlank && m_data[p] == '\t'))) {
            ++p;
        }
        m_pos = p;
        QByteArrayView value;
        if (m_quotesOn && p < m_size && m_data[p] == '"') {
            value = readQuoted(m_data + p);
            if (!m_quotesOn) {
                // Never closed: the quote is an ordinary character after all.
                m_pos = p;
                value = readPlain(m_data + p);
            }
        } else {
            value = readPlain(m_data + p);
        }
        values->append(value);
        if (m_pos >= m_size) {
            return true;
        }
        const char c = m_data[m_pos++];
        if (c == m_separator) {
            if (m_pos >= m_size) {
                values->append(QByteArrayView());
                return true;
            }
            continue;
        }
        if (c == '\r' && m_pos < m_size && m_data[m_pos] == '\n') {
            ++m_pos;
        }
        ++m_line;
        return true;
    }
}

QByteArrayView CsvReader::readPlain(char* start)
{
    const char separator = m_separator;
    qsizetype p = start - m_data;
    while (p < m_size) {
        const char c = m_data[p];
        if (c == separator || c == '\n' || c == '\r') {
            break;
        }
        ++p;
    }
    m_pos = p;
    const bool tabIsBlank = separator != '\t';
    while (p > start - m_data && (m_data[p - 1] == ' ' || (tabIsBlank && m_data[p - 1] == '\t'))) {
        --p;
    }
    return QByteArrayView(start, m_data + p - start);
}

QByteArrayView CsvReader::readQuoted(char* start)
{
    // The closing quote is found before the text is touched, so that an unclosed quote
    // leaves the bytes as they were for the plain reading.
    const qsizetype open = start - m_data;
    qsizetype doubled = 0;
    qsizetype close = -1;
    qsizetype lines = 0;
    // One walk finds the closing quote and counts the line breaks inside; values are
    // short, so a plain loop beats a library search per value.
    for (qsizetype r = open + 1; r < m_size; ++r) {
        const char c = m_data[r];
        if (c == '\n') {
            ++lines;
        } else if (c == '"') {
            if (r + 1 < m_size && m_data[r + 1] == '"') {
                ++doubled;
                ++r;
                continue;
            }
            close = r;
            break;
        }
    }
    if (close < 0) {
        if (m_unbalancedQuoteLine == 0) {
            m_unbalancedQuoteLine = m_line;
        }
        m_quotesOn = false;
        return {};
    }
    m_line += lines;

    char* valueStart = m_data + open + 1;
    char* valueEnd = m_data + close;
    if (doubled > 0) {
        // Unescape in place: the value only shrinks, so writing never overtakes reading.
        char* w = m_data + open;
        valueStart = w;
        for (const char* s = m_data + open + 1; s < m_data + close; ++s) {
            *w++ = *s;
            if (*s == '"') {
                ++s;
            }
        }
        valueEnd = w;
    }

    // Text after the closing quote up to the separator belongs to the value, as written.
    const char separator = m_separator;
    qsizetype t = close + 1;
    while (t < m_size && m_data[t] != separator && m_data[t] != '\n' && m_data[t] != '\r') {
        ++t;
    }
    m_pos = t;
    qsizetype tailEnd = t;
    const bool tabIsBlank = separator != '\t';
    while (
        tailEnd > close + 1 && (m_data[tailEnd - 1] == ' ' || (tabIsBlank && m_data[tailEnd - 1] == '\t'))) {
        --tailEnd;
    }
    const qsizetype tail = tailEnd - (close + 1);
    if (tail > 0) {
        std::memmove(valueEnd, m_data + close + 1, static_cast<size_t>(tail));
        valueEnd += tail;
    }
    return QByteArrayView(valueStart, valueEnd - valueStart);
}

} // namespace contacts
