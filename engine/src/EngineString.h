#pragma once
// The engine's byte strings. All protocol text is handled as counted bytes that may also
// be null: null (no value: a missing attribute, key or argument) is different from empty.
//
// ByteView is a non-owning view used by the readers while they pick a received stanza
// apart; EngineString owns its bytes and is what tables store and builders append to.
// Every search is a plain byte comparison from the front of the text: case-sensitive, with
// no notion of tags, quoting or nesting. The readers are built from these searches, so
// their first-match and null behaviour decides what the engine extracts from irregular
// input; keep it exactly as it is.

#include <cstdint>
#include <string>
#include <string_view>

namespace qelu {

class ByteView {
public:
    constexpr ByteView() = default; // null
    constexpr ByteView(const char* data, std::size_t size)
        : m_data(data)
        , m_size(static_cast<std::int64_t>(size))
    {
    }
    // A null pointer gives null, "" gives empty.
    ByteView(const char* text);
    ByteView(std::string_view text)
        : m_data(text.data())
        , m_size(static_cast<std::int64_t>(text.size()))
    {
    }
    static ByteView fromCString(const char* text);

    bool isNull() const { return m_size < 0; }
    bool isEmpty() const { return m_size <= 0; } // null or no bytes
    // -1 for null
    std::int64_t length() const { return m_size; }
    std::size_t size() const { return m_size < 0 ? 0 : static_cast<std::size_t>(m_size); }
    const char* data() const { return m_data; }
    std::string_view sv() const { return std::string_view(m_data, size()); }
    // The byte at i, or 0 outside 0..length-1.
    char at(std::int64_t i) const { return i >= 0 && i < m_size ? m_data[i] : '\0'; }

    // Index of the first occurrence, -1 when absent, when the marker is null or longer
    // than the text; a null text finds nothing.
    std::int64_t find(ByteView marker) const;
    // The same answer as find(marker) == 0, without searching the rest of a long text.
    bool startsWith(ByteView marker) const;
    bool contains(ByteView marker) const { return find(marker) >= 0; }
    // Bytes before the first occurrence; null when absent.
    ByteView before(ByteView marker) const;
    // Bytes after the first occurrence; empty when the marker ends the text, null when absent.
    ByteView after(ByteView marker) const;
    // Bytes up to and including the first occurrence; null when absent.
    ByteView upTo(ByteView marker) const;
    // Bytes after the first `open` and before the first `close` that follows it.
    ByteView between(ByteView open, ByteView close) const;
    // Value of the first `name="..."` anywhere in the text (so `id` also finds `jid`).
    ByteView attribute(std::string_view name) const;

    ByteView trimFront() const;
    ByteView trimBack() const;
    ByteView trimBoth() const { return trimFront().trimBack(); }
    // Removes the first n bytes when 0 < n <= length; otherwise unchanged.
    ByteView dropFront(std::int64_t n) const;
    // Keeps the first n bytes when 0 <= n < length; otherwise unchanged.
    ByteView keepFront(std::int64_t n) const;

    // Accumulates every decimal digit wherever it stands; no sign, no overflow check.
    std::int32_t toInt() const;

    friend bool operator==(ByteView a, ByteView b);

private:
    const char* m_data = nullptr;
    std::int64_t m_size = -1;
};

// Finds a marker in the tail of one text that starts at a given position, for positions
// that only grow, as when a reader walks a list by dropping what it has read. An earlier
// answer that still lies ahead is reused, so repeated searches over a long text stay linear
// where a plain search from every new front would be quadratic. The answers are those of
// tail.find(marker).
class TailSearch {
public:
    TailSearch(ByteView whole, ByteView marker)
        : m_whole(whole)
        , m_marker(marker)
    {
    }
    // Index in `tail` (which must be a tail of the whole text) of the first occurrence, or -1.
    std::int64_t in(ByteView tail);

private:
    ByteView m_whole;
    ByteView m_marker;
    std::int64_t m_from = -1; // position of the last search, -1 before the first
    std::int64_t m_hit = -1; // its answer, as a position in the whole text
};

class EngineString {
public:
    EngineString() = default; // null
    EngineString(ByteView view) { assign(view); }
    EngineString(const char* text) { assign(ByteView(text)); }
    EngineString(std::string_view text)
        : m_bytes(text)
        , m_null(false)
    {
    }
    static EngineString fromCString(const char* text) { return EngineString(ByteView::fromCString(text)); }
    static EngineString fromBytes(const char* data, std::int64_t length);
    static EngineString fromInt(std::int32_t value);

    void assign(ByteView view);
    bool isNull() const { return m_null; }
    bool isEmpty() const { return m_null || m_bytes.empty(); }
    std::int64_t length() const { return m_null ? -1 : static_cast<std::int64_t>(m_bytes.size()); }
    ByteView view() const { return m_null ? ByteView() : ByteView(m_bytes.data(), m_bytes.size()); }
    operator ByteView() const { return view(); }
    const std::string& bytes() const { return m_bytes; }

    // A null argument changes nothing; appending to a null string makes it the argument.
    EngineString& append(ByteView text);
    EngineString& append(std::string_view text) { return append(ByteView(text)); }
    EngineString& append(const char* text) { return append(ByteView::fromCString(text)); }
    EngineString& appendByte(char byte);
    // New NUL-terminated heap copy (release with delete[]); null when the length is 0 or less.
    char* duplicateAsText() const;

    friend bool operator==(const EngineString& a, const EngineString& b) { return a.view() == b.view(); }

private:
    std::string m_bytes;
    bool m_null = true;
};

} // namespace qelu
