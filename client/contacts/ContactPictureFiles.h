#pragma once
// The contacts' picture files of the signed-in user:
//
//   <user folder>/headimage/             created at sign-in when missing
//   <user folder>/headimage/<id>.png     one per contact, the bytes as the service sent them
//   <user folder>/headimage/<id>.bmp     also looked for when reading
//
// The id comes from the service: only a plain decimal number names a file, so no answer
// can steer a write outside the folder. Files are written to a temporary name and renamed,
// so an interrupted write never leaves half a picture.

#include <QByteArray>
#include <QString>

class ContactPictureFiles {
public:
    enum class Setup { Existed, Created, Failed };

    // userFolder: the signed-in user's folder (UserFolders::userFolder).
    explicit ContactPictureFiles(const QString& userFolder = QString());

    bool isValid() const { return !m_folder.isEmpty(); }
    const QString& folder() const { return m_folder; }

    // Creates the folder when missing; Created tells the caller to fetch every picture.
    Setup ensureFolder() const;

    // Whether text names a contact: decimal digits only, at most 18 of them.
    static bool isContactId(const QString& text);
    // <folder>/<id>.png; empty for an id that names no contact.
    QString pathFor(const QString& id) const;
    // The picture file present for the contact (.png, else .bmp); empty when none.
    QString existingPathFor(const QString& id) const;
    // Writes bytes unchanged as the contact's picture, replacing an older one. Empty bytes
    // write nothing (and succeed). error: what went wrong, in the user's words.
    bool write(const QString& id, const QByteArray& bytes, QString* error = nullptr) const;

private:
    QString m_folder;
};
