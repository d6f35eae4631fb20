/*
 * Maps contact ids to picture file paths in the user's "headimage" folder. An empty user folder
 * leaves the object invalid; every path is then empty and every write fails. Only ids made of
 * decimal digits give a path, and the .bmp name is derived from the .png one. Writes go through
 * QSaveFile.
 */
#include "contacts/ContactPictureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

ContactPictureFiles::ContactPictureFiles(const QString& userFolder)
    : m_folder(userFolder.isEmpty() ? QString() : QDir(userFolder).filePath(QStringLiteral("headimage")))
{
}

ContactPictureFiles::Setup ContactPictureFiles::ensureFolder() const
{
    if (!isValid()) {
        return Setup::Failed;
    }
    // A plain file with the folder's name is not accepted; mkpath is then tried and reports the
    // failure.
    if (QFileInfo(m_folder).isDir()) {
        return Setup::Existed;
    }
    return QDir().mkpath(m_folder) ? Setup::Created : Setup::Failed;
}

bool ContactPictureFiles::isContactId(const QString& text)
{
    // "123" passes, while "12a", "-5" and "../x" fail; an id longer than 18 digits is refused.
    if (text.isEmpty() || text.size() > 18) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

QString ContactPictureFiles::pathFor(const QString& id) const
{
    if (!isValid() || !isContactId(id)) {
        return QString();
    }
    return m_folder + QLatin1Char('/') + id + QStringLiteral(".png");
}

QString ContactPictureFiles::existingPathFor(const QString& id) const
{
    const QString png = pathFor(id);
    if (png.isEmpty()) {
        return QString();
    }
    if (QFileInfo::exists(png)) {
        return png;
    }
    // chopped(4) strips ".png", so "7.png" becomes "7.bmp".
    const QString bmp = png.chopped(4) + QStringLiteral(".bmp");
    return QFileInfo::exists(bmp) ? bmp : QString();
}

bool ContactPictureFiles::write(const QString& id, const QByteArray& bytes, QString* error) const
{
    // Empty bytes leave any existing picture untouched.
    if (bytes.isEmpty()) {
        return true;
    }
    const QString path = pathFor(id);
    if (path.isEmpty()) {
        if (error) {
            *error = QStringLiteral("联系人编号无效，头像未保存：%1").arg(id.left(40));
        }
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) {
            *error = QStringLiteral("无法保存联系人头像 %1：%2").arg(path, file.errorString());
        }
        return false;
    }
    return true;
}
