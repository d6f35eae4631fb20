#pragma once
// One node of the contact tree: a contact of the address book, or a group node. Built from
// a contact record (fill) and kept, in arrival order, in the tree model's node list.

#include "contacts/RContactItem.h"

#include <QCollatorSortKey>
#include <QString>

#include <optional>

class QCollator;

struct RContactNode {
    enum Kind { Group = -1, AddressBookContact = 1 };

    int id = 0; // the contact id; for a group node its group number (1 = the address book)
    QString firstName;
    QString lastName;
    QString displayText; // last name followed directly by the first name
    // One pinyin initial per two-byte pair of the display text's GBK form ('\0' where a pair
    // has none): what the search by initials looks in.
    QString initials;
    int kind = AddressBookContact;
    QString serviceAccount; // the contact's own account, the key of its presence
    QString spareText;
    QString annotation; // shown as " ( annotation )" after the name
    QString show; // the contact's presence
    QString mobile;
    QString email;
    int spareInteger = 0;
    QString blog;
    QString spareText2;
    bool mark = false;
    bool updated = false; // the contact changed its own card (a push said so)

    // The collation key of rowText(), made once whenever the text changes.
    std::optional<QCollatorSortKey> sortKey;

    // The text of the node's row.
    QString rowText() const
    {
        return annotation.isEmpty() ? displayText
                                    : displayText + QStringLiteral(" ( ") + annotation + QStringLiteral(" )");
    }

    // Takes the contact's names, numbers and blog from record; the presence fields stay.
    void fill(const RContactItem& record, const QCollator& collator);
    // The sort key again after the row text changed.
    void updateSortKey(const QCollator& collator);

    // The initials of a display text (see initials).
    static QString initialsOf(const QString& displayText);
};
