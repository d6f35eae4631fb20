/*
 * Implements the byte searches behind ByteView, the incremental search of TailSearch and the
 * owning EngineString. Every derived view (before, after, upTo, between, attribute) is built on
 * find, so all share its first-match and null rules. TailSearch keeps its last answer as a
 * position in the whole text, so fronts that only move forward can reuse it. EngineString keeps
 * null apart from its bytes: storing a null view keeps it null, while appending real text makes it
 * non-null.
 */
#include "EngineString.h"

#include <cstring>

namespace qelu {

namespace {
// Only space, line feed and carriage return are trimmed; tabs and other whitespace stay.
bool isTrimmed(char c)
{
    return c == ' ' || c == '\n' || c == '\r';
}
} // namespace

// strlen needs a NUL-terminated text; a null pointer gets size -1, which is what marks the view
// null.
ByteView::ByteView(const char* text)
    : m_data(text)
    , m_size(text ? static_cast<std::int64_t>(std::strlen(text)) : -1)
{
}

ByteView ByteView::fromCString(const char* text)
{
    return ByteView(text);
}

std::int64_t ByteView::find(ByteView marker) const
{
    if (isNull() || marker.isNull() || marker.m_size > m_size) {
        return -1;
    }
    // An empty marker matches at the front, so before("") is empty and after("") is the whole
    // text.
    if (marker.m_size == 0) {
        return 0;
    }
    // memmem compares raw bytes, so NUL bytes inside the text or the marker take part in the
    // match.
    const void* hit = memmem(m_data, size(), marker.m_data, marker.size());
    return hit ? static_cast<const char*>(hit) - m_data : -1;
}

bool ByteView::startsWith(ByteView marker) const
{
    if (isNull() || marker.isNull() || marker.m_size > m_size) {
        return false;
    }
    return marker.m_size == 0 || std::memcmp(m_data, marker.m_data, marker.size()) == 0;
}

ByteView ByteView::before(ByteView marker) const
{
    const auto i = find(marker);
    return i < 0 ? ByteView() : ByteView(m_data, static_cast<std::size_t>(i));
}

ByteView ByteView::after(ByteView marker) const
{
    const auto i = find(marker);
    if (i < 0) {
        return {};
    }
    // Example: "a=1" after "=" finds index 1, so start is 2 and the view is "1"; a marker that
    // ends the text gives start == length and an empty, non-null view.
    const auto start = i + marker.m_size;
    return ByteView(m_data + start, static_cast<std::size_t>(m_size - start));
}

ByteView ByteView::upTo(ByteView marker) const
{
    const auto i = find(marker);
    return i < 0 ? ByteView() : ByteView(m_data, static_cast<std::size_t>(i + marker.m_size));
}

ByteView ByteView::between(ByteView open, ByteView close) const
{
    // close is searched only after open, and a null from after() stays null through before(), so a
    // missing open or close gives null.
    return after(open).before(close);
}

ByteView ByteView::attribute(std::string_view name) const
{
    // Short attribute names fit a small buffer; the markers are `name="` and `"`.
    char marker[64];
    // The 64-byte buffer holds a name of up to 62 bytes plus =" ; longer names build the marker in
    // a heap string. Example: attribute("id") on jid="a" id="b" first matches inside jid=" and
    // returns "a".
    if (name.size() + 2 > sizeof marker) {
        std::string longMarker(name);
        longMarker += "=\"";
        return between(ByteView(longMarker), ByteView("\"", 1));
    }
    std::memcpy(marker, name.data(), name.size());
    marker[name.size()] = '=';
    marker[name.size() + 1] = '"';
    return between(ByteView(marker, name.size() + 2), ByteView("\"", 1));
}

ByteView ByteView::trimFront() const
{
    if (isNull()) {
        return *this;
    }
    std::size_t i = 0;
    while (i < size() && isTrimmed(m_data[i])) {
        ++i;
    }
    return ByteView(m_data + i, size() - i);
}

ByteView ByteView::trimBack() const
{
    if (isNull()) {
        return *this;
    }
    std::size_t n = size();
    while (n > 0 && isTrimmed(m_data[n - 1])) {
        --n;
    }
    return ByteView(m_data, n);
}

ByteView ByteView::dropFront(std::int64_t n) const
{
    // n == length gives an empty view; a null view has length -1, so it is always returned
    // unchanged.
    if (n > 0 && n <= m_size) {
        return ByteView(m_data + n, static_cast<std::size_t>(m_size - n));
    }
    return *this;
}

ByteView ByteView::keepFront(std::int64_t n) const
{
    // n == 0 gives an empty view; n equal to or above the length, or a null view, leaves it
    // unchanged.
    if (n >= 0 && n < m_size) {
        return ByteView(m_data, static_cast<std::size_t>(n));
    }
    return *this;
}

std::int32_t ByteView::toInt() const
{
    // Wrapping arithmetic: the digits of an over-long number simply overflow, as the
    // protocol's readers have always done, but without undefined behaviour.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        const char c = m_data[i];
        // Non-digits are skipped, so "-12" and "1a2" both give 12; "4294967297" wraps to 1.
        if (c >= '0' && c <= '9') {
            value = value * 10u + static_cast<std::uint32_t>(c - '0');
        }
    }
    return static_cast<std::int32_t>(value);
}

