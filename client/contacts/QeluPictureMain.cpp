// qelu-picture: reads picture files as the picture chooser does and says what the client
// would make of each: accepted or refused (with the message the user sees), the format
// found in the content, the size, and the PNG that would be uploaded from a 56 x 56 card box.
//
//   qelu-picture FILE... [--json]
//
// Exit status: 0 every file accepted, 1 one or more refused, 2 wrong arguments.
#include "contacts/PictureImage.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    const bool json = files.removeAll(QStringLiteral("--json")) > 0;
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: qelu-picture FILE... [--json]\n");
        return 2;
    }
    QJsonArray results;
    bool allAccepted = true;
    for (const QString& file : files) {
        QJsonObject result { { QStringLiteral("file"), file } };
        const PictureImage::Loaded loaded = PictureImage::read(file);
        result.insert(QStringLiteral("accepted"), loaded.ok());
        if (loaded.ok()) {
            QImageReader reader(file);
            reader.setDecideFormatFromContent(true);
            const QRect fit = PictureImage::fitRect(
                { PictureImage::CardBox, PictureImage::CardBox }, loaded.image.size());
            const QSize upload = PictureImage::outputSize(fit);
            result.insert(QStringLiteral("format"), QString::fromLatin1(reader.format()));
            result.insert(QStringLiteral("width"), loaded.image.width());
            result.insert(QStringLiteral("height"), loaded.image.height());
            result.insert(QStringLiteral("uploadWidth"), upload.width());
            result.insert(QStringLiteral("uploadHeight"), upload.height());
            result.insert(QStringLiteral("uploadBytes"), PictureImage::uploadBytes(file, fit).size());
        } else {
            allAccepted = false;
            result.insert(QStringLiteral("message"), loaded.error);
        }
        results.append(result);
        if (!json) {
            const QByteArray line = loaded.ok()
                ? QStringLiteral("%1: %2 %3x%4, uploaded as %5x%6 PNG\n")
                      .arg(file, result.value(QStringLiteral("format")).toString())
                      .arg(loaded.image.width())
                      .arg(loaded.image.height())
                      .arg(result.value(QStringLiteral("uploadWidth")).toInt())
                      .arg(result.value(QStringLiteral("uploadHeight")).toInt())
                      .toUtf8()
                : QStringLiteral("%1: refused: %2\n").arg(file, loaded.error).toUtf8();
            std::fputs(line.constData(), stdout);
        }
    }
    if (json) {
        std::fputs(QJsonDocument(results).toJson().constData(), stdout);
    }
    return allAccepted ? 0 : 1;
}
