/*
 * Checks the text of a card's boxes against their FieldRule. problem is the full test run before
 * sending, checkOnExit is the narrower check done when a box is left, and dateFromText reads a
 * date box. problem tries its tests in a fixed order and returns only the first failure, so a text
 * with a control character and too many bytes gets the control-character message.
 */
#include "contacts/FieldRule.h"

#include "common/IMConvert.h"
#include "common/InputChecks.h"

#include <QStringEncoder>

namespace FieldRules {

int gbkLength(const QString& text)
{
    return int(IMConvert::toGbk(text).size());
}

static bool hasUnencodable(const QString& text)
{
    // Lone surrogates, U+FFFD and Unicode noncharacters count as unencodable. A high surrogate
    // followed by a low one is one character, and both units are skipped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || c == QChar::ReplacementCharacter || c.isNonCharacter()) {
            return true;
        }
    }
    // Text that passed the loop must still have a GB18030 form; the encoder's error flag decides.
    QStringEncoder encoder("GB18030");
    const QByteArray bytes = encoder.encode(text);
    return encoder.hasError();
}

static bool hasControl(const QString& text, bool multiLine)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (multiLine && (u == u'\n' || u == u'\r' || u == u'\t')) {
            continue;
        }
        // This catches C0 controls, DEL and U+0080 to U+009F. Only a multi-line box lets line
        // feed, carriage return and tab through.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0)) {
            return true;
        }
    }
    return false;
}

QString problem(const FieldRule& rule, const QString& text)
{
    const QString label = QString::fromUtf16(rule.label);
    if (hasControl(text, rule.multiLine)) {
        return QStringLiteral("“%1”中有控制字符，请删除后再试").arg(label);
    }
    if (hasUnencodable(text)) {
        return QStringLiteral("“%1”中有无法识别的字符（不能转换为GBK），请删除后再试").arg(label);
    }
    const int length = gbkLength(text);
    // The limit counts bytes, not characters: a 50-byte box holds 25 Chinese characters.
    if (length > rule.maxBytes) {
        return QStringLiteral("“%1”最多%2个字节（一个汉字占两个字节），现在有%3个字节，请删减后再试")
            .arg(label)
            .arg(rule.maxBytes)
            .arg(length);
    }
    // Empty text passes every test.
    for (const QChar c : text) {
        // The same rules as the leaving-the-box checks, without their message box.
        if (rule.check == FieldRule::Check::Digits && (c < QLatin1Char('0') || c > QLatin1Char('9'))) {
            return QStringLiteral("“%1”%2").arg(label, QString::fromUtf16(InputChecks::kDigitsOnly));
        }
        if (rule.check == FieldRule::Check::Ascii && c.unicode() >= 0x80) {
            return QStringLiteral("“%1”%2").arg(label, QString::fromUtf16(InputChecks::kNoChinese));
        }
    }
    return QString();
}

QDate dateFromText(const QString& text)
{
    QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        // The second pattern accepts dates without leading zeros, such as "1985-1-2". An empty or
        // unreadable text gives a null date.
        date = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    }
    return date;
}

QString checkOnExit(const FieldRule& rule, const QString& text, bool* rejected)
{
    QString kept = text;
    switch (rule.check) {
    case FieldRule::Check::Digits:
        kept = InputChecks::checkDigits(text);
        break;
    case FieldRule::Check::Ascii:
        kept = InputChecks::checkAscii(text);
        break;
    case FieldRule::Check::None:
        if (rejected) {
            *rejected = false;
        }
        return text;
    }
    // InputChecks::rejected() is read after the check call; rejected may be null. With
    // Check::None, *rejected is set to false and the text comes back unchanged.
    if (rejected) {
        *rejected = InputChecks::rejected();
    }
    return kept;
}

} // namespace FieldRules
