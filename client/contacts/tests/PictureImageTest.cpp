// Reading pictures users bring and the service sends, fitting them into boxes and the
// upload size: refused files say why and are refused before anything large is decoded.

#include "contacts/PictureImage.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A solid one-colour picture; only its size and the format it is saved in matter to the tests.
QImage colourImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

// The bitwise, reflected CRC-32 that PNG chunks end with. It starts with all bits set, folds in
// each byte low bit first and inverts the result, so the hand-built chunks below carry a matching
// checksum.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A PNG whose header declares w x h pixels, with a few bytes of pixel data behind it.
QByteArray pngHeader(quint32 w, quint32 h)
{
    // IHDR data is width, height and then five single bytes: bit depth 8, colour type 2, and zero
    // compression, filter and interlace. That is 4 + 4 + 5 = 13 bytes, the length written below.
    // QDataStream writes the integers big-endian, as PNG requires.
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out.writeRawData("IHDR", 4);
    out << w << h << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    QDataStream file(&bytes, QIODevice::WriteOnly | QIODevice::Append);
    file << quint32(13);
    file.writeRawData(chunk.constData(), int(chunk.size()));
    // The CRC covers the chunk type as well as its data, which is why "IHDR" is written into chunk
    // and not before the length.
    file << crc32(chunk);
    // The length written next, 8, counts only the bytes after the four type letters of this
    // 12-byte array.
    const QByteArray idat("IDAT\x78\x9c\x03\x00\x00\x00\x00\x01", 12);
    file << quint32(8);
    file.writeRawData(idat.constData(), int(idat.size()));
    file << crc32(idat);
    return bytes;
}

// One fit case: the box the picture is shown in, the picture's own size, the expected centred
// rectangle and the expected upload size. name also becomes the test instance's name.
struct FitRow {
    const char* name;
    QSize box;
    QSize picture;
    QRect fit;
    QSize upload;
};

// Lets gtest print a failing row by its name instead of dumping its bytes.
void PrintTo(const FitRow& row, std::ostream* os)
{
    *os << row.name;
}

class PictureFitTest : public testing::TestWithParam<FitRow> { };

// outputSize sees only the fitted rectangle. The rows expect fits whose long side is 56 to be
// scaled to a long side of 80, while fits in the 59 and 40 boxes keep their size.
TEST_P(PictureFitTest, FitsCentredAndScalesCardBoxesToEighty)
{
    const FitRow& row = GetParam();
    const QRect fit = PictureImage::fitRect(row.box, row.picture);
    EXPECT_EQ(fit, row.fit);
    EXPECT_EQ(PictureImage::outputSize(fit), row.upload);
}

// Worked row: 90x50 in a 56x56 box gives a height of 56*50/90 = 31.1, truncated to 31. The offset
// is (56-31)/2 = 12.5, truncated to 12, and the upload height is 31*80/56 = 44.3, truncated to 44.
INSTANTIATE_TEST_SUITE_P(Rows, PictureFitTest,
    testing::Values(
        FitRow { "wide_200x100_in_card_box", { 56, 56 }, { 200, 100 }, { 0, 14, 56, 28 }, { 80, 40 } },
        FitRow { "tall_100x200_in_card_box", { 56, 56 }, { 100, 200 }, { 14, 0, 28, 56 }, { 40, 80 } },
        FitRow { "square_in_card_box", { 56, 56 }, { 300, 300 }, { 0, 0, 56, 56 }, { 80, 80 } },
        FitRow { "odd_spare_pixels_round_down", { 56, 56 }, { 90, 50 }, { 0, 12, 56, 31 }, { 80, 44 } },
        FitRow { "hover_box_is_not_scaled", { 59, 59 }, { 200, 100 }, { 0, 15, 59, 29 }, { 59, 29 } },
        FitRow { "thumbnail_box", { 40, 40 }, { 80, 40 }, { 0, 10, 40, 20 }, { 40, 20 } },
        FitRow { "empty_picture", { 56, 56 }, { 0, 0 }, QRect(), QSize(0, 0) }),
    [](const testing::TestParamInfo<FitRow>& info) { return std::string(info.param.name); });

class PictureReadTest : public testing::Test {
protected:
    // The QFile closes when it goes out of scope on return, so the bytes are on disk before the
    // path is used.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QByteArray encoded(const QImage& image, const char* format)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }
    QTemporaryDir m_dir;
};

