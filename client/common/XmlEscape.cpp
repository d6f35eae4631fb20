#include "common/XmlEscape.h"

namespace {

struct Replacement {
    const char* from;
    const char* to;
};

// The ampersand goes first, so the entities put in later are not escaped again.
constexpr Replacement kEscapes[] = {
    { "&", "&amp;" },
    { ">", "&gt;" },
    { "\"", "&quot;" },
    { "'", "&apos;" },
    { "<", "&lt;" },
};

// The ampersand comes back last, so "&amp;lt;" decodes to "&lt;" and no further.
constexpr Replacement kUnescapes[] = {
    { "&gt;", ">" },
    { "&quot;", "\"" },
    { "&apos;", "'" },
    { "&lt;", "<" },
    { "&amp;", "&" },
};

template <typename Text, std::size_t N> Text replaceAll(Text text, const Replacement (&table)[N])
{
    for (const Replacement& r : table) {
        text.replace(QLatin1String(r.from), QLatin1String(r.to));
    }
    return text;
}

template <std::size_t N> QByteArray replaceAllBytes(QByteArray text, const Replacement (&table)[N])
{
    for (const Replacement& r : table) {
        text.replace(r.from, r.to);
    }
    return text;
}

} // namespace

QString XmlEscape::escape(QString text)
{
    return replaceAll(std::move(text), kEscapes);
}

QByteArray XmlEscape::escape(QByteArray text)
{
    return replaceAllBytes(std::move(text), kEscapes);
}

QString XmlEscape::unescape(QString text)
{
    return replaceAll(std::move(text), kUnescapes);
}

QByteArray XmlEscape::unescape(QByteArray text)
{
    return replaceAllBytes(std::move(text), kUnescapes);
}
