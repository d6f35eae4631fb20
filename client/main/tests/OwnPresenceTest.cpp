// The own presence: what the sign-in reads and sends, the presence menu, the status line.

#include "main/OwnPresence.h"
#include "FileBytes.h"
#include "common/IMConvert.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

using qelu::test::fileBytes;
using qelu::test::writeBytes;

// One call of the send callback, field by field, compared as a whole through the defaulted
// operator==.
struct Sent {
    bool available;
    QString status;
    QString priority;
    QString show;
    QString node;
    QString version;
    bool operator==(const Sent&) const = default;
};

// Prints every field, so a failed comparison of two sends shows which field differed.
void PrintTo(const Sent& sent, std::ostream* out)
{
    *out << (sent.available ? "available" : "unavailable") << " status=\"" << sent.status.toStdString()
         << "\" priority=" << sent.priority.toStdString() << " show=" << sent.show.toStdString()
         << " node=" << sent.node.toStdString() << " version=" << sent.version.toStdString();
}

// Everything the presence sends, in order, and presence.ini in a fresh folder.
struct Fixture {
    // The folder is declared before path because members are initialised in declaration order, and
    // path is built from the folder.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("presence.ini"));
    QList<Sent> sent;
    // The callback records each send in order. The lambda captures the fixture, which owns both
    // presence and sent.
    OwnPresence presence { [this](bool available, const QString& status, const QString& priority,
                               const QString& show, const QString& node, const QString& version) {
        sent.append(Sent { available, status, priority, show, node, version });
    } };

    // Signed in with this file and the sign-in's own presence forgotten.
    void signInWith(const QByteArray& file)
    {
        writeBytes(path, file);
        presence.signIn(path);
        // Clearing sent after signIn leaves only the presences caused by the step under test.
        sent.clear();
    }
};

// Produces the GBK bytes that the presence file is expected to hold for non-Latin text.
QByteArray gbk(const QString& text)
{
    return IMConvert::toGbk(text);
}

// The presence expected after the sign-in: available, priority "1", and empty node and version,
// which the sign-in's first send fills in.
Sent later(const QString& status, const QString& show)
{
    return Sent { true, status, QStringLiteral("1"), show, QString(), QString() };
}

// Sign-in: the file as found, the first presence, the file afterwards.

struct SignInRow {
    // file is std::nullopt when no file should exist; fileAfter holds the exact bytes expected
    // after signIn; problems is the expected number of reported problems.
    const char* name;
    std::optional<QByteArray> file;
    QString status;
    QString show;
    QString statusLine;
    QByteArray fileAfter;
    int problems;
};

void PrintTo(const SignInRow& row, std::ostream* out)
{
    *out << row.name;
}

class OwnPresenceSignInTest : public testing::TestWithParam<SignInRow> { };

TEST_P(OwnPresenceSignInTest, ReadsSendsAndWritesBackTheShow)
{
    const SignInRow& row = GetParam();
    Fixture f;
    // Without a file nothing is written, so signIn finds no file at the path.
    if (row.file) {
        writeBytes(f.path, *row.file);
    }
    const QStringList problems = f.presence.signIn(f.path);
    EXPECT_EQ(problems.size(), row.problems) << problems.join(QLatin1Char('\n')).toStdString();
    // problems() should keep what signIn returned.
    EXPECT_EQ(f.presence.problems(), problems);
    EXPECT_EQ(f.presence.status(), row.status);
    EXPECT_EQ(f.presence.show(), row.show);
    EXPECT_EQ(f.presence.statusLineText(), row.statusLine);
    // The sign-in sends exactly once, and that first send carries the node and version strings.
    ASSERT_EQ(f.sent.size(), 1);
    EXPECT_EQ(f.sent.at(0),
        (Sent { true, row.status, QStringLiteral("1"), row.show, QStringLiteral("PC-Windows"),
            QStringLiteral("0.3.2") }));
    // A missing or empty show is written back as online in the file's own line endings:
    // "ShowAbsent" uses CR LF and gets "show=online\r\n" appended, while "ShowEmpty" turns
    // "show=\n" into "show=online\n".
    EXPECT_EQ(fileBytes(f.path), row.fileAfter);
}

