/*
 * Turns a menu choice into script nodes and a selection for a screenplay, and publishes those
 * choices as a catalogue. Each catalogue entry holds a lambda without captures, which receives the
 * context when the item runs and passes it to an insert helper. Helpers that offer a project
 * location or character go through insertAfterChoice, with one callback to build nodes from the
 * choice and one to place the caret; the others give standardInsertion a builder and a fixed
 * selection. A selection's first number is an index into the nodes just built, so node order and
 * selection have to change together.
 */
#include "features/quick_insert/data/items/screenplay_items.h"

#include "brava_editor/core/editor.h"
#include "features/documents/domain/entities/dual_dialogue_node.h"
#include "features/quick_insert/data/items/catalogue_items.h"

namespace tellwick::quick_insert {

namespace {

using editor::NodePtr;
using Nodes = std::vector<NodePtr>;

// Used when no character was chosen. It is upper case already, to match chosen names, which go
// through toUpper().
const QString kCharacter = QStringLiteral("CHARACTER");

// Works for any entity with a UTF-8 std::string `name`; here locations and characters share it.
template <typename Entity>
QStringList namesOf(const std::shared_ptr<const std::vector<Entity>>& entities) {
  // A null list gives no names, so callers can pass the context's pointer unchecked. Order and
  // duplicates are kept as they stand.
  QStringList names;
  if (entities) {
    for (const Entity& entity : *entities) names << QString::fromStdString(entity.name);
  }
  return names;
}

// The prefix alone, or with the chosen location upper-cased and " - " for
// the time of day; the caret at its end.
QFuture<void> insertSceneHeading(const QuickInsertContext& context, const QString& prefix) {
  // With the prefix "INT. " and the location "Kitchen" the text becomes "INT. KITCHEN - ", 15
  // characters, and the caret lands at 15, ready for the time of day. With no location it stays
  // "INT. " and the caret lands at 5. The prefix is captured by value because the callback may run
  // after this function has returned.
  return insertAfterChoice(
      context, QStringLiteral("Select Location"), namesOf(context.projectLocations),
      [prefix](const std::optional<QString>& location) {
        const QString text = location ? prefix + location->toUpper() + QStringLiteral(" - ") : prefix;
        return Nodes{scriptParagraph(text, QStringLiteral("sceneHeading"))};
      },
      [](const Nodes& nodes) {
        // The unchecked cast relies on the builder above putting a text node first. The offset is
        // read from the finished heading because its length depends on the chosen location.
        const auto& heading = static_cast<const editor::TextNode&>(*nodes[0]);
        return InsertSelection::caret(0, heading.text().length());
      });
}

// Builds a cue line and an empty dialogue paragraph below it: "Anna" with "(V.O.)" gives "ANNA
// (V.O.)", and no choice gives "CHARACTER (V.O.)". The caret goes to the dialogue in both cases,
// so the placeholder name stays until the writer changes it.
QFuture<void> insertCharacterExtension(const QuickInsertContext& context, const QString& extension) {
  return insertAfterChoice(
      context, QStringLiteral("Select Character"), namesOf(context.projectCharacters),
      [extension](const std::optional<QString>& character) {
        const QString name = character ? character->toUpper() : kCharacter;
        return Nodes{scriptParagraph(name + QLatin1Char(' ') + extension, QStringLiteral("characterName")),
                     scriptParagraph({}, QStringLiteral("dialogue"))};
      },
      [](const Nodes&) { return InsertSelection::caret(1, 0); });
}

// A marker and an empty paragraph after it for the caret.
QFuture<void> insertMarker(const QuickInsertContext& context, const QString& text, const QString& kind,
                           const QString& followingKind = {}) {
  // The builder refers to this function's parameters instead of copying them, so it has to run
  // before the function returns.
  return standardInsertion(
      context,
      [&] {
        // An empty `followingKind` gives an ordinary paragraph, any other value a script paragraph
        // of that kind. Montage passes "action", so the line after "MONTAGE -" is already an
        // action line. There are two nodes either way, which keeps caret(1, 0) valid.
        return Nodes{scriptParagraph(text, kind),
                     followingKind.isEmpty() ? newParagraph({}) : scriptParagraph({}, followingKind)};
      },
      InsertSelection::caret(1, 0));
}

// Sets only the kind. The punctuation belongs to the caller's text, since "CUT TO:" ends in a
// colon and "FADE OUT." in a full stop.
QFuture<void> insertTransition(const QuickInsertContext& context, const QString& text) {
  return insertMarker(context, text, QStringLiteral("transition"));
}

// Inserts one block holding both speakers, filled with placeholder text. The caret goes to the
// paragraph after the block, not into it.
QFuture<void> insertDualDialogue(const QuickInsertContext& context) {
  return standardInsertion(
      context,
      [] {
        const QString line = QStringLiteral("Dialogue here");
        // The node is created here with its own new id, while the paragraph beside it comes from
        // newParagraph. The two names differ so that the speakers can be told apart; both sides
        // share the same placeholder line.
        return Nodes{std::make_shared<const editor::DualDialogueNode>(editor::Editor::createNodeId(),
                                                                      QStringLiteral("CHARACTER 1"), line,
                                                                      QStringLiteral("CHARACTER 2"), line, false),
                     newParagraph({})};
      },
      InsertSelection::caret(1, 0));
}

// The one insertion here that leaves the caret in the first of its two nodes, because the title
// still has to be typed.
QFuture<void> insertTitleCard(const QuickInsertContext& context) {
  return standardInsertion(
      context,
      [] {
        // The offset below counts on this exact text: "TITLE CARD: " takes positions 0 to 11, the
        // opening quotation mark is 12 and the closing one 13, so a caret at 13 sits between them.
        // A change to the wording means a new offset.
        return Nodes{
            scriptParagraph(QStringLiteral("TITLE CARD: \"\""), QStringLiteral("centered"), QStringLiteral("center")),
            newParagraph({})};
      },
      // Between the quotation marks.
      InsertSelection::caret(0, 13));
}

}  // namespace

// Returns a reference to one list that lives as long as the program, so callers may keep it.
const QuickInsertItems& screenplayItems() {
  using Context = const QuickInsertContext&;
  // The project type alone does not single out these items: stage plays use the same type, and the
  // layout separates the two catalogues.
  const CatalogueScope s{
      QuickInsertCategory::screenplay, {projects::ProjectType::screenplay}, {projects::WritingLayoutType::screenplay}};
  // Built on the first call and shared by later ones, so it must not hold anything from a
  // particular project. What depends on the project, such as its locations, is read from the
  // context when an item runs.
  static const QuickInsertItems items = {
      catalogueItem(s, "int_scene", "INT. Scene Heading", "Interior scene heading with optional location", "/int",
                    {"/interior"}, "home_outlined", [](Context c) { return insertSceneHeading(c, "INT. "); }),
      catalogueItem(s, "ext_scene", "EXT. Scene Heading", "Exterior scene heading with optional location", "/ext",
                    {"/exterior"}, "landscape_outlined", [](Context c) { return insertSceneHeading(c, "EXT. "); }),
      catalogueItem(s, "ie_scene", "INT./EXT. Scene", "Interior/exterior scene heading", "/ie", {"/intext"},
                    "swap_horiz", [](Context c) { return insertSceneHeading(c, "I/E. "); }),
      catalogueItem(s, "vo_extension", "(V.O.)", "Voice-over character extension", "/vo", {"/voiceover"},
                    "record_voice_over_outlined", [](Context c) { return insertCharacterExtension(c, "(V.O.)"); }),
      catalogueItem(s, "os_extension", "(O.S.)", "Off-screen character extension", "/os", {"/offscreen"},
                    "volume_up_outlined", [](Context c) { return insertCharacterExtension(c, "(O.S.)"); }),
      catalogueItem(s, "contd", "(CONT'D)", "Continued character extension", "/contd", {"/continued"},
                    "arrow_forward_outlined", [](Context c) { return insertCharacterExtension(c, "(CONT'D)"); }),
      catalogueItem(s, "dual_dialogue", "Dual Dialogue", "Side-by-side dialogue for two characters", "/dual",
                    {"/dualdialogue", "/dd"}, "people_outline", [](Context c) { return insertDualDialogue(c); }),
      catalogueItem(s, "montage", "Montage", "MONTAGE sequence heading", "/montage", {"/mont"},
                    "photo_library_outlined",
                    [](Context c) { return insertMarker(c, "MONTAGE -", "sceneHeading", "action"); }),
      catalogueItem(s, "intercut", "Intercut", "INTERCUT sequence heading", "/intercut", {"/ic"}, "compare_outlined",
                    [](Context c) { return insertMarker(c, "INTERCUT -", "sceneHeading"); }),
      catalogueItem(s, "flashback_slug", "Flashback", "FLASHBACK: transition", "/flashback", {"/fb"}, "history",
                    [](Context c) { return insertMarker(c, "FLASHBACK:", "transition"); }),
      catalogueItem(s, "cut_to", "CUT TO:", "Standard cut transition", "/cut", {"/cutto"}, "content_cut_outlined",
                    [](Context c) { return insertTransition(c, "CUT TO:"); }),
      catalogueItem(s, "fade_in", "FADE IN:", "Fade in transition", "/fadein", {"/fi"}, "brightness_low_outlined",
                    [](Context c) { return insertTransition(c, "FADE IN:"); }),
      catalogueItem(s, "fade_out", "FADE OUT.", "Fade out transition", "/fadeout", {"/fo"}, "brightness_high_outlined",
                    [](Context c) { return insertTransition(c, "FADE OUT."); }),
      catalogueItem(s, "smash_cut", "SMASH CUT TO:", "Smash cut transition", "/smash", {"/smashcut"},
                    "flash_on_outlined", [](Context c) { return insertTransition(c, "SMASH CUT TO:"); }),
      catalogueItem(s, "title_card", "Title Card", "Centered title card with quoted text", "/title",
                    {"/titlecard", "/card"}, "subtitles_outlined", [](Context c) { return insertTitleCard(c); }),
  };
  return items;
}

}  // namespace tellwick::quick_insert
