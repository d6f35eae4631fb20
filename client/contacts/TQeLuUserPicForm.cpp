/*
 * Runs the shared picture chooser: open resets any earlier choice, refills the gallery thumbnails,
 * previews the opener's current picture and brings the window forward. A gallery row or a readable
 * local file becomes m_chosen and is previewed through m_preview. confirm hands m_chosen to the
 * opener's callback and then closes. closeEvent drops the callback before emitting closed, so
 * after any close an earlier opener is never called back.
 */
#include "contacts/TQeLuUserPicForm.h"

#include "common/Prompter.h"
#include "contacts/PictureGallery.h"
#include "contacts/PictureImage.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("QeLu");

} // namespace

TQeLuUserPicForm::TQeLuUserPicForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TQeLuUserPicForm"));
    setWindowTitle(QStringLiteral("选择头像"));
    setAttribute(Qt::WA_QuitOnClose, false);

    ListView1 = new QListWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setViewMode(QListView::IconMode);
    ListView1->setIconSize(QSize(Thumbnail, Thumbnail));
    ListView1->setGridSize(QSize(Thumbnail + 14, Thumbnail + 14));
    ListView1->setMovement(QListView::Static);
    ListView1->setResizeMode(QListView::Adjust);
    ListView1->setMinimumSize(300, 200);
    // Row -1 comes when the list has no current item, as after clear; only real rows are selected.
    connect(ListView1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) {
            selectEntry(row);
        }
    });

    auto* previewLabel = new QLabel(QStringLiteral("预览:"), this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(PictureImage::CardBox, PictureImage::CardBox);
    Image1->setFrameShape(QFrame::Box);

    btnLocal = new QPushButton(QStringLiteral("本地上传"), this);
    btnLocal->setObjectName(QStringLiteral("btnLocal"));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnLocal, &QPushButton::clicked, this, &TQeLuUserPicForm::localUploadClick);
    connect(btnOK, &QPushButton::clicked, this, &TQeLuUserPicForm::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);

    auto* side = new QVBoxLayout;
    side->addWidget(previewLabel);
    side->addWidget(Image1);
    side->addStretch(1);
    side->addWidget(btnLocal);
    side->addWidget(btnOK);
    side->addWidget(btnCancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ListView1, 1);
    layout->addLayout(side);
}

void TQeLuUserPicForm::open(const QString& currentPicture, std::function<void(const ChosenPicture&)> onAccept)
{
    // Replacing the callback lets a second opener take over, and the first opener's callback is
    // dropped without being called.
    m_onAccept = std::move(onAccept);
    // The choice is reset so that pressing 确定 without a new pick passes nothing to the callback.
    m_hasChoice = false;
    m_chosen = ChosenPicture();
    fillGallery();
    showPreview(currentPicture);
    show();
    raise();
    activateWindow();
}

void TQeLuUserPicForm::fillGallery()
{
    // Blocking signals keeps clearing and refilling the list from reaching selectEntry and
    // recording a choice the user never made.
    QSignalBlocker block(ListView1);
    ListView1->clear();
    QString error;
    // A failure to set up the stock pictures only raises a warning; whatever entries() returns is
    // still listed.
    if (!PictureGallery::ensureStock(&error)) {
        Prompter::instance().message(Caption, error, Prompter::Icon::Warning);
    }
    m_entries = PictureGallery::entries();
    for (const QString& path : m_entries) {
        const PictureImage::Loaded loaded = PictureImage::read(path);
        const QImage thumb
            = PictureImage::renderInBox(loaded.image, QSize(Thumbnail, Thumbnail), palette().base().color());
        // Items are appended in m_entries order, so a list row is also the index that selectEntry
        // uses.
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), QString(), ListView1);
        item->setToolTip(QFileInfo(path).fileName());
    }
}

void TQeLuUserPicForm::showPreview(const QString& path)
{
    const PictureSelection::Shown shown = m_preview.show(path, Image1->size(), palette().window().color());
    Image1->setPixmap(shown.boxImage.isNull() ? QPixmap() : QPixmap::fromImage(shown.boxImage));
}

void TQeLuUserPicForm::selectEntry(int index)
{
    // Rows outside m_entries are ignored, leaving any earlier choice in place.
    if (index < 0 || index >= m_entries.size()) {
        return;
    }
    showPreview(m_entries.at(index));
    // false marks a gallery entry; chooseLocal sets true for a file from disk.
    m_chosen = { m_entries.at(index), false };
    m_hasChoice = true;
}

void TQeLuUserPicForm::localUploadClick()
{
    const QString path = Prompter::instance().openFileName(
        QStringLiteral("选择图片"), QDir::homePath(), QStringLiteral("图片 (*.png *.bmp *.jpg)"));
    if (!path.isEmpty()) {
        chooseLocal(path);
    }
}

void TQeLuUserPicForm::chooseLocal(const QString& path)
{
    Prompter& prompter = Prompter::instance();
    // The size advice is shown before every check, even for a file that is then refused.
    prompter.message(Caption, QStringLiteral("为了达到更好的显示效果，建议使用不超过100×100象素的图片"),
        Prompter::Icon::Information);
    const QString upper = path.toUpper();
    // The test is whether the upper-cased path contains one of the extension texts, so letter case
    // does not matter: for example, photo.Jpg passes.
    if (!upper.contains(QStringLiteral(".PNG")) && !upper.contains(QStringLiteral(".BMP"))
        && !upper.contains(QStringLiteral(".JPG"))) {
        prompter.message(
            Caption, QStringLiteral("对不起，Qelu只支持.png,.bmp,.jpg图片格式"), Prompter::Icon::Warning);
        return;
    }
    // A file that is not a readable picture is refused here, before any card takes it.
    const PictureImage::Loaded loaded = PictureImage::read(path);
    if (!loaded.ok()) {
        prompter.message(Caption, loaded.error, Prompter::Icon::Warning);
        return;
    }
    showPreview(path);
    m_chosen = { path, true };
    m_hasChoice = true;
}

void TQeLuUserPicForm::confirm()
{
    // With no pick, or after the callback was dropped, 确定 just closes the window.
    if (m_hasChoice && m_onAccept) {
        m_onAccept(m_chosen);
    }
    close();
}

void TQeLuUserPicForm::closeEvent(QCloseEvent* event)
{
    // The callback is cleared before closed is emitted, so an opener reacting to closed can no
    // longer be called back by this session.
    m_onAccept = nullptr;
    QWidget::closeEvent(event);
    emit closed();
}
