// The picture a card shows and what it stores and uploads, in a private data root with the
// drawn gallery: a local picture goes to the card's file and into the gallery, a gallery
// picture is copied, the default picture is never uploaded.

#include "contacts/PictureSelection.h"
#include "ScopedEnv.h"
#include "common/UserFolders.h"
#include "contacts/PictureFiles.h"
#include "contacts/PictureGallery.h"
#include "contacts/PictureImage.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PictureSelectionTest : public testing::Test {
protected:
    // Each test starts from its own data root. With QELU_HOME pointing at the temporary home, the
    // user folders are set up and the stock gallery drawn, so a test sees only files it made
    // itself.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(UserFolders::setUp(QStringLiteral("alice")));
        QString error;
        ASSERT_TRUE(PictureGallery::ensureStock(&error)) << error.toStdString();
    }

    // Writes a solid picture outside the data root as chosen.<format>, so it stands for a file the
    // user picks from disk. A second call with the same format overwrites the same file.
    QString localPicture(int w, int h, const char* format = "BMP")
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(20, 120, 220));
        const QString path
            = m_disk.filePath(QStringLiteral("chosen.") + QString::fromLatin1(format).toLower());
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    // Returns an empty size unless the file really is a PNG, so one size comparison also checks
    // the format.
    static QSize pngSize(const QString& path)
    {
        QImageReader reader(path);
        return reader.format() == "png" ? reader.size() : QSize();
    }

    QTemporaryDir m_home;
    // Declared after m_home because members are initialised in declaration order, and the
    // temporary directory must exist before its path goes into QELU_HOME.
    qelutest::ScopedEnv m_env { "QELU_HOME", QFile::encodeName(m_home.path()) };
    QTemporaryDir m_disk;
};

TEST_F(PictureSelectionTest, GalleryIsDrawnOnceAndListsItsNumberedPictures)
{
    EXPECT_TRUE(QFile::exists(PictureFiles::defaultPicture()));
    const QStringList entries = PictureGallery::entries();
    ASSERT_EQ(entries.size(), PictureGallery::StockCount);
    // Entries are indexed from 0 but gallery files are numbered from 1, so index 2 is picture 3.
    EXPECT_EQ(entries.at(2), PictureFiles::galleryPng(3));
    EXPECT_EQ(PictureGallery::nextNumber(), PictureGallery::StockCount + 1);

    // A picture the user put there survives the next start.
    QImage mine(10, 10, QImage::Format_RGB32);
    mine.fill(Qt::black);
    ASSERT_TRUE(mine.save(PictureFiles::galleryPng(2)));
    QString error;
    // Running the stock step again must not redraw a numbered file that already exists.
    ASSERT_TRUE(PictureGallery::ensureStock(&error));
    EXPECT_EQ(pngSize(PictureFiles::galleryPng(2)), QSize(10, 10));
}

TEST_F(PictureSelectionTest, NextNumberNeverReplacesAStoredPicture)
{
    ASSERT_TRUE(QFile::remove(PictureFiles::galleryPng(1)));
    // Eight picture files left, and 8.png is one of them.
    EXPECT_EQ(PictureGallery::nextNumber(), 9);
    ASSERT_TRUE(QFile::remove(PictureFiles::galleryPng(2)));
    // Removing another low-numbered file leaves the next number where it was, so a gap left by a
    // removed file is not reused.
    EXPECT_EQ(PictureGallery::nextNumber(), 9);
}

