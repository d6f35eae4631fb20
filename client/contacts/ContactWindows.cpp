/*
 * Creates the contact-related windows, which share one picture chooser, and links them so that
 * only one card is open at a time. The chooser has no parent, while the features are children of
 * this object.
 */
#include "contacts/ContactWindows.h"

#include "contacts/ContactCardFeature.h"
#include "contacts/ContactController.h"
#include "contacts/HoverCardFeature.h"
#include "contacts/PersonalCardFeature.h"
#include "contacts/TQeLuPersonModifyForm.h"
#include "contacts/TQeLuSlideForm.h"
#include "contacts/TQeLuUserPicForm.h"
#include "contacts/TformCard.h"

ContactWindows::ContactWindows(TQeluInterface& binding, ContactController& contacts, QWidget* mainWindow,
    std::function<QString()> currentUser, QObject* parent)
    : QObject(parent)
{
    // The chooser has no QObject parent and is passed by reference to each feature, so it must
    // outlive them all.
    m_chooser = new TQeLuUserPicForm;
    m_personal = new PersonalCardFeature(binding, *m_chooser, currentUser, this);
    m_card = new ContactCardFeature(binding, contacts, *m_chooser, currentUser, this);
    m_hover = new HoverCardFeature(binding, contacts, mainWindow, *m_chooser, this);

    connect(m_personal, &PersonalCardFeature::userLabelChanged, this, &ContactWindows::userLabelChanged);
    connect(&contacts, &ContactController::myCardRequested, this, &ContactWindows::N10Click);
    // One card at a time: the contact card closes the personal card and the other way round.
    connect(m_card, &ContactCardFeature::cardOpening, this, [this] { m_personal->personalCard()->close(); });
}

// The features are deleted before the chooser they refer to. Deleting a child also removes it from
// this object's children, so QObject does not delete it again.
ContactWindows::~ContactWindows()
{
    delete m_hover;
    delete m_card;
    delete m_personal;
    delete m_chooser;
}

// The contact card is closed before the personal card opens.
void ContactWindows::N10Click()
{
    m_card->card()->close();
    m_personal->N10Click();
}

void ContactWindows::closeWindows()
{
    m_hover->card()->hide();
    m_card->card()->close();
    m_personal->closeWindows();
}
