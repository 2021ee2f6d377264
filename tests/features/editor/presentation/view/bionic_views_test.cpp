/*
 * Tests the bionic reading views from styled runs up to whole widgets. JSON snippets are parsed
 * into documents, which are then either turned into runs directly or handed to a view that builds
 * one widget per entry. Entries are counted for the whole document, but their widgets exist only
 * once built, so tests that never show the view call buildVisible() before looking at a widget.
 */
#include "features/editor/presentation/view/bionic_views.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "platform/fonts/font_registry.h"
#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::editing {
namespace {

using editor::DocumentSerializer;

// Takes the node objects already joined by commas and wraps them as a version 1 document. The
// snippet has to parse, since the result is unwrapped on the spot.
std::shared_ptr<const editor::MutableDocument> bionicDocument(const std::string& nodes) {
  return DocumentSerializer::fromJsonFlexible(R"({"version":1,"nodes":[)" + nodes + "]}").value();
}

struct WeightedRun {
  QString text;
  int weight;
  friend bool operator==(const WeightedRun&, const WeightedRun&) = default;
};

// Compares text and weight only, for words where the bionic emphasis overlaps another style.
TEST(BionicParagraphRuns, StylesEmphasisAndHeadingsMeet) {
  // The span's end is inclusive: 0 to 3 covers the four letters of "Bold", and likewise "Kara"
  // below.
  const std::string bold = R"({"start":0,"end":3,"attribution":{"type":"bold"}})";
  const std::string entity = R"({"start":0,"end":3,"attribution":{"type":"entity_ref","entityType":"character","entityId":"kara"}})";
  struct Case {
    const char* name;
    std::string node;
    bool highlight;
    std::vector<WeightedRun> runs;
  };
  // In normal mode a four-letter word has two emphasised letters. In body text "Bo" (emphasis) and
  // "ld" (bold) both weigh 700 and merge into one run. In a heading "ld" rises to 900 and stands
  // apart, while " text" is 700 throughout and stays whole. A plain entity's "ra" and the space
  // after it both weigh 400 yet remain two runs, so equal weight alone does not join runs across
  // the entity's end.
  const std::vector<Case> cases = {
      {"plain bold word", R"({"type":"paragraph","id":"p","text":{"text":"Bold text","spans":[)" + bold + "]}}",
       false, {{"Bold", 700}, {" ", 400}, {"te", 700}, {"xt", 400}}},
      {"bold word in a heading", R"({"type":"header1","id":"p","text":{"text":"Bold text","spans":[)" + bold + "]}}",
       false, {{"Bo", 700}, {"ld", 900}, {" text", 700}}},
      {"entity, highlighted", R"({"type":"paragraph","id":"p","text":{"text":"Kara ran","spans":[)" + entity + "]}}",
       true, {{"Ka", 700}, {"ra", 500}, {" ", 400}, {"ra", 700}, {"n", 400}}},
      {"entity, plain", R"({"type":"paragraph","id":"p","text":{"text":"Kara ran","spans":[)" + entity + "]}}",
       false, {{"Ka", 700}, {"ra", 400}, {" ", 400}, {"ra", 700}, {"n", 400}}},
  };
  const ThemeData theme = AppTheme::lightTheme();
  for (const Case& c : cases) {
    const auto document = bionicDocument(c.node);
    const auto* node = dynamic_cast<const editor::ParagraphNode*>(document->getNodeAt(0).get());
    ASSERT_TRUE(node) << c.name;
    std::vector<WeightedRun> runs;
    for (const BionicStyledRun& run : bionicParagraphRuns(*node, BionicReadingMode::normal, c.highlight, theme)) {
      runs.push_back({run.text, run.look.weight});
    }
    EXPECT_EQ(runs, c.runs) << c.name;
  }
}

class BionicViewTest : public ::testing::Test {
 protected:
  // Label text may be rich text, so it is converted to plain characters before comparing. A row
  // without labels gives an empty string.
  static QString firstText(QWidget* row) {
    const auto labels = row->findChildren<QLabel*>();
    return labels.isEmpty() ? QString() : QTextDocumentFragment::fromHtml(labels.front()->text()).toPlainText();
  }
  ThemeData theme = AppTheme::lightTheme();
};

TEST_F(BionicViewTest, ReadOnlyViewHasCardsAndBulletsThePreviewNeither) {
  const auto document = bionicDocument(
      R"({"type":"orderedListItem","id":"o1","text":"First"},)"
      R"({"type":"room_entry","id":"r","roomName":"Hall","readAloud":"Dust.","description":"","monsters":"","treasure":""},)"
      R"({"type":"quest","id":"q","fields":{"name":"Find the map"}},)"
      R"({"type":"affiliation","id":"a","fields":{"affiliation_name":"Harpers"}},)"
      R"({"type":"document_separator","id":"s","sourceDocumentId":"d2","documentTitle":"Two"})");
  BionicReadOnlyView view(document, {}, theme);
  view.resize(600, 800);
  view.buildVisible();
  // Five nodes give three entries: the list item, the room and the quest. The affiliation and the
  // separator take no slot, which puts the quest at index 2.
  ASSERT_EQ(view.entryCount(), 3);
  EXPECT_EQ(firstText(view.entryWidget(0)), "\u2022");
  auto* quest = dynamic_cast<BionicCardWidget*>(view.entryWidget(2));
  ASSERT_TRUE(quest);
  EXPECT_EQ(quest->title(), "Find the map");
  EXPECT_EQ(quest->findChild<QLabel*>("bionicCardBody")->text(), "Type: side");

  BionicPreviewOverlay preview(document, {}, theme, {});
  preview.resize(600, 800);
  preview.content()->buildVisible();
  // The preview keeps only the list item out of the same document, and marks it with a dash
  // instead of a bullet.
  ASSERT_EQ(preview.content()->entryCount(), 1);
  EXPECT_EQ(firstText(preview.content()->entryWidget(0)), "\u2014");
}

// Each card's icon is drawn from the shipped icon fonts, the item card's too.
TEST_F(BionicViewTest, EveryCardShowsItsIcon) {
  // Set up before the view, because the cards draw their icons from these fonts.
  fonts::FontRegistry registry(fonts::defaultFontsDir());
  const auto document = bionicDocument(
      R"({"type":"item","id":"i","fields":{"name":"Lantern","rarity":"legendary"}},)"
      R"({"type":"room_entry","id":"r","roomName":"Hall","readAloud":"Dust.","description":"","monsters":"","treasure":""},)"
      R"({"type":"quest","id":"q","fields":{"name":"Find the map"}},)"
      R"({"type":"recipe","id":"re","fields":{"name":"Tonic"}},)"
      R"({"type":"random_table","id":"t","title":"Loot","rows":["Gem"]},)"
      R"({"type":"npc_dialogue","id":"n","npcName":"Mara","dialogueText":"Hello"},)"
      R"({"type":"dual_dialogue","id":"du","character1":"A","dialogue1":"x","character2":"B","dialogue2":"y"},)"
      R"({"type":"dm_note","id":"dm","noteText":"Secret"},)"
      R"({"type":"callout_box","id":"c1","calloutType":"tip","text":"Rest"},)"
      R"({"type":"callout_box","id":"c2","calloutType":"warning","text":"Traps"},)"
      R"({"type":"callout_box","id":"c3","calloutType":"danger","text":"Dragon"},)"
      R"({"type":"callout_box","id":"c4","calloutType":"info","text":"Note"})");
  BionicReadOnlyView view(document, {}, theme);
  // Tall enough to bring all twelve entries into the built area, as the loop below needs every
  // widget.
  view.resize(600, 4000);
  view.buildVisible();
  ASSERT_EQ(view.entryCount(), 12);
  int cards = 0;
  for (int i = 0; i < view.entryCount(); ++i) {
    auto* card = dynamic_cast<BionicCardWidget*>(view.entryWidget(i));
    if (!card) continue;  // callouts have a view of their own
    ++cards;
    SCOPED_TRACE(card->title().toStdString());
    const QLabel* glyph = nullptr;
    for (const QLabel* label : card->findChildren<QLabel*>()) {
      // A label showing text has a null pixmap, so the one with a pixmap is the icon.
      if (!label->pixmap().isNull()) glyph = label;
    }
    ASSERT_TRUE(glyph);
    const QImage image = glyph->pixmap().toImage();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
      // Counts every pixel that is not fully transparent. A pixmap can exist and still be empty,
      // which is why its presence alone is not enough.
      for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    EXPECT_GT(inked, 20) << "a blank icon";
  }
  // Twelve nodes less four callouts leaves eight cards. Without this the loop could skip every
  // entry and still pass.
  EXPECT_GE(cards, 8);
}

TEST_F(BionicViewTest, TheStatBlockCardShowsItsSystemsRows) {
  const auto document = bionicDocument(
      R"({"type":"stat_block","id":"s","system":"dnd5e","fields":{"name":"Wolf","ac":"13","hp":"11"}})");
  BionicReadOnlyView view(document, {}, theme);
  view.resize(600, 800);
  view.buildVisible();
  ASSERT_EQ(view.entryCount(), 1);
  auto* card = dynamic_cast<BionicCardWidget*>(view.entryWidget(0));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title(), "Wolf");
  QStringList rows;
  // The accessible name carries a row's label and value as one string, so the row can be checked
  // without knowing how its parts are laid out.
  for (QLabel* row : card->findChildren<QLabel*>("statBlockRow")) rows << row->accessibleName();
  EXPECT_EQ(rows, (QStringList{"Armor Class 13", "Hit Points 11"}));
}

