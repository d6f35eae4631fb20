#pragma once
// What the add-in reads from the client's settings.
//
//   Qelu.ini in the settings folder (AppPaths::settingsFolder()):
//     [Qelu]
//     ExePath=/usr/bin/Qelu    the client program the add-in starts when it is not running
//   When the key is missing or empty the add-in starts the program where the installation
//   put it (QELU_INSTALLED_PROGRAM, fixed at configure time).
//
//   proxy.ini in the data root: the connection settings' proxy (ProxySettingsFile), which
//   the address check goes through as the client's own fetches do.

#include "net/ConnectionSettings.h"

#include <QString>

namespace addin {

class AddInSettings {
public:
    // The program to start: ExePath, else the installed program.
    static QString programPath();
    // The proxy fields of the connection settings as the client reads them. Call on a
    // thread with an event loop: a password kept in the keyring is read from there.
    static ConnectionSettings proxy();
};

} // namespace addin
