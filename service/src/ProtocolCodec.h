#pragma once
// The texts inside the query elements of the address book, and the frames of our answers.
//
// Address-book method call (what the client sends inside <query xmlns="qelu:contact">):
//   "<method>" name ";" p1 "," p2 ... "</method>"   each parameter Base64 (line feeds allowed)
//   "<method>addContacts</method>" then the batch text, "<item>" B64("2=owner") ","
//       B64("8=...") ... "</item>" per contact
//   "<method>deleteContacts</method>" then "<username>" name "</username>" "<item>" id "</item>"...
//
// Address-book answer (what the client's reader takes apart):
//   "<method/>"                                   nothing (the reader hands on a null table)
//   "<method>" [result] item... "</method>"
//   result: "<result>" word ";success=" n ",fail=" m "</result>"
//   item:   "<item>Int;" B64 "</item>", "<item>String;" B64 "</item>" or
//           "<item>Hashtable;" B64("k=v") "," B64("k=v") ... "</item>"
// Our Base64 has no line breaks; the reader takes both.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace qelu::service {

// Contact fields by parameter number (1..94).
using ContactFields = QMap<int, QByteArray>;

namespace codec {

// Standard Base64 ignoring CR, LF, spaces and tabs; nullopt for anything else that is not
// Base64.
std::optional<QByteArray> decodeBase64(QByteArray text);
QByteArray encodeBase64(const QByteArray& bytes);

struct MethodCall {
    QByteArray name;
    QList<QByteArray> parameters; // decoded
};
// Parses "name;p1,p2" (the method element's text). nullopt when a parameter is not Base64.
std::optional<MethodCall> parseMethodCall(const QByteArray& text);

// "N=value" pieces, as in a contact parameter or a batch item; nullopt when N is not a
// number from 1 to 94 or the piece has no "=".
std::optional<std::pair<int, QByteArray>> parseFieldPiece(const QByteArray& piece);

// A batch item's text: comma-separated Base64 pieces.
std::optional<ContactFields> parseBatchItem(const QByteArray& text);

QByteArray intItem(qint64 value);
QByteArray hashtableItem(const ContactFields& fields);
QByteArray hashtableItem(const QList<std::pair<QByteArray, QByteArray>>& pairs);

} // namespace codec
} // namespace qelu::service
