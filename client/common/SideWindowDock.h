#pragma once
// Keeps the side windows beside the main window: slides a window out of the main
// window's edge over 300 ms when it opens, rolls it back in when it closes, and moves
// every shown side window along when the main window moves.

#include "common/DockPlacement.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

class SideWindowDock : public QObject {
    Q_OBJECT
public:
    static constexpr int SlideMs = 300;

    explicit SideWindowDock(QWidget* mainWindow);

    // Shows the window beside the main window, sliding it out from the main window's edge.
    void slideIn(QWidget* side);
    // Rolls the window back toward the main window, then hides it. A hidden window stays hidden.
    void slideOut(QWidget* side);
    // The main window moved or changed size: every shown side window follows.
    void follow();

    // Where the window ends up (its frame), for the current main window position.
    DockPlacement placementOf(const QWidget* side) const;

signals:
    // The window finished sliding out and is hidden.
    void slidOut(QWidget* side);

private:
    QRect finalGeometry(const QWidget* side) const;
    QRect edgeGeometry(const QWidget* side) const;
    void animate(QWidget* side, const QRect& from, const QRect& to, bool hideAtEnd);
    void stopAnimation(QWidget* side);

    QPointer<QWidget> m_main;
    struct Running {
        QPointer<QWidget> side;
        QPointer<QPropertyAnimation> animation;
    };
    QList<Running> m_running;
    QList<QPointer<QWidget>> m_shown;
    QHash<QWidget*, QSize> m_fullSizes; // the open size of every window this dock showed
};
