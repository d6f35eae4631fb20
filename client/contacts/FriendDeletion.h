#pragma once
// The texts that delete contacts on the service, built step by step as the deletion walks
// the collected identifiers (TDeleteFriendThread paces the steps):
//
//   <username>NAME</username><item>ID</item><item>ID</item>...
//
// At most 50 items go in one text: after the identifiers at positions 49, 99, 149, ...
// (counting from 0) the text is sent and a new one starts. After the last identifier the
// items gathered since the last send are sent. An identifier whose contact has vanished in
// the meantime adds no item; it still ends its batch (or the whole deletion), so what was
// gathered before it is sent, never silently kept. A text without items is never sent.

#include <QList>
#include <QString>

#include <optional>

class FriendDeletion {
public:
    static constexpr int BatchSize = 50;

    // userName: the name typed in the login box.
    FriendDeletion(const QString& userName, QList<int> ids);

    const QList<int>& ids() const { return m_ids; }
    int itemsPending() const { return m_pending; }

    // The step for the identifier at index (steps come in order); found: its contact was
    // still in the book and has been taken off. Returns the text to send now, if any.
    std::optional<QString> step(int index, bool found);

    // The question asked before deleting: one contact by name, several by count.
    static QString question(int count, const QString& singleName);

private:
    QString header() const;

    QString m_userName;
    QList<int> m_ids;
    QString m_text;
    int m_pending = 0;
};
