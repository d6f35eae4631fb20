#pragma once
// One received stanza as a small element tree. Stanzas are parsed one at a time with
// QXmlStreamReader (a real XML reader, no marker searching), so a client that sends broken
// XML gets an error answer instead of a guess.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace qelu::service {

class XmlElement {
public:
    QString name;
    // Attributes in document order; xmlns counts as an ordinary attribute here.
    QList<std::pair<QString, QString>> attributes;
    QString text; // the element's own character data, concatenated
    std::vector<std::unique_ptr<XmlElement>> children;

    QString attribute(const QString& key) const;
    bool hasAttribute(const QString& key) const;
    const XmlElement* child(const QString& childName) const;
    QString childText(const QString& childName) const;
    bool hasChild(const QString& childName) const { return child(childName) != nullptr; }

    // Parses one complete element. Returns null and sets error when the text is not
    // well-formed. A lone "&" that starts no entity is read as a literal ampersand: some
    // texts of the client (a favorites group name) reach us unescaped, and losing the request
    // over it would lose the user's data.
    static std::unique_ptr<XmlElement> parse(const QByteArray& text, QString* error, int maxDepth = 64);
};

// Escapes text for element content and double-quoted attribute values.
QByteArray xmlEscape(const QByteArray& utf8);
QByteArray xmlEscape(const QString& text);

} // namespace qelu::service
