/*
 * Turns the tree's hover reports into a delayed card beside the main window. contactHovered stores
 * the contact and the card's top in m_hoveredId and m_top, then starts Timer1. Timer1Timer later
 * looks the contact up and shows the card. The event filter keeps an open card next to the main
 * window.
 */
#include "contacts/HoverCardFeature.h"

#include "contacts/ApplicationHint.h"
#include "contacts/ContactController.h"
#include "contacts/TQeLuSlideForm.h"
#include "net/TQeluInterface.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QTimer>

HoverCardFeature::HoverCardFeature(TQeluInterface& binding, ContactController& contacts, QWidget* mainWindow,
    TQeLuUserPicForm& chooser, QObject* parent)
    : QObject(parent)
    , m_binding(binding)
    , m_contacts(contacts)
    , m_mainWindow(mainWindow)
{
    // The card has no Qt parent and is deleted in the destructor; the controller is also given it.
    m_card = new TQeLuSlideForm(chooser);
    m_contacts.setHoverCard(m_card);
    m_hint = new ApplicationHint(this);
    m_mainWindow->installEventFilter(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(HoverTimer::IntervalMs);
    connect(Timer1, &QTimer::timeout, this, &HoverCardFeature::Timer1Timer);
    connect(&m_contacts, &ContactController::contactHovered, this, &HoverCardFeature::contactHovered);
    connect(&m_contacts, &ContactController::hoverStopped, Timer1, &QTimer::stop);
    connect(m_card, &TQeLuSlideForm::contactPhotoChosen, this,
        [this](const QString& id, const QByteArray& bytes) { m_binding.setContactPhoto(id, bytes); });
}

HoverCardFeature::~HoverCardFeature()
{
    m_mainWindow->removeEventFilter(this);
    delete m_card;
}

bool HoverCardFeature::eventFilter(QObject* watched, QEvent* event)
{
    // All events pass through unchanged, because the filter always returns false. It acts only on
    // the main window's events while the card is visible.
    if (watched != m_mainWindow || !m_card || !m_card->isVisible()) {
        return false;
    }
    if (event->type() == QEvent::Move) {
        // The card keeps its place beside the window: the side is chosen again for the new
        // position, the top moves by as much as the window did.
        const auto* move = static_cast<QMoveEvent*>(event);
        const int dy = move->pos().y() - move->oldPos().y();
        // If the window moves down 30 pixels, the card's top goes from 200 to 230, and its side is
        // chosen again.
        m_card->move(HoverCardPlacement::left(m_mainWindow->frameGeometry()), m_card->y() + dy);
    } else if (event->type() == QEvent::Hide
        || (event->type() == QEvent::WindowStateChange && m_mainWindow->isMinimized())) {
        m_card->hide();
    }
    return false;
}

void HoverCardFeature::contactHovered(int id, const QRect& rowOnScreen)
{
    // Holding Ctrl or Shift cancels a pending card instead of starting one.
    if (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        Timer1->stop();
        return;
    }
    const QWidget* tree = m_contacts.treeView();
    // Without a tree view, the row's own top is used as the tree's top.
    const int treeTop = tree ? tree->mapToGlobal(QPoint(0, 0)).y() : rowOnScreen.top();
    // The pointer's Y is kept inside the hovered row, then converted to a Y within the tree for
    // HoverCardPlacement::top.
    const int pointerY = std::clamp(QCursor::pos().y(), rowOnScreen.top(), rowOnScreen.bottom());
    m_top = HoverCardPlacement::top(pointerY - treeTop, treeTop);
    m_hoveredId = id;
    Timer1->start();
}

void HoverCardFeature::Timer1Timer()
{
    // HoverTimer decides whether this tick shows the card; until it does, the timer keeps running.
    if (!m_ticks.tick()) {
        return;
    }
    Timer1->stop();
    const RContactNode* node = m_contacts.model().nodeById(m_hoveredId);
    // If the contact left the book during the wait, or the main window is hidden, no card opens.
    if (!node || !m_mainWindow->isVisible()) {
        return;
    }
    HoveredContact contact;
    contact.id = QString::number(node->id);
    contact.name = node->lastName + node->firstName;
    contact.annotation = node->annotation;
    contact.mobilePhone = node->mobile;
    contact.email = node->email;
    const QPoint pos(HoverCardPlacement::left(m_mainWindow->frameGeometry()), m_top);
    m_card->showFor(contact, pos);
}
