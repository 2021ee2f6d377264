/*
 * Builds the academic entries for research projects. Figures, tables, footnotes and appendices are
 * numbered by counting what the document already holds just before inserting, so no counter is
 * stored anywhere. This works only while each action inserts the kind of node its own count
 * function looks for. Footnote, citation and cross-reference put text at the caret; the others
 * insert whole paragraphs through standardInsertion.
 */
#include "features/quick_insert/data/items/research_items.h"

#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/documents/domain/entities/footnote_definition_node.h"
#include "features/quick_insert/data/items/catalogue_items.h"

namespace tellwick::quick_insert {

namespace {

using editor::MetadataMap;
using editor::MetadataValue;
using editor::NodePtr;
using Nodes = std::vector<NodePtr>;

// A placeholder, its numbered caption and an empty paragraph for the caret.
QFuture<void> insertCaptioned(const QuickInsertContext& context, const QString& placeholder, const QString& kind,
                              const QString& caption, const QString& captionKind,
                              int (*count)(const editor::MutableDocument&)) {
  // The document is dereferenced for the count, so without one nothing is inserted.
  if (!context.document) return runInsertAction([] {});
  // Counting comes before inserting, so the new placeholder is not included: with two figures
  // present, "Figure %1: Caption" becomes "Figure 3: Caption".
  const QString text = caption.arg(count(*context.document) + 1);
  return standardInsertion(
      context,
      [&] {
        // The placeholder must carry the kind that `count` looks for, or the next caption would
        // repeat this number. The caption has a kind of its own and so is not counted a second
        // time.
        return Nodes{newParagraph(placeholder, {kind}), newParagraph(text, {captionKind}), newParagraph({})};
      },
      InsertSelection::caret(2, 0));
}

// A heading and the empty body paragraph under it that holds the caret.
QFuture<void> insertTitled(const QuickInsertContext& context, const QString& text, const QString& level,
                           const QString& bodyKind) {
  return standardInsertion(
      context,
      [&] {
        // The body kind sits on the empty paragraph, not on the heading; for an appendix that
        // paragraph is the one countAppendices finds.
        return Nodes{newParagraph(text, {level}), newParagraph({}, {bodyKind})};
      },
      InsertSelection::caret(1, 0));
}

// The marker at the caret, its definition after the document's last node.
QFuture<void> insertFootnote(const QuickInsertContext& context) {
  // Both are checked before anything is made, so a definition is never created without a place for
  // its marker.
  if (!context.document || !context.getInsertionPoint()) return runInsertAction([] {});
  // One number serves the marker and the definition, which keeps the pair matched. The definition
  // added here raises the next count by one.
  const int number = countFootnotes(*context.document) + 1;
  // The definition starts with empty text, to be filled in by the writer.
  const Nodes definition{
      std::make_shared<const editor::FootnoteDefinitionNode>(editor::Editor::createNodeId(), number, QString())};
  // The first footnote puts "[1]" at the caret; the definition travels in the same call as the
  // marker.
  return insertTextAtCaret(context, TextItem{QStringLiteral("[%1]").arg(number)}, definition);
}

QFuture<void> insertEquation(const QuickInsertContext& context) {
  return standardInsertion(
      context,
      [] {
        MetadataMap metadata;
        // The kind marks the block as an equation, while the "code" style applies to its text.
        // "equation here" is 13 characters long, which is the range selected below.
        metadata.set(QStringLiteral("blockType"),
                     MetadataValue(NamedTextAttribution::make(QStringLiteral("equationBlock"))));
        return Nodes{newStyledParagraph(QStringLiteral("equation here"), metadata, QStringLiteral("code"))};
      },
      InsertSelection::range(0, 0, 13));
}

}  // namespace

// Counts both forms a footnote can take, so numbering continues in a document that mixes them. A
// node is tested as a definition first and as a paragraph only otherwise, so it counts once at
// most.
int countFootnotes(const editor::MutableDocument& document) {
  int count = 0;
  // Made once outside the loop and compared by value with each paragraph's kind.
  const NamedTextAttribution footnote(QStringLiteral("footnote"));
  for (const NodePtr& node : document) {
    if (dynamic_cast<const editor::FootnoteDefinitionNode*>(node.get())) {
      ++count;
    } else if (dynamic_cast<const editor::ParagraphNode*>(node.get())) {
      const editor::MetadataValue* kind = node->metadata().find(QStringLiteral("blockType"));
      // A paragraph without the key, or with a value that is no attribution, gives null and is
      // passed over.
      const TextAttribution* named = kind ? kind->asAttribution() : nullptr;
      if (named && named->equals(footnote)) ++count;
    }
  }
  return count;
}

int countFigures(const editor::MutableDocument& document) {
  // Must name the same kind the figure entry passes to insertCaptioned.
  return countParagraphsOfKind(document, QStringLiteral("figureBlock"));
}

int countTables(const editor::MutableDocument& document) {
  return countParagraphsOfKind(document, QStringLiteral("tableBlock"));
}

int countAppendices(const editor::MutableDocument& document) {
  // Looks at the body paragraph, so a heading that merely reads "Appendix A" does not count, and
  // neither does an appendix whose body has lost this kind.
  return countParagraphsOfKind(document, QStringLiteral("appendixMarker"));
}

QString indexToLetter(int count) {
  QString letters;
  // Letters act as digits from 1 to 26 with no zero, hence the n - 1 in both the remainder and the
  // division. A count of 27 starts at n = 28: remainder 1 gives "B", then n = 1 gives "A", so the
  // result is "AB". A negative count is treated as 0, and the 64-bit type keeps the added one from
  // overflowing at the largest int.
  for (qint64 n = static_cast<qint64>(std::max(count, 0)) + 1; n > 0; n = (n - 1) / 26) {
    // The last letter is found first, so each further one goes in front.
    letters.prepend(QChar(u'A' + static_cast<char16_t>((n - 1) % 26)));
  }
  return letters;
}

const QuickInsertItems& researchItems() {
  using Context = const QuickInsertContext&;
  const CatalogueScope s{QuickInsertCategory::academic, {projects::ProjectType::research}, {}};
  // Built on the first call and kept; the numbers are not fixed with it, since the actions count
  // anew each time they run.
  static const QuickInsertItems items = {
      catalogueItem(s, "footnote", "Footnote", "Superscript number + footnote text at end", "/footnote",
                    {"/fn", "/foot"}, "superscript", [](Context c) { return insertFootnote(c); }),
      catalogueItem(s, "citation", "Citation", "Inline [Author, Year] citation placeholder", "/cite",
                    {"/citation", "/ref_cite"}, "menu_book_outlined",
                    [](Context c) {
                      // Author, Year without the brackets.
                      return insertTextAtCaret(c, TextItem{"[Author, Year]", {"citationBlock"}, 1, 13});
                    }),
      catalogueItem(s, "figure", "Figure", "Figure placeholder with auto-numbered caption", "/figure", {"/fig"},
                    "image_outlined",
                    [](Context c) {
                      // The kind and the count function belong together: countFigures looks for
                      // "figureBlock".
                      return insertCaptioned(c, "[Figure placeholder]", "figureBlock", "Figure %1: Caption",
                                             "figureCaption", countFigures);
                    }),
      catalogueItem(s, "research_table", "Table", "Table placeholder with auto-numbered caption", "/table", {"/tbl"},
                    "table_chart_outlined",
                    [](Context c) {
                      return insertCaptioned(c, "[Table placeholder]", "tableBlock", "Table %1: Caption",
                                             "tableCaption", countTables);
                    }),
      catalogueItem(s, "equation", "Equation", "Monospace equation block", "/eq", {"/equation", "/math"}, "functions",
                    [](Context c) { return insertEquation(c); }),
      catalogueItem(s, "cross_ref", "Cross-Reference", "Insert (see Section __) reference", "/ref",
                    {"/xref", "/crossref"}, "link",
                    [](Context c) {
                      // The two underscores, for the section number.
                      return insertTextAtCaret(c, TextItem{"(see Section __)", {"crossRef"}, 13, 15});
                    }),
      catalogueItem(s, "abstract_block", "Abstract", "Abstract heading with empty paragraph", "/abstract", {"/abs"},
                    "subject", [](Context c) { return insertTitled(c, "Abstract", "header2", "abstractBlock"); }),
      catalogueItem(s, "appendix_marker", "Appendix", "Auto-lettered appendix heading (A, B, C...)", "/appendix",
                    {"/apx", "/app"}, "attach_file",
                    [](Context c) {
                      // Checked here because the count dereferences the document before
                      // insertTitled is reached.
                      if (!c.document) return runInsertAction([] {});
                      // With one appendix present the count is 1 and the heading reads "Appendix
                      // B".
                      return insertTitled(c, "Appendix " + indexToLetter(countAppendices(*c.document)), "header1",
                                          "appendixMarker");
                    }),
  };
  return items;
}

}  // namespace tellwick::quick_insert
