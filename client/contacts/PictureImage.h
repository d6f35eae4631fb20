#pragma once
// Reading, fitting and converting pictures (the user's own, contacts', the gallery's).
//
// A picture file comes from the user's disk or from the service, so it is read defensively:
// the file size and the size the header declares are checked before anything is decoded
// (a 20000 x 20000 picture is refused without allocating it), and the format is taken from
// the content, not the name, so a JPEG named ".png" is read as what it is and a text file
// named ".png" is refused with a message.
//
// Shown pictures are fitted into their box keeping the aspect ratio (fitRect). What is sent
// to the service is the picture drawn into the box's fit rectangle, where a rectangle that
// fills a 56-pixel card box is scaled up by 80/56 first (outputSize): a picture shown in a
// 56 x 56 box is uploaded fitted into 80 x 80, always as PNG.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

namespace PictureImage {

inline constexpr qint64 MaxFileBytes = 10 * 1024 * 1024;
inline constexpr int MaxSide = 4096;
inline constexpr int CardBox = 56;
inline constexpr int UploadBox = 80;

struct Loaded {
    QImage image;
    QString error; // the message for the user when image is null
    bool ok() const { return !image.isNull(); }
};

// Reads the file with the checks above. The message names the file.
Loaded read(const QString& path);
// The same checks for pictures received as bytes.
Loaded fromBytes(const QByteArray& bytes);

// The rectangle a w x h picture takes, fitted and centred in a box.
QRect fitRect(QSize box, QSize picture);
// The upload size for a fit rectangle (see the header comment).
QSize outputSize(const QRect& fit);

// A box-sized picture: the background colour with the picture stretched into its fit rect.
QImage renderInBox(const QImage& picture, QSize box, const QColor& background);

// The picture scaled to outputSize(fit), encoded as PNG. Empty when it cannot be read
// (error says why).
QByteArray uploadBytes(const QString& path, const QRect& fit, QString* error = nullptr);

// Writes a picture file as PNG at target, replacing it only once the new file is complete.
// A PNG source keeps its own size; other formats are scaled to outputSize(fit).
bool savePng(const QString& source, const QRect& fit, const QString& target, QString* error);
// Writes an image as PNG at target, replacing it only once the new file is complete.
bool writePng(const QImage& image, const QString& target, QString* error);
// Writes received bytes to target unchanged, replacing it only once complete.
bool writeBytes(const QByteArray& bytes, const QString& target, QString* error);
// The same for a picture the service sent: written only when it is a readable picture.
bool writeReceived(const QByteArray& bytes, const QString& target, QString* error);

} // namespace PictureImage
