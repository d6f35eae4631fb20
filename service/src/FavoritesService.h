#pragma once
// Web favorites ("qelu:favor", addressed to the favorites host).
//
// Requests carry the client's favorites texts: <group name="PATH">...</group>, <group
// name="NAME"/>, <item url="U" name="T"/>, <item name="T"/>, where a group is named by its
// full path with "\" between the levels. Inside a group element the client escapes an
// item's address twice, so it is unescaped once more there (not in an import, which escapes
// once).
//
// The document we answer (after <get resource="qelupc"/>) nests the groups and names each
// by its own name, which is how the client rebuilds the paths:
//   <group name="A"><item url="X" name="P"/><group name="B"/></group><item url="Y" name="Q"/>
//
// Result codes (<status>N</status>): 700 item added, 701 item not added, 702 no such item,
// 703 item deleted, 704 group deleted, 705 no such group, 706 import accepted, 707 import
// failed, 708 group added, 709 group not added, 710 no such group to delete. The client acts
// on 701, 702, 705-707, 709 and 710; the others are ours.

#include "Storage.h"

#include <QList>
#include <QString>

namespace qelu::service {

class ClientSession;
class ServiceServer;
class XmlElement;

class FavoritesService {
public:
    explicit FavoritesService(ServiceServer& server);
    void handle(ClientSession& session, const XmlElement& iq, const XmlElement& query);

    static QByteArray document(const Favorites& favorites);

    // One change request (the set element), read.
    struct Request {
        QString operation;
        QList<FavoriteItem> items; // with the path of their group
        QList<QByteArray> groups; // paths
        bool tooLong = false; // a name, address or path past the limit
        bool isImport() const
        {
            return operation == QLatin1String("import") || operation == QLatin1String("merge");
        }
    };
    static Request read(const QString& operation, const XmlElement& data);
    // Applies one request to the favorites; returns the result code. An import that would
    // pass maxEntries (items and groups) is refused before any work.
    static int apply(Favorites& favorites, const Request& request, int maxEntries);

private:
    ServiceServer& m_server;
};

} // namespace qelu::service
