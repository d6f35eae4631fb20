#pragma once
// The connection settings window: how the connection reaches the service (no proxy, an HTTP
// or SOCKS5 proxy, the system's proxy) and the two sign-in options of the current account.
// A borderless side window; the main window places it and slides it in and out
// (SideWindowDock). The logic is in ProxySettingsController.

#include "net/ProxySettingsController.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class LastLoginFile;
class ProxySettingsFile;

class TProxySettingForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int FormWidth = 318;
    static constexpr int FormHeight = 320;

    TProxySettingForm(ProxySettingsFile& file, LastLoginFile& accounts, QWidget* parent = nullptr);

    // Reads "proxy.ini" into the connection settings again and fills the window for the panel
    // it is opened from: the login panel's two option boxes, or the main panel's with the
    // signed-in user name. Does not show the window.
    void openFrom(bool fromLoginPanel, bool savePassword, bool autoLogin, const QString& userNameKey);

signals:
    // OK on a window opened from the login panel: the options for the login panel's boxes.
    void loginOptionsChosen(bool savePassword, bool autoLogin);
    // OK succeeded, or cancel or close: the main window slides the window away.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Field = ProxySettingsController::Field;
    using Form = ProxySettingsController::Form;

    void ComboBox1Select(int index);
    void CheckBox1Click(bool checked);
    void chkAutoLoginClick(bool checked);
    void Button1Click();
    void Button2Click();
    void Image2Click();
    void FormClose();
    // ProxyAddressExit, ProxyPortedtExit and PasswordExit.
    void boxExit(Field field);

    void buildControls();
    void showSecretStore();
    void render(const Form& form);
    Form collected() const;
    QLineEdit* box(Field field) const;

    ProxySettingsController m_controller;
    // Set while a box check shows its message, so that the focus moving meanwhile does not
    // start the check of another box.
    bool m_checking = false;

    QWidget* m_titleStrip = nullptr;
    QWidget* m_proxyPanel = nullptr;
    QWidget* m_optionsPanel = nullptr;
    QLabel* m_image2 = nullptr;
    QComboBox* m_comboBox1 = nullptr;
    QLineEdit* m_proxyAddress = nullptr;
    QLineEdit* m_proxyPort = nullptr;
    QCheckBox* m_checkBox1 = nullptr;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_chkPwd = nullptr;
    QCheckBox* m_chkAutoLogin = nullptr;
    QLabel* m_secretStore = nullptr;
    QPushButton* m_button1 = nullptr;
    QPushButton* m_button2 = nullptr;
};
