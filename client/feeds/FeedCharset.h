#pragma once

#include <QByteArray>

namespace feeds {

// Brings a downloaded feed into a form the XML reader takes, and says in which encoding
// its texts come out. The rules, from the XML declaration's encoding (compared upper-case):
//   "UTF-8"                  UTF-8; texts are converted to the client's code page
//   "BIG5"                   folded to GB2312 with Big5ToGb2312; texts are code-page bytes
//   "GB2312", "GBK", "GB18030"  code-page bytes already, kept as they are
//   none                     UTF-8 when the bytes are valid UTF-8 (the XML default), else
//                            kept as code-page bytes (undeclared GB2312 feeds exist)
//   any other the system knows (ISO-8859-1, windows-1252, EUC-KR, "utf8", ...)
//                            decoded from it, then read as UTF-8
//   unknown                  kept as they are
// A byte-order mark (or the zero bytes of UTF-16/32) wins over the declaration; a UTF-16 or
// UTF-32 declaration on 8-bit bytes is treated as none. Code-page text holding character references
// ("&#20013;") is read through UTF-8 too, since the reader writes references as UTF-8.
class FeedCharset {
public:
    enum class TextEncoding {
        Utf8, // the XML is UTF-8; texts must be converted to the code page
        CodePage, // the XML is in the client's code page; texts are taken as they are
    };

    struct Prepared {
        QByteArray xml;
        TextEncoding encoding = TextEncoding::CodePage;
    };

    // The encoding attribute of the XML declaration at the start (after a UTF-8 byte-order
    // mark and blanks), as written; empty when there is none.
    static QByteArray declaredEncoding(const QByteArray& body);

    // Pass the body by move where possible: kept bytes are then parsed without a copy.
    static Prepared prepare(QByteArray body);

    // Client code page <-> Unicode (GB18030, a superset of GBK).
    static QByteArray utf8ToCodePage(QByteArrayView utf8);
    static QByteArray codePageToUtf8(QByteArrayView codePage);
};

} // namespace feeds