bool operator==(ByteView a, ByteView b)
{
    // Null equals only null: an empty text and a null one compare unequal.
    if (a.isNull() || b.isNull()) {
        return a.isNull() && b.isNull();
    }
    return a.sv() == b.sv();
}

std::int64_t TailSearch::in(ByteView tail)
{
    if (tail.isNull()) {
        return -1;
    }
    // Offset of the tail's front in the whole text; valid only because the tail points into the
    // same buffer.
    const std::int64_t from = tail.data() - m_whole.data();
    // The old answer holds when the front has not moved back and the hit (or the lack of one) is
    // not behind it. Example: a hit at 40 found from 10 is reused from 25; from 45 a new search
    // runs.
    const bool reusable = m_from >= 0 && from >= m_from && (m_hit < 0 || m_hit >= from);
    if (!reusable) {
        const auto i = tail.find(m_marker);
        m_hit = i < 0 ? -1 : from + i;
    }
    m_from = from;
    // A tail shorter than the rest of the whole text could leave a reused hit past its end, so
    // that counts as not found.
    if (m_hit < 0 || m_hit + m_marker.length() > from + tail.length()) {
        return -1;
    }
    return m_hit - from;
}

EngineString EngineString::fromBytes(const char* data, std::int64_t length)
{
    // Null data or a negative length give null; length 0 gives an empty, non-null string.
    if (!data || length < 0) {
        return {};
    }
    return EngineString(std::string_view(data, static_cast<std::size_t>(length)));
}

EngineString EngineString::fromInt(std::int32_t value)
{
    return EngineString(std::string_view(std::to_string(value)));
}

void EngineString::assign(ByteView view)
{
    m_null = view.isNull();
    // For a null view the bytes become empty and only the flag records null; the "" fallback
    // avoids passing a null pointer to assign.
    m_bytes.assign(view.data() ? view.data() : "", view.size());
}

EngineString& EngineString::append(ByteView text)
{
    if (text.isNull()) {
        return *this;
    }
    m_null = false;
    // A null string holds no bytes, so appending to it leaves exactly the argument.
    m_bytes.append(text.data() ? text.data() : "", text.size());
    return *this;
}

EngineString& EngineString::appendByte(char byte)
{
    m_null = false;
    m_bytes.push_back(byte);
    return *this;
}

char* EngineString::duplicateAsText() const
{
    // Empty and null both give nullptr, so a caller cannot tell them apart from the result.
    if (length() <= 0) {
        return nullptr;
    }
    char* copy = new char[m_bytes.size() + 1];
    std::memcpy(copy, m_bytes.data(), m_bytes.size());
    copy[m_bytes.size()] = '\0';
    return copy;
}

} // namespace qelu
