#pragma once
// The picture one card window shows and what the user did to it. Each window (personal
// card, contact card, hover card) keeps its own, so what a card uploads is always the
// picture it shows, never one another window displayed last.
//
//   show()     the picture in the window's box (the default picture when it cannot be read)
//   choose()   the chooser's "确定": the chosen file is shown and marked changed
//   store()    writes the chosen picture to the card's own file (and a local file into the
//              gallery as its next numbered picture)
//   bytes()    what is uploaded: the shown picture as PNG at its upload size

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

struct ChosenPicture {
    QString path;
    bool local = false; // a file from the user's disk rather than a gallery picture
};

class PictureSelection {
public:
    struct Shown {
        QImage boxImage; // box-sized, null when nothing could be read
        QString error; // why the wanted picture was not shown (the default took its place)
    };

    Shown show(const QString& path, QSize box, const QColor& background = QColor(0xf0, 0xf0, 0xf0));
    // Nothing shown: the box is empty and nothing is uploaded.
    void clear();
    Shown choose(const ChosenPicture& chosen, QSize box);

    // requireChanged: whether a local picture is stored only after a change (contact card)
    // or whenever one was chosen (personal card). Problems are added as messages; returns
    // false when the target could not be written.
    bool store(const QString& target, bool requireChanged, QStringList* problems);
    // Empty when nothing is shown, or only the default picture.
    QByteArray bytes(QString* error = nullptr) const;

    QString shownPath() const { return m_shownPath; }
    QRect fit() const { return m_fit; }
    bool changed = false;
    bool local = false;
    bool deleted = false;

private:
    QString m_shownPath;
    QRect m_fit;
};
