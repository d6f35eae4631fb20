/*
 * Turns bytes from feed() into pieces through a pull loop: the caller calls next() until it
 * returns NeedMoreData, and each call hands out at most one stream header, stream end or stanza.
 * m_start marks the first byte not yet handed out, m_scan marks where the element walk resumes,
 * and m_construct holds the state inside one unfinished tag, comment or CDATA section. compact()
 * drops handed-out bytes and shifts all three. After fail() the splitter stays failed: the buffer
 * is cleared, and every later feed() and next() only reports Error.
 */
#include "StanzaSplitter.h"

#include <algorithm>

namespace qelu::service {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// With the arguments swapped, it asks whether the bytes received so far are still a prefix of a
// literal, which is how the callers wait for more input.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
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
    // Bytes are erased only when more than 64 KiB are handed out or none remain, so a run of small
    // stanzas does not shift the buffer on every feed.
    if (m_start > 0 && (m_start > 65536 || m_start == m_buffer.size())) {
        m_buffer.erase(0, m_start);
        m_scan -= m_start;
        if (m_construct.at != std::string_view::npos) {
            if (m_construct.at >= m_start) {
                m_construct.at -= m_start;
                m_construct.resume -= m_start;
            } else {
                m_construct = {};
            }
        }
        m_start = 0;
    }
}

std::size_t StanzaSplitter::constructEnd(std::string_view all, std::size_t lt)
{
    const std::string_view text = all.substr(lt);
    std::string_view terminator;
    std::size_t opening = 1;
    // opening is the marker length skipped before searching, so the terminator cannot overlap the
    // marker: in "<!-->" the search starts after "<!--" and finds no "-->".
    if (startsWith(text, "<!--")) {
        terminator = "-->";
        opening = 4;
    } else if (startsWith(text, "<![CDATA[")) {
        terminator = "]]>";
        opening = 9;
    } else if (startsWith(text, "<?")) {
        terminator = "?>";
        opening = 2;
    } else if (text.size() < 9 && (startsWith("<!--", text) || startsWith("<![CDATA[", text))) {
        return std::string_view::npos; // cannot tell yet
    }
    if (m_construct.at != lt) {
        m_construct = { lt, lt + opening, 0, 0 };
    }
    if (!terminator.empty()) {
        const std::size_t found = all.find(terminator, m_construct.resume);
        if (found == std::string_view::npos) {
            // Backs off the terminator length minus one, so a terminator split across feeds is
            // still found: with "-->" and 100 bytes buffered, the next search starts at 98.
            m_construct.resume
                = std::max(m_construct.resume, all.size() - std::min(all.size(), terminator.size() - 1));
            return std::string_view::npos;
        }
        m_construct = {};
        return found + terminator.size() - 1;
    }
    // A tag: quotes are honoured; every '=' outside them starts an attribute value.
    std::size_t i = m_construct.resume;
    for (; i < all.size(); ++i) {
        const char c = all[i];
        if (m_construct.quote) {
            if (c == m_construct.quote) {
                m_construct.quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            m_construct.quote = c;
        } else if (c == '=') {
            // The count of '=' outside quotes lives in m_construct, so the limit holds across
            // calls for a tag that arrives in pieces.
            if (++m_construct.attributes > m_maxAttributes) {
                return kTooManyAttributes;
            }
        } else if (c == '>') {
            m_construct = {};
            return i;
        }
    }
    m_construct.resume = i;
    return std::string_view::npos;
}

std::string StanzaSplitter::takeRest()
{
    std::string rest = m_buffer.substr(m_start);
    m_buffer.clear();
    m_start = m_scan = 0;
    m_inElement = false;
    m_construct = {};
    return rest;
}

StanzaSplitter::Piece StanzaSplitter::fail(std::string message)
{
    m_failed = true;
    m_error = std::move(message);
    m_buffer.clear();
    m_start = m_scan = 0;
    m_construct = {};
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
        const bool isEndTag = startsWith(rest, "</");
        const bool isStreamOpen
            = startsWith(rest, "<stream:stream") || (rest.size() < 14 && startsWith("<stream:stream", rest));
        // "<!" alone must not yet be refused as a declaration, because it may become a comment.
        if (rest.size() < 4 && startsWith("<!--", rest)) {
            return {}; // cannot tell yet
        }
        if (startsWith(rest, "<?") || startsWith(rest, "<!--") || isEndTag || isStreamOpen) {
            const std::size_t end = constructEnd(all, m_start);
            if (end == kTooManyAttributes) {
                return fail("too many attributes in one tag");
            }
            if (end == std::string_view::npos) {
                // The only end tag accepted here is the stream's; one still open after 32 bytes is
                // refused without waiting for its '>'.
                if (isEndTag && rest.size() >= 32) {
                    return fail("end tag without its start");
                }
                if (rest.size() > m_maxStanzaLength) {
                    return fail("tag longer than the stanza limit");
                }
                return {};
            }
            if (end + 1 - m_start > m_maxStanzaLength) {
                return fail("tag longer than the stanza limit");
            }
            std::string tag(all.substr(m_start, end + 1 - m_start));
            m_start = end + 1;
            if (isEndTag) {
                if (startsWith(tag, "</stream:stream")) {
                    return { Kind::StreamClose, std::move(tag) };
                }
                return fail("end tag without its start");
            }
            if (isStreamOpen) {
                return { Kind::StreamOpen, std::move(tag) };
            }
            // Comments and processing instructions between stanzas are dropped, and the following
            // piece is looked for at once.
            return next();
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
        const std::size_t tagEnd = constructEnd(all, lt);
        if (tagEnd == kTooManyAttributes) {
            return fail("too many attributes in one tag");
        }
        if (tagEnd == std::string_view::npos) {
            // m_scan goes back to the '<' while m_construct keeps its inner resume point, so the
            // tag is not rescanned from its start.
            m_scan = lt; // resume at this tag
            if (all.size() - m_start > m_maxStanzaLength) {
                return fail("stanza longer than the limit");
            }
            return {};
        }
        const std::string_view tag = all.substr(lt);
        const std::size_t end = tagEnd - lt;
        m_scan = lt + end + 1;
        const bool isComment = startsWith(tag, "<!") || startsWith(tag, "<?");
        // The first tag fixes the closing name; a self-closing first tag such as <presence/> is a
        // whole stanza.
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
    // Reached when the buffer ends inside text content.
    if (all.size() - m_start > m_maxStanzaLength) {
        return fail("stanza longer than the limit");
    }
    return {};
}

} // namespace qelu::service