TEST_F(PictureReadTest, ReadsByContentSoAJpegNamedPngStillShows)
{
    const QString path = write(QStringLiteral("photo.png"), encoded(colourImage(30, 20), "JPG"));
    const PictureImage::Loaded loaded = PictureImage::read(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
    EXPECT_EQ(loaded.image.size(), QSize(30, 20));
}

TEST_F(PictureReadTest, RefusesWithAMessageNamingTheFile)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* says;
    };
    QByteArray png = encoded(colourImage(64, 64), "PNG");
    // The cut PNG keeps its signature but loses its data, so it is recognised yet reported
    // damaged. The huge case is only a header, so a message naming 20000×20000 (400 million
    // pixels) shows the refusal came from the declared size, before any pixel is decoded.
    const Case cases[] = {
        { "text.png", QByteArray("just some words, not a picture\n"), "不是可以识别的图片" },
        { "cut.png", png.left(60), "已损坏" },
        { "empty.png", QByteArray(), "不是可以识别的图片" },
        { "huge.png", pngHeader(20000, 20000), "20000×20000" },
    };
    for (const Case& c : cases) {
        const QString path = write(QString::fromLatin1(c.name), c.bytes);
        const PictureImage::Loaded loaded = PictureImage::read(path);
        EXPECT_FALSE(loaded.ok()) << c.name;
        EXPECT_TRUE(loaded.error.contains(QString::fromUtf8(c.says)))
            << c.name << ": " << loaded.error.toStdString();
        // Each message must also carry the file name, so the user can tell which chosen file
        // failed.
        EXPECT_TRUE(loaded.error.contains(QString::fromLatin1(c.name))) << c.name;
    }
}

TEST_F(PictureReadTest, RefusesFiftyMegabytesBeforeReadingThem)
{
    const QString path = m_dir.filePath(QStringLiteral("big.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded(colourImage(10, 10), "PNG"));
    // A file of exactly 50 × 1024 × 1024 = 52,428,800 bytes is already refused. Only a small valid
    // PNG sits at its front, so the refusal must come from the file size.
    ASSERT_TRUE(file.resize(50LL * 1024 * 1024)); // sparse: no 50 MB written
    file.close();
    const PictureImage::Loaded loaded = PictureImage::read(path);
    EXPECT_FALSE(loaded.ok());
    EXPECT_TRUE(loaded.error.contains(QStringLiteral("50 MB"))) << loaded.error.toStdString();
}

TEST_F(PictureReadTest, UploadOfA200x100PictureShownInACardBoxIsAn80x40Png)
{
    const QString path = write(QStringLiteral("wide.bmp"), encoded(colourImage(200, 100), "BMP"));
    const QRect fit = PictureImage::fitRect({ 56, 56 }, { 200, 100 });
    // A BMP shown in the 56x56 card box is uploaded as a PNG at the 80x40 size from the fit table.
    const QByteArray bytes = PictureImage::uploadBytes(path, fit);
    ASSERT_TRUE(bytes.startsWith("\x89PNG"));
    const PictureImage::Loaded back = PictureImage::fromBytes(bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.image.size(), QSize(80, 40));
}

TEST_F(PictureReadTest, SavingKeepsPngSizeAndScalesOtherFormats)
{
    const QRect fit = PictureImage::fitRect({ 56, 56 }, { 200, 100 });
    const QString png = write(QStringLiteral("a.png"), encoded(colourImage(200, 100), "PNG"));
    const QString jpg = write(QStringLiteral("a.jpg"), encoded(colourImage(200, 100), "JPG"));
    QString error;
    // A PNG source is written at its own 200x100 size, while the JPEG source is scaled to the
    // upload size; both outputs are PNG.
    ASSERT_TRUE(PictureImage::savePng(png, fit, m_dir.filePath(QStringLiteral("out1.png")), &error));
    ASSERT_TRUE(PictureImage::savePng(jpg, fit, m_dir.filePath(QStringLiteral("out2.png")), &error));
    QImageReader first(m_dir.filePath(QStringLiteral("out1.png")));
    QImageReader second(m_dir.filePath(QStringLiteral("out2.png")));
    EXPECT_EQ(first.format(), "png");
    EXPECT_EQ(first.size(), QSize(200, 100));
    EXPECT_EQ(second.format(), "png");
    EXPECT_EQ(second.size(), QSize(80, 40));
}

TEST_F(PictureReadTest, AFolderThatCannotBeWrittenSaysSoAndKeepsTheOldFile)
{
    // A regular file where the folder should be: no one, root included, can write below it.
    const QString blocker = write(QStringLiteral("headimage"), QByteArray("a file, not a folder"));
    QString error;
    EXPECT_FALSE(PictureImage::writeBytes("new", blocker + QStringLiteral("/mypicture.png"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("无法保存图片"))) << error.toStdString();

    // A failed conversion leaves the picture already there as it was.
    const QByteArray before = encoded(colourImage(5, 5), "PNG");
    const QString existing = write(QStringLiteral("mypicture.png"), before);
    const QString broken = write(QStringLiteral("broken.png"), QByteArray("nope"));
    // savePng targets the picture already on disk; its failure must leave those bytes as they
    // were, which the comparison below checks.
    EXPECT_FALSE(PictureImage::savePng(broken, QRect(), existing, &error));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
}

} // namespace
