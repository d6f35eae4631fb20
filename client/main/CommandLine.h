#pragma once
// The program's command line: Qelu [user [password [title [address]]]]. The add-in passes
// each argument quoted; the shell or QProcess has already split them. With a user name
// the program signs in at once and ignores the remembered accounts; with title and address
// it opens the add-channel window after the sign-in.

#include <QString>
#include <QStringList>

struct CommandLine {
    QString userName;
    QString password;
    QString feedTitle;
    QString feedAddress;

    // Arguments after the program name.
    static CommandLine parse(const QStringList& arguments);

    bool hasArguments() const { return !userName.isEmpty() || !password.isEmpty(); }
    bool hasFeed() const { return !feedTitle.isEmpty() || !feedAddress.isEmpty(); }
};
