#pragma once
// The notice that the account signed in on another client. Each conflict creates one; it
// slides up from the bottom edge of the screen's work area into its bottom-right corner,
// and is destroyed when closed. Clicking its text asks for a new sign-in.

#include <QPoint>
#include <QWidget>

class LinkLabel;

class TOfflineForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int SlideMs = 300;
    static constexpr int DesignWidth = 234;
    static constexpr int DesignHeight = 115;

    explicit TOfflineForm(QWidget* parent = nullptr);

    // Shows the notice, sliding it in from below the work area's bottom edge.
    void showSliding();
    // Where the slide ends: the bottom-right corner of the screen's work area.
    QPoint restingPosition() const;

signals:
    // The text was clicked; the window closes right after.
    void signInAgain();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LinkLabel* m_text;
    LinkLabel* m_close;
};
