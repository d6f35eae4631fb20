#pragma once
// The favorites window's logic, without widgets: the lists of favorites and groups, the
// tree model, the count, the search, adding and deleting (with their checks and texts),
// the service's answers and the import text. Every message and question goes through the
// Prompter (caption "QeLu"); every request goes out through the Requests it was given.
//
// Local changes show at once; the service reports only failures, by result code:
//   701 "添加单个item失败"      702 "不存在要删除的收藏文件"   705 "所请求的分组不存在"
//   706 import accepted: the tree is asked for again        707 "导入失败"
//   709 "添加单个分组失败"      710 "不存在要删除的收藏分组"
// Other codes (the service's own success codes) change nothing.

#include "favorites/BookMarkModel.h"
#include "favorites/BookmarkFolder.h"
#include "favorites/FavoritesText.h"

#include <QObject>

#include <functional>

class BookMarkController : public QObject {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("QeLu");
    static inline const QString Placeholder = QStringLiteral("开始查找");

    // Where requests go (the engine binding in the program; texts are sent as given).
    struct Requests {
        std::function<void()> getContent;
        std::function<void(const QString&)> backup;
        std::function<void(const QString&)> addItem;
        std::function<void(const QString&)> addGroup;
        std::function<void(const QString&)> deleteItem;
        std::function<void(const QString&)> deleteGroup;
    };

    explicit BookMarkController(Requests requests, QObject* parent = nullptr);
    ~BookMarkController() override;

    BookMarkModel* model() { return &m_model; }
    const BookMarkModel* model() const { return &m_model; }
    // The user's "presence.ini", which remembers whether the import was offered.
    void setPresenceFile(const QString& path) { m_presenceFile = path; }

    // The first opening after a sign-in: the import link waits for the tree.
    void requestContent();
    // Back to the state before the first opening (a new sign-in follows).
    void reset();

    // "GetFavoritesContent": the service's text (UTF-8).
    void contentArrived(const QByteArray& utf8);
    // "SetFavoritesContent": the result code's text.
    void resultArrived(const QByteArray& body);

    // The add panel's "确定". groupPath: the chosen group or empty. False (after the
    // message) when the panel stays open.
    bool addFavorite(const QString& title, const QString& url, const QString& groupPath);
    bool addGroup(const QString& name, const QString& parentPath);
    // "删除" on a node: asks, then deletes. False when nothing was deleted.
    bool deleteNode(BookMarkNode* node);

    // The search box's text changed (algorithm of the box: a non-empty text searches, an
    // empty one brings the whole tree back). True when the box is to show the placeholder.
    bool searchChanged(const QString& text);
    // The user clicked the box or its clear image: the box empties without the placeholder.
    void searchBoxCleared() { m_placeholderFlag = true; }
    bool placeholderShown() const { return m_placeholderFlag; }

    // "导入手机" with bookmarks read from a source. False (after the message) when nothing
    // is new.
    bool importBookmarks(const BookmarkFolder& source);

    bool isLoading() const { return m_loading; }
    bool importEnabled() const { return m_importEnabled; }
    bool isSearching() const { return m_searching; }
    int total() const { return m_total; }
    const TBookMarkItems& favorites() const { return m_favorites; }
    const TBookMarkItems& groups() const { return m_groups; }
    QByteArray lastText() const { return m_lastText; }
    QString lastRequest() const { return m_lastRequest; }
    // The favorites as a folder tree (for the export).
    BookmarkFolder asFolder() const;

    // The text of a result code the user is told about; empty for the others.
    static QString resultText(int code);
    // Whether an address may be handed to the browser (http and https only).
    static bool isOpenable(const QString& url);

signals:
    // Every result code the service answered with, success codes included.
    void resultReceived(int code);
    void loadingChanged(bool loading);
    void importEnabledChanged(bool enabled);
    // The user accepted the first-use offer: the window lets them choose a source.
    void importOffered();

private:
    void rebuild(const QByteArray& utf8, bool offer);
    void setLoading(bool loading);
    void setImportEnabled(bool enabled);
    void refreshCaption();
    void remember();
    void send(const std::function<void(const QString&)>& request, const QString& text);
    void offerImport();
    QList<BookMarkNode*> groupNodes(const QString& path) const;
    void removeNodesOf(const TBookMarkItemRef& item);
    void message(const QString& text);

    Requests m_requests;
    BookMarkModel m_model;
    FavoritesTree m_tree;
    std::unique_ptr<BookMarkNode> m_searchRoot;
    TBookMarkItems m_favorites;
    TBookMarkItems m_groups;
    int m_total = 0;
    QByteArray m_lastText;
    QString m_lastRequest;
    QString m_presenceFile;
    bool m_loading = true;
    bool m_importEnabled = true;
    bool m_searching = false;
    bool m_placeholderFlag = true;
};
