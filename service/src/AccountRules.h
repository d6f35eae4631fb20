#pragma once
// What the service accepts as a user name, a mobile number and a password. The user-name
// rule is the client's registration rule: 6 to 32 of a-z, A-Z, 0-9, "-", "." and "_", not
// all digits. Names are kept in lower case (the client signs in with the name lowered).

#include <QString>

namespace qelu::service::AccountRules {

bool isMobileNumber(const QString& text); // exactly 11 decimal digits
bool isValidUserName(const QString& name);
bool isValidPassword(const QString& password); // 6 to 64 characters, no control characters
QString normalizeName(const QString& name); // lower case

} // namespace qelu::service::AccountRules
