#pragma once
// SendToClient: hands a checked feed to the running client over its hand-off socket
// (HandOffClient), and the login panel's start of the client.
//
// The calls block (a few seconds at most when the client does not answer), so the window
// makes them on a worker thread: the client may be a window of the same process.

#include <QString>

namespace addin {

class FeedHandOff {
public:
    enum class Outcome {
        Added, // "ResultSession" 1: the add-channel window opened with the feed
        NotSignedIn, // "ResultSession" 0: the client runs but nobody signed in
        NotRunning, // no client answered on the socket
        SigningIn, // the running client signs in with the given account and then takes the feed
        Started, // the client was started with the account and the feed
        StartFailed, // the client program could not be started
        Failed, // the client answered something else (its add-channel window did not open)
    };

    // Title record, then address record.
    static Outcome sendToClient(const QString& title, const QString& address);

    // btnLogIn: a running client signs in with the account and takes the feed; otherwise
    // the client program (AddInSettings::programPath()) is started as
    //   Qelu --password-stdin USER TITLE ADDRESS
    // with the password as the first line of its standard input.
    static Outcome signInAndSend(
        const QString& userName, const QString& password, const QString& title, const QString& address);
};

} // namespace addin
