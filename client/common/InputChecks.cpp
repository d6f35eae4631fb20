/*
 * Validates typed text and records the outcome in two process-wide atomics. Each check clears the
 * rejected flag. reject() shows the warning through the installed Prompter, then stores the
 * message and sets the flag. rejected() and rejectionMessage() read that state until the next
 * check starts.
 */
#include "common/InputChecks.h"

#include "common/Prompter.h"

#include <atomic>

namespace {

std::atomic<bool> g_rejected { false };
std::atomic<const char16_t*> g_message { nullptr };

const QString kCaption = QStringLiteral("QeLu");

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isUserNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return isDigit(c) || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'-' || u == u'.'
        || u == u'_';
}

void reject(const char16_t* message)
{
    Prompter::instance().message(kCaption, QString::fromUtf16(message), Prompter::Icon::Warning);
    // The message is stored before the flag is set, so a reader that sees the flag set also finds
    // a message to convert.
    g_message = message;
    g_rejected = true;
}

} // namespace

QString InputChecks::checkAscii(const QString& text)
{
    g_rejected = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() >= 0x80) {
            reject(kNoChinese);
            // The kept prefix stops just before the offending character: "ab中c" gives "ab", and
            // the same holds for checkDigits with "12a3" giving "12".
            return text.left(i);
        }
    }
    return text;
}

QString InputChecks::checkDigits(const QString& text)
{
    g_rejected = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isDigit(text.at(i))) {
            reject(kDigitsOnly);
            return text.left(i);
        }
    }
    return text;
}

bool InputChecks::checkUserName(const QString& text)
{
    g_rejected = false;
    bool allDigits = true;
    for (const QChar c : text) {
        // Bad characters are checked first, so "12 3" is reported as a bad character, not as all
        // digits. An empty name skips both tests and passes.
        if (!isUserNameChar(c)) {
            reject(kBadUserName);
            return false;
        }
        allDigits = allDigits && isDigit(c);
    }
    if (!text.isEmpty() && allDigits) {
        reject(kAllDigitsUserName);
        return false;
    }
    return true;
}

bool InputChecks::rejected()
{
    return g_rejected;
}

QString InputChecks::rejectionMessage()
{
    return g_rejected ? QString::fromUtf16(g_message.load()) : QString();
}
