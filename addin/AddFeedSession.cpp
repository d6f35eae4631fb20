/*
 * Drives the add-feed window's state without widgets: showAddRssForm resets the state and starts
 * the worker's check, logIn checks the two boxes and starts a sign-in, and onDone turns each
 * finished job into the next View. Every change goes through update, which stores the whole View
 * and emits viewChanged, so listeners always read a complete state. m_signingIn tells onDone which
 * kind of job ended, and the title and address kept from the check are the ones the sign-in hands
 * over.
 */
#include "AddFeedSession.h"

#include "AddFeedTexts.h"
#include "AddInSettings.h"

namespace addin {

AddFeedSession::AddFeedSession(QObject* parent)
    : QObject(parent)
{
    // Each finished check or sign-in of the worker arrives in onDone.
    connect(&m_worker, &UintConn::done, this, &AddFeedSession::onDone);
}

void AddFeedSession::update(const View& view)
{
    m_view = view;
    emit viewChanged();
}

void AddFeedSession::showAddRssForm(const QString& title, const QString& address)
{
    m_title = title;
    m_address = address;
    // A new check drops any pending sign-in, so onDone reads the next outcome as a check.
    m_signingIn = false;
    // Starts from a default View, so a login panel or message left by an earlier address is gone.
    View view;
    view.shown = true;
    view.waitText = texts::checking();
    view.waitShown = true;
    update(view);
    m_worker.start(address, AddInSettings::proxy(), m_readTimeoutMs);
}

AddFeedSession::Focus AddFeedSession::logIn(const QString& userName, const QString& password)
{
    // Ignored while the panel is hidden or a sign-in runs, so a second click cannot start a second
    // sign-in.
    if (!m_view.loginShown || m_view.busy) {
        return Focus::None;
    }
    View view = m_view;
    if (userName.isEmpty()) {
        view.loginMessage = texts::userNameEmpty();
        update(view);
        return Focus::UserName;
    }
    if (password.isEmpty()) {
        view.loginMessage = texts::passwordEmpty();
        update(view);
        return Focus::Password;
    }
    view.loginMessage.clear();
    view.busy = true;
    update(view);
    // Set before the worker starts, so onDone takes the outcome as this sign-in's.
    m_signingIn = true;
    m_worker.signIn(userName, password, m_title, m_address);
    return Focus::None;
}

void AddFeedSession::close()
{
    View view = m_view;
    view.shown = false;
    view.busy = false;
    update(view);
}

void AddFeedSession::onDone(const UintConn::Outcome& outcome)
{
    View view = m_view;
    view.busy = false;
    // A sign-in's outcome: success closes the window, and any failure keeps the panel open with a
    // message on its line.
    if (m_signingIn) {
        m_signingIn = false;
        switch (outcome.handOff) {
        case FeedHandOff::Outcome::Added:
        case FeedHandOff::Outcome::SigningIn:
        case FeedHandOff::Outcome::Started:
            view.shown = false;
            break;
        case FeedHandOff::Outcome::StartFailed:
        case FeedHandOff::Outcome::NotRunning:
            view.loginMessage = texts::startFailed();
            break;
        case FeedHandOff::Outcome::NotSignedIn:
        case FeedHandOff::Outcome::Failed:
            view.loginMessage = texts::handOffFailed();
            break;
        }
        update(view);
        return;
    }
    switch (outcome.check.outcome) {
    case FeedCheck::Outcome::NotAFeed:
        view.waitText = texts::notAFeed();
        break;
    case FeedCheck::Outcome::TimedOut:
        view.waitText = texts::timedOut();
        break;
    case FeedCheck::Outcome::Unreachable:
        view.waitText = texts::unreachable();
        break;
    case FeedCheck::Outcome::Feed:
        // The feed's own title replaces the caller's, so a later sign-in hands over this one.
        m_title = outcome.check.title;
        switch (outcome.handOff) {
        case FeedHandOff::Outcome::Added:
        case FeedHandOff::Outcome::SigningIn:
        case FeedHandOff::Outcome::Started:
            view.waitShown = false;
            view.shown = false;
            break;
        // Either way the user can sign in: the login panel takes the wait line's place.
        case FeedHandOff::Outcome::NotSignedIn:
        case FeedHandOff::Outcome::NotRunning:
            view.waitShown = false;
            view.loginShown = true;
            view.loginMessage.clear();
            break;
        case FeedHandOff::Outcome::StartFailed:
        case FeedHandOff::Outcome::Failed:
            // The wait line stays shown, now with the failure text.
            view.waitText = texts::handOffFailed();
            break;
        }
        break;
    }
    update(view);
}

} // namespace addin
