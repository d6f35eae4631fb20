#pragma once
// The logic of the import window ("通讯录导入"): choosing and reading a file, the column
// proposals for its drop-downs, starting the upload, the running counts and the end.
//
//   chooseFile()    toolCSVClick: refused while an import runs ("正在导入，请稍候"); the
//                   file dialog (cancel: the window closes); the file read; a file that
//                   cannot be imported is named in a message and the window closes
//   upload(map)     btnCSVClick: "请选择需要导入的字段再进行导入操作!" without any column
//                   chosen; else the batches go out (ContactImportRun)
//   batchResult()   the service's counts for a batch (the "AddContacts" answer)
//
// Every message goes through the Prompter, caption "QeLu".

#include "contacts/ContactImportRun.h"
#include "contacts/CsvColumnMapping.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace contacts {

class CsvDocument;

class ContactImport : public QObject {
    Q_OBJECT
public:
    explicit ContactImport(ContactImportRun::Send send, QObject* parent = nullptr);
    ~ContactImport() override;

    // false: the window closes (cancelled, or a file that cannot be imported).
    bool chooseFile();
    bool loadFile(const QString& path);
    bool upload(const CsvColumnMapping& mapping);
    void batchResult(int success, int fail);

    bool hasFile() const { return m_document != nullptr; }
    // The file read last: its name and its number of records.
    const QString& fileName() const { return m_fileName; }
    qsizetype recordCount() const { return m_recordCount; }
    bool isRunning() const { return m_run && m_run->isRunning(); }
    const QStringList& titles() const { return m_titles; }
    const CsvColumnMapping& proposal() const { return m_proposal; }
    // What the window shows under the pages: the warnings of the file read, then the
    // running counts; the progress bar's range and position.
    QString statusText() const;
    int progressMaximum() const;
    int progressValue() const;
    const ContactImportRun* run() const { return m_run.get(); }

    void setResultTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    // A file was read: the drop-downs take its titles and the proposal.
    void fileLoaded();
    void progressed();
    void finished();

private:
    ContactImportRun::Send m_send;
    std::shared_ptr<const CsvDocument> m_document;
    std::unique_ptr<ContactImportRun> m_run;
    QStringList m_titles;
    QStringList m_warnings;
    QString m_fileName;
    qsizetype m_recordCount = 0;
    CsvColumnMapping m_proposal;
    std::chrono::milliseconds m_timeout = ContactImportRun::kDefaultResultTimeout;
};

} // namespace contacts
