#pragma once
// Starts the client program for the add-in, on its own: it does not end with the add-in
// (or with the browser's native messaging host), and it gets no terminal or pipe of ours
// besides the one that carries its standard input.
//
// A command line can be read by every local user (ps, /proc/<pid>/cmdline), so secrets
// never go there: the caller passes them as `input`, which the program reads from its
// standard input (Qelu --password-stdin reads the password from the first line).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace addin {

class ProgramLauncher {
public:
    // Runs program with the arguments in a new session, standard output and error going to
    // /dev/null, standard input reading `input` and then its end. Returns the program's
    // process id, or -1 with the reason in error when it could not be started (no such
    // file, not executable).
    static pid_t start(const QString& program, const QStringList& arguments, const QByteArray& input,
        QString* error = nullptr);
};

} // namespace addin
