// Arbitrary bytes as an OPML file brought in by the user: the strict check, the charset
// rules and the walk into the import tree; a tree read back must survive the check-box
// model, the import plan and the export, and the export must read back to the same tree.
#include "feeds/OpmlImportModel.h"
#include "feeds/OpmlReader.h"
#include "feeds/OpmlWriter.h"

#include <cstddef>
#include <cstdint>

namespace {

// The export writes feeds before folders and leaves out folders without feeds; bring the
// tree read from arbitrary bytes into that form before comparing.
feeds::OpmlOutlines exportForm(const feeds::OpmlOutlines& outlines)
{
    feeds::OpmlOutlines feedsFirst;
    feeds::OpmlOutlines folders;
    for (const feeds::OpmlOutline& outline : outlines) {
        if (outline.isFeed()) {
            feedsFirst.append(outline);
        } else {
            feeds::OpmlOutline folder { outline.name, {}, exportForm(outline.children) };
            if (!folder.children.isEmpty()) {
                folders.append(folder);
            }
        }
    }
    return feedsFirst + folders;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const feeds::OpmlReader::Result result = feeds::OpmlReader::read(bytes);
    if (!result.valid) {
        return 0;
    }
    feeds::OpmlImportModel model;
    model.setOutlines(result.outlines);
    if (model.rowCount() > 0) {
        model.toggle(model.index(0, 0));
        model.toggle(model.index(0, 0));
    }
    const feeds::OpmlImportPlan plan = model.plan();
    if (plan.feedCount() != feeds::OpmlReader::feedCount(result.outlines)) {
        __builtin_trap(); // an all-checked tree sends every feed
    }
    // Nested folder nodes are named after their outer folders, so a second read renames
    // them; only one level of folders (what the channel tree holds) must come back as is.
    bool flat = true;
    for (const feeds::OpmlOutline& outline : result.outlines) {
        for (const feeds::OpmlOutline& child : outline.children) {
            flat = flat && child.isFeed();
        }
    }
    const feeds::OpmlReader::Result back
        = feeds::OpmlReader::read(feeds::OpmlWriter::write(result.outlines, {}));
    if (!back.valid || (flat && back.outlines != exportForm(result.outlines))) {
        __builtin_trap();
    }
    return 0;
}
