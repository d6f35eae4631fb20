/*
 * Turns the client's hand-off answers into an Outcome: both calls go through HandOffClient, and
 * when the sign-in call reaches no client the program is started instead.
 */
#include "FeedHandOff.h"

#include "AddInSettings.h"
#include "ProgramLauncher.h"
#include "main/HandOffClient.h"

namespace addin {

namespace {

// Only the last answer decides: answers 0, 1 give Added; an empty list from a client that was
// reached, or any number other than 0, 1 or 2, gives Failed.
FeedHandOff::Outcome fromAnswers(const QList<qint32>& answers, bool reached)
{
    if (!reached) {
        return FeedHandOff::Outcome::NotRunning;
    }
    if (answers.isEmpty()) {
        return FeedHandOff::Outcome::Failed;
    }
    switch (answers.last()) {
    case 0:
        return FeedHandOff::Outcome::NotSignedIn;
    case 1:
        return FeedHandOff::Outcome::Added;
    case 2:
        return FeedHandOff::Outcome::SigningIn;
    default:
        return FeedHandOff::Outcome::Failed;
    }
}

} // namespace

FeedHandOff::Outcome FeedHandOff::sendToClient(const QString& title, const QString& address)
{
    bool reached = false;
    const QList<qint32> answers = HandOffClient::handOver(title, address, &reached);
    return fromAnswers(answers, reached);
}

FeedHandOff::Outcome FeedHandOff::signInAndSend(
    const QString& userName, const QString& password, const QString& title, const QString& address)
{
    bool reached = false;
    const QList<qint32> answers
        = HandOffClient::handOverSigningIn(userName, password, title, address, &reached);
    // A client that answered is not started again, whatever it said.
    if (reached) {
        return fromAnswers(answers, reached);
    }
    // The password goes on standard input with a newline, not among the arguments; any pid above
    // zero counts as Started.
    const pid_t started = ProgramLauncher::start(AddInSettings::programPath(),
        { QStringLiteral("--password-stdin"), userName, title, address }, password.toUtf8() + '\n');
    return started > 0 ? Outcome::Started : Outcome::StartFailed;
}

} // namespace addin
