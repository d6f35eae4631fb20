#pragma once
// Where pictures live below the data root (see common/AppPaths.h):
//
//   <root>/<user>/headimage/mypicture.png     the user's own picture (".bmp" is read too)
//   <root>/<user>/headimage/<contact id>.png  a contact's picture (".bmp" is read too)
//   <root>/qeluimage/default.png              shown wherever a picture is missing or unreadable
//   <root>/qeluimage/<n>.png or <n>.bmp       the gallery of stock pictures, n = 1, 2, ...
//
// Contact identifiers come from the service; only plain identifiers (no path separators,
// not "." or "..") name a file, so no answer can steer a write outside the head-image folder.

#include <QString>

namespace PictureFiles {

// <user folder>/headimage (no trailing '/'); empty when no user is signed in.
QString headImageFolder();
// <root>/qeluimage (no trailing '/').
QString galleryFolder();
QString defaultPicture();

// The ".png" file for the user's own picture and for a contact; empty when unusable.
QString ownPicturePng();
QString contactPicturePng(const QString& contactId);
bool isUsableContactId(const QString& contactId);

// The ".png" file when it exists, else the ".bmp" file when it exists, else the default picture.
QString existingOwnPicture();
QString existingContactPicture(const QString& contactId);
QString existingOrDefault(const QString& pngPath);

// The gallery file numbered n: "<n>.bmp" when it exists, else "<n>.png" (which may not exist).
QString galleryPicture(int n);
QString galleryPng(int n);

} // namespace PictureFiles
