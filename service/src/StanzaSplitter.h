#pragma once
// Cuts the client's side of the XML stream into top-level pieces: the stream header, the
// stream end tag and whole stanzas. It only finds where elements begin and end (tags,
// quoted attribute values, comments, CDATA); each stanza is then read by a real XML reader
// (XmlElement). A stanza ends at the first end tag with its own name, as the client's
// reader cuts it: some client texts carry a stray end tag inside (an add-channel item closes
// one parameter twice), and counting depth would lose the rest of the stream over it.
// Scanning resumes where it stopped, so a stanza that arrives a byte at a
// time costs no more than one that arrives at once.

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
        Error, // not XML, or a stanza above the size limit; final
    };
    struct Piece {
        Kind kind = Kind::NeedMoreData;
        std::string text; // the piece's bytes
    };

    explicit StanzaSplitter(std::size_t maxStanzaLength)
        : m_maxStanzaLength(maxStanzaLength)
    {
    }

    void feed(std::string_view bytes);
    Piece next();
    // Bytes fed but not yet handed out (needed when the framing changes under us).
    std::string takeRest();
    std::size_t buffered() const { return m_buffer.size() - m_start; }
    const std::string& errorMessage() const { return m_error; }

private:
    Piece fail(std::string message);
    void compact();

    std::size_t m_maxStanzaLength;
    std::string m_buffer;
    std::size_t m_start = 0; // start of the piece being scanned
    std::size_t m_scan = 0; // where scanning resumes
    std::string m_name; // of the element being scanned
    bool m_inElement = false;
    bool m_failed = false;
    std::string m_error;
};

} // namespace qelu::service
