#pragma once
// The program's hint window: while it exists, every hint (a widget's tool tip, or an item
// view's tool-tip text for the item under the pointer) shows in a TMyHint instead of the
// platform's tool tip. It hides when the pointer leaves the widget, on a click, a key or
// the wheel, and after ten seconds.

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;
class TMyHint;

class ApplicationHint : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application; removed again when destroyed.
    explicit ApplicationHint(QObject* parent = nullptr);
    ~ApplicationHint() override;

    TMyHint* window() const { return m_hint; }

    // The hint text a widget offers at a point of it (widget coordinates).
    static QString hintAt(QWidget* widget, const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hide();

    TMyHint* m_hint = nullptr;
    QPointer<QWidget> m_owner;
    QTimer m_hideTimer;
};
