/*
 * Converts between QDateTime and the two fixed normalized date strings, and turns a date into a
 * short age label measured against a Clock. Formatting picks the date-only form only at midnight.
 * Parsing checks length, digits, separators and calendar validity by hand. The string overload of
 * ageText parses first and then delegates, so text that fails to parse gives an empty label.
 */
#include "common/AgeText.h"

#include "common/Clock.h"

namespace {

constexpr qint64 kMSecsPerMinute = 60 * 1000;
constexpr qint64 kMSecsPerHour = 60 * kMSecsPerMinute;
constexpr qint64 kMSecsPerDay = 24 * kMSecsPerHour;

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

QString AgeText::formatNormalizedDate(const QDateTime& dateTime)
{
    // QTime(0, 0) is 00:00:00.000, so a time with any seconds or milliseconds keeps the long form;
    // milliseconds themselves are not written.
    if (dateTime.time() == QTime(0, 0)) {
        return dateTime.toString(kDateFormat);
    }
    return dateTime.toString(kDateTimeFormat);
}

QDateTime AgeText::parseNormalizedDate(const QString& text)
{
    // The two fixed forms, read by hand: an item list reads hundreds of them at once, and
    // the general format parser costs more than everything else the list does.
    const qsizetype length = text.size();
    // Length 10 is the date alone and 19 adds " hh:mm:ss". Any other length is rejected before a
    // character is read, which also keeps every index used below inside the text.
    if (length != 10 && length != 19) {
        return {};
    }
    bool ok = true;
    // A non-digit clears ok and yields 0 instead of stopping the parse, so ok must be tested after
    // all the numbers of a part are read, as the checks below do.
    const auto number = [&](qsizetype from, qsizetype digits) {
        int value = 0;
        for (qsizetype i = from; i < from + digits; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') {
                ok = false;
                return 0;
            }
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const auto at = [&](qsizetype i, char16_t c) { return text[i].unicode() == c; };
    // The numbers pass through QDate, so a month of 13, or day 30 in February, makes isValid false
    // and the text is rejected.
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    if (!ok || !at(4, u'-') || !at(7, u'-') || !date.isValid()) {
        return {};
    }
    if (length == 10) {
        // startOfDay gives local midnight, the same instant that formatNormalizedDate writes in
        // the short form.
        return date.startOfDay();
    }
    // The same goes for the time: an hour of 24 or a minute of 60 fails isValid.
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!ok || !at(10, u' ') || !at(13, u':') || !at(16, u':') || !time.isValid()) {
        return {};
    }
    return QDateTime(date, time);
}

QString AgeText::ageText(const QDateTime& date, const Clock& clock)
{
    if (!date.isValid()) {
        return {};
    }
    const qint64 elapsed = date.msecsTo(clock.now());
    // elapsed is positive when date lies before now. Exactly three days (259,200,000 ms) still
    // passes and shows "3天前"; one millisecond more shows the date.
    if (elapsed < 0 || elapsed > 3 * kMSecsPerDay) {
        return date.toString(kDateFormat);
    }
    if (elapsed < kMSecsPerDay) {
        // Integer division truncates: 90 minutes shows 1 hour, 59 minutes 59 seconds shows 59
        // minutes, and anything under a minute shows 0 minutes.
        const qint64 hours = elapsed / kMSecsPerHour;
        if (hours != 0) {
            return QString::number(hours) + QStringLiteral("小时前");
        }
        return QString::number(elapsed / kMSecsPerMinute) + QStringLiteral("分钟前");
    }
    return QString::number(elapsed / kMSecsPerDay) + QStringLiteral("天前");
}

QString AgeText::ageText(const QString& normalizedDate, const Clock& clock)
{
    return ageText(parseNormalizedDate(normalizedDate), clock);
}
