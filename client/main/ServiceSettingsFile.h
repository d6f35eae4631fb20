#pragma once
// "Qelu.ini" in the settings folder (AppPaths::settingsFolder()): where the service is.
//
//   [Service]
//   Host=127.0.0.1      the service's address: a host name or an IP address
//   Port=5222           its TCP port, 1..65535
//   Domain=qelu.local   the service domain, set in the engine before the sign-in
//
// A missing file or key leaves the built-in value (those of the local service that ./run
// starts). A value that cannot be used (a port with letters or out of range, a host or
// domain with blanks or non-ASCII characters) also leaves the built-in value and is named
// in the result, so the sign-in panel can say so. Other sections and keys of the file
// (the add-in's ExePath) are kept as they are when the file is written.

#include <QString>
#include <QStringList>

struct ConnectionSettings;

class ServiceSettingsFile {
public:
    static QString defaultPath();

    explicit ServiceSettingsFile(QString path = defaultPath());

    const QString& path() const { return m_path; }

    // Sets serverHost, serverPort and serverDomain; returns what could not be used.
    QStringList readInto(ConnectionSettings& settings) const;
    // Writes the three keys from the settings.
    bool save(const ConnectionSettings& settings, QString* error = nullptr) const;

private:
    QString m_path;
};
