/*
 * Binds the client to a messaging engine loaded from a library at run time. A single instance
 * loads the library from the set path, registers one plain function per named event plus an error
 * and a send function, and offers Qt-typed methods that convert their arguments and call the
 * engine. The engine calls back through static functions that forward to the global instance; each
 * event's key-value table is wrapped, dispatched by its name to the matching handler member, and
 * then freed. Packets the engine builds go out through SendPackage, and received bytes go back in
 * through DoReceive. When the state handler reports "Connected", compression is reset and the
 * stream opened; every request method returns at once if the library did not load.
 */
#include "net/TQeluInterface.h"

#include "common/IMConvert.h"
#include "common/TTagConvert.h"
#include "net/TLog.h"

#include <QPointer>

namespace {

// The static callbacks reach the binding only through this pointer; the destructor clears it, so a
// callback arriving after destruction does nothing.
TQeluInterface* g_instance = nullptr;
QString g_libraryPath;

constexpr std::array<const char*, 42> kEventNames = {
    "Compressed",
    "ServerList",
    "IMPresence",
    "IMMessage",
    "IMVersionUpdate",
    "GetFavoritesContent",
    "SetFavoritesContent",
    "IMStreamBegin",
    "IMStreamEnd",
    "IMRostersGet",
    "IMRosterSync",
    "IMAuthGet",
    "IMAuthSet",
    "IMRegister",
    "IMAutoRegister",
    "IMConflict",
    "ContactGetAllBrief",
    "ContactGetAllDetailed",
    "ContactGetByID",
    "ContactAdd",
    "ContactUpdate",
    "ContactDelete",
    "AddContacts",
    "DeleteContacts",
    "GetContactPhoto",
    "GetAllContactPhoto",
    "FindTypeList",
    "FindRssList",
    "AddType",
    "ModifyType",
    "DeleteType",
    "AddRssInfo",
    "ModifyRss",
    "DeleteRss",
    "AddRecommendChannel",
    "GetRecommendGroup",
    "GetRecommendRssChannel",
    "GetQeluUserVcard",
    "SetQeluUserVcard",
    "PushUserUpdated",
    "PushContactDeleted",
    "RCCommand",
};

// Keeps the UTF-8 bytes of a text alive for the length of one engine call. Every text
// argument is passed, empty ones as "" (never a null pointer, which would make the engine
// leave the value out).
class Utf8 {
public:
    explicit Utf8(const QString& text)
        : m_bytes(IMConvert::toUtf8(text))
    {
    }
    operator const char*() const { return m_bytes.constData(); }

private:
    QByteArray m_bytes;
};

// The text is escaped before UTF-8 conversion, for values that go into a stanza as they are, such
// as the user's password and status line.
QByteArray escapedUtf8(QString text)
{
    TTagConvert::instance().escape(text);
    return IMConvert::toUtf8(text);
}

} // namespace

const std::array<const char*, 42>& TQeluInterface::eventNames()
{
    return kEventNames;
}

// Created on first call; the constructor itself also sets g_instance, and loads the library from
// the path set by then.
TQeluInterface* TQeluInterface::instance()
{
    if (!g_instance) {
        g_instance = new TQeluInterface();
    }
    return g_instance;
}

void TQeluInterface::destroyInstance()
{
    // The destructor clears g_instance; a second call then deletes nullptr, which does nothing.
    delete g_instance;
}

void TQeluInterface::setLibraryPath(const QString& path)
{
    g_libraryPath = path;
}

QString TQeluInterface::libraryPath()
{
    return g_libraryPath;
}

TQeluInterface::TQeluInterface()
{
    g_instance = this;
    // The state handler is set even when loading fails; onEngineState then returns at once because
    // no engine is loaded.
    setStateHandler([this](const QString& state) { onEngineState(state); });
    // On failure the error is logged as notable, no observers are registered and no servers are
    // seeded, and every wrapper below does nothing.
    if (!m_library.load(g_libraryPath)) {
        TLog::log(m_library.errorText(), 2);
        return;
    }
    registerObservers();
    const ConnectionSettings& settings = ConnectionSettings::current();
    // Servers are seeded from the current settings; onServerList merges the service's list into
    // them later.
    m_servers.seed(settings.serverDomain, settings.serverHost, settings.serverPort);
}

