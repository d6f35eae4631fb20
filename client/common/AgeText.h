#pragma once
// How long ago an item appeared, as the item list and the content view show it.
//
// Normalized dates (what the feed reader's date normalizer writes into memory and what
// this reads back) are local times written "yyyy-MM-dd hh:mm:ss", or "yyyy-MM-dd" when the
// time is exactly midnight; no time zone is attached.

#include <QDateTime>
#include <QString>

class Clock;

namespace AgeText {

QString formatNormalizedDate(const QDateTime& dateTime);
// An invalid QDateTime when the text is in neither form.
QDateTime parseNormalizedDate(const QString& text);

// Under a day: "<h>小时前" or, within the first hour, "<m>分钟前"; more than three days:
// the date "yyyy-MM-dd"; otherwise the whole days and "天前". A date in the future (the
// feed's time zone is dropped when dates are normalized, so this happens) shows its date.
QString ageText(const QDateTime& date, const Clock& clock);
// Empty when the text is not a normalized date.
QString ageText(const QString& normalizedDate, const Clock& clock);

} // namespace AgeText
