#include "main/ServiceSettingsFile.h"
#include "FileBytes.h"
#include "net/ConnectionSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using qelu::test::writeBytes;

// One read case: the file bytes, the host, port and domain expected afterwards, and how many
// problem strings readInto must return.
struct ServiceRow {
    const char* name;
    // When this is nullopt, no file is written at all.
    std::optional<QByteArray> file; // nothing: no file
    QString host;
    int port;
    QString domain;
    int problems;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const ServiceRow& row, std::ostream* out)
{
    *out << row.name;
}

class ServiceSettingsFileReadTest : public testing::TestWithParam<ServiceRow> { };

TEST_P(ServiceSettingsFileReadTest, ReadsTheServiceOrKeepsTheBuiltInValues)
{
    const ServiceRow& row = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Qelu.ini"));
    if (row.file) {
        writeBytes(path, *row.file);
    }
    ConnectionSettings settings;
    // The stale host is not in any file. Because the NoFile row expects LocalHost, readInto must
    // restore the built-in value rather than leave what was there.
    settings.serverHost = QStringLiteral("left over");
    const QStringList problems = ServiceSettingsFile(path).readInto(settings);
    EXPECT_EQ(settings.serverHost, row.host);
    EXPECT_EQ(settings.serverPort, row.port);
    EXPECT_EQ(settings.serverDomain, row.domain);
    // If the count differs, the failure message joins the problem texts, one per line.
    EXPECT_EQ(problems.size(), row.problems) << problems.join(QLatin1Char('\n')).toStdString();
}

const QString LocalHost = QStringLiteral("127.0.0.1");
const QString LocalDomain = QStringLiteral("qelu.local");

// Lowercase "[service]" and "port" are read. "52a2" and 70000 (above 65535) are each rejected with
// one problem, and 5222 is kept. The non-ASCII host and the domain containing a space give two
// problems. A junk line before any section counts as one problem, yet the Host that follows it is
// still read. The last argument names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Rows, ServiceSettingsFileReadTest,
    testing::Values(ServiceRow { "NoFile", std::nullopt, LocalHost, 5222, LocalDomain, 0 },
        ServiceRow { "AllKeys",
            QByteArray("[Service]\r\nHost=im.example.com\r\nPort=6222\r\nDomain=example.com\r\n"),
            QStringLiteral("im.example.com"), 6222, QStringLiteral("example.com"), 0 },
        ServiceRow { "OnlyPort", QByteArray("[service]\nport=7000\n"), LocalHost, 7000, LocalDomain, 0 },
        ServiceRow {
            "PortWithLetters", QByteArray("[Service]\nPort=52a2\n"), LocalHost, 5222, LocalDomain, 1 },
        ServiceRow {
            "PortOutOfRange", QByteArray("[Service]\nPort=70000\n"), LocalHost, 5222, LocalDomain, 1 },
        ServiceRow { "ChineseHost", QByteArray("[Service]\nHost=\xD6\xD0\xCE\xC4.cn\nDomain=a b\n"),
            LocalHost, 5222, LocalDomain, 2 },
        ServiceRow { "GarbageLinesKept", QByteArray("\x01\x02garbage\n[Service]\nHost=h\n"),
            QStringLiteral("h"), 5222, LocalDomain, 1 }),
    [](const testing::TestParamInfo<ServiceRow>& info) { return std::string(info.param.name); });

TEST(ServiceSettingsFileTest, LivesInQeluHomeWhenSet)
{
    QTemporaryDir dir;
    // The old value is kept so the test leaves QELU_HOME as it found it. isNull() tells an unset
    // variable apart from one set to empty.
    const QByteArray old = qgetenv("QELU_HOME");
    qputenv("QELU_HOME", QFile::encodeName(dir.path()));
    // The path is taken while QELU_HOME points at the temporary folder. The variable is restored
    // before the comparison, so a failing check cannot leave it changed.
    const QString path = ServiceSettingsFile::defaultPath();
    if (old.isNull()) {
        qunsetenv("QELU_HOME");
    } else {
        qputenv("QELU_HOME", old);
    }
    EXPECT_EQ(path, dir.path() + QStringLiteral("/Qelu.ini"));
}

TEST(ServiceSettingsFileTest, SaveKeepsTheOtherSections)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Qelu.ini"));
    // An existing [Qelu] section must survive byte for byte. The [Service] section is appended
    // after it with \n line endings: the default host and domain, plus port 6000.
    writeBytes(path, "[Qelu]\nExePath=/usr/bin/Qelu\n");
    ConnectionSettings settings;
    settings.serverPort = 6000;
    ASSERT_TRUE(ServiceSettingsFile(path).save(settings));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
        QByteArray(
            "[Qelu]\nExePath=/usr/bin/Qelu\n[Service]\nHost=127.0.0.1\nPort=6000\nDomain=qelu.local\n"));
    ConnectionSettings again;
    // Reading the saved file back gives no problems and port 6000, so what save writes is valid
    // input for readInto.
    EXPECT_TRUE(ServiceSettingsFile(path).readInto(again).isEmpty());
    EXPECT_EQ(again.serverPort, 6000);
}

} // namespace
