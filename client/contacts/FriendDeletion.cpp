/*
 * Packs deletions into texts of at most BatchSize items. step is fed every index in order and
 * returns a finished text at a batch end or at the last index, then restarts from the header.
 */
#include "contacts/FriendDeletion.h"

#include "common/XmlEscape.h"

// header() reads m_userName, so m_userName must stay declared before m_text.
FriendDeletion::FriendDeletion(const QString& userName, QList<int> ids)
    : m_userName(userName)
    , m_ids(std::move(ids))
    , m_text(header())
{
}

QString FriendDeletion::header() const
{
    return QStringLiteral("<username>") + XmlEscape::escape(m_userName) + QStringLiteral("</username>");
}

std::optional<QString> FriendDeletion::step(int index, bool found)
{
    if (found) {
        m_text += QStringLiteral("<item>") + QString::number(m_ids.value(index)) + QStringLiteral("</item>");
        ++m_pending;
    }
    // With 120 identifiers, texts leave after indexes 49, 99 and 119.
    const bool endOfBatch = index % BatchSize == BatchSize - 1;
    const bool last = index == m_ids.size() - 1;
    if ((endOfBatch || last) && m_pending > 0) {
        QString text = std::exchange(m_text, header());
        m_pending = 0;
        return text;
    }
    return std::nullopt;
}

QString FriendDeletion::question(int count, const QString& singleName)
{
    if (count == 1) {
        return QStringLiteral("是否真的要删除 ") + singleName;
    }
    return QStringLiteral("是否真的要删除这%1个好友").arg(count);
}