// With no file the status is empty, the status line shows the placeholder text, and a new file
// holding show=online is written.
INSTANTIATE_TEST_SUITE_P(Rows, OwnPresenceSignInTest,
    testing::Values(SignInRow { "MissingFile", std::nullopt, QString(), "online",
                        QStringLiteral("暂无个性签名"), "[presence]\nshow=online\n", 0 },
        SignInRow { "ShowAbsent", "[presence]\r\nstatus=" + gbk(QStringLiteral("开会中")) + "\r\n",
            QStringLiteral("开会中"), "online", QStringLiteral("开会中"),
            "[presence]\r\nstatus=" + gbk(QStringLiteral("开会中")) + "\r\nshow=online\r\n", 0 },
        SignInRow { "ShowEmpty", "[presence]\nshow=\n", QString(), "online", QStringLiteral("暂无个性签名"),
            "[presence]\nshow=online\n", 0 },
        SignInRow { "StatusAndShowSet", "[presence]\nstatus=" + gbk(QStringLiteral("午饭")) + "\nshow=away\n",
            QStringLiteral("午饭"), "away", QStringLiteral("午饭"),
            "[presence]\nstatus=" + gbk(QStringLiteral("午饭")) + "\nshow=away\n", 0 },
        // Not one of the four: kept and sent as it stands (drawn with the other-presence
        // picture), left in the file until the user picks a presence.
        SignInRow { "UnknownShowBusy", "[presence]\nshow=busy\n", QString(), "busy",
            QStringLiteral("暂无个性签名"), "[presence]\nshow=busy\n", 0 }),
    [](const testing::TestParamInfo<SignInRow>& info) { return std::string(info.param.name); });

// The presence menu (and the tray submenu).

struct ChoiceRow {
    // startShow differs from choice in every row, so each choice is a change; icon is the expected
    // ownIconIndex of the new show.
    const char* name;
    QByteArray startShow;
    QString choice;
    int icon;
};

void PrintTo(const ChoiceRow& row, std::ostream* out)
{
    *out << row.name;
}

class OwnPresenceChooseTest : public testing::TestWithParam<ChoiceRow> { };

