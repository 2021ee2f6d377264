// The module chapters' fenced tabletop blocks become the editor's tabletop
// blocks, keep them through the module's Markdown, and no sample chapter
// leaves one as raw text.

#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/documents/domain/usecases/tabletop_fences.h"
#include "features/export/domain/serializers/document_to_blocks_serializer.h"
#include "features/export/data/ymra/ymra_content_exporter.h"
#include "features/samples/data/system_samples.h"
#include "features/samples/data/ymra_test_project.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::samples {
namespace {

// Reads fenced Markdown into the editor's document JSON, lifts the tabletop fences in it to typed
// nodes, and compares those nodes with expected JSON, with a second reading, or with what the
// serializers produce. One table of cases drives the conversion, the Markdown round trip and the
// editor save, so a new fence kind added there is tested in all three. The last test uses a
// fixture with a temporary database, seeds the tabletop samples into it and scans their stored
// chapters. A parse failure in this helper is recorded without stopping the test and gives an
// empty array, so callers check the size before they index.
Json liftedNodes(const QString& markdown) {
  auto parsed = parseJson(std::string_view(editor::liftTabletopFences(editor::DocumentSerializer::fromMarkdown(markdown))));
  EXPECT_TRUE(parsed.ok());
  return parsed.ok() ? parsed.value()["nodes"] : Json::array();
}

// A node without its id, which every reading makes afresh.
Json withoutId(Json node) {
  // The node was passed by value, so the caller's node keeps its id.
  node.erase("id");
  return node;
}

// The strings are literals, so the pointers stay valid for the whole run and the cases can be
// shared between tests.
struct FenceCase {
  const char* name;
  const char* markdown;
  const char* expected;  // the node, without its id
};

// Span ends are inclusive: "The rain falls on " is 18 characters long, so the ten letters of
// Thornhaven run from 18 to 27. A single line break in a body becomes a space. A blank line stays
// as two newlines in a note but as one in an encounter, which puts "Terrain:" at 36, after 35
// characters and the newline. A note keeps its reference marker as written, while read-aloud text
// turns it into a span. Without a title attribute a note is called "GM Note".
const FenceCase kFenceCases[] = {
    {"read-aloud",
     ":::read-aloud\nThe rain falls on\n{@location loc_town|Thornhaven}.\n:::",
     R"({"type":"blockquote","text":{"text":"The rain falls on Thornhaven.","spans":[{"start":18,"end":27,)"
     R"("attribution":{"type":"entity_ref","entityType":"location","entityId":"loc_town"}}]},)"
     R"("extraMetadata":{"ttrpgBlockType":"readAloudBox"}})"},
    {"gm-note",
     ":::gm-note\nGuide Note: {@npc npc_a|The Stranger} watches\nfrom the porch [RS 25 SENSE].\n:::",
     R"({"type":"dm_note","noteText":"Guide Note: {@npc npc_a|The Stranger} watches from the porch [RS 25 SENSE].",)"
     R"("gmTitle":"GM Note","isCollapsed":false})"},
    {"gm-note with a title", ":::gm-note{title=\"Keeper\"}\nFirst.\n\nSecond.\n:::",
     R"({"type":"dm_note","noteText":"First.\n\nSecond.","gmTitle":"Keeper","isCollapsed":false})"},
    {"encounter",
     ":::encounter{difficulty=\"moderate\" tier=\"1\"}\n**Creatures:** 3x Giant Spider (Tier 1)\n\n"
     "**Terrain:** Webs\n:::",
     R"({"type":"paragraph","text":{"text":"Creatures: 3x Giant Spider (Tier 1)\nTerrain: Webs","spans":[)"
     R"({"start":0,"end":9,"attribution":{"type":"bold"}},{"start":36,"end":43,"attribution":{"type":"bold"}}]},)"
     R"("extraMetadata":{"difficulty":"moderate","tier":"1","ttrpgBlockType":"encounter"}})"},
    {"affiliation",
     ":::affiliation{name=\"The Night Watch\" type=\"Renown\" change=\"+2\"}\nFreeing the farmers earns\nthanks.\n:::",
     R"({"type":"affiliation","fields":{"affiliation_name":"The Night Watch","affiliation_type":"Renown",)"
     R"("change":"+2","reason":"Freeing the farmers earns thanks."},"isCollapsed":false})"},
};

TEST(SampleTabletopBlocks, EachFenceKindBecomesItsEditorBlock) {
  for (const FenceCase& c : kFenceCases) {
    SCOPED_TRACE(c.name);
    const Json nodes = liftedNodes(QString::fromUtf8(c.markdown));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_TRUE(nodes[0].contains("id"));
    // The whole node is compared, so an unexpected extra key fails as well as a missing one.
    EXPECT_EQ(withoutId(nodes[0]), parseJson(std::string_view(c.expected)).value());
  }
}

// Covers a fence of another kind and two whose bodies hold a table. Each must remain one fenced
// node, so nothing in it is dropped or split up.
TEST(SampleTabletopBlocks, OtherFencesAndBodiesWithMoreThanTextStayAsWritten) {
  for (const char* markdown : {"::: {.callout-note}\nNote\n:::", ":::read-aloud\n| a | b |\n|---|---|\n| 1 | 2 |\n:::",
                               ":::stat-block{name=\"Ogre\"}\n| HP | 30 |\n:::"}) {
    SCOPED_TRACE(markdown);
    const Json nodes = liftedNodes(QString::fromUtf8(markdown));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]["type"], "quarto_fenced_div");
  }
  // Input that does not parse comes back unchanged instead of failing.
  EXPECT_EQ(editor::liftTabletopFences("not json"), "not json");
}

