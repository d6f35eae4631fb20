/*
 * Keeps the numbered stock-picture folder filled and decides the number of each new picture.
 * ensureStock draws and writes the default picture and numbers 1 to StockCount, but only those
 * that are missing. entries and nextNumber both start from the count of ".png" and ".bmp" files in
 * the folder, and add writes the image under the number nextNumber gives.
 */
#include "contacts/PictureGallery.h"

#include "contacts/PictureFiles.h"
#include "contacts/PictureImage.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace {

int pictureFileCount()
{
    const QDir folder(PictureFiles::galleryFolder());
    // Counts every ".png" and ".bmp" file, including default.png and any file whose name is not a
    // number.
    return int(folder.entryList({ QStringLiteral("*.png"), QStringLiteral("*.bmp") }, QDir::Files).size());
}

bool numberTaken(int n)
{
    const QString base = PictureFiles::galleryFolder() + QLatin1Char('/') + QString::number(n);
    // A number counts as taken when either extension exists, so a ".bmp" is never shadowed by a
    // new ".png".
    return QFileInfo(base + QStringLiteral(".png")).exists()
        || QFileInfo(base + QStringLiteral(".bmp")).exists();
}

} // namespace

namespace PictureGallery {

QImage drawStock(int n)
{
    static const QColor backgrounds[]
        = { QColor(0xd8, 0xdd, 0xe3), QColor(0x9c, 0xc6, 0xe8), QColor(0xf2, 0xb8, 0x8c),
              QColor(0xa8, 0xd8, 0x9c), QColor(0xe8, 0xa0, 0xb4), QColor(0xc8, 0xb4, 0xe6),
              QColor(0xf0, 0xd8, 0x78), QColor(0x90, 0xd4, 0xcc), QColor(0xd4, 0xa8, 0x84) };
    // Nine background colours, reused in turn: n = 10 takes the same background as n = 1.
    const QColor background = backgrounds[std::abs(n) % std::size(backgrounds)];
    QImage image(PictureImage::UploadBox, PictureImage::UploadBox, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The default picture (n = 0) gets a fixed grey figure; numbered pictures get their background
    // darkened.
    const QColor figure = n == 0 ? QColor(0x8a, 0x94, 0xa0) : background.darker(160);
    painter.setPen(Qt::NoPen);
    painter.setBrush(figure);
    // A head circle and a shoulder curve, placed for the 80 x 80 canvas.
    painter.drawEllipse(QPointF(40, 30), 15, 16);
    QPainterPath shoulders;
    shoulders.moveTo(12, 80);
    shoulders.cubicTo(12, 52, 68, 52, 68, 80);
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
    return image;
}

bool ensureStock(QString* error)
{
    const QString folder = PictureFiles::galleryFolder();
    if (!QDir().mkpath(folder)) {
        if (error) {
            *error = QStringLiteral("无法创建头像目录 %1").arg(QDir::toNativeSeparators(folder));
        }
        return false;
    }
    // An existing default picture is never redrawn. The first write that fails stops the loop, and
    // its message is left in error.
    if (!QFileInfo::exists(PictureFiles::defaultPicture())
        && !PictureImage::writePng(drawStock(0), PictureFiles::defaultPicture(), error)) {
        return false;
    }
    for (int n = 1; n <= StockCount; ++n) {
        if (!numberTaken(n) && !PictureImage::writePng(drawStock(n), PictureFiles::galleryPng(n), error)) {
            return false;
        }
    }
    return true;
}

QStringList entries()
{
    QStringList result;
    const int count = pictureFileCount();
    // The count includes default.png, so it stops one short: with default plus 8 stock files the
    // count is 9, and pictures 1 to 8 are listed.
    for (int n = 1; n < count; ++n) {
        const QString path = PictureFiles::galleryPicture(n);
        if (QFileInfo(path).isFile()) {
            result.append(path);
        }
    }
    return result;
}

int nextNumber()
{
    const int count = pictureFileCount();
    // With default plus 8 stock files the count is 9, so the search starts at 9. With one file or
    // none it starts at 1, and the loop skips past stock numbers that are already taken.
    int n = count >= 2 ? count : 1;
    while (numberTaken(n)) {
        ++n;
    }
    return n;
}

QString add(const QImage& image, QString* error)
{
    const QString target = PictureFiles::galleryPng(nextNumber());
    return PictureImage::writePng(image, target, error) ? target : QString();
}

} // namespace PictureGallery
