#pragma once
// What the contact card ("好友名片") shows and sends, without widgets: its boxes on three
// pages with their rules, a contact's record into the boxes, the boxes into the held
// record, the checks before sending and the card's fixed texts.

#include "contacts/FieldRule.h"
#include "contacts/RContactItem.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace ContactCardLogic {

struct Box {
    int field; // RContactItem position
    FieldRule rule;
    int page; // 0 "基本信息", 1 "家庭信息", 2 "工作信息"
};

// The text boxes in page order (the birthday picker is not among them).
const std::vector<Box>& boxes();

inline constexpr char16_t kWait[] = u"正在读取详细信息，请稍候";
inline constexpr char16_t kEmptyOnEdit[] = u"该联系人信息为空，请至少填写一项信息";
inline constexpr char16_t kEmptyOnAdd[] = u"添加的联系人信息为空，请至少填写一项信息";
inline const QDate kDefaultBirthday { 1982, 1, 1 };

struct Form {
    QMap<QString, QString> texts; // by the box's objectName
    QDate birthday; // null: leave the picker at its default
};

Form toForm(const RContactItem& record);
// Writes the card's fields into the held record (OwnerName: the signed-in user in lower
// case; Birthday from the picker, "yyyy-MM-dd"); every other field keeps its value.
void fillRecord(RContactItem& held, const Form& form, const QString& ownerName);
QStringList problems(const Form& form);

} // namespace ContactCardLogic
