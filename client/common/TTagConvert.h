#pragma once
// Escapes the XML special characters of a value before it goes into a stanza (the engine
// escapes nothing). One instance per process, created on first use.

#include <QByteArray>
#include <QString>

#include <array>

class TTagConvert {
public:
    struct RTag {
        const char* entity;
        char character;
    };

    static const TTagConvert& instance();

    // In table order, the ampersand first, so entities put in by later rows are not escaped
    // again. The byte form searches with FastPos, so the second byte of a GBK character is
    // never taken for one of the five.
    void escape(QByteArray& text) const;
    void escape(QString& text) const;

    const std::array<RTag, 5>& tags() const { return m_tags; }

private:
    TTagConvert() = default;

    std::array<RTag, 5> m_tags { {
        { "&amp;", '&' },
        { "&lt;", '<' },
        { "&gt;", '>' },
        { "&apos;", '\'' },
        { "&quot;", '"' },
    } };
};