TQeluInterface::~TQeluInterface()
{
    // The engine is disconnected while g_instance still points here, so callbacks during
    // disconnecting still reach this object.
    Disconnect();
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

// The engine's event callback gets only the table, not the event; one instantiation per index
// builds the event's number into the function.
template <std::size_t I> void TQeluInterface::eventObserver(KeyValueTable* table)
{
    if (g_instance) {
        g_instance->onEvent(I, table);
    }
}

template <std::size_t... I>
constexpr std::array<EventObserver, sizeof...(I)> TQeluInterface::observerTable(std::index_sequence<I...>)
{
    // Expands to 42 pointers, eventObserver<0> to eventObserver<41>, in index order.
    return { &TQeluInterface::eventObserver<I>... };
}

// The first argument is ignored; only the code reaches onError.
void TQeluInterface::errorObserver(int, int code)
{
    if (g_instance) {
        g_instance->onError(code);
    }
}

void TQeluInterface::sendObserver(const char* data, int length)
{
    if (g_instance) {
        g_instance->onSend(data, length);
    }
}

void TQeluInterface::registerObservers()
{
    // Built at compile time, once, from kEventNames' size, so observers[i] always serves
    // kEventNames[i].
    static constexpr auto observers = observerTable(std::make_index_sequence<kEventNames.size()>());
    const QeluEntryPoints& e = engine();
    for (std::size_t i = 0; i < kEventNames.size(); ++i) {
        e.Qelu_SetObserver(kEventNames[i], observers[i]);
    }
    e.Qelu_SetObserver_Error(&TQeluInterface::errorObserver);
    e.Qelu_SetObserver_SendPackage(&TQeluInterface::sendObserver);
}

void TQeluInterface::onEngineState(const QString& state)
{
    if (state != QLatin1String("Connected") || !isLoaded()) {
        return;
    }
    // Compression is reset before the stream opens, so each new connection starts uncompressed;
    // the Compressed event later calls startCompression.
    resetCompression();
    engine().Qelu_IM_Connect();
}

void TQeluInterface::DoReceive(const char* data, int length)
{
    if (isLoaded()) {
        engine().Qelu_ReceiveData(data, length);
    }
}

void TQeluInterface::onSend(const char* data, int length)
{
    // A negative length is dropped; zero-length packets are still passed on.
    if (length >= 0) {
        SendPackage(data, length);
    }
}

// Only codes 2, 7, 8, 9 and 10 have a text; any other code gives an empty text, and onError then
// calls no handler.
QString TQeluInterface::errorText(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("登陆认证失败");
    case 7:
        return QStringLiteral("用户名或密码格式不正确");
    case 8:
        return QStringLiteral("服务器禁止个性注册");
    case 9:
        return QStringLiteral("该用户名已经存在，请另选用户名");
    case 10:
        return QStringLiteral("服务器禁止自动个性注册");
    default:
        return {};
    }
}

void TQeluInterface::onError(int code)
{
    const QString text = errorText(code);
    if (!text.isEmpty() && OnError) {
        OnError(code, text);
    }
}

