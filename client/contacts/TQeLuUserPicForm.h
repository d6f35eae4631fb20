#pragma once
// The picture chooser ("选择头像"), shared by the personal card, the contact card and the
// hover card: the gallery as a list of 40 x 40 thumbnails (ListView1), a 56 x 56 preview
// (Image1), "本地上传" for a file from disk, "确定" and "取消". The window that opens it
// says what to do with the choice; the chooser itself stores and sends nothing.

#include "contacts/PictureSelection.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class TQeLuUserPicForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int Thumbnail = 40;

    explicit TQeLuUserPicForm(QWidget* parent = nullptr);

    // Shows the chooser with the opener's current picture in the preview. onAccept gets
    // the choice on "确定" when the user picked a gallery entry or a local file.
    void open(const QString& currentPicture, std::function<void(const ChosenPicture&)> onAccept);

    // "本地上传" with the file already chosen (the file dialog's answer).
    void chooseLocal(const QString& path);
    void selectEntry(int index);
    void confirm();
    QStringList entries() const { return m_entries; }
    ChosenPicture chosen() const { return m_chosen; }

signals:
    // The chooser closed, by "确定", "取消" or the window's close button.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillGallery();
    void showPreview(const QString& path);
    void localUploadClick();

    QListWidget* ListView1 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* btnLocal = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    PictureSelection m_preview;
    QStringList m_entries;
    ChosenPicture m_chosen;
    bool m_hasChoice = false;
    std::function<void(const ChosenPicture&)> m_onAccept;
};
