/*
 * Supplies the program's style sheet and window icon as values built in code: sheet() returns one
 * Qt style-sheet string whose rules pick widgets by object name, and appIcon() wraps an image
 * painted at run time.
 */
#include "main/QeluStyle.h"

#include "main/AppIconPainter.h"

#include <QPixmap>

namespace QeluStyle {

// Each rule names a widget by its objectName (the part after '#'), so a widget whose object name
// changes loses its styling without any error.
QString sheet()
{
    // Light blue panels, dark blue links and captions (the link colours are LinkLabel's).
    return QStringLiteral(
        "QWidget#TQeLuForm { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dfeefa, stop:1 "
        "#f7fbfe); }"
        "QWidget#pnlLogIn, QWidget#pnlMain { background: transparent; }"
        "QLabel#imgLogo { font-size: 30px; font-weight: bold; color: #1b5e9e; }"
        "QLabel#lblStatus { color: #4a6a8a; }"
        "QPushButton#btnLogIn { min-height: 26px; border: 1px solid #6a9bcd; border-radius: 3px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #cfe3f6); }"
        "QPushButton#btnLogIn:disabled { color: #8a9aaa; }"
        "QProgressBar#StateProgressBar { border: 1px solid #9ab; background: white; }"
        "QProgressBar#StateProgressBar::chunk { background: #4d8fd1; }"
        "QTreeWidget#TreeView1 { border: 1px solid #b8cfe4; background: white; }"
        "QTreeWidget#TreeView1::item:selected { background: rgb(228, 231, 235); color: black; }");
}

QIcon appIcon()
{
    // The icon holds this single 32-pixel image.
    return QIcon(QPixmap::fromImage(AppIconPainter::draw(32)));
}

} // namespace QeluStyle