void TQeluInterface::onEvent(std::size_t index, KeyValueTable* table)
{
    // Windows may destroy the binding from inside a slot (exiting); the table is released
    // through the entry points copied before any slot runs.
    const QeluEntryPoints entries = engine();
    const EngineTable view(table, entries);
    // Dispatch compares the name, not the index, so an event whose name has no branch or table
    // entry is only freed.
    const QString name = QLatin1String(kEventNames[index]);
    auto callTable = [&](const TableSlot& slot) {
        if (slot) {
            slot(view);
        }
    };

    if (name == QLatin1String("Compressed")) {
        startCompression();
        if (OnCompressed) {
            OnCompressed();
        }
    } else if (name == QLatin1String("ServerList")) {
        onServerList(view);
    } else if (name == QLatin1String("IMMessage")) {
        if (OnIMMessage) {
            OnIMMessage(view.text("from"), view.text("body"));
        }
    } else if (name == QLatin1String("IMVersionUpdate")) {
        if (OnIMVersionUpdate) {
            OnIMVersionUpdate(view.text("from"), view.text("body"), view.text("url"));
        }
    } else if (name == QLatin1String("IMStreamBegin")) {
        if (OnIMStreamBegin) {
            OnIMStreamBegin();
        }
    } else if (name == QLatin1String("IMAuthGet")) {
        onAuthGet(view);
    } else if (name == QLatin1String("IMAuthSet")) {
        if (OnIMAuthSet) {
            OnIMAuthSet(view.text("name"));
        }
    } else if (name == QLatin1String("IMRegister")) {
        if (OnIMRegister) {
            OnIMRegister();
        }
    } else if (name == QLatin1String("IMAutoRegister")) {
        if (OnIMAutoRegister) {
            OnIMAutoRegister(view.text("name"), view.text("password"));
        }
    } else if (name == QLatin1String("IMConflict")) {
        if (OnIMConflict) {
            OnIMConflict();
        }
    } else if (name == QLatin1String("AddContacts")) {
        // Both handlers must be set. A table whose "success" value is null goes to
        // OnAddContactsItem; any other, even an empty one, goes to OnAddContacts.
        if (OnAddContacts && OnAddContactsItem) {
            if (view.bytes("success").isNull()) {
                OnAddContactsItem(view);
            } else {
                OnAddContacts(view);
            }
        }
    } else if (name == QLatin1String("RCCommand")) {
        if (OnRCCommand) {
            OnRCCommand(view.text("devicetype"), view.text("deviceid"), view.text("data"));
        }
    } else {
        // The events whose tables the windows read themselves.
        static const std::pair<const char*, TableSlot TQeluInterface::*> kTableSlots[] = {
            { "GetFavoritesContent", &TQeluInterface::OnGetFavoritesContent },
            { "SetFavoritesContent", &TQeluInterface::OnSetFavoritesContent },
            { "ContactGetAllDetailed", &TQeluInterface::OnContactGetAllDetailed },
            { "ContactGetByID", &TQeluInterface::OnContactGetByID },
            { "ContactAdd", &TQeluInterface::OnContactAdd },
            { "ContactUpdate", &TQeluInterface::OnContactUpdate },
            { "ContactDelete", &TQeluInterface::OnContactDelete },
            { "DeleteContacts", &TQeluInterface::OnDeleteContacts },
            { "GetContactPhoto", &TQeluInterface::OnGetContactPhoto },
            { "GetAllContactPhoto", &TQeluInterface::OnGetAllContactPhoto },
            { "FindTypeList", &TQeluInterface::OnFindTypeList },
            { "FindRssList", &TQeluInterface::OnFindRssList },
            { "AddType", &TQeluInterface::OnAddType },
            { "ModifyType", &TQeluInterface::OnModifyType },
            { "DeleteType", &TQeluInterface::OnDeleteType },
            { "AddRssInfo", &TQeluInterface::OnAddRssInfo },
            { "ModifyRss", &TQeluInterface::OnModifyRss },
            { "DeleteRss", &TQeluInterface::OnDeleteRss },
            { "AddRecommendChannel", &TQeluInterface::OnAddRecommendChannel },
            { "GetRecommendGroup", &TQeluInterface::OnGetRecommendGroup },
            { "GetRecommendRssChannel", &TQeluInterface::OnGetRecommendRssChannel },
            { "GetQeluUserVcard", &TQeluInterface::OnGetQeluUserVcard },
            { "SetQeluUserVcard", &TQeluInterface::OnSetQeluUserVcard },
            { "PushUserUpdated", &TQeluInterface::OnPushUserUpdated },
            { "PushContactDeleted", &TQeluInterface::OnPushContactDeleted },
        };
        // The first entry with a matching name is used; callTable skips a slot that is not set.
        for (const auto& [slotName, slot] : kTableSlots) {
            if (name == QLatin1String(slotName)) {
                callTable(this->*slot);
                break;
            }
        }
        // IMPresence, IMStreamEnd, IMRostersGet, IMRosterSync and ContactGetAllBrief have no
        // window; their tables are only released.
    }
    // Every table is released, including those of events no window handles, so none leaks.
    if (table) {
        entries.Qelu_HashTable_Free(table);
    }
}

