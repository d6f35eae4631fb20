#include "contacts/RContactNode.h"

#include "common/InitialLetter.h"

#include <QCollator>
#include <QStringEncoder>

void RContactNode::fill(const RContactItem& record, const QCollator& collator)
{
    kind = AddressBookContact;
    id = record.id();
    firstName = record.text(RContactItem::FirstName);
    lastName = record.text(RContactItem::LastName);
    mobile = record.text(RContactItem::MobilePhone);
    email = record.text(RContactItem::Email);
    blog = record.text(RContactItem::Website);
    displayText = lastName + firstName;
    foldedText = displayText.toCaseFolded();
    initials = initialsOf(displayText);
    updateSortKey(collator);
}

void RContactNode::updateSortKey(const QCollator& collator)
{
    sortKey = collator.sortKey(rowText());
}

QString RContactNode::initialsOf(const QString& displayText)
{
    // One encoder for every node (the tree lives on the UI thread): opening the code page for
    // each of 10,000 contacts costs more than the whole conversion.
    static QStringEncoder gbk("GB18030", QStringConverter::Flag::Stateless);
    const QByteArray bytes = gbk.encode(displayText);
    QString out;
    out.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        out.append(QChar::fromLatin1(InitialLetter::fromGbkBytes(
            static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]))));
    }
    return out;
}
