/*
 * Tests ProgramLauncher::start with real processes. A shell script records its arguments, the
 * first line of its input and its /proc command line to a file, showing that arguments with spaces
 * and non-ASCII text arrive whole and that the input reaches standard input rather than the
 * command line. A missing, non-executable or empty path gives -1, with a reason for the missing
 * one. A large input to a program that never reads does not block the call.
 */
#include "ProgramLauncher.h"
#include "WaitFor.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using addin::ProgramLauncher;
using qelutest::waitFor;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProgramLauncherTest, TheProgramGetsItsArgumentsAndReadsTheInputWhileNoCommandLineShowsIt)
{
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("program.sh"));
    const QString out = folder.filePath(QStringLiteral("out"));
    {
        // The script writes to "$1.tmp" and renames it to "$1" at the end, so once the file the
        // test waits for exists, the record is complete.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Records its arguments, one per line, its input's first line, and its own command line.
        file.write("#!/bin/sh\nfor a in \"$@\"; do echo \"arg:$a\"; done > \"$1.tmp\"\n"
                   "read -r line; echo \"input:$line\" >> \"$1.tmp\"\n"
                   "tr '\\0' ' ' < /proc/$$/cmdline >> \"$1.tmp\"; mv \"$1.tmp\" \"$1\"\n");
        file.close();
        // Only the owner may run it, and start needs the execute bit.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString error;
    const pid_t pid = ProgramLauncher::start(script,
        { out, QStringLiteral("频道 标题"), QStringLiteral("http://127.0.0.1/a b") }, "秘密 pass\n", &error);
    ASSERT_GT(pid, 0) << error.toStdString();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(out); }, 10000));
    const QString text = QString::fromUtf8(readFile(out));
    EXPECT_TRUE(text.contains(QStringLiteral("arg:频道 标题\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("arg:http://127.0.0.1/a b\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("input:秘密 pass\n"))) << text.toStdString();
    // The last line is the command line with its NUL separators turned into spaces, and the input
    // text must not appear in it.
    const QString commandLine = text.section(QLatin1Char('\n'), -1);
    EXPECT_FALSE(commandLine.contains(QStringLiteral("秘密"))) << commandLine.toStdString();
}

TEST(ProgramLauncherTest, AMissingOrNonExecutableProgramIsAFailureWithItsReason)
{
    QTemporaryDir folder;
    QString error;
    EXPECT_EQ(ProgramLauncher::start(folder.filePath(QStringLiteral("missing")), {}, "x\n", &error), -1);
    // The reason names the missing path.
    EXPECT_TRUE(error.contains(QStringLiteral("missing"))) << error.toStdString();

    const QString plain = folder.filePath(QStringLiteral("plain"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program");
    file.close();
    EXPECT_EQ(ProgramLauncher::start(plain, {}, "x\n", &error), -1);
    EXPECT_EQ(ProgramLauncher::start(QString(), {}, "x\n", &error), -1);
}

TEST(ProgramLauncherTest, AProgramThatDoesNotReadItsInputDoesNotHoldTheCaller)
{
    // More than a pipe holds, to a program that never reads and keeps running.
    const pid_t pid = ProgramLauncher::start(
        QStringLiteral("/bin/sleep"), { QStringLiteral("30") }, QByteArray(1 << 20, 'x'));
    // A pid returned shows start did not wait for the 1 MiB input to be read. The sleep is killed
    // so it does not run on for 30 s.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, SIGKILL), 0);
}

} // namespace
