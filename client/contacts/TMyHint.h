#pragma once
// The hint window: a rounded cream box that wraps long hints at 144 pixels, shown top-most
// without taking the focus.

#include <QWidget>

class TMyHint : public QWidget {
    Q_OBJECT
public:
    explicit TMyHint(QWidget* parent = nullptr);

    void showHint(const QString& text, const QPoint& globalPos);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
