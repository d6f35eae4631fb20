/*
 * Holds the picture one card window shows (m_shownPath, m_fit) and the user's changes to it
 * (changed, local). show sets the shown state, choose calls show and marks a successful choice,
 * store writes the chosen file and clears the marks, and bytes encodes the shown picture for
 * upload. store and bytes both skip the default picture.
 */
#include "contacts/PictureSelection.h"

#include "contacts/PictureFiles.h"
#include "contacts/PictureGallery.h"
#include "contacts/PictureImage.h"

#include <QFileInfo>

PictureSelection::Shown PictureSelection::show(const QString& path, QSize box, const QColor& background)
{
    Shown shown;
    PictureImage::Loaded loaded = PictureImage::read(path);
    QString used = path;
    // The error is kept even when the default picture stands in, so the caller can report why the
    // wanted picture is not shown.
    if (!loaded.ok()) {
        shown.error = loaded.error;
        used = PictureFiles::defaultPicture();
        if (!QFileInfo::exists(used)) {
            PictureGallery::ensureStock(nullptr); // a fresh data root: draw the gallery now
        }
        loaded = PictureImage::read(used);
    }
    // Neither the wanted picture nor the default could be read; the box image stays null.
    if (!loaded.ok()) {
        clear();
        return shown;
    }
    m_shownPath = used;
    m_fit = PictureImage::fitRect(box, loaded.image.size());
    shown.boxImage = PictureImage::renderInBox(loaded.image, box, background);
    return shown;
}

void PictureSelection::clear()
{
    m_shownPath.clear();
    m_fit = QRect();
}

PictureSelection::Shown PictureSelection::choose(const ChosenPicture& chosen, QSize box)
{
    Shown shown = show(chosen.path, box);
    // The marks are set only when the chosen file itself was shown. A failed choice leaves them
    // unchanged, and the default picture is shown in its place.
    if (shown.error.isEmpty() && !m_shownPath.isEmpty()) {
        changed = true;
        local = chosen.local;
        deleted = false;
    }
    return shown;
}

bool PictureSelection::store(const QString& target, bool requireChanged, QStringList* problems)
{
    if (requireChanged && !changed) {
        return true;
    }
    // Nothing shown, or only the default picture: there is nothing of the user's to write, which
    // counts as success.
    if (m_shownPath.isEmpty() || m_shownPath == PictureFiles::defaultPicture()) {
        return true;
    }
    QString error;
    bool ok = true;
    if (local) {
        ok = PictureImage::savePng(m_shownPath, m_fit, target, &error);
        if (!ok && problems) {
            problems->append(error);
        }
        QString galleryError;
        const QString galleryTarget = PictureFiles::galleryPng(PictureGallery::nextNumber());
        // A gallery write that fails is only reported; it does not change the result, which
        // depends on target alone.
        if (!PictureImage::savePng(m_shownPath, m_fit, galleryTarget, &galleryError) && problems) {
            problems->append(galleryError);
        }
        // Clearing the marks means a second store() writes nothing more and adds no second gallery
        // copy.
        local = false;
        changed = false;
    } else if (changed) {
        // A gallery picture: the card's file becomes a copy of it.
        ok = PictureImage::savePng(m_shownPath, QRect(), target, &error);
        if (!ok && problems) {
            problems->append(error);
        }
        changed = false;
    }
    return ok;
}

QByteArray PictureSelection::bytes(QString* error) const
{
    // Returns empty bytes so that the default picture is never uploaded as the user's own picture.
    if (m_shownPath.isEmpty() || m_shownPath == PictureFiles::defaultPicture()) {
        return QByteArray();
    }
    return PictureImage::uploadBytes(m_shownPath, m_fit, error);
}
