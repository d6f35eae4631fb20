/*
 * Compacts the text in place, copying each kept character down over the slots already read, then
 * cutting off the tail.
 */
#include "common/LineBreaks.h"

namespace {

template <typename Text> void stripIn(Text& text)
{
    qsizetype out = 0;
    const qsizetype size = text.size();
    // out never passes in, so a write only lands on characters already read: "a\r\nb\rc\n" becomes
    // "ab\rc".
    for (qsizetype in = 0; in < size; ++in) {
        const auto c = text.at(in);
        if (c == '\n') {
            continue;
        }
        if (c == '\r' && in + 1 < size && text.at(in + 1) == '\n') {
            ++in;
            continue;
        }
        text[out++] = c;
    }
    text.truncate(out);
}

} // namespace

void LineBreaks::strip(QString& text)
{
    stripIn(text);
}

void LineBreaks::strip(QByteArray& text)
{
    stripIn(text);
}
