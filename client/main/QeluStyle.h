#pragma once
// The program's one style sheet (the skin of the main window and its side windows) and
// its icon, drawn rather than loaded so the program needs no picture files.

#include <QIcon>
#include <QString>

namespace QeluStyle {

QString sheet();
QIcon appIcon();

} // namespace QeluStyle
