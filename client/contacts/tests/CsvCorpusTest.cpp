// Address books written by other programs (../shared/corpus beside the repository), each
// with the facts its manifest records: encoding, title line, record count and the values of
// the first record after the titles; and the columns proposed from their titles.
#include "contacts/CsvColumnMapping.h"
#include "contacts/CsvDocument.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace contacts;

namespace {

// QELU_CORPUS_DIR is a macro supplied at build time.
const QString kCorpus = QStringLiteral(QELU_CORPUS_DIR);

// One manifest entry: a test-name suffix, the full path to the file, and its recorded facts.
struct CorpusFile {
    std::string name;
    QString path;
    QJsonObject facts;
};

void PrintTo(const CorpusFile& c, std::ostream* os)
{
    *os << c.name;
}

// Reads the manifest as JSON Lines, one object per line. A missing manifest gives no cases, which
// the allowance below permits.
std::vector<CorpusFile> loadManifest()
{
    std::vector<CorpusFile> files;
    QFile manifest(kCorpus + QStringLiteral("/manifest-csv.jsonl"));
    if (!manifest.open(QIODevice::ReadOnly)) {
        return files;
    }
    while (!manifest.atEnd()) {
        const QJsonObject facts = QJsonDocument::fromJson(manifest.readLine()).object();
        QString relative = facts.value(QStringLiteral("path")).toString();
        // Manifest paths start with "public/", the folder that holds the manifest.
        relative.remove(QRegularExpression(QStringLiteral("^public/")));
        // completeBaseName drops only the last extension. Characters other than letters and digits
        // become underscores, because gtest names allow only those plus '_'.
        QString name = QFileInfo(relative).completeBaseName();
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        files.push_back({ name.toStdString(), kCorpus + QLatin1Char('/') + relative, facts });
    }
    return files;
}

// Turns a JSON array into strings; a value that is not an array gives an empty list.
QStringList strings(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& v : value.toArray()) {
        out.append(v.toString());
    }
    return out;
}

class CsvCorpusTest : public testing::TestWithParam<CorpusFile> { };

TEST_P(CsvCorpusTest, ReadsAsTheManifestSays)
{
    const CorpusFile& file = GetParam();
    const CsvDocument document = CsvDocument::readFile(file.path);
    // Any read problem stops the test and shows its message.
    ASSERT_EQ(document.problem(), CsvDocument::Problem::None) << document.problemMessage().toStdString();
    EXPECT_TRUE(document.warnings().isEmpty());

    const QString encoding = file.facts.value(QStringLiteral("encoding")).toString();
    // Any encoding other than "utf-16-le" is expected to read as UTF-8.
    const CsvEncoding expected = encoding == u"utf-16-le" ? CsvEncoding::Utf16Le : CsvEncoding::Utf8;
    EXPECT_EQ(document.encoding(), expected) << encoding.toStdString();

    EXPECT_EQ(document.titles(), strings(file.facts.value(QStringLiteral("first_line_fields"))));
    // The manifest's "records" count includes the title line, so the document holds one record
    // fewer.
    EXPECT_EQ(document.recordCount(), file.facts.value(QStringLiteral("records")).toInt() - 1);
    QStringList second;
    // record(0) is the first record after the titles. Its values are decoded through the
    // document's own encoding.
    for (const QByteArrayView value : document.record(0)) {
        second.append(document.toString(value));
    }
    EXPECT_EQ(second, strings(file.facts.value(QStringLiteral("second_record"))));
}

TEST_P(CsvCorpusTest, ProposesTheNameAndMailColumns)
{
    const CorpusFile& file = GetParam();
    const QString category = file.facts.value(QStringLiteral("category")).toString();
    const QStringList titles = strings(file.facts.value(QStringLiteral("first_line_fields")));
    const CsvColumnMapping mapping = CsvColumnMapping::propose(titles);
    // Returns the title of the column proposed for a field, or an empty string when none was
    // proposed.
    auto titleOf = [&](const char* field) {
        const int column = mapping.column(CsvColumnMapping::fieldIndex(QLatin1String(field)));
        return column < 0 ? QString() : titles[column];
    };
    // Each category of file checks the columns its title line is expected to give.
    if (category == u"thunderbird" || category == u"encoding") {
        EXPECT_EQ(titleOf("FirstName"), QStringLiteral("First Name"));
        EXPECT_EQ(titleOf("LastName"), QStringLiteral("Last Name"));
        EXPECT_EQ(titleOf("Email"), QStringLiteral("Primary Email"));
        EXPECT_EQ(titleOf("MobilePhone"), QStringLiteral("Mobile Number"));
        EXPECT_EQ(titleOf("CompanyName"), QStringLiteral("Organization"));
    } else if (category == u"outlook") {
        EXPECT_EQ(titleOf("Email"), QStringLiteral("E-mail Address"));
        EXPECT_EQ(titleOf("WorkEmail"), QStringLiteral("E-mail 2 Address"));
    } else if (titles.contains(QStringLiteral("Primary Email"))) {
        EXPECT_EQ(titleOf("Email"), QStringLiteral("Primary Email"));
    } else {
        // A file without titles: its first contact's values propose nothing.
        EXPECT_TRUE(mapping.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CsvCorpusTest, testing::ValuesIn(loadManifest()),
    [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.name; });
// Lets the suite build and run when no manifest gives it any cases.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CsvCorpusTest);

TEST(CsvCorpusPresenceTest, ManifestIsThere)
{
    if (!QFile::exists(kCorpus + QStringLiteral("/manifest-csv.jsonl"))) {
        GTEST_SKIP() << "no corpus at " << kCorpus.toStdString();
    }
    // When the corpus is present, the manifest must list at least eight files.
    EXPECT_GE(loadManifest().size(), 8u);
}

} // namespace
