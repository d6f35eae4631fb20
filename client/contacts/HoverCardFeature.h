#pragma once
// The hover card as a feature of the main window: the contact tree reports the pointer
// resting on a contact row, Timer1 (500 ms) waits, then the card (TQeLuSlideForm) opens
// beside the main window with that contact. A group row, the pointer leaving the tree, or
// Ctrl or Shift held stop the wait. A new caller picture goes to the service from here.
// An open card moves with the main window and hides with it. Creating the card installs the
// program's hint window (ApplicationHint).

#include "contacts/HoverCardPlacement.h"

#include <QObject>
#include <QRect>

class ApplicationHint;
class ContactController;
class QTimer;
class QWidget;
class TQeLuSlideForm;
class TQeLuUserPicForm;
class TQeluInterface;

class HoverCardFeature : public QObject {
    Q_OBJECT
public:
    HoverCardFeature(TQeluInterface& binding, ContactController& contacts, QWidget* mainWindow,
        TQeLuUserPicForm& chooser, QObject* parent = nullptr);
    ~HoverCardFeature() override;

    TQeLuSlideForm* card() const { return m_card; }
    QTimer* timer() const { return Timer1; }
    ApplicationHint* hint() const { return m_hint; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void contactHovered(int id, const QRect& rowOnScreen);
    void Timer1Timer();

    TQeluInterface& m_binding;
    ContactController& m_contacts;
    QWidget* m_mainWindow;
    TQeLuSlideForm* m_card = nullptr;
    ApplicationHint* m_hint = nullptr;
    QTimer* Timer1 = nullptr;
    HoverTimer m_ticks;
    int m_hoveredId = 0;
    int m_top = 0;
};
