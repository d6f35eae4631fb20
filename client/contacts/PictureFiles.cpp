/*
 * Maps the signed-in user's folder and the data root to the picture paths the card windows read
 * and write, and picks which existing file to show. The path builders return an empty string when
 * no user is signed in or a contact id cannot name a file, and existingOrDefault turns any such
 * empty or missing path into the default picture, so callers always get something to show.
 */
#include "contacts/PictureFiles.h"

#include "common/AppPaths.h"
#include "common/UserFolders.h"

#include <QFileInfo>

namespace PictureFiles {

QString headImageFolder()
{
    // An invalid UserFolders means no user is signed in; the empty result makes every path built
    // from it empty too.
    const UserFolders& folders = UserFolders::current();
    return folders.isValid() ? folders.userFolder + QStringLiteral("/headimage") : QString();
}

QString galleryFolder()
{
    return AppPaths::dataRoot() + QStringLiteral("qeluimage");
}

QString defaultPicture()
{
    return galleryFolder() + QStringLiteral("/default.png");
}

QString ownPicturePng()
{
    const QString folder = headImageFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/mypicture.png");
}

bool isUsableContactId(const QString& contactId)
{
    // "." and ".." would name the folder itself or its parent instead of a file inside it.
    if (contactId.isEmpty() || contactId == QLatin1String(".") || contactId == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : contactId) {
        // Separators would let the id reach into other folders; control characters below 0x20 are
        // refused as well.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) {
            return false;
        }
    }
    return true;
}

QString contactPicturePng(const QString& contactId)
{
    const QString folder = headImageFolder();
    if (folder.isEmpty() || !isUsableContactId(contactId)) {
        return QString();
    }
    return folder + QLatin1Char('/') + contactId + QStringLiteral(".png");
}

QString existingOrDefault(const QString& pngPath)
{
    if (!pngPath.isEmpty()) {
        if (QFileInfo(pngPath).isFile()) {
            return pngPath;
        }
        // Swaps the last four characters, the ".png" every caller's path ends with, for ".bmp":
        // "headimage/42.png" becomes "headimage/42.bmp".
        QString bmp = pngPath;
        bmp.replace(bmp.size() - 4, 4, QStringLiteral(".bmp"));
        if (QFileInfo(bmp).isFile()) {
            return bmp;
        }
    }
    return defaultPicture();
}

QString existingOwnPicture()
{
    return existingOrDefault(ownPicturePng());
}

QString existingContactPicture(const QString& contactId)
{
    return existingOrDefault(contactPicturePng(contactId));
}

QString galleryPng(int n)
{
    return galleryFolder() + QLatin1Char('/') + QString::number(n) + QStringLiteral(".png");
}

QString galleryPicture(int n)
{
    const QString bmp = galleryFolder() + QLatin1Char('/') + QString::number(n) + QStringLiteral(".bmp");
    // The ".bmp" wins when both exist, which is the reverse of the order existingOrDefault uses.
    return QFileInfo(bmp).isFile() ? bmp : galleryPng(n);
}

} // namespace PictureFiles
