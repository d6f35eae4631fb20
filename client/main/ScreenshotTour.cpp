/*
 * Photographs the form's windows into a folder while a normal sign-in runs. The login panel is
 * taken on its first paint. The main window, connection settings and registration windows follow
 * in a chain of timers, each taken SettleMs after the action that opens it. Each saved path is
 * collected, and finished() reports true only when all four pictures were written.
 */
#include "main/ScreenshotTour.h"

#include "main/TQeLuForm.h"
#include "main/TRegisterForm.h"
#include "net/TProxySettingForm.h"

#include <QDir>
#include <QTimer>

namespace {
// Longer than the side windows' slide.
constexpr int SettleMs = 500;
} // namespace

ScreenshotTour::ScreenshotTour(TQeLuForm& form, QString folder)
    : QObject(&form)
    , m_form(form)
    , m_folder(std::move(folder))
{
    QDir().mkpath(m_folder);
    connect(&form, &TQeLuForm::loginPanelPainted, this, [this] {
        if (!m_loginSaved) {
            m_loginSaved = true;
            save(&m_form, QStringLiteral("login-panel"));
        }
    });
    connect(&form, &TQeLuForm::mainPanelShown, this,
        [this] { QTimer::singleShot(SettleMs, this, &ScreenshotTour::atMainPanel); });
}

void ScreenshotTour::save(QWidget* window, const QString& name)
{
    const QString path = QDir(m_folder).filePath(name + QStringLiteral(".png"));
    // A failed write is not recorded, which leaves the count below four and finished() false.
    if (window->grab().save(path)) {
        m_saved.append(path);
    }
}

void ScreenshotTour::atMainPanel()
{
    save(&m_form, QStringLiteral("main-window"));
    m_form.loadsettingClick();
    QTimer::singleShot(SettleMs, this, [this] {
        save(m_form.proxySettingForm(), QStringLiteral("connection-settings"));
        m_form.CloseSideWindows();
        // The registration window opens from the login panel; show it beside the main
        // window as it would appear there.
        m_form.registerLabelClick();
        QTimer::singleShot(SettleMs, this, [this] {
            save(m_form.registerForm(), QStringLiteral("registration"));
            emit finished(m_saved.size() == 4);
        });
    });
}
