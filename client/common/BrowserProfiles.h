#pragma once
// The browser profiles on this machine, for the readers of bookmarks and history:
//   Firefox       ~/.mozilla/firefox/profiles.ini: each [ProfileN] Path (relative to that
//                 folder when IsRelative=1)
//   Chromium      ~/.config/chromium/<profile>        ("Default", "Profile 1", ...)
//   Google Chrome ~/.config/google-chrome/<profile>
// ($XDG_CONFIG_HOME stands for ~/.config when set.) Only folders that exist are listed;
// which file of a profile a reader wants is the reader's business.

#include <QList>
#include <QString>

struct BrowserProfile {
    enum class Browser { Firefox, Chromium, GoogleChrome };
    Browser browser = Browser::Firefox;
    QString name; // the profile's name: "default-esr", "Default", "Profile 1"
    QString folder;

    bool isFirefox() const { return browser == Browser::Firefox; }
    // "Firefox（default-esr）", "Chromium（Default）", "Google Chrome（Profile 1）"
    QString label() const;
    // The file of that name in the profile folder.
    QString file(const QString& name) const;
};

namespace BrowserProfiles {

// The profiles below home (the user's home folder) and configHome (~/.config).
QList<BrowserProfile> find(const QString& home, const QString& configHome);
// The same for the user running the program ($HOME and $XDG_CONFIG_HOME, read on every call).
QList<BrowserProfile> findForUser();

} // namespace BrowserProfiles
