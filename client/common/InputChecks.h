#pragma once
// The three checks of typed input. A check that fails shows its message through the
// Prompter and sets the process-wide rejected flag; every check clears the flag first.
// Callers put the returned text back into the box and give it the focus when rejected().

#include <QString>

namespace InputChecks {

inline constexpr char16_t kNoChinese[] = u"不允许包含中文字符,请重新输入";
inline constexpr char16_t kDigitsOnly[] = u"只能输入数字,请重新输入";
inline constexpr char16_t kBadUserName[] = u"用户名含不符合规范的字符,请重新输入";
inline constexpr char16_t kAllDigitsUserName[] = u"用户名不能全是数字,请重新输入";

// The text up to its first non-ASCII character (the whole text when there is none).
QString checkAscii(const QString& text);
// The text up to its first character that is not a decimal digit 0-9.
QString checkDigits(const QString& text);
// Letters A-Z a-z, digits, '-', '.', '_' only, and not digits only. Empty passes.
// Returns true when the name passes.
bool checkUserName(const QString& text);

// Set by the last check that failed, cleared by every check that starts.
bool rejected();
// The message the last check showed when it failed (one of the k... texts above); empty
// while rejected() is false.
QString rejectionMessage();

} // namespace InputChecks
