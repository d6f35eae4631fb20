#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>

class Clock;

namespace feeds {

// Reads the dates feeds write (RFC 822 with or without weekday, ISO 8601, "2008年01月15日",
// "12.25", ...) by trying 19 fixed patterns in order. The tables are read-only after
// construction, so fetch workers and the UI thread share one instance.
//
// The normalized text is the one fixed form of AgeText::formatNormalizedDate ("yyyy-MM-dd
// hh:mm:ss", the time left out at midnight), whatever the user's locale, so the age text
// reads it back exactly; no time-zone conversion is made.
class TTimeParser {
public:
    // A date without a year takes the clock's current year.
    explicit TTimeParser(const Clock& clock);
    TTimeParser();

    static const TTimeParser& instance();

    // date is text in the client's code page (GBK); blanks and control characters around
    // it are ignored. Empty when no pattern fits.
    QString normalize(const QByteArray& date) const;
    QString normalize(const QString& date) const;
    // Which pattern fitted (1-based), 0 for none.
    int matchingFormat(const QByteArray& date) const;

    // The date-time itself; invalid when no pattern fits.
    QDateTime parse(const QByteArray& date) const;

    static constexpr int kFormatCount = 19;

private:
    QDateTime parse(const QByteArray& date, int* format) const;
    bool tryFormat(const QByteArray& input, const QByteArray& format, QDateTime* result) const;

    const Clock& m_clock;
    std::array<QByteArray, kFormatCount> m_formats;
};

} // namespace feeds
