/*
 * Builds the prose-fiction entries of the structure group, some for novels and short stories
 * alike, others for novels alone. Most actions pass fixed nodes and a selection to
 * standardInsertion. Two depend on the project: the chapter heading takes its number from the
 * document at the moment it is chosen, and the POV marker may first ask for a character.
 * Selections are node indexes and character offsets into the nodes made beside them, so the two
 * change together.
 */
#include "features/quick_insert/data/items/novel_items.h"

#include "brava_editor/core/paragraph_node.h"
#include "features/quick_insert/data/standard_insertion.h"

namespace tellwick::quick_insert {

namespace {

using editor::NodePtr;
using editor::ParagraphNode;
using projects::ProjectType;

NodePtr novelParagraph(const QString& text, const ParagraphKind& kind = {}, bool italic = false) {
  return newParagraph(text, kind, italic);
}

QFuture<void> insert(const QuickInsertContext& context, std::function<std::vector<NodePtr>()> make,
                     InsertSelection selection) {
  return standardInsertion(context, make, selection);
}

// Stands in for the name when the project offers no characters, when there is no way to ask, or
// when the dialog gives no answer.
const QString kCharacterName = QStringLiteral("CHARACTER NAME");

// Node 0 is the heading and node 1 an empty paragraph; both callers put the caret at node 1. The
// marker name goes in a field apart from "header2", so the paragraph stays an ordinary
// second-level heading by kind.
std::vector<NodePtr> povNodes(const QString& name) {
  return {novelParagraph(name, {QStringLiteral("header2"), {}, QStringLiteral("povMarker")}), novelParagraph({})};
}

// Fixes the group to structure and leaves the layout list empty. The project types are an argument
// because they differ between entries here, whereas a CatalogueScope is shared by a whole
// catalogue.
QuickInsertItemPtr novelItem(QString id, QString label, QString description, QString command, QStringList aliases,
                             QString icon, std::vector<ProjectType> projects, QuickInsertItem::Action action) {
  return std::make_shared<const QuickInsertItem>(QuickInsertItem{std::move(id), std::move(label), std::move(description),
                                                                 std::move(command), std::move(aliases), std::move(icon),
                                                                 QuickInsertCategory::structure, std::move(projects), {},
                                                                 std::move(action)});
}

}  // namespace

// Returns the number for the next chapter, not the count found: an empty document gives 1, and two
// matching headings give 3. The number written in a heading is not read, so a lone "Chapter 7"
// leads to 2.
int countChapterHeadings(const editor::MutableDocument& document) {
  int count = 0;
  for (const NodePtr& node : document) {
    const auto* paragraph = dynamic_cast<const ParagraphNode*>(node.get());
    if (!paragraph) continue;
    const auto* kind = dynamic_cast<const NamedTextAttribution*>(
        paragraph->getMetadataValue(QStringLiteral("blockType")).asAttribution());
    // The prefix ends in a space, so neither a heading "Chapters" nor a bare "Chapter" is counted.
    if (kind && kind->name() == QLatin1String("header1") &&
        paragraph->text().textWithPlaceholders().startsWith(QLatin1String("Chapter "))) {
      ++count;
    }
  }
  return count + 1;
}

// Follows the same steps as insertAfterChoice, with the names taken from the project's characters
// and the caret always in the paragraph below the heading.
QFuture<void> insertPovMarker(const QuickInsertContext& context) {
  const std::optional<InsertionPoint> point = context.getInsertionPoint();
  if (!point) return runInsertAction([] {});
  QStringList names;
  // The character list can be absent; that is treated like an empty one and leads to the
  // placeholder name.
  if (context.projectCharacters) {
    for (const characters::CharacterEntity& character : *context.projectCharacters) names << QString::fromStdString(character.name);
  }
  if (names.isEmpty() || !context.prompts) {
    // Runs without a dialog; the lambda refers to the context and point of this call, so it has to
    // run before the function returns.
    return runInsertAction([&] { insertNodesAt(context, *point, povNodes(kCharacterName), InsertSelection::caret(1, 0)); });
  }
  // The node is looked up again after the dialog: a sync may have removed it.
  const QuickInsertContext kept = context;
  return context.prompts->chooseName(QStringLiteral("Select POV Character"), names)
      .then([kept, point = *point](const std::optional<QString>& chosen) {
        // A dismissed dialog still inserts the marker, with the placeholder as its name.
        insertNodesAt(kept, point, povNodes(chosen.value_or(kCharacterName)), InsertSelection::caret(1, 0));
      });
}

const QuickInsertItems& novelItems() {
  const std::vector<ProjectType> both = {ProjectType::novel, ProjectType::shortStory};
  const std::vector<ProjectType> novel = {ProjectType::novel};
  // The actions that use this capture it by value, because the static list outlives this local.
  const QString center = QStringLiteral("center");
  // Initialised once, on the first call; the locals above are rebuilt on later calls but no longer
  // read.
  static const QuickInsertItems items = {
      novelItem("scene_break", "Scene Break", "Centered *** dinkus divider", "/scene", {"/break", "/dinkus"},
                "keyboard_control", both,
                [center](const QuickInsertContext& c) {
                  return insert(
                      c, [=] { return std::vector{novelParagraph("***", {"sceneBreak", center}), novelParagraph({})}; },
                      InsertSelection::caret(1, 0));
                }),
      novelItem("chapter_heading", "Chapter Heading", "Auto-numbered chapter heading", "/chapter", {"/ch"},
                "bookmark_border", novel,
                [](const QuickInsertContext& c) {
                  // Without a document there is nothing to count, so no heading is inserted.
                  if (!c.document) return runInsertAction([] {});
                  // Worked out before the insertion, so the new heading is not in its own count:
                  // after two chapters the text is "Chapter 3".
                  const QString text = QStringLiteral("Chapter %1").arg(countChapterHeadings(*c.document));
                  // The caret goes to the end of the text, offset 9 for "Chapter 3", ready for a
                  // title to follow. The factory copies the text, so it uses the same string the
                  // offset was measured on.
                  return insert(c, [=] { return std::vector{novelParagraph(text, {"header1"})}; },
                                InsertSelection::caret(0, static_cast<int>(text.size())));
                }),
      novelItem("epigraph", "Epigraph", "Italic blockquote with attribution", "/epigraph", {"/epi", "/quote_attr"},
                "format_quote", both,
                [](const QuickInsertContext& c) {
                  // Selects the 15 characters of "Quote text here"; the attribution line and the
                  // closing empty paragraph are left alone.
                  return insert(c,
                                [] {
                                  return std::vector{novelParagraph("Quote text here", {"blockquote"}, true),
                                                     novelParagraph(QString::fromUtf8("\u2014 Attribution"),
                                                                    {"epigraphAttribution", "right"}),
                                                     novelParagraph({})};
                                },
                                InsertSelection::range(0, 0, 15));
                }),
      novelItem("time_jump", "Time Jump", "Centered time-skip marker", "/time", {"/timejump", "/skip"}, "schedule", both,
                [center](const QuickInsertContext& c) {
                  // "THREE DAYS LATER" is 16 characters long, so the whole marker is selected.
                  return insert(
                      c,
                      [=] { return std::vector{novelParagraph("THREE DAYS LATER", {"timeJump", center}), novelParagraph({})}; },
                      InsertSelection::range(0, 0, 16));
                }),
      novelItem("pov_marker", "POV Marker", "Point-of-view character header", "/pov", {"/viewpoint"}, "person_outline",
                novel, [](const QuickInsertContext& c) { return insertPovMarker(c); }),
      novelItem("letter_block", "Letter / Document", "Italic in-world letter or document", "/letter",
                {"/document", "/epistle"}, "mail_outline", both,
                [](const QuickInsertContext& c) {
                  // One node only, with all 16 characters of its text selected; no empty paragraph
                  // is added after it.
                  return insert(c, [] { return std::vector{novelParagraph("Letter text here", {"letterBlock"}, true)}; },
                                InsertSelection::range(0, 0, 16));
                }),
      novelItem("flashback_marker", "Flashback", "FLASHBACK / END FLASHBACK wrapper", "/flashback", {"/fb"}, "history",
                both,
                [center](const QuickInsertContext& c) {
                  // Node 1 is the empty paragraph between the two markers, so the scene is written
                  // inside the wrapper.
                  return insert(c,
                                [=] {
                                  return std::vector{novelParagraph("FLASHBACK", {"flashbackMarker", center}),
                                                     novelParagraph({}),
                                                     novelParagraph("END FLASHBACK", {"flashbackMarker", center})};
                                },
                                InsertSelection::caret(1, 0));
                }),
  };
  return items;
}

}  // namespace tellwick::quick_insert
