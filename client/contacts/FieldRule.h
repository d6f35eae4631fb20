#pragma once
// The rule of one edit box of a card: its label, its limit and its check on leaving the
// box. Limits count bytes of the GBK text the client keeps (a Chinese character takes two),
// as the boxes of the Windows client did.
//
// Before a card is sent every box is checked once more, so a value typed without leaving
// its box, or pasted, still meets its rule: over the limit, control characters (line
// breaks and tabs are fine in a multi-line box), characters that have no GBK form, and the
// box's own check all give a message naming the box.

#include <QDate>
#include <QString>

struct FieldRule {
    enum class Check { None, Digits, Ascii };

    const char* control; // objectName of the box
    const char16_t* label;
    int maxBytes;
    Check check = Check::None;
    bool multiLine = false;
};

namespace FieldRules {

// The GBK length of the text.
int gbkLength(const QString& text);
// Empty when the text meets the rule, else the message (the box's label in "“”").
QString problem(const FieldRule& rule, const QString& text);
// The leaving-the-box check: the kept text (cut before the first bad character); the
// message was shown through InputChecks when it was cut.
QString checkOnExit(const FieldRule& rule, const QString& text, bool* rejected);

// A date field's text ("yyyy-mm-dd", also without leading zeros); a null date when empty
// or unreadable.
QDate dateFromText(const QString& text);

} // namespace FieldRules
