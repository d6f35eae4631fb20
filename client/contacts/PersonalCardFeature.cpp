/*
 * Connects the personal card window to the service binding. The window's card requests and sends
 * go out through the binding. Replies come back through the two callbacks set here. The current
 * user is read at each request.
 */
#include "contacts/PersonalCardFeature.h"

#include "contacts/RUserCard.h"
#include "contacts/TQeLuPersonModifyForm.h"
#include "contacts/TQeLuUserPicForm.h"
#include "net/TQeluInterface.h"

PersonalCardFeature::PersonalCardFeature(
    TQeluInterface& binding, TQeLuUserPicForm& chooser, std::function<QString()> currentUser, QObject* parent)
    : QObject(parent)
    , m_binding(binding)
    , m_currentUser(std::move(currentUser))
    , m_chooser(chooser)
{
    m_card = new TQeLuPersonModifyForm(m_chooser);

    connect(
        m_card, &TQeLuPersonModifyForm::cardRequested, this, [this] { m_binding.getCard(m_currentUser()); });
    connect(m_card, &TQeLuPersonModifyForm::sendCard, this,
        [this](const RUserCard& card) { m_binding.setCard(card.requestArguments(), card.photo); });
    connect(m_card, &TQeLuPersonModifyForm::userLabelChanged, this, &PersonalCardFeature::userLabelChanged);

    m_binding.OnGetQeluUserVcard
        = [this](const EngineTable& table) { m_card->cardReceived(RUserCard::fromTable(table)); };
    // Only a reply that carries value "1" reaches the window, converted to an integer result code.
    m_binding.OnSetQeluUserVcard = [this](const EngineTable& table) {
        const QByteArray code = table.bytes("1");
        if (!code.isNull()) {
            m_card->resultReceived(code.toInt());
        }
    };
}

PersonalCardFeature::~PersonalCardFeature()
{
    // The callbacks capture this, so they are cleared before the window they update is deleted.
    m_binding.OnGetQeluUserVcard = nullptr;
    m_binding.OnSetQeluUserVcard = nullptr;
    delete m_card;
}

void PersonalCardFeature::N10Click()
{
    m_card->N10Click(m_currentUser());
}

void PersonalCardFeature::closeWindows()
{
    m_chooser.close();
    m_card->close();
}
