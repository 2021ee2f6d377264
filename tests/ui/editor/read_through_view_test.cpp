/*
 * Builds ReadThroughView widgets directly from lists of documents and reads back what they show:
 * section texts, status bar texts, the current index and two build counters. Inputs go in through
 * the constructor or, later, through setInputs, which may or may not lead to a new column. The
 * scrolling test depends on real geometry, so it shows the view and waits for its exposure before
 * measuring a section. The counters tell a rebuilt column or status bar from one left alone, which
 * the visible result could not show.
 */
#include "features/editor/presentation/panels/read_through_view.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/theme/app_theme.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

binder::DocumentEntity readingDocument(const std::string& id, const std::string& content, std::int64_t words = 0) {
  binder::DocumentEntity d;
  d.id = id;
  d.title = "Title " + id;
  d.content = content;
  d.wordCount = words;
  return d;
}

// The text goes into the JSON unescaped, so a quote, a backslash or a raw newline in it would
// break the document.
std::string readingJson(const std::string& text) {
  return R"({"version":1,"nodes":[{"type":"paragraph","id":"n","text":{"text":")" + text + R"(","spans":[]}}]})";
}

TEST(ReadThroughViewTest, TextShownForEachKindOfStoredContent) {
  const struct {
    const char* name;
    std::string content;
    QString shown;
  } cases[] = {
      {"document JSON gives its plain text", readingJson("It was dark."), "It was dark."},
      {"empty content", "", "(No content)"},
      {"JSON without any text", R"({"version":1,"nodes":[]})", "(No content)"},
      {"plain text as stored", "Line one\n# not a heading", "Line one\n# not a heading"},
      {"JSON without version and nodes as stored", R"({"document":[]})", R"({"document":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadThroughView view(AppTheme::lightTheme(), {.documents = {readingDocument("a", c.content, 3)}});
    EXPECT_EQ(view.sectionText(0)->property("plainText").toString(), c.shown);
    // The right side is true just for the two placeholder cases, so this also checks that stored
    // text is not italic.
    EXPECT_EQ(view.sectionText(0)->font().italic(), c.shown == "(No content)");
  }
}

TEST(ReadThroughViewTest, StatusBarCountsAndTheEmptyFolder) {
  ReadThroughView one(AppTheme::lightTheme(),
                      {.documents = {readingDocument("a", "Text", 120)}, .scopeLabel = QStringLiteral("Root")});
  one.resize(900, 600);
  one.show();
  EXPECT_EQ(one.statusTexts(), QStringList({"Read-through", "Root", "1 of 1", "Read-only", "1 docs", "120 words"}));
  EXPECT_EQ(one.separatorCount(), 0);

  ReadThroughView two(AppTheme::lightTheme(), {.documents = {readingDocument("a", "x", 5), readingDocument("b", "y", 7)}});
  // No scope label was given, so the list is one entry shorter instead of holding an empty text.
  // The word count is the sum over the documents, 5 + 7 = 12.
  EXPECT_EQ(two.statusTexts(), QStringList({"Read-through", "1 of 2", "Read-only", "2 docs", "12 words"}));
  EXPECT_EQ(two.separatorCount(), 1);

  ReadThroughView empty(AppTheme::darkTheme(), {});
  empty.resize(900, 600);
  empty.show();
  EXPECT_TRUE(empty.showsEmptyMessage());
  EXPECT_FALSE(empty.statusBar()->isVisible());
  QStringList texts;
  // findChildren also returns hidden labels, so visibility is checked before a text counts as
  // shown.
  for (QLabel* label : empty.findChildren<QLabel*>()) {
    if (label->isVisible()) texts << label->text();
  }
  EXPECT_TRUE(texts.contains("No documents in this folder"));
  EXPECT_TRUE(texts.contains("Add documents to see them here"));
}

TEST(ReadThroughViewTest, TheCurrentDocumentTurnsAt200PixelsAndOnlyTheStatusBarFollows) {
  std::vector<binder::DocumentEntity> documents;
  for (int i = 0; i < 3; ++i) {
    documents.push_back(readingDocument(std::to_string(i), std::string(3000, 'w').replace(0, 1, "A"), 10));
  }
  // Long texts that wrap: give them spaces.
  for (auto& d : documents) {
    // Spaces go to positions 5, 11, 17 and so on, which leaves words of five letters with a place
    // to wrap after each.
    for (std::size_t p = 5; p < d.content.size(); p += 6) d.content[p] = ' ';
  }
  // Declared before the view, so it outlives the callbacks that hold a reference to it.
  std::vector<std::string> opened;
  ReadThroughView view(AppTheme::lightTheme(), {.documents = documents, .onOpenDocument = [&](const std::string& id) {
                                                  opened.push_back(id);
                                                }});
  view.resize(900, 600);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const int builds = view.columnBuilds();
  QScrollBar* bar = view.scrollArea()->verticalScrollBar();
  // Measures afresh on each call, since a scroll step moves the sections; y counts from the view's
  // own top edge.
  const auto topOf = [&](int i) { return view.section(i)->mapTo(&view, QPoint(0, 0)).y(); };
  // Section 1 must start below the 200 pixel mark, or document 0 would not be the current one when
  // the steps below begin.
  ASSERT_GT(topOf(1), 200);
  // Raising the bar by n lifts the sections by n pixels, so this leaves the top at 201: from a top
  // of 900 the bar moves 699.
  bar->setValue(bar->value() + topOf(1) - 201);
  EXPECT_EQ(topOf(1), 201);
  EXPECT_EQ(view.currentIndex(), 0);
  const int statusBuilds = view.statusBuilds();
  // One more pixel brings the top from 201 to 200, the first position at which document 1 is
  // current.
  bar->setValue(bar->value() + 1);
  EXPECT_EQ(view.currentIndex(), 1);
  EXPECT_TRUE(view.statusTexts().contains("2 of 3"));
  EXPECT_EQ(view.statusBuilds(), statusBuilds + 1);
  bar->setValue(bar->value() + 5);  // the same document: nothing rebuilt
  EXPECT_EQ(view.statusBuilds(), statusBuilds + 1);
  EXPECT_EQ(view.columnBuilds(), builds);

  // The same list again keeps the column; one as long keeps the index; a longer one starts over.
  view.setInputs({.documents = documents});
  // The callback was left out this time, and that alone does not count as a changed list.
  EXPECT_EQ(view.columnBuilds(), builds);
  documents[2].content = "Changed.";
  view.setInputs({.documents = documents, .onOpenDocument = [&](const std::string& id) { opened.push_back(id); }});
  EXPECT_EQ(view.columnBuilds(), builds + 1);
  EXPECT_EQ(view.sectionText(2)->property("plainText").toString(), "Changed.");
  EXPECT_EQ(view.currentIndex(), 1);
  documents.push_back(readingDocument("3", "More."));
  view.setInputs({.documents = documents, .onOpenDocument = [&](const std::string& id) { opened.push_back(id); }});
  EXPECT_EQ(view.currentIndex(), 0);

  // A heading click opens its document.
  QTest::mouseClick(view.heading(1), Qt::LeftButton, {}, QPoint(20, 8));
  // The whole vector is compared, so an id reported during the scrolling or the setInputs calls
  // above would fail here too.
  EXPECT_EQ(opened, std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace tellwick::editor
