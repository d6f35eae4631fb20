#pragma once
// The gallery of stock pictures in <root>/qeluimage (see PictureFiles.h): the default
// picture and the numbered pictures 1, 2, ... the picture chooser lists. The program ships
// no picture files: when the folder lacks the default picture or any numbered picture, they
// are drawn and written once. Every local picture the user uploads is added as the next
// numbered ".png", so the gallery grows by one file per upload.

#include <QImage>
#include <QString>
#include <QStringList>

namespace PictureGallery {

inline constexpr int StockCount = 8;

// Creates the folder and the drawn pictures that are missing. False with a message when
// the folder cannot be written (the chooser then lists what is there).
bool ensureStock(QString* error);

// The numbered pictures the chooser lists, in order: for n = 1 up to (number of picture
// files in the folder, the default included) - 1, the file "<n>.bmp" or "<n>.png" that
// exists. Entry i shows picture number i + 1.
QStringList entries();

// The number the next added picture gets: the count of picture files when there are at
// least two, else 1; moved on past numbers already taken, so no stored picture is replaced.
int nextNumber();

// Writes the image as the next numbered ".png"; its path, or empty with a message.
QString add(const QImage& image, QString* error);

// The drawn stock picture n (0 is the default picture).
QImage drawStock(int n);

} // namespace PictureGallery
