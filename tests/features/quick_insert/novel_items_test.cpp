// The novel catalogue on documents written as markup, with the POV
// dialog's answers scripted.

#include <gmock/gmock.h>

#include "brava_editor/default_editor/deletion_commands.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/quick_insert/data/items/novel_items.h"
#include "features/quick_insert/data/quick_insert_registry.h"
#include "features/quick_insert/markup_document.h"
#include "features/quick_insert/scripted_prompts.h"

namespace tellwick::quick_insert {
namespace {

using editor::DeleteNodeRequest;
using editor::DocumentSerializer;
using editor::TextNode;
using testing::MarkupDocument;
using testing::ScriptedPrompts;

// Looks an item up by its id. An unknown id throws, so a misspelt id fails the test at once.
const QuickInsertItem& novelItem(const QString& id) {
  for (const auto& item : novelItems()) {
    if (item->id == id) return *item;
  }
  throw std::runtime_error("no such item");
}

// Runs one item on a document built from `start` and returns the resulting markup. Each call also
// checks that a single undo brings back the serialised document exactly, so an item whose changes
// took two undo steps would fail here whatever markup it produced.
QString chosen(const QString& id, const QString& start, std::shared_ptr<QuickInsertPrompts> prompts = nullptr,
               std::vector<characters::CharacterEntity> cast = {}) {
  MarkupDocument doc(start);
  QuickInsertContext context = doc.context();
  context.prompts = std::move(prompts);
  context.projectCharacters = std::make_shared<const std::vector<characters::CharacterEntity>>(std::move(cast));
  const std::string before = DocumentSerializer::toJson(*doc.document);
  // Waits on the calling thread, so the prompts must answer at once. With `hold` set nothing could
  // call `release` and the wait would not end; the case with an open dialog therefore runs the
  // item itself.
  novelItem(id).onInsert(context).waitForFinished();
  // Read before the undo, which takes the inserted nodes away again.
  const QString after = doc.markup();
  doc.editor->undo();
  EXPECT_EQ(DocumentSerializer::toJson(*doc.document), before) << "one undo restores " << id.toStdString();
  return after;
}

characters::CharacterEntity named(const QString& name) {
  characters::CharacterEntity character;
  character.name = name.toStdString();
  return character;
}

TEST(NovelItemsTest, EachItemsNodesKindsAlignmentItalicsAndSelection) {
  // In the markup " / " parts the nodes, "kind@alignment:" leads a node, "_" encloses italics, "|"
  // is the caret and "[...]" the selection. The brackets are not text: the time jump reads back as
  // plain THREE DAYS LATER in the last test.
  const std::pair<const char*, const char*> cases[] = {
      {"scene_break", "one / sceneBreak@center:*** / | / two"},
      {"chapter_heading", "one / header1:Chapter 1| / two"},
      {"epigraph", "one / blockquote:_[Quote text here]_ / epigraphAttribution@right:\u2014 Attribution /  / two"},
      {"time_jump", "one / timeJump@center:[THREE DAYS LATER] /  / two"},
      {"pov_marker", "one / header2:CHARACTER NAME / | / two"},
      {"letter_block", "one / letterBlock:_[Letter text here]_ / two"},
      {"flashback_marker", "one / flashbackMarker@center:FLASHBACK / | / flashbackMarker@center:END FLASHBACK / two"},
  };
  // Ties the table to the catalogue, so an item added without a row here fails.
  ASSERT_EQ(std::size(cases), novelItems().size());
  // The caret starts in an empty paragraph, which does not stay in front of the new nodes: "one /
  // | / two" becomes "one / header1:Chapter 1| / two".
  for (const auto& [id, expected] : cases) EXPECT_EQ(chosen(id, "one / | / two"), QString::fromUtf8(expected)) << id;
  // A written paragraph stays; the new nodes follow it.
  EXPECT_EQ(chosen("scene_break", "abc|"), "abc / sceneBreak@center:*** / |");
}

TEST(NovelItemsTest, ChapterHeadingsCountOnlyHeader1ChaptersTheOneUnderTheCaretToo) {
  EXPECT_EQ(chosen("chapter_heading", "header1:Chapter 1 / header1:Chapter 2 / header1:Prologue / |"),
            "header1:Chapter 1 / header1:Chapter 2 / header1:Prologue / header1:Chapter 3|");
  // Neither node counts towards the number: the match on "Chapter" heeds case and a header2 is
  // passed over, so numbering starts at 1.
  EXPECT_EQ(chosen("chapter_heading", "header1:CHAPTER 4 / header2:Chapter 9 / |"),
            "header1:CHAPTER 4 / header2:Chapter 9 / header1:Chapter 1|");
  // Counted though the caret is on it; a heading with text is kept.
  EXPECT_EQ(chosen("chapter_heading", "header1:Chapter 1 / header1:Chapter 2|"),
            "header1:Chapter 1 / header1:Chapter 2 / header1:Chapter 3|");
}

TEST(NovelItemsTest, PovMarkerAsksAmongTheCastAndFallsBackToAPlaceholder) {
  auto prompts = std::make_shared<ScriptedPrompts>();
  prompts->answer = "Mara";
  EXPECT_EQ(chosen("pov_marker", "|", prompts, {named("Mara"), named("Ilse")}), "header2:Mara / |");
  EXPECT_EQ(prompts->asked, QStringList({"Select POV Character: Mara, Ilse"}));

  // An empty answer stands for a dismissed dialog, which still inserts the marker, with the
  // placeholder as its text.
  prompts->answer.reset();
  EXPECT_EQ(chosen("pov_marker", "|", prompts, {named("Mara")}), "header2:CHARACTER NAME / |");
  // `asked` grows over calls, so it is emptied before checking that an empty cast opens no dialog.
  prompts->asked.clear();
  EXPECT_EQ(chosen("pov_marker", "|", prompts), "header2:CHARACTER NAME / |");
  EXPECT_TRUE(prompts->asked.isEmpty()) << "no cast, no dialog";

  // The paragraph went away while the dialog was open: nothing is inserted.
  MarkupDocument doc("one / |");
  QuickInsertContext context = doc.context();
  prompts->hold = true;
  prompts->answer = "Mara";
  context.prompts = prompts;
  context.projectCharacters = std::make_shared<const std::vector<characters::CharacterEntity>>(
      std::vector<characters::CharacterEntity>{named("Mara")});
  QFuture<void> done = novelItem("pov_marker").onInsert(context);
  // Still unfinished, which shows that the insert is waiting for the dialog's answer.
  EXPECT_FALSE(done.isFinished());
  // Must come before `release`. The answer is a valid name, so the missing paragraph alone is what
  // stops the insert.
  doc.editor->execute(std::make_shared<DeleteNodeRequest>(QStringLiteral("n1")));
  prompts->release();
  done.waitForFinished();
  EXPECT_EQ(doc.markup(), "one");
}

TEST(NovelItemsTest, ShortStoriesMissTwoItemsAndMarkersSurviveSaveAndLoad) {
  QuickInsertRegistry registry;
  registerQuickInsertCatalogues(registry);
  const auto ids = [&](projects::ProjectType type) {
    QStringList out;
    for (const auto& [category, items] : registry.getItemsForProject(type, projects::WritingLayoutType::prose)) {
      for (const auto& item : items) {
        if (category == QuickInsertCategory::structure) out << item->id;
      }
    }
    return out;
  };
  // The seven novel items and page_break, which the universal catalogue puts in the same category.
  // Short stories lack chapter_heading and pov_marker, which leaves six.
  EXPECT_EQ(ids(projects::ProjectType::novel).size(), 8);
  EXPECT_EQ(ids(projects::ProjectType::shortStory),
            QStringList({"page_break", "scene_break", "epigraph", "time_jump", "letter_block", "flashback_marker"}));

  MarkupDocument doc("|");
  // A fresh context is taken for each insert, as the one before has moved the caret. The heading
  // has text and stays, the scene break leaves an empty paragraph under the caret, and the time
  // jump takes that paragraph's place and adds one after itself: four nodes.
  for (const char* id : {"chapter_heading", "scene_break", "time_jump"}) novelItem(id).onInsert(doc.context()).waitForFinished();
  auto read = DocumentSerializer::fromJsonFlexible(DocumentSerializer::toJson(*doc.document));
  ASSERT_TRUE(read);
  QStringList texts;
  // The cast to a reference throws if a node did not come back as a text node, so the markers have
  // to keep their class as well as their type name.
  for (const auto& node : **read) texts << testing::blockTypeOf(*node) + ":" + dynamic_cast<const TextNode&>(*node).text().textWithPlaceholders();
  EXPECT_EQ(texts, QStringList({"header1:Chapter 1", "sceneBreak:***", "timeJump:THREE DAYS LATER", "paragraph:"}));
}

}  // namespace
}  // namespace tellwick::quick_insert
