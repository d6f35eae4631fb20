// CSV import, part one: reading, decoding and mapping an address book of 10,000 contacts
// (our own export's 31 quoted columns, about 1.7 MB; once GBK, once UTF-8) against a plain
// split of the same bytes into lines and fields as strings (QByteArray::split: no quotes,
// no decoding), in the same binary. Goal: at least 0.5 of the plain split's MB/s. The
// fastest possible split (memchr, fields as views into the bytes) is printed beside it.
//
//   build/bin/csv [--rounds N]
//
// Each figure is the best of N rounds (default 20) of the whole file, in CPU time of the
// measuring thread.
#include "CsvAddressBook.h"

#include "contacts/CsvColumnMapping.h"
#include "contacts/CsvContact.h"
#include "contacts/CsvDocument.h"
#include "contacts/CsvWriter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

using namespace contacts;

namespace {

constexpr int kContacts = 10000;

QByteArray addressBook(CsvExportEncoding encoding)
{
    return qelubench::csvAddressBook(encoding, kContacts);
}

// The baseline: the bytes split into lines and each line into fields, as strings (what an
// importer that knows nothing of quotes or encodings does).
qsizetype plainSplit(const QByteArray& bytes)
{
    qsizetype count = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        count += line.split(',').size();
    }
    return count;
}

// The fastest split there is: memchr for line ends and commas, fields as views into the
// bytes. Printed for comparison.
qsizetype viewSplit(const QByteArray& bytes)
{
    std::vector<QByteArrayView> fields;
    fields.reserve(64);
    qsizetype count = 0;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd) {
            lineEnd = end;
        }
        fields.clear();
        const char* f = p;
        while (true) {
            const char* comma
                = static_cast<const char*>(std::memchr(f, ',', static_cast<size_t>(lineEnd - f)));
            if (!comma) {
                fields.emplace_back(f, lineEnd - f);
                break;
            }
            fields.emplace_back(f, comma - f);
            f = comma + 1;
        }
        count += static_cast<qsizetype>(fields.size());
        p = lineEnd + 1;
    }
    return count;
}

// What the import does before uploading: detect, read, propose, convert every record.
qsizetype readDecodeMap(const QByteArray& bytes)
{
    const CsvDocument document = CsvDocument::fromBytes(bytes);
    const CsvColumnMapping mapping = CsvColumnMapping::propose(document.titles());
    qsizetype total = 0;
    for (qsizetype i = 0; i < document.recordCount(); ++i) {
        total += CsvContact::fromRecord(document, i, mapping).byteSize();
    }
    if (document.recordCount() != kContacts) {
        std::fprintf(stderr, "read %lld contacts, expected %d\n",
            static_cast<long long>(document.recordCount()), kContacts);
        std::exit(1);
    }
    return total;
}

// CPU time of this thread: on a shared machine, wall time would measure the other loads.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <typename F> double bestMegabytesPerSecond(const QByteArray& bytes, int rounds, F&& run)
{
    double best = 0;
    volatile qsizetype sink = 0;
    for (int r = 0; r < rounds; ++r) {
        const double start = threadSeconds();
        sink = sink + run(bytes);
        const double seconds = threadSeconds() - start;
        best = std::max(best, bytes.size() / seconds / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 20;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--rounds"));
    if (at > 0 && at + 1 < arguments.size()) {
        rounds = std::max(1, arguments[at + 1].toInt());
    }
    std::printf("CSV import, %d contacts, best of %d rounds\n", kContacts, rounds);
    bool met = true;
    for (const CsvExportEncoding encoding : { CsvExportEncoding::Gbk, CsvExportEncoding::Utf8 }) {
        const QByteArray bytes = addressBook(encoding);
        const double plain = bestMegabytesPerSecond(bytes, rounds, plainSplit);
        const double views = bestMegabytesPerSecond(bytes, rounds, viewSplit);
        const double ours = bestMegabytesPerSecond(bytes, rounds, readDecodeMap);
        const double ratio = ours / plain;
        met = met && ratio >= 0.5;
        std::printf(
            "%-5s %5.2f MB: read+decode+map %7.1f MB/s, plain split %7.1f MB/s, ratio %.2f (goal >= 0.5);"
            " memchr views %7.1f MB/s, ratio %.2f\n",
            encoding == CsvExportEncoding::Gbk ? "GBK" : "UTF-8", bytes.size() / 1e6, ours, plain, ratio,
            views, ours / views);
    }
    return met ? 0 : 1;
}
