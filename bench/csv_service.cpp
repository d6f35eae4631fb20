// CSV import, part two: 10,000 contacts from a GBK file into the local service, end to end.
// The Qelu main window runs offscreen against a real qelu-service on 127.0.0.1 and signs in
// as the demo account (300 contacts); the import window's logic reads the file and uploads
// it in batches of 50 through the engine and the connection, as "导  入" does. Timed: from
// reading the file to the service's count of the last batch (contacts per second), and to
// the tree showing every imported contact.
//
//   build/bin/csv_service [contacts]
#include "CsvAddressBook.h"

#include "DemoService.h"

#include "common/FileFieldSecretStore.h"
#include "common/ScriptedPrompter.h"
#include "common/SecretStore.h"
#include "contacts/ContactController.h"
#include "contacts/ContactCsvController.h"
#include "contacts/TformImport.h"
#include "main/CommandLine.h"
#include "main/TQeLuForm.h"
#include "net/ConnectionSettings.h"
#include "net/TQeluInterface.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

using qelutest::waitFor;

int main(int argc, char** argv)
{
    // An offscreen platform is set only when QT_QPA_PLATFORM is empty, so a platform chosen in the
    // environment still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The contact count comes from the first argument, defaulting to 10000; atoi gives 0 for a
    // non-number, which the clamp turns into 1.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;

    // The temporary home holds the service's data and the generated CSV file, and is deleted when
    // main returns.
    QTemporaryDir home;
    qputenv("QELU_HOME", QFile::encodeName(home.path()));
    FileFieldSecretStore secrets;
    SecretStore::setInstance(&secrets);
    ScriptedPrompter prompter;
    qelutest::DemoService service(
        QStringLiteral(QELU_SERVICE_PATH), home.filePath(QStringLiteral("service")));
    if (!service.ready()) {
        std::fprintf(stderr, "the service did not start: %s\n", service.output().constData());
        return 1;
    }
    // The current settings are reset to defaults, so only host and port point the sign-in at the
    // local service.
    ConnectionSettings& settings = ConnectionSettings::current();
    settings = ConnectionSettings();
    settings.serverHost = QStringLiteral("127.0.0.1");
    settings.serverPort = service.port();

    TQeluInterface* binding = TQeluInterface::instance();
    if (!binding->isLoaded()) {
        std::fprintf(stderr, "%s\n", qPrintable(binding->loadError()));
        return 1;
    }
    // The status stays 1 unless the import stops, the tree shows every contact and the run reports
    // exactly count uploaded.
    int status = 1;
    {
        // The form lives in this block, so it is destroyed before the binding instance is
        // destroyed after the block.
        TQeLuForm form(*binding, CommandLine::parse({}));
        form.show();
        form.findChild<QComboBox*>(QStringLiteral("cmbboxLogIn"))
            ->lineEdit()
            ->setText(QStringLiteral("demo"));
        form.findChild<QLineEdit*>(QStringLiteral("editLogInPwd"))->setText(service.password());
        form.findChild<QPushButton*>(QStringLiteral("btnLogIn"))->click();
        ContactTreeModel& tree = form.contacts().model();
        // The check holds only at an exact row count: the demo account's 300 first, then 300 +
        // count (10300 by default) once the import is in the tree.
        auto shown = [&tree](int n) { return tree.hasGroup() && tree.rowCount(tree.groupIndex()) == n; };
        if (!waitFor([&] { return shown(300); }, 60000)) {
            std::fprintf(stderr, "the demo account's book did not arrive\n");
        } else {
            const QString path = home.filePath(QStringLiteral("book.csv"));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            const QByteArray bytes
                = qelubench::csvAddressBook(contacts::CsvExportEncoding::Gbk, count, 13700000000LL);
            file.write(bytes);
            file.close();

            contacts::ContactImport& import
                = form.findChild<contacts::ContactCsvController*>()->importForm()->logic();
            QElapsedTimer timer;
            // The timer starts before loadFile, so reading and decoding the file count toward both
            // reported times.
            timer.start();
            import.loadFile(path);
            import.upload(import.proposal());
            const bool counted = waitFor([&] { return !import.isRunning(); }, 600000);
            // The rate divides count by these seconds: for example, 10000 contacts in 4 s print as
            // 2500 contacts/s.
            const double toCounts = timer.nsecsElapsed() / 1e9;
            const bool inTree = waitFor([&] { return shown(300 + count); }, 600000);
            const double toTree = timer.nsecsElapsed() / 1e9;
            // The run can be null, so each figure read from it falls back to 0.
            const auto* run = import.run();
            std::printf("CSV import into the local service: %d contacts (%.2f MB, GBK), %d batches\n", count,
                bytes.size() / 1e6, run ? run->batchesSent() : 0);
            std::printf("  uploaded %d, failed %d: %s\n", run ? run->uploaded() : 0, run ? run->failed() : 0,
                qPrintable(import.statusText()));
            std::printf("  to the last batch count: %.2f s = %.0f contacts/s\n", toCounts, count / toCounts);
            std::printf("  to the tree showing all: %.2f s = %.0f contacts/s%s\n", toTree, count / toTree,
                inTree ? "" : " (the tree did not show them all)");
            status = counted && inTree && run && run->uploaded() == count ? 0 : 1;
        }
        // The binding disconnects and waits up to 5 s for its reader threads before the form is
        // destroyed.
        binding->Disconnect();
        binding->waitForReaders(5000);
    }
    TQeluInterface::destroyInstance();
    SecretStore::setInstance(nullptr);
    return status;
}
