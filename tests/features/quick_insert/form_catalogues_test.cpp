// The screenplay, stage-play, poetry, blog and research catalogues, each item
// chosen in the app's own document editor (its handlers and reactions, the
// script auto-advance among them), read back node by node:
//   kind[!element][@align][{key=value}]:text   a paragraph ("paragraph" left
//       out; "!" when its "exportBlockType" is the kind, "!x" when it is x);
//       _text_ italic, *text* bold, `text` code throughout;
//   dual(c1=d1, c2=d2), callout(type: text), footnote(n: body)   the blocks,
//       with " collapsed" when folded;
//   "|" the caret and "[" "]" a selection, " / " between the nodes.

#include <gmock/gmock.h>

#include <set>

#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "features/documents/domain/entities/callout_box_node.h"
#include "features/documents/domain/entities/dual_dialogue_node.h"
#include "features/documents/domain/entities/footnote_definition_node.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/data/script_block_types.h"
#include "features/editor/domain/usecases/block_node_requests.h"
#include "features/quick_insert/data/items/blog_items.h"
#include "features/quick_insert/data/items/poetry_items.h"
#include "features/quick_insert/data/items/research_items.h"
#include "features/quick_insert/data/items/screenplay_items.h"
#include "features/quick_insert/data/items/stage_play_items.h"
#include "features/quick_insert/data/quick_insert_registry.h"
#include "features/quick_insert/markup_document.h"
#include "features/quick_insert/scripted_prompts.h"

