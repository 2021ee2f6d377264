/*
 * Supplies the stage-play catalogue and the helpers behind it. An item's lambda ends in
 * insertLine, which adds an empty paragraph and moves the caret there, or in insertOnly, which
 * adds a single paragraph and puts the selection inside it. Act and scene headings first pass
 * through insertNumbered, which counts the headings already in the document and then uses
 * insertLine. The catalogue is built once and keeps no context, so the numbers come from the
 * document at the moment of choosing.
 */
#include "features/quick_insert/data/items/stage_play_items.h"

#include "features/quick_insert/data/items/catalogue_items.h"

namespace tellwick::quick_insert {

namespace {

using editor::NodePtr;
using Nodes = std::vector<NodePtr>;

// Passed as the alignment of act headings, scene headings and lyrics.
const QString kStageCenter = QStringLiteral("center");
// Shared by cues, blackout, curtain, asides and plain directions, so all of them are stored as the
// same kind of paragraph.
const QString kStageDirection = QStringLiteral("stageDirection");

// A line and an empty paragraph after it for the caret.
QFuture<void> insertLine(const QuickInsertContext& context, const QString& text, const QString& kind,
                         const QString& align = {}, bool italic = false, const QString& followingKind = {}) {
  // The paragraph in second place is there whatever `followingKind` is, so the caret at node 1 has
  // somewhere to go.
  return standardInsertion(
      context,
      [&] {
        // Without `followingKind` the writer goes on in an ordinary paragraph. The aside passes
        // "dialogue", so the speech can be typed straight after "(to the audience)".
        return Nodes{scriptParagraph(text, kind, align, italic),
                     followingKind.isEmpty() ? newParagraph({}) : scriptParagraph({}, followingKind)};
      },
      InsertSelection::caret(1, 0));
}

// One paragraph, nothing after it, with `selection` inside it.
QFuture<void> insertOnly(const QuickInsertContext& context, const QString& text, const QString& kind,
                         InsertSelection selection, const QString& align = {}, bool italic = false) {
  // The selection's node index has to be 0, as there is just one node. Its offsets have to fit
  // `text`, and callers work them out by hand.
  return standardInsertion(
      context, [&] { return Nodes{scriptParagraph(text, kind, align, italic)}; }, selection);
}

// The caret goes to the end of the prefix, which brings its own trailing space: "SOUND: " has 7
// characters, so typing starts at 7.
QFuture<void> insertCue(const QuickInsertContext& context, const QString& prefix) {
  return insertOnly(context, prefix, kStageDirection, InsertSelection::caret(0, static_cast<int>(prefix.size())));
}

// Numbered from the document as it is when chosen.
QFuture<void> insertNumbered(const QuickInsertContext& context, const QString& kind,
                             const std::function<QString(int)>& text) {
  // There is nothing to count without a document, so an empty action runs and no heading goes in.
  if (!context.document) return runInsertAction([] {});
  // One more than the headings present: with two act breaks in the document the next is "ACT
  // THREE". The caret's position plays no part, so an act inserted between the first and second is
  // also "ACT THREE", and existing headings are not renumbered here. The kind counted and the kind
  // inserted must be the same, or the number would never advance.
  return insertLine(context, text(countBlockType(*context.document, kind) + 1), kind, kStageCenter);
}

}  // namespace

// Passes `kind` both as the paragraph kind and as the script element type, so headings stored
// either way add to the same count.
int countBlockType(const editor::MutableDocument& document, const QString& kind) {
  return countParagraphsOfKind(document, kind, kind);
}

QString toRomanOrNumber(int n) {
  static const char* const words[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE", "TEN"};
  // The range test guards the table lookup, where 1 maps to index 0 and 10 to index 9. Zero,
  // negative numbers and anything above ten come out as digits, so the eleventh act reads "ACT
  // 11".
  return n >= 1 && n <= 10 ? QString::fromLatin1(words[n - 1]) : QString::number(n);
}

// Returns the same list on every call; the caller does not own it.
const QuickInsertItems& stagePlayItems() {
  using Context = const QuickInsertContext&;
  // Stage plays are screenplay projects with another layout, so the layout is what keeps these
  // items apart from the screenplay ones.
  const CatalogueScope s{
      QuickInsertCategory::stagePlay, {projects::ProjectType::screenplay}, {projects::WritingLayoutType::stagePlay}};
  static const QuickInsertItems items = {
      catalogueItem(
          s, "act_break", "Act Break", "Auto-numbered act heading (centered)", "/act", {"/actbreak"},
          "vertical_split_outlined",
          [](Context c) { return insertNumbered(c, "actBreak", [](int n) { return "ACT " + toRomanOrNumber(n); }); }),
      catalogueItem(s, "sp_scene", "Scene Heading", "Auto-numbered scene heading", "/scene", {"/sc"},
                    "theaters_outlined",
                    [](Context c) {
                      // Scenes are counted through the whole document and do not start again with
                      // each act: after four scenes in the first act, the second act opens with
                      // "SCENE 5".
                      return insertNumbered(c, "sceneHeading", [](int n) { return "SCENE " + QString::number(n); });
                    }),
      catalogueItem(s, "stage_direction", "Stage Direction", "Italic parenthesized stage direction", "/direction",
                    {"/sd", "/stagedirection"}, "directions_walk_outlined",
                    [](Context c) {
                      // The words inside the parentheses.
                      return insertOnly(c, "(Stage direction here)", kStageDirection, InsertSelection::range(0, 1, 21),
                                        {}, true);
                    }),
      catalogueItem(s, "sound_cue", "Sound Cue", "SOUND: stage direction", "/sound", {"/sfx", "/soundcue"},
                    "volume_up_outlined", [](Context c) { return insertCue(c, "SOUND: "); }),
      catalogueItem(s, "light_cue", "Light Cue", "LIGHT: stage direction", "/light", {"/lighting", "/lightcue"},
                    "lightbulb_outlined", [](Context c) { return insertCue(c, "LIGHT: "); }),
      catalogueItem(s, "music_cue", "Music Cue", "MUSIC: stage direction", "/music", {"/musiccue"},
                    "music_note_outlined", [](Context c) { return insertCue(c, "MUSIC: "); }),
      catalogueItem(s, "blackout", "Blackout", "BLACKOUT. stage direction", "/blackout", {"/bo"}, "dark_mode_outlined",
                    [](Context c) { return insertLine(c, "BLACKOUT.", kStageDirection); }),
      catalogueItem(s, "curtain", "Curtain", "CURTAIN FALLS. stage direction", "/curtain", {"/curtainfall"},
                    "curtains_outlined", [](Context c) { return insertLine(c, "CURTAIN FALLS.", kStageDirection); }),
      catalogueItem(
          s, "aside", "Aside", "Italic aside direction followed by dialogue", "/aside", {"/toaudience"},
          "speaker_notes_outlined",
          [](Context c) { return insertLine(c, "(to the audience)", kStageDirection, {}, true, "dialogue"); }),
      catalogueItem(s, "dialogue_beat", "Pause", "(Beat.) parenthetical pause in dialogue", "/pause", {"/beat"},
                    "pause_circle_outline", [](Context c) { return insertLine(c, "(Beat.)", "parenthetical"); }),
      catalogueItem(s, "song_lyrics", "Song / Lyrics", "Centered italic lyric block", "/song", {"/lyrics", "/lyric"},
                    "lyrics_outlined",
                    [](Context c) {
                      // The range 0 to 11 covers the whole of "Lyrics here", so the first key
                      // typed replaces the placeholder. It has to follow any change of the text.
                      return insertOnly(c, "Lyrics here", "lyrics", InsertSelection::range(0, 0, 11), kStageCenter,
                                        true);
                    }),
  };
  return items;
}

}  // namespace tellwick::quick_insert