// List items take font and size from the reading settings: 22 replaces the base size of 16.
// Without settings the base size passes through, as 18 does here, and the family stays unset.
// Paragraph runs keep size 16 and no family.
TEST_F(BionicViewTest, ReadingSettingsReachListItemsOnly) {
  settings::DyslexiaSettings on;
  on.enabled = true;
  on.font = settings::DyslexiaFont::openDyslexic;
  on.fontSize = 22;
  const BionicTextLook list = bionicListBaseLook(on, 16, theme);
  EXPECT_EQ(list.family, QString("OpenDyslexic"));
  EXPECT_EQ(list.size, 22);
  EXPECT_EQ(bionicListBaseLook(std::nullopt, 18, theme).size, 18);
  EXPECT_FALSE(bionicListBaseLook(std::nullopt, 18, theme).family);

  const auto document = bionicDocument(R"({"type":"paragraph","id":"p","text":"Words here"})");
  const auto* node = dynamic_cast<const editor::ParagraphNode*>(document->getNodeAt(0).get());
  for (const BionicStyledRun& run : bionicParagraphRuns(*node, BionicReadingMode::normal, false, theme)) {
    EXPECT_EQ(run.look.size, 16);
    EXPECT_FALSE(run.look.family);
  }
}

// Guards the lazy building of rows: all 3000 paragraphs count as entries, but fewer than 200 may
// have widgets after the first show.
TEST_F(BionicViewTest, ALongDocumentBuildsOnlyWhatIsNearTheViewport) {
  std::string nodes;
  for (int i = 0; i < 3000; ++i) {
    if (i) nodes += ",";
    nodes += R"({"type":"paragraph","id":"p)" + std::to_string(i) + R"(","text":"A short line of text."})";
  }
  BionicReadOnlyView view(bionicDocument(nodes), {}, theme);
  view.resize(600, 600);
  view.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(view.entryCount(), 3000);
  EXPECT_GT(view.builtCount(), 0);
  EXPECT_LT(view.builtCount(), 200);
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  // Reads the maximum again, since building rows at the first stop can change the scroll range and
  // leave the view short of the new end.
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  // The cast also fails on a null widget, so this proves that the last paragraph was built.
  EXPECT_TRUE(dynamic_cast<BionicParagraphWidget*>(view.entryWidget(2999)));
  // Having visited both ends, the view may hold more widgets than before, but still far fewer than
  // the document has paragraphs.
  EXPECT_LT(view.builtCount(), 400);
}

}  // namespace
}  // namespace tellwick::editing