namespace tellwick::quick_insert {
namespace {

using namespace editor;
using projects::ProjectType;
using projects::WritingLayoutType;
using testing::MarkupDocument;
using testing::ScriptedPrompts;

// Joins the five catalogues into one list, built on the first call and kept for the whole run, so
// the references formItem hands out stay valid. The order of joining is part of the test data:
// kRows is compared with this list index by index, so moving a catalogue here means moving its
// rows there too.
const QuickInsertItems& formItems() {
  static const QuickInsertItems all = [] {
    QuickInsertItems out;
    for (const QuickInsertItems* list : {&screenplayItems(), &stagePlayItems(), &poetryItems(), &blogItems(), &researchItems()}) {
      out.insert(out.end(), list->begin(), list->end());
    }
    return out;
  }();
  return all;
}

// Looks an item up by its id, scanning from the front. An unknown id throws, so a mistyped row
// ends its test with an exception and never picks some other item.
const QuickInsertItem& formItem(const QString& id) {
  for (const auto& item : formItems()) {
    if (item->id == id) return *item;
  }
  throw std::runtime_error("no such item");
}

// The editor the editor view makes: the app's handlers before the
// framework's, and the auto-advance after the framework's reactions.
void useAppEditor(MarkupDocument& doc) {
  // The copies are needed because the framework's defaults have to be joined with the app's own
  // entries. The order within both lists is the order the editor receives, so append and don't
  // sort.
  std::vector<Editor::RequestHandler> handlers = blockNodeRequestHandlers();
  const auto& defaults = defaultRequestHandlers();
  handlers.insert(handlers.end(), defaults.begin(), defaults.end());
  std::vector<std::shared_ptr<EditReaction>> reactions = defaultEditorReactions();
  reactions.push_back(std::make_shared<BlockTypeAutoAdvanceReaction>());
  // Replaces the editor made by the MarkupDocument constructor but keeps its document and
  // composer, so the nodes and the caret set there carry over. The old editor is destroyed here,
  // and a context taken earlier would hold a dangling pointer to it: call this before
  // doc.context().
  doc.editor = std::make_unique<Editor>(
      std::vector<EditContext::Entry>{{QStringLiteral("document"), doc.document}, {QStringLiteral("composer"), doc.composer}},
      std::move(handlers), std::move(reactions));
}

// Puts a mark around the body for each style that covers the text from end to end. The body may
// already hold caret or selection marks, which is why the style is measured on the text and not on
// the body. Marks nest outwards in the order italics, bold, code, so text that is both italic and
// bold reads *_x_*. Empty text has no character to test and comes back bare.
QString wrapWholeStyles(const SpannedText& text, QString body) {
  if (text.isEmpty()) return body;
  const auto throughout = [&](const char* name) {
    const NamedTextAttribution style{QString::fromLatin1(name)};
    for (int i = 0; i < text.length(); ++i) {
      // One character without the style is enough to drop the mark, so a partly styled line reads
      // like an unstyled one.
      if (!text.hasAttributionAt(i, style)) return false;
    }
    return true;
  };
  if (throughout("italics")) body = '_' + body + '_';
  if (throughout("bold")) body = '*' + body + '*';
  if (throughout("code")) body = '`' + body + '`';
  return body;
}

QString metadataText(const MetadataValue& value) {
  // Strings are quoted so that a stored "1" can't pass for the number 1: the code block reads
  // {language="plain"} while the verse indent reads {indent=1}.
  if (const QString* text = value.asString()) return '"' + *text + '"';
  if (const auto number = value.asInt()) return QString::number(*number);
  return value.toString();
}

// Turns one node into the notation of the rows. The block nodes are tried first, then paragraphs,
// and whatever is left shows its type name. Node ids never appear in the result, so tests that
// care about identity compare the JSON or the ids themselves.
QString describeNode(const DocumentNode& node, const std::optional<DocumentSelection>& selection) {
  const QString collapsed = QStringLiteral(" collapsed");
  if (const auto* dual = dynamic_cast<const DualDialogueNode*>(&node)) {
    // All the values go in through one arg call, which fills the places in a single pass. Chained
    // calls would take a "%2" inside the first dialogue for a place still to be filled.
    return QStringLiteral("dual(%1=%2, %3=%4%5)")
        .arg(dual->character1(), dual->dialogue1(), dual->character2(), dual->dialogue2(),
             dual->isCollapsed() ? collapsed : QString());
  }
  if (const auto* callout = dynamic_cast<const CalloutBoxNode*>(&node)) {
    return QStringLiteral("callout(%1: %2%3)")
        .arg(callout->calloutType(), callout->text(), callout->isCollapsed() ? collapsed : QString());
  }
  if (const auto* footnote = dynamic_cast<const FootnoteDefinitionNode*>(&node)) {
    return QStringLiteral("footnote(%1: %2)").arg(footnote->footnoteNumber()).arg(footnote->bodyText());
  }
  const auto* paragraph = dynamic_cast<const ParagraphNode*>(&node);
  if (!paragraph) return node.typeName();
  QString body = paragraph->text().textWithPlaceholders();
  // Marks are drawn just when both ends lie in this node. A selection running across several nodes
  // would leave no mark in any of them.
  if (selection && selection->base().nodeId() == node.id() && selection->extent().nodeId() == node.id()) {
    const int base = selection->base().nodePositionAs<TextNodePosition>()->offset();
    const int extent = selection->extent().nodePositionAs<TextNodePosition>()->offset();
    if (base == extent) {
      body.insert(base, '|');
    } else {
      // The far end goes in first, because inserting at the base would push the extent one place
      // along. With "abc" selected from 0 to 3, "]" at 3 and then "[" at 0 give "[abc]"; the other
      // way round gives "[ab]c". This relies on the base not lying after the extent.
      body.insert(extent, ']');
      body.insert(base, '[');
    }
  }
  body = wrapWholeStyles(paragraph->text(), body);
  QString kind = testing::blockTypeOf(node);
  // An ordinary paragraph has no kind in the notation. Only the local string is cleared: the
  // comparison for "!" further down asks the node for its block type again, so it still sees
  // "paragraph".
  if (kind == QLatin1String("paragraph")) kind.clear();
  QStringList extra;
  for (const auto& [key, value] : paragraph->metadata()) {
    if (key == u"blockType") continue;
    if (key == u"exportBlockType") {
      const QString element = value.asString() ? *value.asString() : value.toString();
      // A bare "!" says that the exported element and the block type agree, as in "transition!".
      // Where they differ the element is spelled out: "lyrics!lyric", or "!action" for a paragraph
      // exported as action.
      kind += '!' + (element == testing::blockTypeOf(node) ? QString() : element);
    } else if (key != u"textAlign") {
      // Anything not known to the notation is listed and not dropped, so an unexpected metadata
      // key makes a row fail. The alignment is left out here because it gets its own "@" part
      // after the loop, which keeps "!" before "@" whatever order the metadata comes in.
      extra << key + '=' + metadataText(value);
    }
  }
  if (const QString* align = paragraph->getMetadataValue(QStringLiteral("textAlign")).asString()) kind += '@' + *align;
  // Sorting makes the text independent of the order in which the metadata map is walked.
  extra.sort();
  if (!extra.isEmpty()) kind += '{' + extra.join(',') + '}';
  // The paragraph's own indent is written ">1", while a metadata entry called "indent" is written
  // {indent=1}. Keeping the two apart lets the indented_line row tell which of them the item has
  // set.
  if (paragraph->indent() > 0) kind += QStringLiteral(">%1").arg(paragraph->indent());
  // With no kind there is no colon either, so an empty plain paragraph reads as nothing at all.
  // That is why some rows end in " / ": the last node is there, but it is empty and has no caret.
  return kind.isEmpty() ? body : kind + ':' + body;
}

// Reads the whole document in order. Rules become "hr" here and not in describeNode, which would
// give their type name. Without a selection argument the text has no caret marks, as needed when
// comparing with a document loaded from JSON.
QString describe(const MutableDocument& document, const std::optional<DocumentSelection>& selection = std::nullopt) {
  QStringList out;
  for (const NodePtr& node : document) {
    out << (dynamic_cast<const HorizontalRuleNode*>(node.get()) ? QStringLiteral("hr") : describeNode(*node, selection));
  }
  return out.join(QStringLiteral(" / "));
}

// What the project offers to the pickers. The default has no names and no prompts object, which is
// how the plain rows run.
struct Project {
  std::vector<QString> locations;
  std::vector<QString> characters;
  std::shared_ptr<QuickInsertPrompts> prompts;
};

// Chooses `id` on `start` and reads the document back; one undo must bring
// the start back exactly, ids and all.
QString chosenForm(const QString& id, const QString& start, const Project& project = {}) {
  MarkupDocument doc(start);
  // Has to come before doc.context(), which copies the raw editor pointer.
  useAppEditor(doc);
  QuickInsertContext context = doc.context();
  // The lists are always handed over, empty when the project has no names, so an item sees an
  // empty list here and not a missing one.
  auto locations = std::make_shared<std::vector<locations::LocationEntity>>();
  for (const QString& name : project.locations) locations->emplace_back().name = name.toStdString();
  auto cast = std::make_shared<std::vector<characters::CharacterEntity>>();
  for (const QString& name : project.characters) cast->emplace_back().name = name.toStdString();
  context.projectLocations = locations;
  context.projectCharacters = cast;
  context.prompts = project.prompts;
  // The JSON holds the ids as well as the content, so comparing it later also catches a node that
  // was put back under a new id.
  const std::string before = DocumentSerializer::toJson(*doc.document);
  const std::size_t history = doc.editor->history().size();
  // Blocks the test's thread until the item is done. Prompts passed in through the project must
  // therefore not be on hold, since nobody could release them from here.
  formItem(id).onInsert(context).waitForFinished();
  // Read before the undo below, which takes the inserted nodes away again.
  const QString after = describe(*doc.document, doc.composer->selection());
  // The history tells whether the item made an edit. If it grew, it must have grown by exactly one
  // step, and that step is undone. If it did not, undo is skipped, and the comparison below then
  // proves that the document was left untouched.
  if (doc.editor->history().size() != history) {
    EXPECT_EQ(doc.editor->history().size(), history + 1) << id.toStdString() << ": one step of undo";
    doc.editor->undo();
  }
  EXPECT_EQ(DocumentSerializer::toJson(*doc.document), before) << id.toStdString() << ": one undo restores the start";
  return after;
}

// One catalogue item with what it leaves behind. A null onText stands for the common outcome, "abc
// / " followed by the onEmpty text; the items that write into the line itself spell out their
// result.
struct Row {
  const char* id;
  const char* onEmpty;  // chosen on "|"
  const char* onText;   // on "abc|"; none: the line stays and the nodes follow it
};

// Every item, in catalogue order.
const Row kRows[] = {
    {"int_scene", "sceneHeading!:INT. |", nullptr},
    {"ext_scene", "sceneHeading!:EXT. |", nullptr},
    {"ie_scene", "sceneHeading!:I/E. |", nullptr},
    {"vo_extension", "characterName!:CHARACTER (V.O.) / dialogue!:|", nullptr},
    {"os_extension", "characterName!:CHARACTER (O.S.) / dialogue!:|", nullptr},
    {"contd", "characterName!:CHARACTER (CONT'D) / dialogue!:|", nullptr},
    {"dual_dialogue", "dual(CHARACTER 1=Dialogue here, CHARACTER 2=Dialogue here) / |", nullptr},
    {"montage", "sceneHeading!:MONTAGE - / action!:|", nullptr},
    {"intercut", "sceneHeading!:INTERCUT - / |", nullptr},
    {"flashback_slug", "transition!:FLASHBACK: / |", nullptr},
    {"cut_to", "transition!:CUT TO: / |", nullptr},
    {"fade_in", "transition!:FADE IN: / |", nullptr},
    {"fade_out", "transition!:FADE OUT. / |", nullptr},
    {"smash_cut", "transition!:SMASH CUT TO: / |", nullptr},
    {"title_card", "centered!@center:TITLE CARD: \"|\" / ", nullptr},

    {"act_break", "actBreak!@center:ACT ONE / |", nullptr},
    {"sp_scene", "sceneHeading!@center:SCENE 1 / |", nullptr},
    {"stage_direction", "stageDirection!:_([Stage direction here])_", nullptr},
    {"sound_cue", "stageDirection!:SOUND: |", nullptr},
    {"light_cue", "stageDirection!:LIGHT: |", nullptr},
    {"music_cue", "stageDirection!:MUSIC: |", nullptr},
    {"blackout", "stageDirection!:BLACKOUT. / |", nullptr},
    {"curtain", "stageDirection!:CURTAIN FALLS. / |", nullptr},
    {"aside", "stageDirection!:_(to the audience)_ / dialogue!:|", nullptr},
    {"dialogue_beat", "parenthetical!:(Beat.) / |", nullptr},
    {"song_lyrics", "lyrics!lyric@center:_[Lyrics here]_", nullptr},

    {"stanza_break", "stanzaBreak: / |", nullptr},
    {"line_break", "|", nullptr},
    {"centered_line", "@center:|", nullptr},
    {"right_line", "@right:|", nullptr},
    {"indented_line", "{indent=1}:|", nullptr},
    {"dedication", "dedication@center:_[Dedication text here]_ / ", nullptr},
    {"section_number", "sectionNumber@center:*1* / |", nullptr},
    {"caesura", "\u2003\u2003\u2003|", "abc\u2003\u2003\u2003|"},

    {"callout_box", "callout(info: Your callout text here) / |", nullptr},
    {"pull_quote", "pullQuote:_[Pull quote text here]_", nullptr},
    {"code_block", "codeBlock{language=\"plain\"}:`[code here]`", nullptr},
    {"image_caption", "imagePlaceholder:[Image: description] / imageCaption:Caption: Your caption here / |", nullptr},
    {"embed", "embedPlaceholder:[Embed: [URL]]", nullptr},
    {"toc", "tocMarker:[Table of Contents] / |", nullptr},
    {"cta_button", "ctaButton@center:[[Click Here]]", nullptr},

    {"footnote", "[1]| / footnote(1: )", "abc[1]| / footnote(1: )"},
    {"citation", "citationBlock:[[Author, Year]]", "abc[[Author, Year]]"},
    {"figure", "figureBlock:[Figure placeholder] / figureCaption:Figure 1: Caption / |", nullptr},
    {"research_table", "tableBlock:[Table placeholder] / tableCaption:Table 1: Caption / |", nullptr},
    {"equation", "equationBlock:`[equation here]`", nullptr},
    {"cross_ref", "crossRef:(see Section [__])", "abc(see Section [__])"},
    {"abstract_block", "header2:Abstract / abstractBlock:|", nullptr},
    {"appendix_marker", "header1:Appendix A / appendixMarker:|", nullptr},
};

TEST(FormCataloguesTest, EachItemsNodesMetadataSpansAndSelectionUndoneInOneStep) {
  // Stops the test when the counts differ, because the loop uses one index for both lists and
  // would read past the shorter one.
  ASSERT_EQ(std::size(kRows), formItems().size());
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(formItems()[i]->id, row.id) << "catalogue order";
    // Decoded as UTF-8 because the caesura row holds em spaces, which a Latin-1 conversion would
    // turn into other characters.
    const QString onEmpty = QString::fromUtf8(row.onEmpty);
    EXPECT_EQ(chosenForm(row.id, "|"), onEmpty);
    // For cut_to the expected text becomes "abc / transition!:CUT TO: / |": the written line stays
    // and the new nodes follow it. The footnote, which has its own onText, must give "abc[1]| /
    // footnote(1: )".
    EXPECT_EQ(chosenForm(row.id, "abc|"), row.onText ? QString::fromUtf8(row.onText) : "abc / " + onEmpty);
    // A rule keeps its place; text items take a paragraph of their own after it.
    EXPECT_EQ(chosenForm(row.id, "[hr]"), "hr / " + onEmpty);
    // The start has no caret, so the composer has no selection. The item must then do nothing, and
    // chosenForm also checks that the JSON stayed the same.
    EXPECT_EQ(chosenForm(row.id, "one / two"), "one / two") << "no selection, no edit";
  }
}

TEST(FormCataloguesTest, PickersOfferTheNamesAsStoredAndUpperCaseOnlyTheInsertedText) {
  // Long enough to show that neither the heading nor the list offered by the dialog shortens a
  // name.
  const QString longName(2000, QLatin1Char('x'));
  // An answer of nullopt is a dialog closed without a choice, after which the item inserts its
  // plain form. An empty "asked" means that no dialog may open, even though an answer stands
  // ready.
  struct Case {
    const char* id;
    std::vector<QString> locations;
    std::vector<QString> characters;
    std::optional<QString> answer;
    QString expected;
    QString asked;
  };
  const Case cases[] = {
      {"int_scene", {"Harbour Office", "Lighthouse"}, {}, "Harbour Office", "sceneHeading!:INT. HARBOUR OFFICE - |",
       "Select Location: Harbour Office, Lighthouse"},
      {"ext_scene", {"Harbour Office"}, {}, std::nullopt, "sceneHeading!:EXT. |", "Select Location: Harbour Office"},
      {"ie_scene", {"Old\nPier"}, {"Mara"}, "Old\nPier", "sceneHeading!:I/E. OLD\nPIER - |", "Select Location: Old\nPier"},
      {"int_scene", {longName}, {}, longName, "sceneHeading!:INT. " + longName.toUpper() + " - |",
       "Select Location: " + longName},
      {"vo_extension", {"Harbour Office"}, {"Mara", "Ilse"}, std::nullopt, "characterName!:CHARACTER (V.O.) / dialogue!:|",
       "Select Character: Mara, Ilse"},
      {"contd", {}, {"Mara"}, "Mara", "characterName!:MARA (CONT'D) / dialogue!:|", "Select Character: Mara"},
      // Nothing to pick from: no dialog.
      {"os_extension", {"Harbour Office"}, {}, "Mara", "characterName!:CHARACTER (O.S.) / dialogue!:|", {}},
      {"int_scene", {}, {"Mara"}, "Mara", "sceneHeading!:INT. |", {}},
      {"dual_dialogue", {"Harbour Office"}, {"Mara"}, "Mara",
       "dual(CHARACTER 1=Dialogue here, CHARACTER 2=Dialogue here) / |", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A fresh object for each case, since "asked" collects the questions and would otherwise carry
    // over into the next one.
    auto prompts = std::make_shared<ScriptedPrompts>();
    prompts->answer = c.answer;
    EXPECT_EQ(chosenForm(c.id, "|", {c.locations, c.characters, prompts}), c.expected);
    // Joined with ";" so that a second dialog would show up as extra text and fail the comparison.
    EXPECT_EQ(prompts->asked.join(';'), c.asked);
  }
  // "Harbour Office" puts the caret at 22, the end of the heading.
  EXPECT_EQ(QStringLiteral("INT. HARBOUR OFFICE - ").size(), 22);

  // Without a selection no picker opens.
  auto prompts = std::make_shared<ScriptedPrompts>();
  // The start has no caret, so the item has to give up before it asks, although there is a
  // location to offer.
  EXPECT_EQ(chosenForm("int_scene", "one", {{"Harbour Office"}, {}, prompts}), "one");
  EXPECT_TRUE(prompts->asked.isEmpty());

  // The heading's paragraph went away while the dialog was open: nothing is inserted.
  MarkupDocument doc("one / |");
  // The context holds raw pointers into doc, which therefore has to live until the future has
  // finished.
  QuickInsertContext context = doc.context();
  // Keeps the dialog open, so that onInsert returns with its work still pending and the document
  // can change in between.
  prompts->hold = true;
  prompts->answer = "Harbour Office";
  context.prompts = prompts;
  // One default entity is enough. The list only has to be non-empty, because with nothing to pick
  // from no dialog would open and the item would finish at once.
  context.projectLocations = std::make_shared<const std::vector<locations::LocationEntity>>(1);
  QFuture<void> done = formItem("int_scene").onInsert(context);
  // Proves that the item is really waiting on the dialog; otherwise the deletion below would come
  // after the insertion and test nothing.
  EXPECT_FALSE(done.isFinished());
  // Ids follow the position in the markup, so "n1" is the empty second paragraph that held the
  // caret when the item was chosen.
  doc.editor->execute(std::make_shared<DeleteNodeRequest>(QStringLiteral("n1")));
  prompts->release();
  done.waitForFinished();
  EXPECT_EQ(doc.markup(), "one");
}

TEST(FormCataloguesTest, NumbersCountTheWholeDocumentBeforeTheEdit) {
  // Writes the same node several times as markup: repeat("sectionNumber:n", 3) gives three nodes
  // joined by " / ". The caller adds the " / |" that holds the caret.
  const auto repeat = [](const QString& part, int times) {
    QStringList parts;
    for (int i = 0; i < times; ++i) parts << part;
    return parts.join(QStringLiteral(" / "));
  };
  struct Case {
    const char* id;
    QString start;
    QString lastNodes;  // the end of the document afterwards
  };
  // The starts are chosen around the limits. Ten acts lead to "ACT 11", as the number words stop
  // at TEN; 26 appendix markers lead to "Appendix AA", one past Z. In the figure case with a table
  // between two figure blocks, the table is not counted, so the next figure is 3.
  const Case cases[] = {
      {"act_break", repeat("actBreak:ACT", 10) + " / |", "actBreak!@center:ACT 11 / |"},
      {"act_break", "actBreak:ACT ONE / sceneHeading:SCENE 1 / |", "actBreak!@center:ACT TWO / |"},
      // The caret's own heading counts, and the written heading stays.
      {"sp_scene", "sceneHeading:SCENE 1 / sceneHeading:SCENE 2 / sceneHeading:SCENE 3|",
       "sceneHeading:SCENE 3 / sceneHeading!@center:SCENE 4 / |"},
      {"sp_scene", "actBreak:ACT ONE / sceneHeading:INT. A / actBreak:ACT TWO / |", "sceneHeading!@center:SCENE 2 / |"},
      {"section_number", repeat("sectionNumber:n", 9) + " / |", "sectionNumber@center:*10* / |"},
      // Placeholders are counted, not captions.
      {"figure", "figureCaption:Figure 1: Caption / |", "figureBlock:[Figure placeholder] / figureCaption:Figure 1: Caption / |"},
      {"figure", "figureBlock:a / tableBlock:b / figureBlock:c / |",
       "figureBlock:[Figure placeholder] / figureCaption:Figure 3: Caption / |"},
      {"research_table", "figureBlock:a / tableBlock:b / |", "tableBlock:[Table placeholder] / tableCaption:Table 2: Caption / |"},
      {"appendix_marker", repeat("appendixMarker:", 3) + " / |", "header1:Appendix D / appendixMarker:|"},
      {"appendix_marker", repeat("appendixMarker:", 26) + " / |", "header1:Appendix AA / appendixMarker:|"},
      // "footnote" paragraphs count beside the definitions.
      {"footnote", "footnote:old / text|", "text[2]| / footnote(2: )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.toStdString());
    const QString after = chosenForm(c.id, c.start);
    // Only the end is compared, so the many repeated nodes of a start need not be written out
    // again. chosenForm still checks that undo restores the whole document.
    EXPECT_TRUE(after.endsWith(c.lastNodes)) << after.toStdString();
  }

  EXPECT_EQ(toRomanOrNumber(1), "ONE");
  EXPECT_EQ(toRomanOrNumber(10), "TEN");
  EXPECT_EQ(toRomanOrNumber(11), "11");
  EXPECT_EQ(toRomanOrNumber(0), "0");
  // The argument is the count of existing markers, so 0 gives "A". Letters run on without a zero
  // digit: 26 one-letter and 676 two-letter names fill the indices 0 to 701, which makes 701 "ZZ"
  // and 702 "AAA".
  const std::pair<int, const char*> letters[] = {{0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {27, "AB"},
                                                 {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
  for (const auto& [count, letter] : letters) EXPECT_EQ(indexToLetter(count), letter) << count;

  // Script elements of the templates and the Tab picker carry only
  // "exportBlockType"; they are scenes and acts all the same.
  MetadataMap scene;
  scene.set(QStringLiteral("exportBlockType"), MetadataValue(QStringLiteral("sceneHeading")));
  MetadataMap act;
  // This act carries both the block type and the exported element, so a count that added up
  // matches on each key would give 2. The scene above has only the exported element and must still
  // be found.
  act.set(QStringLiteral("blockType"), MetadataValue(NamedTextAttribution::make(QStringLiteral("actBreak"))));
  act.set(QStringLiteral("exportBlockType"), MetadataValue(QStringLiteral("actBreak")));
  const MutableDocument script(std::vector<NodePtr>{ParagraphNode::make("a", SpannedText("SCENE 1"), 0, scene),
                                                    ParagraphNode::make("b", SpannedText("ACT ONE"), 0, act),
                                                    std::make_shared<const FootnoteDefinitionNode>("c", 1, "x")});
  EXPECT_EQ(countBlockType(script, "sceneHeading"), 1);
  EXPECT_EQ(countBlockType(script, "actBreak"), 1) << "counted once";
  // The definition node is counted by its type, with no paragraph of kind "footnote" in the
  // document.
  EXPECT_EQ(countFootnotes(script), 1);
  EXPECT_EQ(countSectionNumbers(script), 0);
}

TEST(FormCataloguesTest, TheFootnoteDefinitionGoesAfterTheLastNodeWhereverTheMarkerGoes) {
  // Adds two definitions at the end. The node count is read anew in each round, so d1 comes before
  // d2. They can't be written in the markup, which makes only rules and paragraphs.
  const auto withDefinitions = [](MarkupDocument& doc) {
    for (int n = 1; n <= 2; ++n) {
      doc.editor->execute(std::make_shared<InsertNodeAtIndexRequest>(
          doc.document->nodeCount(), std::make_shared<const FootnoteDefinitionNode>(QStringLiteral("d%1").arg(n), n, "body")));
    }
  };
  // In each start the two definitions make the new number 3. A rule can't hold the marker, so
  // there the marker gets a paragraph of its own after it, while an empty paragraph takes the
  // marker itself. The definition goes to the end of the document each time, past "more" and the
  // older definitions.
  for (const auto& [start, expected] : {
           std::pair{"intro| / more", "intro[3]| / more / footnote(1: body) / footnote(2: body) / footnote(3: )"},
           std::pair{"[hr] / more", "hr / [3]| / more / footnote(1: body) / footnote(2: body) / footnote(3: )"},
           std::pair{"intro / |", "intro / [3]| / footnote(1: body) / footnote(2: body) / footnote(3: )"},
       }) {
    SCOPED_TRACE(start);
    MarkupDocument doc(start);
    useAppEditor(doc);
    withDefinitions(doc);
    // Taken after the definitions went in, since they are edits of their own. The single undo
    // below must remove the marker and its definition together and leave d1 and d2 in place.
    const std::string before = DocumentSerializer::toJson(*doc.document);
    formItem("footnote").onInsert(doc.context()).waitForFinished();
    EXPECT_EQ(describe(*doc.document, doc.composer->selection()), expected);
    doc.editor->undo();
    EXPECT_EQ(DocumentSerializer::toJson(*doc.document), before);
  }
}

TEST(FormCataloguesTest, EveryItemSurvivesSaveAndLoadAndTheReactionsLeaveItAlone) {
  for (const auto& item : formItems()) {
    SCOPED_TRACE(item->id.toStdString());
    MarkupDocument doc("abc|");
    useAppEditor(doc);
    item->onInsert(doc.context()).waitForFinished();
    // Without the selection, because the loaded document has no caret to compare with.
    const QString inserted = describe(*doc.document);
    const std::string json = DocumentSerializer::toJson(*doc.document);
    auto read = DocumentSerializer::fromJsonFlexible(json);
    ASSERT_TRUE(read);
    // The stored format keeps no code style: the code block and the
    // equation come back by their kind alone.
    EXPECT_EQ(describe(**read), QString(inserted).remove('`'));
    // Saving the loaded copy must give the same JSON again, which also covers details the notation
    // doesn't show.
    EXPECT_EQ(DocumentSerializer::toJson(**read), json);
    // An assertion and not an expectation, because the loops below index both documents with the
    // same number.
    ASSERT_EQ((*read)->nodeCount(), doc.document->nodeCount());
    for (int i = 0; i < doc.document->nodeCount(); ++i) {
      EXPECT_EQ((*read)->getNodeAt(i)->typeName(), doc.document->getNodeAt(i)->typeName());
      EXPECT_EQ((*read)->getNodeAt(i)->id(), doc.document->getNodeAt(i)->id());
    }

    // Typing into the inserted item runs every reaction; the other nodes stay as they were.
    const std::optional<DocumentSelection> selection = doc.composer->selection();
    // With no selection there is no place to type, so such an item has only the round trip
    // checked.
    if (!selection) continue;
    const QString at = selection->extent().nodeId();
    doc.editor->execute(std::make_shared<InsertTextRequest>(selection->extent(), QStringLiteral("x")));
    for (int i = 0; i < doc.document->nodeCount(); ++i) {
      const NodePtr& node = doc.document->getNodeAt(i);
      // The node typed into has changed on purpose. Skipping it also keeps the code style out of
      // the comparison: the code block and the equation have their code text in the selected node,
      // and the loaded copy has lost that style.
      if (node->id() == at) continue;
      // The loaded copy serves as the picture of the document before typing. Nodes are matched by
      // index, so a reaction that inserted or removed one would show as a difference here.
      EXPECT_EQ(describeNode(*node, std::nullopt), describeNode(*(*read)->getNodeAt(i), std::nullopt));
    }
  }

  // The verse indent is the line's metadata, kept apart from the paragraph's own indent.
  MarkupDocument doc("|");
  formItem("indented_line").onInsert(doc.context()).waitForFinished();
  const std::string json = DocumentSerializer::toJson(*doc.document);
  EXPECT_THAT(json, ::testing::HasSubstr(R"("extraMetadata":{"indent":1})"));
  // A paragraph indent would be stored as a key of its own next to the metadata object, so the
  // text right after a closing brace must not be "indent".
  EXPECT_THAT(json, ::testing::Not(::testing::HasSubstr(R"(},"indent")")));
  auto read = DocumentSerializer::fromJsonFlexible(json);
  ASSERT_TRUE(read);
  // The cast to a reference throws if the first node came back as something other than a
  // paragraph.
  const auto& line = dynamic_cast<const ParagraphNode&>(*(*read)->getNodeAt(0));
  EXPECT_EQ(line.indent(), 0);
  const MetadataValue level = line.getMetadataValue(QStringLiteral("indent"));
  ASSERT_TRUE(level.asInt());
  EXPECT_EQ(*level.asInt(), 1);
}

// Follows one cue through the app's reactions: inserting it must not advance anything, typing must
// keep the line as dialogue, and only Enter may lead on to action.
TEST(FormCataloguesTest, ACharacterCueAndItsEmptyDialogueStaySoUntilTheWriterTypes) {
  MarkupDocument doc("|");
  useAppEditor(doc);
  formItem("vo_extension").onInsert(doc.context()).waitForFinished();
  EXPECT_EQ(describe(*doc.document, doc.composer->selection()), "characterName!:CHARACTER (V.O.) / dialogue!:|");
  // Enter after the line of dialogue advances to action, as the script layout does.
  const QString dialogue = doc.composer->selection()->extent().nodeId();
  doc.editor->execute(std::make_shared<InsertTextRequest>(DocumentPosition::text(dialogue, 0), QStringLiteral("Hello.")));
  // "Hello." has six characters, so offset 6 is the end of the line. Enter in the middle would
  // split the dialogue, and the text expected below has an empty new line.
  doc.editor->execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(dialogue, 6)),
                                                               SelectionChangeType::placeCaret, QStringLiteral("userInteraction")));
  doc.editor->execute(std::make_shared<InsertNewlineAtCaretRequest>(QStringLiteral("next")));
  // The new line is an ordinary paragraph whose exported element is action, hence "!action:" with
  // no kind before the mark. The cue and the dialogue keep their own elements.
  EXPECT_EQ(describe(*doc.document), "characterName!:CHARACTER (V.O.) / dialogue!:Hello. / !action:");
}

// Writes the groups as "name (count)" in the order the registry returns them, so a changed order
// fails too. The name is what follows the first dot of the category's text.
QString formGroupsOf(const QuickInsertGroups& groups) {
  QStringList out;
  for (const auto& [category, items] : groups) {
    out << QStringLiteral("%1 (%2)").arg(toString(category).section('.', 1)).arg(items.size());
  }
  return out.join(QStringLiteral(", "));
}

TEST(FormCataloguesTest, EachProjectSeesItsOwnCatalogueWithNoCommandTwice) {
  QuickInsertRegistry registry;
  registerQuickInsertCatalogues(registry);
  std::set<QString> ids;
  // insert reports false in "second" for an id already in the set, so each repeated id is named in
  // the failure.
  for (const auto& item : registry.items()) EXPECT_TRUE(ids.insert(item->id).second) << item->id.toStdString();
  EXPECT_EQ(registry.items().size(), 12u + 7 + 15 + 11 + 15 + 8 + 7 + 8);  // universal, novel, screenplay, stage play, tabletop, research, blog, poetry

  // The groups every project in the table shares: 7 + 1 + 4 are the 12 universal items. Novels and
  // short stories add to "structure", so they write their groups in full: 8 is the shared one plus
  // the 7 novel items.
  const QString basics = "formatting (7), structure (1), special (4)";
  struct Case {
    ProjectType project;
    WritingLayoutType layout;
    QString groups;
  };
  // The layout matters only for screenplay projects, where it picks the screenplay or the
  // stage-play catalogue, and prose brings neither. For the other projects the table repeats a
  // layout to show that it changes nothing.
  const Case cases[] = {
      {ProjectType::novel, WritingLayoutType::prose, "formatting (7), structure (8), special (4)"},
      {ProjectType::novel, WritingLayoutType::screenplay, "formatting (7), structure (8), special (4)"},
      {ProjectType::shortStory, WritingLayoutType::stagePlay, "formatting (7), structure (6), special (4)"},
      {ProjectType::screenplay, WritingLayoutType::screenplay, basics + ", screenplay (15)"},
      {ProjectType::screenplay, WritingLayoutType::stagePlay, basics + ", stagePlay (11)"},
      {ProjectType::screenplay, WritingLayoutType::prose, basics},
      {ProjectType::ttrpgModule, WritingLayoutType::prose, basics + ", ttrpg (15)"},
      {ProjectType::ttrpgModule, WritingLayoutType::stagePlay, basics + ", ttrpg (15)"},
      {ProjectType::research, WritingLayoutType::prose, basics + ", academic (8)"},
      {ProjectType::research, WritingLayoutType::screenplay, basics + ", academic (8)"},
      {ProjectType::general, WritingLayoutType::prose, basics + ", blog (7), poetry (8)"},
      {ProjectType::general, WritingLayoutType::stagePlay, basics + ", blog (7), poetry (8)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formGroupsOf(registry.getItemsForProject(c.project, c.layout)), c.groups)
        << QuickInsertRegistry::fabKey(c.project, c.layout).toStdString();
  }

  const QuickInsertCategory own[] = {QuickInsertCategory::screenplay, QuickInsertCategory::stagePlay,
                                     QuickInsertCategory::poetry, QuickInsertCategory::blog, QuickInsertCategory::academic};
  // Walks the project types against the layouts, including pairs the table above leaves out.
  for (ProjectType project : {ProjectType::novel, ProjectType::shortStory, ProjectType::screenplay, ProjectType::research,
                              ProjectType::general, ProjectType::ttrpgModule}) {
    for (WritingLayoutType layout : {WritingLayoutType::prose, WritingLayoutType::screenplay, WritingLayoutType::stagePlay}) {
      SCOPED_TRACE(QuickInsertRegistry::fabKey(project, layout).toStdString());
      // Made anew for each pair: a command may occur in two catalogues as long as no project is
      // offered both.
      std::set<QString> commands;
      int seen = 0;
      for (const auto& [category, items] : registry.getItemsForProject(project, layout)) {
        for (const auto& item : items) {
          ++seen;
          // Slash commands and aliases share one set, because the writer types both in the same
          // place. An alias equal to another item's command, or to the item's own, counts as a
          // repeat.
          for (const QString& command : QStringList{item->slashCommand} + item->aliases) {
            EXPECT_TRUE(commands.insert(command).second) << command.toStdString() << " twice";
          }
        }
        const bool formCategory = std::ranges::find(own, category) != std::end(own);
        if (!formCategory) continue;
        // Comparing two truth values checks both directions: the academic group appears in no
        // other project, and a research project shows no other of these five groups. That a group
        // is present at all is shown by the table above, since an absent group never reaches this
        // line.
        EXPECT_EQ(category == QuickInsertCategory::academic, project == ProjectType::research);
        EXPECT_EQ(category == QuickInsertCategory::poetry || category == QuickInsertCategory::blog,
                  project == ProjectType::general);
        EXPECT_EQ(category == QuickInsertCategory::screenplay,
                  project == ProjectType::screenplay && layout == WritingLayoutType::screenplay);
      }
      // The 12 universal items plus the largest addition: 15 for screenplay or tabletop, or 7 + 8
      // for blog and poetry in a general project.
      EXPECT_LE(seen, 27);
    }
  }

  // Collects only the ids, in the order the registry returns them, so the comparisons below also
  // fix the order of the defaults.
  const auto fab = [&](ProjectType project, WritingLayoutType layout) {
    QStringList out;
    for (const auto& item : registry.getFabDefaults(project, layout)) out << item->id;
    return out;
  };
  EXPECT_EQ(fab(ProjectType::screenplay, WritingLayoutType::screenplay),
            QStringList({"int_scene", "ext_scene", "dual_dialogue", "cut_to", "title_card", "fade_in", "montage"}));
  EXPECT_EQ(fab(ProjectType::screenplay, WritingLayoutType::stagePlay).size(), 7);
  EXPECT_EQ(fab(ProjectType::ttrpgModule, WritingLayoutType::prose),
            QStringList({"read_aloud", "stat_block", "room_entry", "random_table", "dm_note", "skill_check", "encounter"}));
  EXPECT_EQ(fab(ProjectType::research, WritingLayoutType::prose),
            QStringList({"citation", "footnote", "figure", "research_table", "equation", "cross_ref"}));
}

}  // namespace
}  // namespace tellwick::quick_insert
