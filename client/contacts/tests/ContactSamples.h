#pragma once
// A contact record with a name and a mobile number, for the tree tests.

#include "contacts/RContactItem.h"

inline RContactItem sampleContact(int id, const QString& lastName, const QString& firstName)
{
    RContactItem record;
    record.setId(id);
    record.setText(RContactItem::LastName, lastName);
    record.setText(RContactItem::FirstName, firstName);
    record.setText(RContactItem::MobilePhone, QStringLiteral("1390000%1").arg(id));
    return record;
}
