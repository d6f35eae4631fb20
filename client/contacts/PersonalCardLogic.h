#pragma once
// What the personal card window ("个人名片") shows and sends, without widgets: the boxes
// of its three pages with their rules, a received card turned into the boxes' texts, the
// boxes turned back into a card, the checks before sending, the user label of the main
// window and the texts of the service's answer.

#include "contacts/FieldRule.h"
#include "contacts/RUserCard.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace PersonalCardLogic {

struct Box {
    int field; // RUserCard field
    FieldRule rule;
    int page; // 0 "公共信息", 1 "个人信息", 2 "商务信息"
    bool escaped; // XML-escaped when sent, unescaped when shown
    bool readOnly = false;
};

// The text boxes (not the sex list, the birthday picker or Eusername).
const std::vector<Box>& boxes();
inline constexpr char16_t kSending[] = u"提交到服务器，请稍候...";
inline constexpr char16_t kNoName[] = u"暂无姓名";
inline const QDate kDefaultBirthday { 1982, 1, 1 };

struct Form {
    QMap<QString, QString> texts; // by the box's objectName
    QString sex; // "男", "女" or empty (no selection)
    QDate birthday; // null: leave the picker as it is
};

// The boxes' texts for a received card.
Form toForm(const RUserCard& card);
// The card built from the boxes; the picture bytes are set by the caller.
RUserCard fromForm(const Form& form);
// Every box's problem (FieldRules::problem), in box order; empty when the card may go.
QStringList problems(const Form& form);

// The main window's user label: family name + given name, or "暂无姓名".
QString userLabel(const QString& familyName, const QString& givenName);
QString userLabel(const RUserCard& card);
// The answer of a set request: "设置成功" for 204, else "设置失败，请稍后再试".
QString resultText(int code);

} // namespace PersonalCardLogic