TEST_F(PictureSelectionTest, LocalPictureIsStoredAddedToTheGalleryAndUploadedAt80x40)
{
    PictureSelection selection;
    const auto shown = selection.choose({ localPicture(200, 100), true }, { 56, 56 });
    ASSERT_TRUE(shown.error.isEmpty()) << shown.error.toStdString();
    EXPECT_EQ(shown.boxImage.size(), QSize(56, 56));
    EXPECT_TRUE(selection.changed);

    // Read before store, because store adds the chosen picture to the gallery under this number.
    const int galleryNumber = PictureGallery::nextNumber();
    QStringList problems;
    ASSERT_TRUE(selection.store(PictureFiles::ownPicturePng(), false, &problems))
        << problems.join('|').toStdString();
    EXPECT_EQ(pngSize(PictureFiles::ownPicturePng()), QSize(80, 40)); // a BMP is scaled
    EXPECT_EQ(pngSize(PictureFiles::galleryPng(galleryNumber)), QSize(80, 40));
    EXPECT_EQ(PictureGallery::entries().size(), PictureGallery::StockCount + 1);
    // A successful store clears both the changed and the local flag.
    EXPECT_FALSE(selection.changed);
    EXPECT_FALSE(selection.local);

    // The upload bytes are the same 80x40 PNG as the stored copies.
    const PictureImage::Loaded uploaded = PictureImage::fromBytes(selection.bytes());
    ASSERT_TRUE(uploaded.ok());
    EXPECT_EQ(uploaded.image.size(), QSize(80, 40));
}

TEST_F(PictureSelectionTest, ThirdGalleryEntryIsCopiedOverTheTarget)
{
    PictureSelection selection;
    // The flag is false here, where it was true for pictures picked from disk; entries().at(2) is
    // the third gallery file.
    selection.choose({ PictureGallery::entries().at(2), false }, { 56, 56 });
    const QString target = PictureFiles::contactPicturePng(QStringLiteral("42"));
    QStringList problems;
    ASSERT_TRUE(selection.store(target, true, &problems));
    QFile copy(target);
    QFile original(PictureFiles::galleryPng(3));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    // Compared as decoded images, so the check does not depend on how the copy is encoded; the
    // unchanged entry count shows the gallery gained nothing.
    EXPECT_EQ(QImage::fromData(copy.readAll()), QImage::fromData(original.readAll()));
    EXPECT_EQ(PictureGallery::entries().size(), PictureGallery::StockCount); // nothing added
}

TEST_F(PictureSelectionTest, ContactCardStoresNothingUnlessChanged)
{
    PictureSelection selection;
    // show only displays a picture. Without choose nothing is marked changed, so store succeeds
    // and writes no file.
    selection.show(localPicture(30, 30), { 56, 56 });
    const QString target = PictureFiles::contactPicturePng(QStringLiteral("7"));
    ASSERT_TRUE(selection.store(target, true, nullptr));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(PictureSelectionTest, UnreadablePictureShowsTheDefaultAndUploadsNothing)
{
    QFile bad(m_disk.filePath(QStringLiteral("bad.png")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<html>not a picture</html>");
    bad.close();
    PictureSelection selection;
    const auto shown = selection.choose({ bad.fileName(), true }, { 56, 56 });
    EXPECT_FALSE(shown.error.isEmpty());
    EXPECT_FALSE(shown.boxImage.isNull()); // the default picture took its place
    EXPECT_EQ(selection.shownPath(), PictureFiles::defaultPicture());
    EXPECT_FALSE(selection.changed);
    // bytes() stays empty even though a picture is on display.
    EXPECT_TRUE(selection.bytes().isEmpty());
}

TEST_F(PictureSelectionTest, UnwritableHeadImageFolderIsReportedAndTheUploadStillWorks)
{
    // The head-image folder is a file: nothing can be stored below it.
    QFile blocker(PictureFiles::headImageFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PictureSelection selection;
    selection.choose({ localPicture(200, 100, "PNG"), true }, { 56, 56 });
    QStringList problems;
    // Storing fails and says why, yet bytes() still holds the picture, so the upload does not
    // depend on the local copy being written.
    EXPECT_FALSE(selection.store(PictureFiles::ownPicturePng(), false, &problems));
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_TRUE(problems.first().contains(QStringLiteral("无法保存图片")));
    EXPECT_FALSE(selection.bytes().isEmpty());
}

} // namespace
