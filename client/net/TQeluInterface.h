#pragma once
// The client's one gateway to the protocol engine. It owns the connection (it is a
// TSocketBase), loads the engine library and registers its observers, turns the engine's
// events into calls of the handler slots that the windows fill in, and offers the windows
// small wrappers that turn their text into what the exports expect: QString in, UTF-8 out
// (the engine's boundary is UTF-8), user names and passwords XML-escaped first.
//
// One instance per process, created by instance() on first use. Everything runs on the
// UI thread. When the engine cannot be loaded, loadError() says what is missing and no
// wrapper calls anything; the program shows the message and stops.

#include "net/EngineLibrary.h"
#include "net/EngineTable.h"
#include "net/ServerList.h"
#include "net/TSocketBase.h"

#include <QStringList>

#include <array>
#include <functional>

// Numbered items decoded from event texts (the contact decoder uses them).
struct RMapItem {
    int number = 0;
    QString text;
};
using TArrMapItem = QList<RMapItem>;

class TQeluInterface : public TSocketBase {
    Q_OBJECT
public:
    // The observer names, in registration order.
    static const std::array<const char*, 42>& eventNames();

    // Created on first use with the library found by EngineLibrary::load(libraryPath()).
    static TQeluInterface* instance();
    static void destroyInstance();
    static void setLibraryPath(const QString& path);
    static QString libraryPath();

    ~TQeluInterface() override;

    bool isLoaded() const { return m_library.isLoaded(); }
    QString loadError() const { return m_library.errorText(); }
    // For the few calls no wrapper covers; only valid when isLoaded().
    const QeluEntryPoints& engine() const { return m_library.entries(); }

    // Wrappers (see the class comment).
    void setDomain(const QString& domain);
    void openStream();
    void login(const QString& user, const QString& password, const QString& digest, const QString& resource);
    void presence(bool available, const QString& status, const QString& priority, const QString& show,
        const QString& node, const QString& version);
    void requestCompression();
    void changePassword(const QString& name, const QString& password);
    void getContacts(const QString& user);
    void getContact(int id);
    void addContact(const std::array<QString, 94>& fields);
    void updateContact(const std::array<QString, 94>& fields);
    void setContactPhoto(const QString& id, const QByteArray& photo);
    void getContactPhoto(const QString& id);
    void getAllContactPhotos(const QString& user);
    void addContacts(const QString& text);
    void deleteContacts(const QString& text);
    void feedGroups();
    void addGroup(const QString& name);
    void modifyGroup(const QString& id, const QString& name);
    void deleteGroup(const QString& id);
    struct PendingChannel {
        QString groupId;
        QString name;
        QString url;
    };
    void addChannels(const QList<PendingChannel>& channels);
    void modifyChannel(const QString& id, const QString& name, const QString& url, const QString& groupId,
        const QString& attribute);
    void deleteChannel(const QString& id);
    void getCard(const QString& user);
    // The 25 card fields in the export's order (homeadr ... worktel); field 19 (photo) is
    // taken from photo, as bytes.
    void setCard(const std::array<QString, 25>& fields, const QByteArray& photo);
    void favoritesBackup(const QString& text);
    void favoritesAddItem(const QString& text);
    void favoritesAddGroup(const QString& text);
    void favoritesDeleteItem(const QString& text);
    void favoritesDeleteGroup(const QString& text);
    void getFavorites();

    // The text shown for an engine error code; empty for codes the client ignores.
    static QString errorText(int code);

    ServerList& serverList() { return m_servers; }

    // Handler slots, filled by the windows. Empty slots are skipped.
    using TableSlot = std::function<void(const EngineTable&)>;
    std::function<void()> OnCompressed;
    std::function<void(const QString& from, const QString& body)> OnIMMessage;
    std::function<void(const QString& from, const QString& body, const QString& url)> OnIMVersionUpdate;
    TableSlot OnGetFavoritesContent;
    TableSlot OnSetFavoritesContent;
    std::function<void()> OnIMStreamBegin;
    // Login succeeded; name is the account name the service confirmed (the main window puts
    // a non-empty one into its user-name box).
    std::function<void(const QString& name)> OnIMAuthSet;
    std::function<void()> OnIMRegister;
    std::function<void(const QString& name, const QString& password)> OnIMAutoRegister;
    std::function<void()> OnIMConflict;
    TableSlot OnContactGetAllDetailed;
    TableSlot OnContactGetByID;
    TableSlot OnContactAdd;
    TableSlot OnContactUpdate;
    TableSlot OnContactDelete;
    // A batch upload answers with its counts ("success", "fail") and then one table per
    // stored contact: the first goes to OnAddContacts, each contact to OnAddContactsItem,
    // and only when both are filled.
    TableSlot OnAddContacts;
    TableSlot OnAddContactsItem;
    TableSlot OnDeleteContacts;
    TableSlot OnGetContactPhoto;
    TableSlot OnGetAllContactPhoto;
    TableSlot OnFindTypeList;
    TableSlot OnFindRssList;
    TableSlot OnAddType;
    TableSlot OnModifyType;
    TableSlot OnDeleteType;
    TableSlot OnAddRssInfo;
    TableSlot OnModifyRss;
    TableSlot OnDeleteRss;
    TableSlot OnAddRecommendChannel;
    TableSlot OnGetRecommendGroup;
    TableSlot OnGetRecommendRssChannel;
    TableSlot OnGetQeluUserVcard;
    TableSlot OnSetQeluUserVcard;
    TableSlot OnPushUserUpdated;
    TableSlot OnPushContactDeleted;
    std::function<void(const QString& deviceType, const QString& deviceId, const QString& data)> OnRCCommand;
    // The notice operation: a code and its text.
    std::function<void(int code, const QString& text)> OnError;

signals:
    // A login is under way: the main window disables its registration link.
    void loginStarted();

protected:
    void DoReceive(const char* data, int length) override;

private:
    TQeluInterface();
    void registerObservers();
    void onEngineState(const QString& state);
    void onEvent(std::size_t index, KeyValueTable* table);
    void onError(int code);
    void onSend(const char* data, int length);
    void onAuthGet(const EngineTable& table);
    void onServerList(const EngineTable& table);

    template <std::size_t I> static void eventObserver(KeyValueTable* table);
    template <std::size_t... I>
    static constexpr std::array<EventObserver, sizeof...(I)> observerTable(std::index_sequence<I...>);
    static void errorObserver(int source, int code);
    static void sendObserver(const char* data, int length);

    EngineLibrary m_library;
    // The last login's values, kept for a repeated login (IMAuthGet).
    QByteArray m_password; // as sent: escaped, UTF-8
    QByteArray m_digest;
    QByteArray m_resource;
    ServerList m_servers;
};
