#pragma once
// Cuts the client's side of the XML stream into top-level pieces: the stream header, the
// stream end tag and whole stanzas. It only finds where elements begin and end (tags,
// quoted attribute values, comments, CDATA); each stanza is then read by a real XML reader
// (XmlElement). A stanza ends at the first end tag with its own name, as the client's
// reader cuts it: some client texts carry a stray end tag inside (an add-channel item closes
// one parameter twice), and counting depth would lose the rest of the stream over it.
// Scanning resumes where it stopped, inside a tag too, so a stanza that arrives a byte at a
// time costs no more than one that arrives at once. A tag with more attributes than the
// limit is refused as it is scanned: the XML reader's cost grows with the square of the
// attributes in one tag.

#include <cstddef>
#include <string>
#include <string_view>

namespace qelu::service {

class StanzaSplitter {
public:
    enum class Kind {
        NeedMoreData,
        StreamOpen, // "<stream:stream ...>"
        StreamClose, // "</stream:stream>"
        Stanza, // a complete element
        Error, // not XML, a stanza above the size limit or a tag with too many attributes; final
    };
    struct Piece {
        Kind kind = Kind::NeedMoreData;
        std::string text; // the piece's bytes
    };

    explicit StanzaSplitter(std::size_t maxStanzaLength, int maxAttributes = 64)
        : m_maxStanzaLength(maxStanzaLength)
        , m_maxAttributes(maxAttributes)
    {
    }
    void setMaxStanzaLength(std::size_t maxStanzaLength) { m_maxStanzaLength = maxStanzaLength; }

    void feed(std::string_view bytes);
    Piece next();
    // Bytes fed but not yet handed out (needed when the framing changes under us).
    std::string takeRest();
    std::size_t buffered() const { return m_buffer.size() - m_start; }
    const std::string& errorMessage() const { return m_error; }

private:
    // Where the construct starting at all[lt] == '<' (tag, comment, CDATA section, processing
    // instruction) ends: the index of its final '>', npos when it is not complete yet, or
    // kTooManyAttributes.
    std::size_t constructEnd(std::string_view all, std::size_t lt);
    static constexpr std::size_t kTooManyAttributes = std::string_view::npos - 1;
    Piece fail(std::string message);
    void compact();

    // The construct being scanned, so that the next call goes on where this one stopped.
    struct ConstructScan {
        std::size_t at = std::string_view::npos; // its '<'
        std::size_t resume = 0; // where to look next
        char quote = 0; // inside a quoted attribute value
        int attributes = 0;
    };

    std::size_t m_maxStanzaLength;
    int m_maxAttributes;
    ConstructScan m_construct;
    std::string m_buffer;
    std::size_t m_start = 0; // start of the piece being scanned
    std::size_t m_scan = 0; // where scanning resumes
    std::string m_name; // of the element being scanned
    bool m_inElement = false;
    bool m_failed = false;
    std::string m_error;
};

} // namespace qelu::service
