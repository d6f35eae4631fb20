/*
 * Fills a contact-tree node from an address-book record and derives its search initials and its
 * collation key.
 */
#include "contacts/RContactNode.h"

#include "common/IMConvert.h"
#include "common/InitialLetter.h"

#include <QCollator>

void RContactNode::fill(const RContactItem& record, const QCollator& collator)
{
    kind = AddressBookContact;
    id = record.id();
    firstName = record.text(RContactItem::FirstName);
    lastName = record.text(RContactItem::LastName);
    mobile = record.text(RContactItem::MobilePhone);
    email = record.text(RContactItem::Email);
    blog = record.text(RContactItem::Website);
    // displayText must be set before the initials and the sort key are derived from it; the sort
    // key reads it through rowText.
    displayText = lastName + firstName;
    initials = initialsOf(displayText);
    updateSortKey(collator);
}

void RContactNode::updateSortKey(const QCollator& collator)
{
    sortKey = collator.sortKey(rowText());
}

QString RContactNode::initialsOf(const QString& displayText)
{
    const QByteArray bytes = IMConvert::toGbk(displayText);
    QString out;
    // Each GBK byte pair yields one character, so half the byte count is reserved. The i + 1 bound
    // stops the loop when fewer than two bytes remain, so an odd final byte yields nothing.
    out.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        out.append(QChar::fromLatin1(InitialLetter::fromGbkBytes(
            static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]))));
    }
    return out;
}
