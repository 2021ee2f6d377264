// The device preview's pages and the preview PDF's page map.

#include <gtest/gtest.h>

#include <tuple>

#include "features/export/domain/usecases/preview/content_snapshot.h"
#include "features/export/domain/usecases/preview/page_simulator.h"
#include "platform/json/json.h"

namespace tellwick::exporting {
namespace {

using binder::DocumentEntity;

// Checks three parts of the preview: the map from page index to document, the simulated pages for
// a device, and the state that holds the chosen device and page. Documents and settings are built
// in memory, and the results are flattened into ids or strings so that a whole layout can be
// compared at once. Settings take their document ids from the vector as it stands when they are
// built, so the documents have to be complete by then.
DocumentEntity simDoc(const char* id, std::int64_t words, std::string content = {}) {
  DocumentEntity d;
  d.id = id;
  d.title = std::string("Doc ") + id;
  d.wordCount = words;
  d.content = std::move(content);
  return d;
}

std::string nodesJson(int count) {
  Json nodes = Json::array();
  for (int i = 0; i < count; ++i) nodes.push_back({{"id", "n" + std::to_string(i)}, {"type", "paragraph"}});
  return dumpJson(Json{{"nodes", nodes}});
}

TEST(ContentSnapshot, PagesSpreadOverTheDocumentsByWords) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> words;
    int pageCount;
    bool titlePage;
    std::vector<QString> pageDocuments;
  };
  const QString t = kTitlePageRangeId;
  // Each document first gets one page, then the rest go by words. With 11 pages the title takes
  // one and a, b and c one each, leaving 7: shares 0.7, 2.1 and 4.2 give 0, 2 and 4 whole pages,
  // and the last goes to a, whose remainder is largest, so the counts are 2, 3 and 5. Equal
  // remainders favour the earlier document, and with too few pages the later ones get none.
  for (const Case& c : std::vector<Case>{
           {"one page: the title page alone", {100}, 1, true, {t}},
           {"100, 300 and 600 words over 11 pages", {100, 300, 600}, 11, true,
            {t, "a", "a", "b", "b", "b", "c", "c", "c", "c", "c"}},
           {"two documents, two pages", {10, 10}, 2, true, {t, "a"}},
           {"no words: even shares, the first take the surplus", {0, 0, 0}, 6, true, {t, "a", "a", "b", "b", "c"}},
           {"no title page: the first document starts", {100, 100}, 3, false, {"a", "a", "b"}},
           {"no pages", {100}, 0, true, {}},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<DocumentEntity> docs;
    const char* ids[] = {"a", "b", "c"};
    for (std::size_t i = 0; i < c.words.size(); ++i) docs.push_back(simDoc(ids[i], c.words[i]));
    const ContentSnapshot snapshot = ContentSnapshotService::buildSnapshot(docs, c.pageCount, c.titlePage);
    std::vector<QString> got;
    for (const PageContentRange& r : snapshot.ranges()) {
      EXPECT_EQ(r.pageIndex, int(got.size()));
      got.push_back(r.documentId);
    }
    EXPECT_EQ(got, c.pageDocuments);
  }
  // Without documents the snapshot is empty even though five pages were asked for; no title page
  // range is made either.
  EXPECT_TRUE(ContentSnapshotService::buildSnapshot({}, 5).isEmpty());
}

TEST(ContentSnapshot, ThePagesOwnNodesWinOverSharesWhenTheCompileGivesThem) {
  const std::vector<DocumentEntity> docs = {simDoc("a", 10, nodesJson(10)), simDoc("b", 10, nodesJson(4))};
  // One entry per page: document id, first node, last node. Word shares would split the four pages
  // after the title as a, a, b, b, so a third page for a shows that these entries were used.
  const std::vector<PreviewPageNodes> nodes = {
      {}, {"a", "n0", "n2"}, {"a", "n3", "n9"}, {}, {"b", "n0", "n3"}};
  const ContentSnapshot snapshot = ContentSnapshotService::buildSnapshot(docs, 5, true, nodes);
  std::vector<std::tuple<QString, QString, QString>> got;
  for (const PageContentRange& r : snapshot.ranges()) got.emplace_back(r.documentId, r.startNodeId, r.endNodeId);
  // The title page stays the title page; a page showing no node (a laid-out
  // page without text) keeps the document before it.
  EXPECT_EQ(got, (std::vector<std::tuple<QString, QString, QString>>{{kTitlePageRangeId, "", ""},
                                                                     {"a", "n0", "n2"},
                                                                     {"a", "n3", "n9"},
                                                                     {"a", "", ""},
                                                                     {"b", "n0", "n3"}}));
  EXPECT_EQ(snapshot.getContentRange(4)->documentTitle, QStringLiteral("Doc b"));
  // A map of another length than the pages is not the compile's: shares again.
  EXPECT_EQ(ContentSnapshotService::buildSnapshot(docs, 5, true, {{"b", "x", "y"}}).getContentRange(1)->documentId,
            QStringLiteral("a"));
}

// Document b has no words, yet it keeps the one page each document gets first; the two pages left
// then go to a. That puts a on pages 1 to 3 and b on page 4.
TEST(ContentSnapshot, NodeRangesChaptersAndLookUp) {
  const ContentSnapshot snapshot =
      ContentSnapshotService::buildSnapshot({simDoc("a", 10, nodesJson(10)), simDoc("b", 0, "plain text")}, 5);
  std::vector<std::pair<QString, QString>> ends;
  for (int p = 1; p <= 3; ++p) {
    const auto r = snapshot.getContentRange(p);
    ASSERT_TRUE(r);
    ends.emplace_back(r->startNodeId, r->endNodeId);
  }
  // Ten ids over three pages: 0-3, 3-6, 6-9.
  EXPECT_EQ(ends, (std::vector<std::pair<QString, QString>>{{"n0", "n3"}, {"n3", "n6"}, {"n6", "n9"}}));
  EXPECT_EQ(snapshot.getContentRange(4)->startNodeId, QString());
  EXPECT_FALSE(snapshot.getContentRange(5));
  EXPECT_FALSE(snapshot.getContentRange(-1));
  EXPECT_EQ(snapshot.chapters(), (std::vector<SnapshotChapter>{{kTitlePageRangeId, 0, "Title Page"},
                                                               {"a", 1, "Doc a"},
                                                               {"b", 4, "Doc b"}}));
}

// Title page and contents are switched off so a test sees only document pages unless it turns them
// on. The ids are read from the vector now; a document added later is not included.
CompileSettings simSettings(std::vector<DocumentEntity>& docs) {
  CompileSettings s;
  s.includeTitlePage = false;
  s.includeTableOfContents = false;
  for (const auto& d : docs) s.includedDocumentIds.insert(QString::fromStdString(d.id));
  return s;
}

TEST(PageSimulator, CapacityPerDeviceAndWithinBoundsForAnySettings) {
  struct Case {
    const char* name;
    DevicePreset device;
    double fontSize, lineHeight, margin;
    int lines, chars;
  };
  // A letter page is 612 by 792 points. Margins of 72 leave 468 by 648: at 12 × 1.5 = 18 points a
  // line that is 36 lines, and 78 characters means 6 points each. The other rows meet the limits,
  // 10 to 80 lines and 20 to 120 characters: a zero divisor ends at the upper one, a negative size
  // or negative space at the lower, even when the font size is 0.
  for (const Case& c : std::vector<Case>{
           {"letter defaults", DevicePreset::letter, 12, 1.5, 72, 36, 78},
           {"kindle", DevicePreset::kindle, 12, 1.5, 72, 32, 60},
           {"font size 0", DevicePreset::kindle, 0, 1.5, 72, 80, 120},
           {"negative font size", DevicePreset::kindle, -3, 1.5, 72, 10, 20},
           {"line height 0", DevicePreset::kindle, 12, 0, 72, 80, 60},
           {"margins larger than the page", DevicePreset::kindle, 12, 1.5, 1000, 10, 20},
           {"font size 0 and margins larger than the page", DevicePreset::a4, 0, 1.5, 1000, 10, 20},
       }) {
    SCOPED_TRACE(c.name);
    CompileSettings s;
    s.fontSize = c.fontSize;
    s.lineHeight = c.lineHeight;
    s.margins = {c.margin, c.margin, c.margin, c.margin};
    // One unbroken run of 500 letters is longer than the widest line of 120 and offers no space to
    // wrap at; paginating it must still end and give a page.
    std::vector<DocumentEntity> docs{simDoc("a", 3, std::string(500, 'w'))};
    s.includedDocumentIds.insert("a");
    const PageSimulator sim(s, c.device, docs);
    EXPECT_EQ(sim.linesPerPage(), c.lines);
    EXPECT_EQ(sim.charactersPerLine(), c.chars);
    EXPECT_FALSE(sim.paginate().empty());
  }
  EXPECT_EQ(devicePresetInfo(DevicePreset::kindle).label, QStringLiteral("Kindle"));
}

// Turns each page into its number, a colon and its element texts joined by bars, such as 1:Doc
// a|Line one. Element types are not part of the string.
QStringList simTexts(const std::vector<SimulatedPage>& pages) {
  QStringList out;
  for (const SimulatedPage& p : pages) {
    QStringList page;
    for (const SimulatedElement& e : p.elements) page << e.text;
    out << QString::number(p.pageNumber) + QLatin1Char(':') + page.join(QLatin1Char('|'));
  }
  return out;
}

TEST(PageSimulator, ElementsAndPageBreaks) {
  // Nothing to show: one empty page numbered 1.
  std::vector<DocumentEntity> none;
  const auto empty = PageSimulator(simSettings(none), DevicePreset::kindle, none).paginate();
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].pageNumber, 1);
  EXPECT_TRUE(empty[0].elements.empty());

  // Blank lines vanish and the ends of lines are trimmed. In the second document the bare 5 among
  // the nodes is no object and leaves no trace in the pages.
  std::vector<DocumentEntity> docs{simDoc("a", 3, "Line one\n\n  Line two  "),
                                   simDoc("b", 3, R"({"nodes":[{"type":"paragraph","text":{"text":"Node text"}},
                                       {"type":"npc_dialogue","npcName":"Ann","dialogueText":"Hi"},
                                       {"type":"random_table","rows":[1,2]}, 5]})")};
  DocumentEntity folder = simDoc("f", 0);
  folder.isFolder = true;
  docs.push_back(folder);
  for (std::size_t i = 0; i < docs.size(); ++i) docs[i].sortOrder = std::int64_t(i);
  // Built after the folder was added, so the folder's id is included too; it still yields neither
  // a page nor a contents line.
  CompileSettings s = simSettings(docs);
  s.includeTitlePage = true;
  s.customTitle = QStringLiteral("Tide");
  s.authorName = QStringLiteral("Ann");
  s.includeTableOfContents = true;
  // A PDF has no contents page, so its preview shows none; an eBook has one.
  EXPECT_EQ(simTexts(PageSimulator(s, DevicePreset::kindle, docs).paginate()).join(QLatin1Char(' ')).count(
                QLatin1String("Table of Contents")),
            0);
  s.format = ExportFormat::epub;
  EXPECT_EQ(simTexts(PageSimulator(s, DevicePreset::kindle, docs).paginate()),
            (QStringList{"1:Tide", "2:by Ann", "3:Table of Contents|Doc a|Doc b", "4:Doc a|Line one|Line two|* * *",
                         "5:Doc b|Node text|Ann: Hi|Random Table (2 entries)"}));
  // Without chapter page breaks the pages fill up to their capacity.
  s.chapterPageBreaks = false;
  s.includeTitlePage = false;
  s.includeTableOfContents = false;
  // The custom marker replaces the default three stars. It stands between the documents, not after
  // the last one, and all eight texts fit on one page.
  s.sceneBreakMarker = QStringLiteral("#");
  EXPECT_EQ(simTexts(PageSimulator(s, DevicePreset::kindle, docs).paginate()),
            (QStringList{"1:Doc a|Line one|Line two|#|Doc b|Node text|Ann: Hi|Random Table (2 entries)"}));
}

