#pragma once
// The program's command line: Qelu [user [password [title [address]]]]. The add-in passes
// each argument quoted; the shell or QProcess has already split them. With a user name
// the program signs in at once and ignores the remembered accounts; with title and address
// it opens the add-channel window after the sign-in.
//
// A command line can be read by every local user (ps, /proc), so callers that hold a
// password use the other form, Qelu --password-stdin [user [title [address]]], and write the
// password as the first line of the program's standard input.

#include <QIODevice>
#include <QString>
#include <QStringList>

struct CommandLine {
    QString userName;
    QString password;
    QString feedTitle;
    QString feedAddress;
    // --password-stdin: the password is the first line of standard input (readPassword()).
    bool passwordOnInput = false;

    // Arguments after the program name.
    static CommandLine parse(const QStringList& arguments);
    // With passwordOnInput: the first line of input (without its line end) becomes the
    // password; at most 1 KiB is read.
    void readPassword(QIODevice& input);

    bool hasArguments() const { return !userName.isEmpty() || !password.isEmpty(); }
    bool hasFeed() const { return !feedTitle.isEmpty() || !feedAddress.isEmpty(); }
};