void TQeluInterface::onAuthGet(const EngineTable& table)
{
    // The service asks again, saying which values it wants: "false" means "leave it out".
    if (table.bytes("password") == "false") {
        m_password.clear();
    }
    if (table.bytes("digest") == "false") {
        m_digest.clear();
    }
    if (table.bytes("resource") == "false") {
        m_resource.clear();
    }
    const QByteArray name = table.bytes("name");
    // The kept values are sent again; a cleared one goes as an empty string, since constData of an
    // empty QByteArray points to a terminating zero.
    engine().Qelu_IM_Login(
        name.constData(), m_password.constData(), m_digest.constData(), m_resource.constData());
}

void TQeluInterface::onServerList(const EngineTable& table)
{
    // The value under key "1" is merged even when empty, but the next server is asked for only
    // when it is not.
    const QString value = table.text("1");
    m_servers.merge(value);
    if (!value.isEmpty()) {
        emit nextServerWanted();
    }
}

// Wrappers. Each does nothing without an engine, so no call ever goes through an absent
// entry point.
#define QELU_REQUIRE_ENGINE                                                                                  \
    if (!isLoaded()) {                                                                                       \
        return;                                                                                              \
    }

void TQeluInterface::setDomain(const QString& domain)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_SetServerDomain(Utf8(domain));
}

void TQeluInterface::openStream()
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_IM_Connect();
}

void TQeluInterface::login(
    const QString& user, const QString& password, const QString& digest, const QString& resource)
{
    QELU_REQUIRE_ENGINE
    emit loginStarted();
    // Kept as sent, escaped, so a repeated login sends the same bytes.
    m_password = escapedUtf8(password);
    // Digest and resource are converted without escaping; only user and password are escaped.
    m_digest = IMConvert::toUtf8(digest);
    m_resource = IMConvert::toUtf8(resource);
    const QByteArray escapedUser = escapedUtf8(user);
    TLog::log(QStringLiteral("Log in"), 1);
    engine().Qelu_IM_Login(
        escapedUser.constData(), m_password.constData(), m_digest.constData(), m_resource.constData());
}

void TQeluInterface::presence(bool available, const QString& status, const QString& priority,
    const QString& show, const QString& node, const QString& version)
{
    QELU_REQUIRE_ENGINE
    // The status line is the user's own text: "<" or "&" in it must not break the stanza.
    const QByteArray escapedStatus = escapedUtf8(status);
    // A null type means available; any other presence is sent as "unavailable".
    engine().Qelu_IM_ChangePresence(available ? nullptr : "unavailable", escapedStatus.constData(),
        Utf8(priority), Utf8(show), Utf8(node), Utf8(version));
}

void TQeluInterface::requestCompression()
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_IM_SendCompressCmd();
}

void TQeluInterface::changePassword(const QString& name, const QString& password)
{
    QELU_REQUIRE_ENGINE
    const QByteArray escaped = escapedUtf8(password);
    engine().Qelu_IM_ChangePassword(Utf8(name), escaped.constData());
}

void TQeluInterface::getContacts(const QString& user)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_Contact_GetDetailedContacts(Utf8(user));
}

void TQeluInterface::getContact(int id)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_Contact_GetDetailedContactByID(QByteArray::number(id).constData());
}

namespace {

// All 94 texts are converted first and held in bytes until the call returns; the index sequence
// expands them into 94 arguments in field order.
template <typename Function> void callWith94(Function function, const std::array<QString, 94>& fields)
{
    std::array<QByteArray, 94> bytes;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        bytes[i] = IMConvert::toUtf8(fields[i]);
    }
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        function(bytes[I].constData()...);
    }
    (std::make_index_sequence<94>());
}

} // namespace

void TQeluInterface::addContact(const std::array<QString, 94>& fields)
{
    QELU_REQUIRE_ENGINE
    callWith94(engine().Qelu_Contact_AddContact, fields);
}

void TQeluInterface::updateContact(const std::array<QString, 94>& fields)
{
    QELU_REQUIRE_ENGINE
    callWith94(engine().Qelu_Contact_UpdateContact, fields);
}

void TQeluInterface::setContactPhoto(const QString& id, const QByteArray& photo)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_Contact_SetContactPhoto(Utf8(id), photo.constData(), int(photo.size()));
}