TEST(PageSimulator, DocumentsUnderTwoFoldersInBinderOrder) {
  // Stored order puts the second folder's child first; the binder tree decides.
  DocumentEntity one = simDoc("one", 1), two = simDoc("two", 1);
  one.isFolder = two.isFolder = true;
  one.sortOrder = 0;
  two.sortOrder = 1;
  DocumentEntity underTwo = simDoc("b", 1), underOne = simDoc("a", 1);
  underTwo.parentId = "two";
  underOne.parentId = "one";
  underTwo.depth = underOne.depth = 1;
  std::vector<DocumentEntity> docs{underTwo, two, underOne, one};
  CompileSettings s = simSettings(docs);
  s.sceneBreaks = false;
  EXPECT_EQ(simTexts(PageSimulator(s, DevicePreset::letter, docs).paginate()), (QStringList{"1:Doc a", "2:Doc b"}));
}

TEST(PageSimulator, PlainTextAndNodeTexts) {
  struct Case {
    std::string content;
    QString text;
  };
  // Text that is not a JSON object is returned as it is, and so is an object whose nodes value is
  // not an array; an object without nodes gives nothing. Texts of several nodes are joined by line
  // breaks, and the fields used depend on the node type.
  for (const Case& c : std::vector<Case>{
           {"", ""},
           {"Plain words\nmore", "Plain words\nmore"},
           {"[1,2]", "[1,2]"},
           {R"({"other":1})", ""},
           {R"({"nodes":"x"})", R"({"nodes":"x"})"},
           {R"({"nodes":[{"type":"stat_block","name":"Wolf","fields":{"AC":"12"}}]})", "Wolf, AC: 12"},
           {R"({"nodes":[{"type":"room_entry","roomName":"Hall","description":"Dark"}]})", "Hall \u2014 Dark"},
           {R"({"nodes":[{"type":"quarto_fenced_div","innerContent":"  inner  "}]})", "inner"},
           {R"({"nodes":[{"type":"item","fields":{"name":"Rope","description":"Long"}}]})", "Rope: Long"},
           {R"({"nodes":[{"type":"ability","fields":{"name":"Dash","effect":"Fast"}}]})", "Dash: Fast"},
           {R"({"nodes":[{"type":"recipe","fields":{"name":"Stew"}},{"type":"dm_note","noteText":"Secret"}]})",
            "Stew\nSecret"},
       }) {
    EXPECT_EQ(PageSimulator::extractPlainText(c.content), c.text) << c.content;
  }
}

TEST(ExportPreviewState, DeviceChoiceAndCurrentPage) {
  std::vector<DocumentEntity> docs{simDoc("a", 1, "x"), simDoc("b", 1, "y"), simDoc("c", 1, "z")};
  ExportPreviewState state(simSettings(docs), docs);
  EXPECT_EQ(state.device(), DevicePreset::kindle);
  ASSERT_EQ(state.pages().size(), 3u);
  // Three documents make three pages, so the last index is 2 and a request for 7 is held there.
  state.setCurrentPage(7);
  EXPECT_EQ(state.currentPage(), 2);
  // Choosing another device goes back to page 0, since another page size can break the text
  // elsewhere.
  state.selectDevice(DevicePreset::a4);
  EXPECT_EQ(state.device(), DevicePreset::a4);
  EXPECT_EQ(state.currentPage(), 0);
}

}  // namespace
}  // namespace tellwick::exporting
