#include "AddInSettings.h"

#include "common/AppPaths.h"
#include "common/IniFile.h"
#include "common/KeychainSecretStore.h"
#include "common/SecretStore.h"
#include "main/ProxySettingsFile.h"

namespace addin {

QString AddInSettings::programPath()
{
    IniFile ini;
    if (ini.load(AppPaths::settingsFolder() + QStringLiteral("Qelu.ini"))) {
        const QString path = ini.value("Qelu", "ExePath").trimmed();
        if (!path.isEmpty()) {
            return path;
        }
    }
    return QStringLiteral(QELU_INSTALLED_PROGRAM);
}

ConnectionSettings AddInSettings::proxy()
{
    ConnectionSettings settings;
    // The client keeps proxy passwords in the keyring when one answers; without one (or
    // with QELU_NO_KEYRING, as in tests) they are in proxy.ini's own fields.
    if (qEnvironmentVariableIsEmpty("QELU_NO_KEYRING")) {
        KeychainSecretStore keyring;
        ProxySettingsFile(AppPaths::dataRoot(), keyring).readInto(settings);
    } else {
        ProxySettingsFile(AppPaths::dataRoot(), SecretStore::instance()).readInto(settings);
    }
    return settings;
}

} // namespace addin
