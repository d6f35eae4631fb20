#pragma once
// What the connection settings window (TProxySettingForm) does, without the widgets: what
// the boxes show when it opens and when a proxy type is chosen, the checks of the boxes, and
// the OK button, which writes "proxy.ini", the connection settings of the process and the
// sign-in options.
//
// The window renders a Form and hands the boxes back as a Form; every message goes through
// the Prompter.

#include "net/ConnectionSettings.h"

#include <QString>
#include <QStringList>

#include <optional>

class LastLoginFile;
class ProxySettingsFile;

class ProxySettingsController {
public:
    enum class Field { None, Address, Port, Password };

    struct Box {
        QString text;
        bool enabled = false;
        bool operator==(const Box&) const = default;
    };
    // Everything the window shows.
    struct Form {
        int type = ConnectionSettings::NoProxy; // ComboBox1: the index is the proxy type
        Box address; // ProxyAddress
        Box port; // ProxyPortedt
        bool needsAuth = false; // CheckBox1 ticked
        bool needsAuthEnabled = false; // CheckBox1 enabled
        Box userName; // Username
        Box password; // Password
        bool savePassword = false; // chkPWD
        bool autoLogin = false; // chkAutoLogin
        bool operator==(const Form&) const = default;
    };
    struct LoginOptions {
        bool savePassword = false;
        bool autoLogin = false;
    };
    struct Outcome {
        // Saved: the window closes.
        bool accepted = false;
        // The boxes after the checks: a rejected text keeps what came before the bad character.
        Form form;
        // Where the focus goes when the window stays open.
        Field focus = Field::None;
        // Opened from the login panel: the options for its two boxes.
        std::optional<LoginOptions> loginOptions;
    };
    struct Checked {
        QString text;
        bool rejected = false;
    };

    static constexpr int AddressMaxLength = 50;
    static constexpr int PortMaxLength = 10;
    static constexpr int CredentialMaxLength = 25;

    ProxySettingsController(ProxySettingsFile& file, LastLoginFile& accounts,
        ConnectionSettings& settings = ConnectionSettings::current());

    // The window opens (from the login panel or from the main panel, with that panel's two
    // option boxes and user name): reads "proxy.ini" into the settings again and returns what
    // the window shows.
    Form open(bool fromLoginPanel, bool savePassword, bool autoLogin, const QString& userNameKey);
    // A proxy type was chosen: the boxes for it, filled with what "proxy.ini" keeps for that
    // type. The login options stay as they are.
    Form select(const Form& current, int type) const;
    // The check of a box the focus leaves (address and password ASCII only, port digits only);
    // a rejection has been shown.
    static Checked leaving(Field field, const QString& text);
    // The OK button.
    Outcome accept(const Form& form);

    bool openedFromLoginPanel() const { return m_fromLoginPanel; }
    // What the last open() could not use from "proxy.ini".
    const QStringList& problems() const { return m_problems; }

private:
    bool saveProxy(Outcome& outcome);
    bool saveSystemProxy();
    bool saveNoProxy();
    void saveLoginOptions(Outcome& outcome);

    ProxySettingsFile& m_file;
    LastLoginFile& m_accounts;
    ConnectionSettings& m_settings;
    bool m_fromLoginPanel = false;
    LoginOptions m_openedWith;
    QString m_userNameKey;
    QStringList m_problems;
};
