/*
 * Parses feed date text in two steps. First it turns English weekday and month names into digits.
 * Then it matches the result byte by byte against each fixed pattern in turn, and the first
 * pattern whose letters all land on digits and whose date and time are valid wins. Pattern letters
 * read digits: d day, m month, y year, h hour, n minute, s second, and w a weekday digit that is
 * skipped. Any other pattern byte must appear as is. Only the pattern's length of input is read,
 * so trailing text such as a zone name is ignored, and longer patterns come before their prefixes.
 */
#include "feeds/TTimeParser.h"

#include "common/AgeText.h"
#include "common/Clock.h"

#include <QStringEncoder>

namespace feeds {

namespace {

// A name and the digits that replace it. Weekdays become one digit to fit the single 'w', months
// two digits to fit 'mm'.
struct TCnv {
    const char* name;
    const char* number;
};

// Entry 0 is never consulted; 1-7 are the weekdays, 8-19 the months.
constexpr std::array<TCnv, 20> kNames { {
    { "", "" },
    { "Mon", "1" },
    { "Tue", "2" },
    { "Wed", "3" },
    { "Thu", "4" },
    { "Fri", "5" },
    { "Sat", "6" },
    { "Sun", "0" },
    { "Jan", "01" },
    { "Feb", "02" },
    { "Mar", "03" },
    { "Apr", "04" },
    { "May", "05" },
    { "Jun", "06" },
    { "Jul", "07" },
    { "Aug", "08" },
    { "Sep", "09" },
    { "Oct", "10" },
    { "Nov", "11" },
    { "Dec", "12" },
} };

// Format 12 holds 年 (C4EA), 月 (D4C2) and 日 (C8D5) as GBK bytes: dates are matched byte
// by byte in the client's code page.
constexpr std::array<const char*, TTimeParser::kFormatCount> kFormats { {
    "w, dd mm yyyy hh:nn:ss",
    "w, d mm yyyy hh:nn:ss",
    "w,dd mm yyyy hh:nn:ss",
    "w,d mm yyyy hh:nn:ss",
    "w mm dd hh:nn:ss yyyy",
    "w mm d hh:nn:ss yyyy",
    "w,  d mm yyyy hh:nn:ss",
    "w mm dd yyyy hh:nn:ss",
    "w mm d yyyy hh:nn:ss",
    "yyyy-mm-dd hh:nn:ss",
    "yyyy-mm-ddThh:nn:ss",
    "yyyy\xC4\xEAmm\xD4\xC2"
    "dd\xC8\xD5 hh:nn",
    "yyyy-mm-dd",
    "yyyy-m-dd",
    "yyyy-mm-d",
    "yyyy-m-d",
    "mm.dd",
    "m.dd",
    "m.d",
} };

bool isPatternLetter(char c)
{
    return c == 'd' || c == 'h' || c == 'm' || c == 'n' || c == 's' || c == 'w' || c == 'y';
}

QByteArray trimmed(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Bytes are compared unsigned, so GBK bytes of 0x80 and above are kept while spaces and
    // control bytes are stripped.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') {
        --end;
    }
    return text.mid(begin, end - begin);
}

// Replaces the first occurrence of the first name (of entries first..last) that occurs.
void replaceFirstName(QByteArray& text, int first, int last)
{
    for (int i = first; i <= last; ++i) {
        // Names are searched in table order and matched case-sensitively. So 'Sun' is replaced
        // only when no other weekday name occurs, and lowercase names stay as text and fail every
        // pattern with 'w' or 'mm'.
        const qsizetype at = text.indexOf(kNames[static_cast<size_t>(i)].name);
        if (at >= 0) {
            text.replace(at, static_cast<qsizetype>(qstrlen(kNames[static_cast<size_t>(i)].name)),
                kNames[static_cast<size_t>(i)].number);
            return;
        }
    }
}

} // namespace

TTimeParser::TTimeParser()
    : TTimeParser(Clock::system())
{
}

TTimeParser::TTimeParser(const Clock& clock)
    : m_clock(clock)
{
    for (size_t i = 0; i < kFormats.size(); ++i) {
        m_formats[i] = QByteArray(kFormats[i]);
    }
}

const TTimeParser& TTimeParser::instance()
{
    // A function-local static, built once on first use even when several threads call this at the
    // same time; it reads the system clock.
    static const TTimeParser parser;
    return parser;
}

bool TTimeParser::tryFormat(const QByteArray& input, const QByteArray& format, QDateTime* result) const
{
    // Guards the byte reads below: only the first format.size() bytes of input are looked at.
    if (input.size() < format.size()) {
        return false;
    }
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const char f = format[i];
        const char c = input[i];
        if (f == c) {
            continue;
        }
        // A pattern letter must face a digit, and any other byte must match itself. Fields take
        // exactly as many digits as they have letters, so 'd' takes one digit and 'dd' two.
        if (!isPatternLetter(f) || c < '0' || c > '9') {
            return false;
        }
        const int digit = c - '0';
        // Each field holds at most four digits, so none of these can overflow.
        switch (f) {
        case 'd':
            day = day * 10 + digit;
            break;
        case 'm':
            month = month * 10 + digit;
            break;
        case 'y':
            year = year * 10 + digit;
            break;
        case 'h':
            hour = hour * 10 + digit;
            break;
        case 'n':
            minute = minute * 10 + digit;
            break;
        case 's':
            second = second * 10 + digit;
            break;
        default: // 'w': the weekday says nothing the date does not
            break;
        }
    }
    // Patterns without a year, and a year written as 0000, take the clock's current year. For
    // example '12.25' becomes 25 December of this year under format 17.
    if (year == 0) {
        year = m_clock.now().date().year();
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // QDate and QTime reject out-of-range values such as month 13 or hour 24, so the caller goes
    // on to the next pattern.
    if (!date.isValid() || !time.isValid()) {
        return false;
    }
    *result = QDateTime(date, time);
    return true;
}

QDateTime TTimeParser::parse(const QByteArray& date, int* format) const
{
    QByteArray work = trimmed(date);
    // For example 'Tue, 15 Jan 2008 10:30:00 GMT' becomes '2, 15 01 2008 10:30:00 GMT'. Format 1
    // reads that as 2008-01-15 10:30:00 and ignores ' GMT'.
    replaceFirstName(work, 1, 7);
    replaceFirstName(work, 8, 19);
    // Order matters: '2008-01-15 10:00:00' would also fit format 13 and lose its time, so format
    // 10 is tried first.
    for (size_t i = 0; i < m_formats.size(); ++i) {
        QDateTime result;
        if (tryFormat(work, m_formats[i], &result)) {
            if (format) {
                *format = static_cast<int>(i) + 1;
            }
            return result;
        }
    }
    if (format) {
        *format = 0;
    }
    return {};
}

QDateTime TTimeParser::parse(const QByteArray& date) const
{
    return parse(date, nullptr);
}

QString TTimeParser::normalize(const QByteArray& date) const
{
    const QDateTime when = parse(date, nullptr);
    return when.isValid() ? AgeText::formatNormalizedDate(when) : QString();
}

QString TTimeParser::normalize(const QString& date) const
{
    // Only format 12 needs non-ASCII bytes, and those in the client's code page.
    QStringEncoder toCodePage("GB18030");
    return normalize(QByteArray(toCodePage(date)));
}

int TTimeParser::matchingFormat(const QByteArray& date) const
{
    int format = 0;
    parse(date, &format);
    return format;
}

} // namespace feeds
