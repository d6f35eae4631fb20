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
    if (dateTime.time() == QTime(0, 0)) {
        return dateTime.toString(kDateFormat);
    }
    return dateTime.toString(kDateTimeFormat);
}

QDateTime AgeText::parseNormalizedDate(const QString& text)
{
    QDateTime dateTime = QDateTime::fromString(text, kDateTimeFormat);
    if (!dateTime.isValid()) {
        const QDate date = QDate::fromString(text, kDateFormat);
        if (date.isValid()) {
            dateTime = date.startOfDay();
        }
    }
    return dateTime;
}

QString AgeText::ageText(const QDateTime& date, const Clock& clock)
{
    if (!date.isValid()) {
        return {};
    }
    const qint64 elapsed = date.msecsTo(clock.now());
    if (elapsed < 0 || elapsed > 3 * kMSecsPerDay) {
        return date.toString(kDateFormat);
    }
    if (elapsed < kMSecsPerDay) {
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