TEST(SampleTabletopBlocks, TheModuleMarkdownGivesTheSameBlocksBack) {
  QString markdown = QStringLiteral("# Woods\n\n");
  // The blank line after each fence keeps neighbouring blocks apart when they share one document.
  for (const FenceCase& c : kFenceCases) markdown += QString::fromUtf8(c.markdown) + QStringLiteral("\n\n");
  const Json first = liftedNodes(markdown);
  // The exporter takes a whole document, so the bare node array is wrapped in an object again.
  const auto written = exporting::ymra::YmraContentExporter::toYmraMarkdown(dumpJson(Json{{"nodes", first}}));
  ASSERT_TRUE(written);
  const Json again = liftedNodes(*written);
  // Stops here on a different count, since the loop indexes both arrays by the same position.
  ASSERT_EQ(again.size(), first.size()) << written->toStdString();
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(withoutId(again[i]), withoutId(first[i])) << written->toStdString();
  }
  // The encounter keeps its attributes and lines in the module.
  EXPECT_TRUE(written->contains(QStringLiteral(":::encounter{difficulty=\"moderate\" tier=\"1\"}\n"
                                               "**Creatures:** 3x Giant Spider (Tier 1)\n\n**Terrain:** Webs\n:::")))
      << written->toStdString();
}

// The id is compared here too, because the editor loads these very nodes and does not read the
// Markdown afresh. The check runs one way: the editor may add keys of its own, but a key it drops
// reads as null and differs from the value that was lifted.
TEST(SampleTabletopBlocks, TheEditorSavesEachBlockAsItReadIt) {
  for (const FenceCase& c : kFenceCases) {
    SCOPED_TRACE(c.name);
    const Json lifted = liftedNodes(QString::fromUtf8(c.markdown));
    auto document = editor::DocumentSerializer::fromJsonFlexible(dumpJson(Json{{"nodes", lifted}}));
    ASSERT_TRUE(document);
    auto saved = parseJson(std::string_view(editor::DocumentSerializer::toJson(*document.value())));
    ASSERT_TRUE(saved.ok());
    ASSERT_EQ(saved.value()["nodes"].size(), 1u);
    const Json& node = saved.value()["nodes"][0];
    // Every value the block was read with is saved again, the marker and the
    // encounter's difficulty and tier among them.
    for (const auto& [key, value] : lifted[0].items()) EXPECT_EQ(node.value(key, Json()), value) << key;
  }
}

// The same encounter reaches the serializer twice, once as the raw fenced node and once lifted to
// a paragraph with metadata. Both routes must give one export block that agrees in text and
// details.
TEST(SampleTabletopBlocks, ALiftedEncounterCompilesAsTheFencedOne) {
  const char* fence = ":::encounter{difficulty=\"hard\" tier=\"2\"}\n**Creatures:** 2x Sentinel\n\n"
                      "**Terrain:** Rubble\n:::";
  const exporting::DocumentToBlocksSerializer serializer(exporting::WritingLayoutType::prose, false);
  const auto fenced = serializer.serialize(editor::DocumentSerializer::fromMarkdown(QString::fromUtf8(fence)));
  const auto lifted = serializer.serialize(
      editor::liftTabletopFences(editor::DocumentSerializer::fromMarkdown(QString::fromUtf8(fence))));
  ASSERT_TRUE(fenced && lifted);
  ASSERT_EQ(fenced.value().size(), 1u);
  ASSERT_EQ(lifted.value().size(), 1u);
  const exporting::ExportBlock& a = fenced.value()[0];
  const exporting::ExportBlock& b = lifted.value()[0];
  EXPECT_EQ(b.type, exporting::ExportBlockType::encounterBlock);
  EXPECT_EQ(b.text, a.text);
  for (const char* key : {"difficulty", "tier", "creatures", "terrain"}) {
    // The null default makes a key missing from just one side show up as a difference.
    EXPECT_EQ(b.metadata.value(key, Json()), a.metadata.value(key, Json())) << key;
  }
}