TEST_P(OwnPresenceChooseTest, WritesTheShowAndSendsWithoutNodeAndVersion)
{
    const ChoiceRow& row = GetParam();
    Fixture f;
    // The file gives the status and the starting show.
    f.signInWith("[presence]\nstatus=" + gbk(QStringLiteral("在家")) + "\nshow=" + row.startShow + "\n");
    // choose returns true when it changes the show and sends.
    EXPECT_TRUE(f.presence.choose(row.choice));
    ASSERT_EQ(f.sent.size(), 1);
    // Always an available presence: "隐身" is the show value xa, not an unavailable one.
    EXPECT_EQ(f.sent.at(0), later(QStringLiteral("在家"), row.choice));
    EXPECT_EQ(f.presence.show(), row.choice);
    EXPECT_EQ(OwnPresence::ownIconIndex(f.presence.show()), row.icon);
    // Only the show line is replaced; the status line and the order of the lines stay as they
    // were.
    EXPECT_EQ(fileBytes(f.path),
        "[presence]\nstatus=" + gbk(QStringLiteral("在家")) + "\nshow=" + row.choice.toLatin1() + "\n");
    EXPECT_TRUE(f.presence.problems().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, OwnPresenceChooseTest,
    testing::Values(ChoiceRow { "Online", "away", "online", 5 }, ChoiceRow { "Away", "online", "away", 7 },
        ChoiceRow { "DoNotDisturb", "online", "dnd", 6 }, ChoiceRow { "Invisible", "online", "xa", 8 }),
    [](const testing::TestParamInfo<ChoiceRow>& info) { return std::string(info.param.name); });

TEST(OwnPresenceTest, ChoosingTheCurrentShowOrNoneOfTheFourSendsNothing)
{
    Fixture f;
    f.signInWith("[presence]\nshow=dnd\n");
    // "dnd" is already the current show and "busy" is not one of the four, so both return false,
    // nothing is sent and the file keeps its bytes.
    EXPECT_FALSE(f.presence.choose(QStringLiteral("dnd")));
    EXPECT_FALSE(f.presence.choose(QStringLiteral("busy")));
    EXPECT_TRUE(f.sent.isEmpty());
    EXPECT_EQ(fileBytes(f.path), QByteArray("[presence]\nshow=dnd\n"));

    // Twice the same new choice: the second is the current one.
    EXPECT_TRUE(f.presence.choose(QStringLiteral("xa")));
    EXPECT_FALSE(f.presence.choose(QStringLiteral("xa")));
    EXPECT_EQ(f.sent.size(), 1);
}

TEST(OwnPresenceTest, NothingIsSentBeforeTheSignIn)
{
    Fixture f;
    // Before any signIn, both calls return false, send nothing and create no file.
    EXPECT_FALSE(f.presence.choose(QStringLiteral("away")));
    EXPECT_FALSE(f.presence.leaveStatusLine(QStringLiteral("出差")));
    EXPECT_TRUE(f.sent.isEmpty());
    EXPECT_FALSE(QFile::exists(f.path));
}

// The status line.

struct StatusRow {
    // file is what signIn reads, text is what the user leaves in the status line, sent says
    // whether a send is expected, and status is the status expected afterwards.
    const char* name;
    QByteArray file;
    QString text;
    bool sent;
    QString status;
};

void PrintTo(const StatusRow& row, std::ostream* out)
{
    *out << row.name;
}

class OwnPresenceStatusLineTest : public testing::TestWithParam<StatusRow> { };

TEST_P(OwnPresenceStatusLineTest, SendsOnlyAChangedText)
{
    const StatusRow& row = GetParam();
    Fixture f;
    f.signInWith(row.file);
    // A snapshot of the file, to show that a call which sends nothing also writes nothing.
    const QByteArray before = fileBytes(f.path);
    EXPECT_EQ(f.presence.leaveStatusLine(row.text), row.sent);
    EXPECT_EQ(f.presence.status(), row.status);
    if (row.sent) {
        ASSERT_EQ(f.sent.size(), 1);
        // Both start files hold show=away, so the send carries away with the new status.
        EXPECT_EQ(f.sent.at(0), later(row.status, QStringLiteral("away")));
        // What the next sign-in reads.
        Fixture next;
        // A fresh fixture signed in with the written bytes checks that the stored status reads
        // back.
        next.signInWith(fileBytes(f.path));
        EXPECT_EQ(next.presence.status(), row.status);
    } else {
        EXPECT_TRUE(f.sent.isEmpty());
        EXPECT_EQ(fileBytes(f.path), before);
    }
}

// show comes before status here, so rewriting the status keeps that order.
const QByteArray Meeting
    = "[presence]\nshow=away\nstatus=" + IMConvert::toGbk(QStringLiteral("开会中")) + "\n";
const QByteArray NoStatus = "[presence]\nshow=away\n";
// 150 units, expected to be cut to the first 100.
const QString Long150 = QString(150, QLatin1Char('x'));
// 99 units and a character outside the basic plane (two units): the pair is not split.
const QString SplitPair = QString(99, QLatin1Char('y')) + QStringLiteral("𠀀");

// Leaving the placeholder text is not a new status: with no status nothing is stored, and over
// "开会中" the old status stays, while clearing the text is a change and sends an empty status.
// SplitPair is 99 + 2 = 101 units, so a cut at 100 would keep half of the pair; 99 'y' are
// expected instead.
INSTANTIATE_TEST_SUITE_P(Rows, OwnPresenceStatusLineTest,
    testing::Values(
        StatusRow { "Unchanged", Meeting, QStringLiteral("开会中"), false, QStringLiteral("开会中") },
        StatusRow { "PlaceholderLeft", NoStatus, QStringLiteral("暂无个性签名"), false, QString() },
        StatusRow { "PlaceholderOverStatus", Meeting, QStringLiteral("暂无个性签名"), false,
            QStringLiteral("开会中") },
        StatusRow {
            "Changed", Meeting, QStringLiteral("出差, 周五回"), true, QStringLiteral("出差, 周五回") },
        StatusRow { "Emptied", Meeting, QString(), true, QString() },
        StatusRow { "LongerThan100", NoStatus, Long150, true, Long150.left(100) },
        StatusRow { "CutBeforeHalfAPair", NoStatus, SplitPair, true, QString(99, QLatin1Char('y')) }),
    [](const testing::TestParamInfo<StatusRow>& info) { return std::string(info.param.name); });

TEST(OwnPresenceTest, GbkStatusSurvivesTheFileRoundTrip)
{
    // Full-width punctuation and title marks, all of them encodable in GBK.
    const QString text = QStringLiteral("今天心情不错，欢迎留言！《测试》");
    Fixture f;
    f.signInWith("[presence]\nshow=online\n");
    ASSERT_TRUE(f.presence.leaveStatusLine(text));
    // The status did not exist, so it is appended after show as a new line.
    EXPECT_EQ(fileBytes(f.path), "[presence]\nshow=online\nstatus=" + gbk(text) + "\n");

    Fixture next;
    // Here the bytes are copied and signIn is called directly rather than through signInWith, so
    // the sign-in's first send is kept and can be checked.
    writeBytes(next.path, fileBytes(f.path));
    next.presence.signIn(next.path);
    EXPECT_EQ(next.presence.statusLineText(), text);
    ASSERT_EQ(next.sent.size(), 1);
    EXPECT_EQ(next.sent.at(0).status, text);
}

TEST(OwnPresenceTest, AFileThatCannotBeWrittenIsNamedAndThePresenceStillSent)
{
    Fixture f;
    // A folder where the file should be: it can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(f.path));
    // signIn reports problems but still sends online.
    EXPECT_FALSE(f.presence.signIn(f.path).isEmpty());
    ASSERT_EQ(f.sent.size(), 1);
    EXPECT_EQ(f.sent.at(0).show, QStringLiteral("online"));

    // choose and leaveStatusLine still return true and send, while problems() stays non-empty.
    EXPECT_TRUE(f.presence.choose(QStringLiteral("dnd")));
    EXPECT_FALSE(f.presence.problems().isEmpty());
    EXPECT_TRUE(f.presence.leaveStatusLine(QStringLiteral("出差")));
    EXPECT_FALSE(f.presence.problems().isEmpty());
    ASSERT_EQ(f.sent.size(), 3);
    // The third send carries the new status together with the dnd chosen before it.
    EXPECT_EQ(f.sent.at(2), later(QStringLiteral("出差"), QStringLiteral("dnd")));
}

// Show value to picture: the own picture treats "no show yet" as online, a contact row as
// no presence known.

struct IconRow {
    // own and contact are the expected results of ownIconIndex and contactIconIndex for the same
    // show value.
    const char* name;
    QString show;
    int own;
    int contact;
};

void PrintTo(const IconRow& row, std::ostream* out)
{
    *out << row.name;
}

class OwnPresenceIconTest : public testing::TestWithParam<IconRow> { };

TEST_P(OwnPresenceIconTest, ShowValueToImageIndex)
{
    const IconRow& row = GetParam();
    EXPECT_EQ(OwnPresence::ownIconIndex(row.show), row.own);
    EXPECT_EQ(OwnPresence::contactIconIndex(row.show), row.contact);
}

// An empty show gives 5 for the own picture, as online does, but 8 for a contact. Unknown values
// give 8 for both, and so does "Online", so the match is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Rows, OwnPresenceIconTest,
    testing::Values(IconRow { "Online", "online", 5, 5 }, IconRow { "Empty", "", 5, 8 },
        IconRow { "DoNotDisturb", "dnd", 6, 6 }, IconRow { "Away", "away", 7, 7 },
        IconRow { "ExtendedAway", "xa", 8, 8 }, IconRow { "Unknown", "chat", 8, 8 },
        IconRow { "CaseMatters", "Online", 8, 8 }),
    [](const testing::TestParamInfo<IconRow>& info) { return std::string(info.param.name); });

} // namespace
