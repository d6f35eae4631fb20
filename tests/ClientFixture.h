#pragma once
// The client as the user sees it, against a real qelu-service on 127.0.0.1: the main
// window built as the program builds it (real engine, real sockets, real files in a
// private QELU_HOME), driven offscreen, with a scripted prompter in place of message boxes.

#include "DemoService.h"
#include "Screenshot.h"
#include "main/CommandLine.h"
#include "common/FileFieldSecretStore.h"
#include "main/HandOffServer.h"
#include "common/ScriptedPrompter.h"
#include "common/SecretStore.h"
#include "main/TQeLuForm.h"
#include "net/ConnectionSettings.h"
#include "net/TQeluInterface.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qelutest {

class ClientFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("QELU_HOME");
        qputenv("QELU_HOME", QFile::encodeName(m_home.path()));
        SecretStore::setInstance(&m_secrets);
        m_service = std::make_unique<DemoService>(
            QStringLiteral(QELU_SERVICE_PATH), m_home.filePath(QStringLiteral("service")), m_demoFeeds);
        ASSERT_TRUE(m_service->ready()) << m_service->output().toStdString();
        pointAt(m_service->port());
    }

    void TearDown() override
    {
        closeClient();
        m_service.reset();
        SecretStore::setInstance(nullptr);
        if (m_oldHome.isNull()) {
            qunsetenv("QELU_HOME");
        } else {
            qputenv("QELU_HOME", m_oldHome);
        }
    }

    // The service address of the next start (what Qelu.ini would say).
    static void pointAt(quint16 port)
    {
        ConnectionSettings& settings = ConnectionSettings::current();
        settings = ConnectionSettings();
        settings.serverHost = QStringLiteral("127.0.0.1");
        settings.serverPort = port;
    }

    // Starts the client as the program does: binding, main window, hand-off, shown.
    void startClient(const QStringList& arguments = {})
    {
        m_binding = TQeluInterface::instance();
        ASSERT_TRUE(m_binding->isLoaded()) << m_binding->loadError().toStdString();
        m_handOff = std::make_unique<HandOffServer>();
        ASSERT_EQ(m_handOff->listen(), HandOffServer::Start::Listening);
        m_form = std::make_unique<TQeLuForm>(*m_binding, CommandLine::parse(arguments));
        m_form->setHandOffServer(m_handOff.get());
        m_form->move(200, 100);
        m_form->show();
        QApplication::processEvents();
    }

    // Ends the client as a restart would: the window, the hand-off and the binding go.
    void closeClient()
    {
        if (m_binding) {
            m_binding->Disconnect();
            m_binding->waitForReaders(5000);
        }
        m_form.reset();
        m_handOff.reset();
        if (m_binding) {
            TQeluInterface::destroyInstance();
            m_binding = nullptr;
        }
        QApplication::processEvents();
    }

    template <typename T> T* control(const char* name) const
    {
        T* found = m_form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void typeAccount(const QString& user, const QString& password)
    {
        auto* box = control<QComboBox>("cmbboxLogIn");
        box->setFocus();
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), user);
        auto* pwd = control<QLineEdit>("editLogInPwd");
        pwd->clear();
        QTest::keyClicks(pwd, password);
    }

    void clickLogIn() { QTest::mouseClick(control<QPushButton>("btnLogIn"), Qt::LeftButton); }

    bool mainPanelShown(int timeoutMs = 20000)
    {
        return waitFor([&] { return control<QWidget>("pnlMain")->isVisible(); }, timeoutMs);
    }

    bool loginPanelIdle(int timeoutMs = 20000)
    {
        return waitFor(
            [&] {
                return control<QWidget>("pnlLogIn")->isVisible()
                    && control<QPushButton>("btnLogIn")->isEnabled();
            },
            timeoutMs);
    }

    bool signInAsDemo()
    {
        typeAccount(QStringLiteral("demo"), m_service->password());
        clickLogIn();
        return mainPanelShown();
    }

    QString lastLoginPath() const { return m_home.filePath(QStringLiteral("LastLogin.dat")); }

    QTemporaryDir m_home;
    bool m_demoFeeds = false; // set in a derived fixture's constructor: serve the demo feeds
    QByteArray m_oldHome;
    FileFieldSecretStore m_secrets;
    ScriptedPrompter m_prompter;
    std::unique_ptr<DemoService> m_service;
    TQeluInterface* m_binding = nullptr;
    std::unique_ptr<HandOffServer> m_handOff;
    std::unique_ptr<TQeLuForm> m_form;
};

} // namespace qelutest
