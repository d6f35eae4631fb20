#include "StanzaSplitter.h"

namespace qelu::service {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// End of the tag that starts at text[0] == '<' (index of its '>'), honouring quotes;
// npos when the tag is not complete yet.
std::size_t tagEnd(std::string_view text)
{
    char quote = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

// The element name at the front of text (after "<" or "</").
std::string tagName(std::string_view text)
{
    std::size_t n = 0;
    while (n < text.size() && !isSpace(text[n]) && text[n] != '/' && text[n] != '>') {
        ++n;
    }
    return std::string(text.substr(0, n));
}

} // namespace

void StanzaSplitter::feed(std::string_view bytes)
{
    if (m_failed) {
        return;
    }
    compact();
    m_buffer.append(bytes);
}

void StanzaSplitter::compact()
{
    if (m_start > 0 && (m_start > 65536 || m_start == m_buffer.size())) {
        m_buffer.erase(0, m_start);
        m_scan -= m_start;
        m_start = 0;
    }
}

std::string StanzaSplitter::takeRest()
{
    std::string rest = m_buffer.substr(m_start);
    m_buffer.clear();
    m_start = m_scan = 0;
    m_inElement = false;
    return rest;
}

StanzaSplitter::Piece StanzaSplitter::fail(std::string message)
{
    m_failed = true;
    m_error = std::move(message);
    m_buffer.clear();
    m_start = m_scan = 0;
    return { Kind::Error, {} };
}

StanzaSplitter::Piece StanzaSplitter::next()
{
    if (m_failed) {
        return { Kind::Error, {} };
    }
    const std::string_view all(m_buffer);
    if (!m_inElement) {
        while (m_start < all.size() && isSpace(all[m_start])) {
            ++m_start;
        }
        m_scan = m_start;
        const std::string_view rest = all.substr(m_start);
        if (rest.empty()) {
            return {};
        }
        if (rest[0] != '<') {
            return fail("text outside any element");
        }
        if (rest.size() > m_maxStanzaLength
            && tagEnd(rest.substr(0, m_maxStanzaLength)) == std::string_view::npos) {
            return fail("tag longer than the stanza limit");
        }
        if (startsWith(rest, "<?")) {
            const auto end = rest.find("?>");
            if (end == std::string_view::npos) {
                return {};
            }
            m_start += end + 2;
            return next();
        }
        if (startsWith(rest, "<!--")) {
            const auto end = rest.find("-->");
            if (end == std::string_view::npos) {
                return {};
            }
            m_start += end + 3;
            return next();
        }
        if (startsWith(rest, "</")) {
            const auto end = tagEnd(rest);
            if (end == std::string_view::npos) {
                if (rest.size() < 32) {
                    return {};
                }
                return fail("end tag without its start");
            }
            std::string tag(rest.substr(0, end + 1));
            m_start += end + 1;
            if (startsWith(tag, "</stream:stream")) {
                return { Kind::StreamClose, std::move(tag) };
            }
            return fail("end tag without its start");
        }
        if (startsWith(rest, "<stream:stream") || (rest.size() < 14 && startsWith("<stream:stream", rest))) {
            const auto end = tagEnd(rest);
            if (end == std::string_view::npos) {
                return {};
            }
            std::string tag(rest.substr(0, end + 1));
            m_start += end + 1;
            return { Kind::StreamOpen, std::move(tag) };
        }
        if (startsWith(rest, "<!")) {
            return fail("declarations are not accepted");
        }
        m_inElement = true;
    }
    // Walk the element's tags from where the last call stopped.
    while (m_scan < all.size()) {
        if (m_scan - m_start > m_maxStanzaLength) {
            return fail("stanza longer than the limit");
        }
        const auto lt = all.find('<', m_scan);
        if (lt == std::string_view::npos) {
            m_scan = all.size();
            break;
        }
        const std::string_view tag = all.substr(lt);
        std::size_t end;
        if (startsWith(tag, "<!--")) {
            end = tag.find("-->");
            end = end == std::string_view::npos ? end : end + 2;
        } else if (startsWith(tag, "<![CDATA[")) {
            end = tag.find("]]>");
            end = end == std::string_view::npos ? end : end + 2;
        } else if (startsWith(tag, "<?")) {
            end = tag.find("?>");
            end = end == std::string_view::npos ? end : end + 1;
        } else if (tag.size() < 9 && (startsWith("<!--", tag) || startsWith("<![CDATA[", tag))) {
            end = std::string_view::npos; // cannot tell yet
        } else {
            end = tagEnd(tag);
        }
        if (end == std::string_view::npos) {
            m_scan = lt; // resume at this tag
            if (all.size() - m_start > m_maxStanzaLength) {
                return fail("stanza longer than the limit");
            }
            return {};
        }
        m_scan = lt + end + 1;
        const bool isComment = startsWith(tag, "<!") || startsWith(tag, "<?");
        if (lt == m_start) {
            if (isComment || tag[1] == '/') {
                return fail("a stanza must start with an element");
            }
            m_name = tagName(tag.substr(1, end));
            if (m_name.empty()) {
                return fail("element without a name");
            }
            if (tag[end - 1] != '/') {
                continue;
            }
        } else if (isComment || tag[1] != '/' || tagName(tag.substr(2, end - 1)) != m_name) {
            continue;
        }
        std::string stanza(all.substr(m_start, m_scan - m_start));
        m_start = m_scan;
        m_inElement = false;
        return { Kind::Stanza, std::move(stanza) };
    }
    if (all.size() - m_start > m_maxStanzaLength) {
        return fail("stanza longer than the limit");
    }
    return {};
}

} // namespace qelu::service
