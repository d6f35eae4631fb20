/*
 * Keeps the state of the import window. loadFile() reads a CSV file into a shared CsvDocument and
 * keeps its titles, warnings and proposed column mapping. upload() starts a ContactImportRun on
 * that document and relays its signals. When the run finishes the document is released, so the
 * file must be chosen again. The service's batch counts reach the run through batchResult().
 */
#include "contacts/ContactImport.h"

#include "contacts/CsvDocument.h"

#include "common/Prompter.h"

#include <QFileInfo>

namespace contacts {

namespace {

const QString kCaption = QStringLiteral("QeLu");

} // namespace

ContactImport::ContactImport(ContactImportRun::Send send, QObject* parent)
    : QObject(parent)
    , m_send(std::move(send))
{
}

ContactImport::~ContactImport() = default;

bool ContactImport::chooseFile()
{
    // While running it returns true, so the window stays open and the current import goes on.
    if (isRunning()) {
        Prompter::instance().message(
            kCaption, QStringLiteral("正在导入，请稍候"), Prompter::Icon::Information);
        return true;
    }
    const QString path = Prompter::instance().openFileName(
        QStringLiteral("通讯录导入"), QString(), QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
    if (path.isEmpty()) {
        return false;
    }
    return loadFile(path);
}

bool ContactImport::loadFile(const QString& path)
{
    if (isRunning()) {
        return true;
    }
    auto document = std::make_shared<CsvDocument>(CsvDocument::readFile(path));
    // A failed read drops the earlier file, so hasFile() is then false and upload() refuses.
    if (document->problem() != CsvDocument::Problem::None) {
        m_document.reset();
        m_titles.clear();
        Prompter::instance().message(kCaption, document->problemMessage(), Prompter::Icon::Warning);
        return false;
    }
    // A newly read file discards the previous run together with its counts and refused lines.
    m_run.reset();
    m_titles = document->titles();
    m_warnings = document->warnings();
    m_proposal = CsvColumnMapping::propose(m_titles);
    m_fileName = QFileInfo(path).fileName();
    m_recordCount = document->recordCount();
    m_document = std::move(document);
    emit fileLoaded();
    return true;
}

bool ContactImport::upload(const CsvColumnMapping& mapping)
{
    if (!m_document || isRunning()) {
        return false;
    }
    if (mapping.isEmpty()) {
        Prompter::instance().message(
            kCaption, QStringLiteral("请选择需要导入的字段再进行导入操作!"), Prompter::Icon::Information);
        return false;
    }
    // A file is uploaded once: after its run, another import needs the file chosen again.
    m_run = std::make_unique<ContactImportRun>(m_document, mapping, m_send, m_timeout);
    connect(m_run.get(), &ContactImportRun::progressed, this, &ContactImport::progressed);
    // The run is kept after it ends, so its counts stay available to statusText() and
    // progressValue().
    connect(m_run.get(), &ContactImportRun::finished, this, [this] {
        m_document.reset();
        emit finished();
    });
    m_run->start();
    return true;
}

void ContactImport::batchResult(int success, int fail)
{
    // A result that comes when no run exists is ignored.
    if (m_run) {
        m_run->batchResult(success, fail);
    }
}

QString ContactImport::statusText() const
{
    QStringList lines = m_warnings;
    if (m_run) {
        lines.append(m_run->refusedRecords());
        lines.append(m_run->statusText());
    }
    return lines.join(QLatin1Char('\n'));
}

int ContactImport::progressMaximum() const
{
    if (m_run) {
        // The range is never zero: an empty file still gives a maximum of 1.
        return std::max(m_run->toUpload(), 1);
    }
    return m_document ? static_cast<int>(std::max<qsizetype>(m_document->recordCount(), 1)) : 1;
}

int ContactImport::progressValue() const
{
    if (!m_run) {
        return 0;
    }
    // A run that ended normally shows a full bar. After a time-out the bar shows only what was
    // counted, at most the maximum.
    if (!m_run->isRunning() && !m_run->timedOut()) {
        return progressMaximum();
    }
    return std::min(m_run->uploaded() + m_run->failed(), progressMaximum());
}

} // namespace contacts
