#pragma once
// Shared by the OPML tests: a tree written as indented lines, "name" for a folder and
// "name <address>" for a feed, so that whole trees compare in one assertion.

#include "feeds/OpmlOutline.h"

#include <QStringList>

#include <ostream>

namespace feeds::testing {

inline void renderOutlines(const OpmlOutlines& outlines, int depth, QStringList* lines)
{
    for (const OpmlOutline& outline : outlines) {
        const QString indent(depth * 2, QLatin1Char(' '));
        lines->append(outline.isFeed()
                ? indent + outline.name + QStringLiteral(" <") + outline.address + QLatin1Char('>')
                : indent + outline.name);
        renderOutlines(outline.children, depth + 1, lines);
    }
}

inline QString render(const OpmlOutlines& outlines)
{
    QStringList lines;
    renderOutlines(outlines, 0, &lines);
    return lines.join(QLatin1Char('\n'));
}

} // namespace feeds::testing
