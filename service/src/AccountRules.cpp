/*
 * Checks account texts character by character against fixed ranges, counting QString UTF-16 units,
 * and lowers names for storage; the functions hold no state and are independent of one another.
 */
#include "AccountRules.h"

namespace qelu::service::AccountRules {

bool isMobileNumber(const QString& text)
{
    if (text.size() != 11) {
        return false;
    }
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

bool isValidUserName(const QString& name)
{
    if (name.size() < 6 || name.size() > 32) {
        return false;
    }
    bool allDigits = true;
    for (const QChar c : name) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!digit && !letter && c != u'-' && c != u'.' && c != u'_') {
            return false;
        }
        allDigits = allDigits && digit;
    }
    // Digits alone are refused, so "123456" fails while "12345a" passes; an empty loop cannot
    // occur because of the length check above.
    return !allDigits;
}

bool isValidPassword(const QString& password)
{
    if (password.size() < 6 || password.size() > 64) {
        return false;
    }
    for (const QChar c : password) {
        if (c.unicode() < 0x20) {
            return false;
        }
    }
    return true;
}

QString normalizeName(const QString& name)
{
    return name.trimmed().toLower();
}

} // namespace qelu::service::AccountRules