class SampleChaptersTest : public tellwick::testing::TempDirTest {
 protected:
  // The order matters: the base class comes first because path() is used for the database file,
  // and the handle is initialized before its connection is handed to the app database.
  void SetUp() override {
    TempDirTest::SetUp();
    handle_ = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("library.db"));
    ASSERT_TRUE(handle_->initialize());
    db_ = database::AppDatabase::powersync(handle_->connection(), handle_.get());
    ASSERT_TRUE(db_->ensureOpen());
  }
  // Tears down in reverse: the app database holds the handle's connection and a raw pointer to it,
  // so it goes before the handle, and both go before the base class cleans up.
  void TearDown() override {
    db_.reset();
    handle_.reset();
    TempDirTest::TearDown();
  }
  // Declared before db_, so that member destruction also releases the app database first.
  std::unique_ptr<sync::SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
  std::shared_ptr<InMemoryPreferenceStore> preferences_ = std::make_shared<InMemoryPreferenceStore>();
};

TEST_F(SampleChaptersTest, NoTabletopSampleShowsAFenceOrAMarkerAsText) {
  QStringList keys{QStringLiteral("qob_full")};
  keys << availableSeedSystemKeys();
  // Tallied across all samples together, since a single sample need not use every kind.
  std::map<std::string, int> kinds;
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    // This key has a creator of its own; the other keys go through the shared one. All are seeded
    // into the same database, and the project id keeps their rows apart.
    auto seeded = key == u"qob_full" ? createYmraTestProject(*db_, preferences_, QStringLiteral("u1"))
                                     : createSystemTestProject(*db_, preferences_, key, QStringLiteral("u1"));
    ASSERT_TRUE(seeded.ok()) << seeded.error().message.toStdString();
    auto rows = database::DocumentOperations(*db_).getDocumentsByProject(seeded.value().projectId);
    ASSERT_TRUE(rows.ok());
    for (const auto& entry : rows.value()) {
      const binder::DocumentEntity row = binder::DocumentEntity::fromEntry(entry);
      if (row.content.empty()) continue;
      auto doc = parseJson(std::string_view(row.content));
      // Documents without a node list have nothing to check and are passed over.
      if (!doc.ok() || !doc.value().is_object() || !doc.value().contains("nodes")) continue;
      for (const Json& node : doc.value()["nodes"]) {
        const std::string type = node.value("type", std::string());
        EXPECT_NE(type, "quarto_fenced_div") << row.title << ": " << dumpJson(node);
        // Read-aloud boxes and encounters are stored as ordinary blockquotes and paragraphs, so
        // only the metadata tells their kind.
        if (node.contains("extraMetadata")) kinds[node["extraMetadata"].value("ttrpgBlockType", type)]++;
        // Notes and affiliations are known by their node type instead.
        if (type == "dm_note" || type == "affiliation") kinds[type]++;
      }
      // What the editor shows as text: markers are references, fences blocks.
      for (const Json& node : doc.value()["nodes"]) {
        // A note's body is in "noteText", where a raw marker is allowed, so it is not held to the
        // checks below.
        if (!node.contains("text")) continue;
        const QString shown = editor::DocumentSerializer::deserializeSpannedText(&node["text"]).plainText();
        EXPECT_FALSE(shown.contains(QStringLiteral("{@"))) << row.title;
        EXPECT_FALSE(shown.contains(QStringLiteral(":::"))) << row.title;
      }
    }
  }
  // Every kind the samples' chapters write.
  for (const char* kind : {"readAloudBox", "encounter", "dm_note", "affiliation"}) EXPECT_GT(kinds[kind], 0) << kind;
}

}  // namespace
}  // namespace tellwick::samples
