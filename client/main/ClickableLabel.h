#pragma once
// A label that acts on a click: the close pictures and the text links of the borderless
// windows. clicked() comes on the left button's release inside the label, as with a button.

#include <QColor>
#include <QLabel>

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);

    // Link labels change colour under the pointer (the program's two link colours).
    void setLinkColours(const QColor& normal, const QColor& hover);
    static QColor linkColour();
    static QColor linkHoverColour();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setTextColour(const QColor& colour);

    bool m_pressed = false;
    QColor m_normal;
    QColor m_hover;
};
