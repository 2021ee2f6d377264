/*
 * Builds the verse entries for general projects. Most actions go through standardInsertion with
 * new paragraphs whose metadata carries the kind, alignment or indent, and with the place for the
 * caret. The section number is first worked out from the paragraphs already in the document. The
 * caesura makes no paragraph: it puts three U+2003 em spaces into the text at the caret.
 */
#include "features/quick_insert/data/items/poetry_items.h"

#include "features/quick_insert/data/items/catalogue_items.h"

namespace tellwick::quick_insert {

namespace {

using editor::MetadataMap;
using editor::MetadataValue;
using editor::NodePtr;
using Nodes = std::vector<NodePtr>;

// Shared by the centred line, the dedication and the section number, so that they store the same
// alignment value.
const QString kVerseCenter = QStringLiteral("center");

// An empty argument leaves its key out altogether instead of storing an empty value. With no kind
// and "center", for example, the result holds "textAlign" alone, and countParagraphsOfKind finds
// no "blockType" in it.
MetadataMap verseMetadata(const QString& kind, const QString& align) {
  MetadataMap metadata;
  if (!kind.isEmpty()) metadata.set(QStringLiteral("blockType"), MetadataValue(NamedTextAttribution::make(kind)));
  if (!align.isEmpty()) metadata.set(QStringLiteral("textAlign"), MetadataValue(align));
  return metadata;
}

// One empty line with `metadata`, the caret in it.
QFuture<void> insertEmptyLine(const QuickInsertContext& context, const MetadataMap& metadata) {
  // The factory reads the metadata by reference, so it has to be called before this function
  // returns. The line break entry passes empty metadata and so gets a plain paragraph.
  return standardInsertion(
      context, [&] { return Nodes{newStyledParagraph({}, metadata)}; }, InsertSelection::caret(0, 0));
}

QFuture<void> insertSectionNumber(const QuickInsertContext& context) {
  // The number comes from the document, so without one nothing is inserted.
  if (!context.document) return runInsertAction([] {});
  // countSectionNumbers gives the plain count, so the one is added here, unlike
  // countChapterHeadings, which already includes it. With two sections present the text is "3".
  const QString number = QString::number(countSectionNumbers(*context.document) + 1);
  return standardInsertion(
      context,
      [&] {
        // The "sectionNumber" kind is what the next count looks for; without it the numbering
        // would not advance. The caret goes to the unstyled paragraph below, not after the number.
        return Nodes{newStyledParagraph(number, verseMetadata("sectionNumber", kVerseCenter), QStringLiteral("bold")),
                     newParagraph({})};
      },
      InsertSelection::caret(1, 0));
}

}  // namespace

int countSectionNumbers(const editor::MutableDocument& document) {
  // No script type is passed, so "blockType" alone decides and "exportBlockType" is ignored.
  return countParagraphsOfKind(document, QStringLiteral("sectionNumber"));
}

const QuickInsertItems& poetryItems() {
  using Context = const QuickInsertContext&;
  // Used only during the first call, when its values are copied into the entries.
  const CatalogueScope s{QuickInsertCategory::poetry, {projects::ProjectType::general}, {}};
  // Built once and kept, so the reference handed out stays valid. The actions capture nothing from
  // this function.
  static const QuickInsertItems items = {
      catalogueItem(s, "stanza_break", "Stanza Break", "Empty line between stanzas", "/stanza", {"/sb", "/stanzabreak"},
                    "space_bar",
                    [](Context c) {
                      return standardInsertion(
                          c,
                          [] {
                            // The break itself is a tagged empty paragraph; the caret goes to the
                            // untagged one after it, where the next stanza starts.
                            return Nodes{newParagraph({}, {"stanzaBreak"}), newParagraph({})};
                          },
                          InsertSelection::caret(1, 0));
                    }),
      catalogueItem(s, "line_break", "Line Break", "Soft line break", "/lb", {"/linebreak", "/softbreak"},
                    "keyboard_return", [](Context c) { return insertEmptyLine(c, {}); }),
      catalogueItem(s, "centered_line", "Centered Line", "Center-aligned verse line", "/center", {"/cl", "/centred"},
                    "format_align_center",
                    [](Context c) { return insertEmptyLine(c, verseMetadata({}, kVerseCenter)); }),
      catalogueItem(s, "right_line", "Right-Aligned Line", "Right-aligned verse line", "/right", {"/rl", "/rightalign"},
                    "format_align_right", [](Context c) { return insertEmptyLine(c, verseMetadata({}, "right")); }),
      catalogueItem(s, "indented_line", "Indented Line", "Indented verse line (level 1)", "/indent",
                    {"/tab", "/indentline"}, "format_indent_increase",
                    [](Context c) {
                      // The level is the line's metadata; the paragraph's own indent stays 0.
                      MetadataMap metadata;
                      // Stored as the number 1, not as text, and without a "blockType".
                      metadata.set(QStringLiteral("indent"), MetadataValue(1));
                      return insertEmptyLine(c, metadata);
                    }),
      catalogueItem(s, "dedication", "Epigraph / Dedication", "Italic dedication or epigraph block", "/dedication",
                    {"/epigraph", "/dedicate"}, "format_quote",
                    [](Context c) {
                      // "Dedication text here" is 20 characters long, so all of it is selected and
                      // the empty paragraph after it is left for later.
                      return standardInsertion(
                          c,
                          [] {
                            return Nodes{newParagraph("Dedication text here", {"dedication", kVerseCenter}, true),
                                         newParagraph({})};
                          },
                          InsertSelection::range(0, 0, 20));
                    }),
      catalogueItem(s, "section_number", "Section Number", "Centered bold section number", "/section",
                    {"/sn", "/sectionnumber"}, "looks_one_outlined", [](Context c) { return insertSectionNumber(c); }),
      catalogueItem(s, "caesura", "Caesura", "Em-space pause in mid-line", "/caesura", {"/pause", "/midpause"}, "pause",
                    [](Context c) { return insertTextAtCaret(c, QString(3, QChar(0x2003))); }),
  };
  return items;
}

}  // namespace tellwick::quick_insert
