// Writes the program's icon as PNG files of the hicolor theme's sizes:
//   qelu-icons OUTPUT_FOLDER NAME SIZE...   ->  OUTPUT_FOLDER/SIZExSIZE/apps/NAME.png
// The build runs it so that the installed icons are the ones the window draws.

#include "main/AppIconPainter.h"

#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: qelu-icons OUTPUT_FOLDER NAME SIZE...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "qelu-icons: not an icon size: %s\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !AppIconPainter::draw(size).save(path, "PNG")) {
            std::fprintf(stderr, "qelu-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
