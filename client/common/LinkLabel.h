#pragma once
// A label that works as a link: dark blue text, orange-red while the pointer is over it,
// clicked() on a left click released over it.

#include <QColor>
#include <QLabel>

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    static inline const QColor NormalColour = QColor(53, 83, 117);
    static inline const QColor HoverColour = QColor(255, 77, 0);

    explicit LinkLabel(QWidget* parent = nullptr);
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setTextColour(const QColor& colour);

    bool m_pressed = false;
};
