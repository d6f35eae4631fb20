#pragma once
// "presence.ini" in the user folder (UserFolders::presenceFile): the own presence kept
// between sign-ins.
//
//   [presence]
//   status=开会中     the status line, in the 8-bit code page
//   show=online       one of online, away, dnd, xa
//
// A missing or empty show reads as "online", and the sign-in writes "online" when the key
// is absent or empty. A value that is none of the four is read as it stands (sent so, and
// drawn with the other-presence picture) and stays until the user picks a presence. The rest
// of the file is kept.

#include <QString>
#include <QStringList>

class PresenceFile {
public:
    struct Presence {
        QString status;
        QString show = QStringLiteral("online");
    };

    explicit PresenceFile(QString path);

    // The stored presence; problems (when given) receives what could not be used.
    Presence read(QStringList* problems = nullptr) const;
    // At sign-in: writes show=online when the key is absent or empty.
    bool ensureShow(QString* error = nullptr) const;
    bool writeStatus(const QString& status, QString* error = nullptr) const;
    // show must be one of the four values.
    bool writeShow(const QString& show, QString* error = nullptr) const;

    static bool isKnownShow(const QString& show);

private:
    QString m_path;
};