void TQeluInterface::getContactPhoto(const QString& id)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_Contact_GetContactPhoto(Utf8(id));
}

void TQeluInterface::getAllContactPhotos(const QString& user)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_Contact_GetAllContactPhoto(Utf8(user));
}

void TQeluInterface::addContacts(const QString& text)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_Contact_AddContacts(Utf8(text));
}

void TQeluInterface::deleteContacts(const QString& text)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_Contact_DeleteContacts(Utf8(text));
}

void TQeluInterface::feedGroups()
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_RSS_FindTypeList();
}

void TQeluInterface::addGroup(const QString& name)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_RSS_AddType(Utf8(name));
}

void TQeluInterface::modifyGroup(const QString& id, const QString& name)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_RSS_ModifyType(Utf8(id), Utf8(name));
}

void TQeluInterface::deleteGroup(const QString& id)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_RSS_DeleteType(Utf8(id));
}

void TQeluInterface::addChannels(const QList<PendingChannel>& channels)
{
    QELU_REQUIRE_ENGINE
    const QeluEntryPoints& e = engine();
    // The table carries the count under "num", then three keys per channel: for two channels, "1"
    // to "3" hold the first's group, name and URL, "4" to "6" the second's. It is freed after the
    // call.
    KeyValueTable* table = e.Qelu_HashTable_Create();
    e.Qelu_HashTable_Put(table, "num", QByteArray::number(channels.size()).constData());
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const PendingChannel& channel = channels[i];
        e.Qelu_HashTable_Put(table, QByteArray::number(3 * i + 1).constData(), Utf8(channel.groupId));
        e.Qelu_HashTable_Put(table, QByteArray::number(3 * i + 2).constData(), Utf8(channel.name));
        e.Qelu_HashTable_Put(table, QByteArray::number(3 * i + 3).constData(), Utf8(channel.url));
    }
    e.Qelu_RSS_AddRssInfo(table);
    e.Qelu_HashTable_Free(table);
}

void TQeluInterface::modifyChannel(const QString& id, const QString& name, const QString& url,
    const QString& groupId, const QString& attribute)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_RSS_ModifyRss(Utf8(id), Utf8(name), Utf8(url), Utf8(groupId), Utf8(attribute));
}

void TQeluInterface::deleteChannel(const QString& id)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_RSS_DeleteRss(Utf8(id));
}

void TQeluInterface::getCard(const QString& user)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_User_GetQeluUserVcard(Utf8(user));
}

void TQeluInterface::setCard(const std::array<QString, 25>& fields, const QByteArray& photo)
{
    QELU_REQUIRE_ENGINE
    constexpr std::size_t kPhoto = 18;
    std::array<QByteArray, 25> bytes;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        bytes[i] = i == kPhoto ? photo : IMConvert::toUtf8(fields[i]);
    }
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        // The photo's length is passed last, since its pointer alone gives no length.
        engine().Qelu_User_SetQeluUserVcard(bytes[I].constData()..., int(photo.size()));
    }
    (std::make_index_sequence<25>());
}

void TQeluInterface::favoritesBackup(const QString& text)
{
    // Favorites texts are converted to UTF-8 without escaping, unlike the password and status
    // line.
    QELU_REQUIRE_ENGINE
    engine().Qelu_Favor_BackUpFavoritesContent(Utf8(text));
}

void TQeluInterface::favoritesAddItem(const QString& text)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_Favor_AddFavoritesContent(Utf8(text));
}

void TQeluInterface::favoritesAddGroup(const QString& text)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_Favor_AddFavoritesGroup(Utf8(text));
}

void TQeluInterface::favoritesDeleteItem(const QString& text)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_Favor_DeleteFavoritesItem(Utf8(text));
}

void TQeluInterface::favoritesDeleteGroup(const QString& text)
{
    QELU_REQUIRE_ENGINE
    engine().Qelu_Favor_DeleteFavoritesGroup(Utf8(text));
}

void TQeluInterface::getFavorites()
{
    // Asks for the favorites; the answer arrives as a GetFavoritesContent event and goes to
    // OnGetFavoritesContent.
    QELU_REQUIRE_ENGINE
    engine().Qelu_Favor_GetFavoritesContent();
}
