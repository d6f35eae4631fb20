#pragma once
// The program's icon, drawn: a blue disc with a white ring and handle. The window and tray
// use it at 32 pixels; the build draws the installed hicolor icons from it at every size.

#include <QImage>

namespace AppIconPainter {

// The icon as a square image of size pixels with a transparent background.
QImage draw(int size);

} // namespace AppIconPainter
