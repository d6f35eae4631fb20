/*
 * Checks, fits and encodes pictures for the card windows. read and fromBytes both check the size,
 * then go through decode, which checks the content-based format and the declared dimensions before
 * it decodes any pixels. fitRect and outputSize give the rectangle a picture fills in its box and
 * the size it is uploaded at. uploadBytes, savePng and writePng re-encode as PNG, and every write
 * ends in writeBytes, which swaps the file in only once it is complete.
 */
#include "contacts/PictureImage.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace {

QString displayName(const QString& path)
{
    return path.isEmpty() ? QStringLiteral("图片") : QDir::toNativeSeparators(path);
}

PictureImage::Loaded decode(QImageReader& reader, const QString& name)
{
    PictureImage::Loaded result;
    // Ignores the file extension, so the format comes from the bytes themselves.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        result.error = QStringLiteral("%1 不是可以识别的图片（支持 PNG、BMP、JPG）").arg(name);
        return result;
    }
    // The size comes from the header before read() allocates anything, so an oversized picture is
    // refused cheaply.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty()) {
        result.error = QStringLiteral("%1 已损坏，无法读取图片尺寸").arg(name);
        return result;
    }
    if (declared.width() > PictureImage::MaxSide || declared.height() > PictureImage::MaxSide) {
        result.error = QStringLiteral("%1 的尺寸为 %2×%3 像素，太大了（最大 %4×%4）")
                           .arg(name)
                           .arg(declared.width())
                           .arg(declared.height())
                           .arg(PictureImage::MaxSide);
        return result;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        result.error = QStringLiteral("%1 已损坏，无法读取：%2").arg(name, reader.errorString());
        return result;
    }
    result.image = image;
    return result;
}

} // namespace

namespace PictureImage {

Loaded read(const QString& path)
{
    Loaded result;
    const QString name = displayName(path);
    const QFileInfo info(path);
    if (!info.isFile()) {
        result.error = QStringLiteral("找不到图片文件 %1").arg(name);
        return result;
    }
    // The checks run before any decoding. The message rounds down: a 15.7 MB file is shown as "15
    // MB".
    if (info.size() > MaxFileBytes) {
        result.error = QStringLiteral("%1 有 %2 MB，太大了（最大 %3 MB）")
                           .arg(name)
                           .arg(info.size() / (1024 * 1024))
                           .arg(MaxFileBytes / (1024 * 1024));
        return result;
    }
    QImageReader reader(path);
    return decode(reader, name);
}

Loaded fromBytes(const QByteArray& bytes)
{
    if (bytes.size() > MaxFileBytes) {
        Loaded result;
        result.error = QStringLiteral("收到的图片太大了");
        return result;
    }
    // QBuffer needs a non-const QByteArray, so the bytes are read through a local copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader, QStringLiteral("收到的图片"));
}

QRect fitRect(QSize box, QSize picture)
{
    // The cross-multiplications are done in 64 bits so that large sides do not overflow int.
    const qint64 W = box.width();
    const qint64 H = box.height();
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0) {
        return QRect();
    }
    // The picture is relatively taller than the box, so height is the limit. A 100 x 200 picture
    // in a 56 x 56 box gives width 28 and the rect (14, 0, 28, 56).
    if (W * h > w * H) {
        const int width = int(H * w / h);
        return QRect(int((W - width) / 2), 0, width, int(H));
    }
    // A 200 x 100 picture in a 56 x 56 box gives height 28 and the rect (0, 14, 56, 28).
    const int height = int(W * h / w);
    return QRect(0, int((H - height) / 2), int(W), height);
}

QSize outputSize(const QRect& fit)
{
    // Only a rect that spans the full 56 pixels on one side is scaled; any other rect, including
    // an empty QRect(), is returned as it is.
    if (fit.width() != CardBox && fit.height() != CardBox) {
        return fit.size();
    }
    // Left, top, right and bottom scaled each, as the box grows from 56 to 80 pixels.
    const int left = fit.x() * UploadBox / CardBox;
    // For (0, 14, 56, 28): left 0, top 20, right 80, bottom 60, so the upload is 80 x 40.
    const int top = fit.y() * UploadBox / CardBox;
    const int right = (fit.x() + fit.width()) * UploadBox / CardBox;
    const int bottom = (fit.y() + fit.height()) * UploadBox / CardBox;
    return QSize(right - left, bottom - top);
}

QImage renderInBox(const QImage& picture, QSize box, const QColor& background)
{
    QImage result(box, QImage::Format_ARGB32_Premultiplied);
    result.fill(background);
    if (!picture.isNull()) {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A null picture leaves just the background-filled box.
        painter.drawImage(fitRect(box, picture.size()), picture);
    }
    return result;
}

static QImage scaledTo(const QImage& image, QSize size)
{
    // A zero or invalid size, as outputSize gives for an empty rect, keeps the image's own size.
    if (!size.isValid() || size.isEmpty()) {
        return image;
    }
    // The aspect ratio is already built into the size taken from the fit rect, so no second fit is
    // needed.
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

static QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return QByteArray();
    }
    return bytes;
}

QByteArray uploadBytes(const QString& path, const QRect& fit, QString* error)
{
    const Loaded loaded = read(path);
    if (!loaded.ok()) {
        if (error) {
            *error = loaded.error;
        }
        return QByteArray();
    }
    return encodePng(scaledTo(loaded.image, outputSize(fit)));
}

bool writeBytes(const QByteArray& bytes, const QString& target, QString* error)
{
    if (target.isEmpty()) {
        if (error) {
            *error = QStringLiteral("没有可以保存图片的目录（尚未登录）");
        }
        return false;
    }
    // The result of mkpath is not checked; a folder that could not be made makes open fail below,
    // which reports the error.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile file(target);
    // If open, write or commit fails, nothing is committed, and any existing file at target stays
    // as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) {
            *error = QStringLiteral("无法保存图片 %1：%2").arg(displayName(target), file.errorString());
        }
        return false;
    }
    return true;
}

bool writeReceived(const QByteArray& bytes, const QString& target, QString* error)
{
    const Loaded received = fromBytes(bytes);
    if (!received.ok()) {
        if (error) {
            *error = received.error;
        }
        return false;
    }
    // The bytes are decoded fully only to check them; what gets written is the original bytes, not
    // a re-encoding.
    return writeBytes(bytes, target, error);
}

bool writePng(const QImage& image, const QString& target, QString* error)
{
    const QByteArray bytes = encodePng(image);
    if (bytes.isEmpty()) {
        if (error) {
            *error = QStringLiteral("无法把图片转换为 PNG");
        }
        return false;
    }
    return writeBytes(bytes, target, error);
}

bool savePng(const QString& source, const QRect& fit, const QString& target, QString* error)
{
    QImageReader probe(source);
    probe.setDecideFormatFromContent(true);
    // The format is probed separately because read() returns only the decoded image. A PNG is
    // still re-encoded, but it keeps its own dimensions.
    const bool isPng = probe.format() == "png";
    const Loaded loaded = read(source);
    if (!loaded.ok()) {
        if (error) {
            *error = loaded.error;
        }
        return false;
    }
    return writePng(isPng ? loaded.image : scaledTo(loaded.image, outputSize(fit)), target, error);
}

} // namespace PictureImage
