#pragma once
// Where the program keeps its files.
//
// The data root (the "program folder" of the Windows client: user folders, logs, the
// picture gallery) is $QELU_HOME when set, else $XDG_DATA_HOME/Qelu (~/.local/share/Qelu).
// Settings live in $XDG_CONFIG_HOME/Qelu (~/.config/Qelu), except that with QELU_HOME set
// everything, settings included, lives in that one folder, so a test or a second profile
// never touches the user's real files.

#include <QString>

namespace AppPaths {

// The data root, always ending in '/'. Read from the environment on every call.
QString dataRoot();
// The data root as it is without QELU_HOME ($XDG_DATA_HOME/Qelu), ending in '/'.
QString usualDataRoot();
// The settings folder, always ending in '/'.
QString settingsFolder();

} // namespace AppPaths
