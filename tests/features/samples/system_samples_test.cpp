#include <gmock/gmock.h>

#include <QTimeZone>
#include <set>

#include "core/database/app_database.h"
#include "core/database/operations/layout_operations.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/samples/data/sample_writers.h"
#include "features/samples/data/seed_ids.h"
#include "features/samples/data/system_samples.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::samples {
namespace {

using ::testing::ElementsAre;

class SystemSamplesTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    handle_ = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("library.db"));
    ASSERT_TRUE(handle_->initialize());
    db_ = database::AppDatabase::powersync(handle_->connection(), handle_.get());
    ASSERT_TRUE(db_->ensureOpen());
  }
  void TearDown() override {
    db_.reset();
    handle_.reset();
    TempDirTest::TearDown();
  }
  std::int64_t scalar(const std::string& statement, const std::vector<sql::Value>& args = {}) {
    auto row = db_->connection().selectOne(statement, args);
    EXPECT_TRUE(row.ok() && row.value());
    return row.ok() && row.value() ? row.value()->at(0).asInt() : -1;
  }

  std::unique_ptr<sync::SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
  std::shared_ptr<InMemoryPreferenceStore> preferences_ = std::make_shared<InMemoryPreferenceStore>();
};

TEST(SystemSeedIdsTest, TheSystemNamespace) {
  // uuid.uuid5(uuid.NAMESPACE_URL, "tellwick:system-test:<key>:u1/<name>")
  struct Case {
    const char* key;
    const char* name;
    const char* id;
  };
  const Case cases[] = {
      {"dnd5e", "proj_crypt-of-the-blood-knight", "abf56f7d-5be9-5669-ba87-34570fb46205"},
      {"dnd5e", "doc_stat_blocks", "b74aa2b0-4557-55dc-981e-11fb790a9735"},
      {"osr", "doc_stat_blocks", "22275af3-0941-5942-9bfd-ed77b46baef6"},
  };
  for (const Case& c : cases) {
    SeedContext ids(systemSeedNamespace(QString::fromLatin1(c.key), QStringLiteral("u1")));
    EXPECT_EQ(ids.seedUuid(std::string(c.name)), c.id) << c.key << " " << c.name;
  }
  EXPECT_EQ(availableSeedSystemKeys(),
            (QStringList{"dnd5e", "dnd2024", "pathfinder2e", "callOfCthulhu", "worldOfDarknessV5",
                         "worldOfDarknessV5Spc", "werewolfW5", "hunterH5", "savageWorlds", "cypherSystem", "osr"}));
  EXPECT_EQ(seedSystemDisplayName(QStringLiteral("osr")), QStringLiteral("Tomb of the Iron God"));
}

TEST_F(SystemSamplesTest, TheProjectRowThemeAndAnUnknownKey) {
  auto seeded = createSystemTestProject(*db_, preferences_, QStringLiteral("callOfCthulhu"), QStringLiteral("u1"));
  ASSERT_TRUE(seeded.ok()) << seeded.error().message.toStdString();
  const std::string p = seeded.value().projectId;
  auto row = db_->connection().selectOne(
      "SELECT project_type, author, metadata, title FROM projects WHERE id = ?", {p});
  ASSERT_TRUE(row.ok() && row.value());
  EXPECT_EQ(row.value()->at(0).asText(), "ttrpg_module");
  EXPECT_EQ(row.value()->at(1).asText(), "Test Author");
  EXPECT_EQ(row.value()->at(2).asText(), R"({"ttrpgSystem":"callOfCthulhu"})");
  EXPECT_EQ(row.value()->at(3).asText(), "The Whispering Gallery");
  auto theme = workspace::DesignThemeRepository(*preferences_).getActiveTheme(p);
  ASSERT_TRUE(theme.has_value());
  EXPECT_EQ(theme->id, QStringLiteral("ttrpg_horror"));
  EXPECT_TRUE(editing::EditorDesignPreferences(preferences_).isDesignPreviewEnabled(QString::fromStdString(p)));

  const std::int64_t projects = scalar("SELECT COUNT(*) FROM projects");
  for (const char* key : {"qob", "dnd6"}) {
    auto unknown = createSystemTestProject(*db_, preferences_, QString::fromLatin1(key), QStringLiteral("u1"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().message, QStringLiteral("Unknown system key: ") + QString::fromLatin1(key));
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM projects"), projects);
}

TEST_F(SystemSamplesTest, ACompendiumEntryAndADemoLayout) {
  SeedContext ids(systemSeedNamespace(QStringLiteral("pathfinder2e"), QStringLiteral("u1")));
  const SeedWriter writer{*db_, ids};
  const DateTime now = DateTime::now();
  const std::string p = ids.seedUuid(std::string("proj_shadows-of-grimhaven"));
  Json fields = Json::object();
  fields["level"] = 3.0;
  fields["school"] = "enchantment";
  ASSERT_TRUE(insertTtrpgDoc(writer, p, now, "spell_hold_person", "spell", fields, "doc_spell_hold", "shadows-of-grimhaven",
                             "Hold Person"));
  auto entry = db_->connection().selectOne(
      "SELECT metadata_json, sort_order, include_in_compile, document_type FROM documents WHERE id = ?",
      {ids.seedUuid(std::string("doc_spell_hold"))});
  ASSERT_TRUE(entry.ok() && entry.value());
  EXPECT_EQ(entry.value()->at(0).asText(),
            R"({"ymraEntityType":"spell","ymraEntityId":"spell_hold_person","ymraModuleId":"shadows-of-grimhaven",)"
            R"("ymraRevision":1,"ymraSource":"tellwick","ymraSourceProjectId":")" +
                p + R"(","ymraSourceDocumentId":")" + ids.seedUuid(std::string("doc_spell_hold")) +
                R"(","customFields":{"level":3.0,"school":"enchantment"}})");
  EXPECT_EQ(entry.value()->at(1).asInt(), 100);
  EXPECT_EQ(entry.value()->at(2).asInt(), 0);
  EXPECT_EQ(entry.value()->at(3).asText(), "note");

  // Chapters of two and of six nodes: the frame ends at the last, or at the fourth.
  struct Case {
    const char* chapter;
    const char* markdown;
    std::size_t end;
  };
  const Case cases[] = {{"doc_chapter_short", "One.\n\nTwo.", 1}, {"doc_chapter_long", "A\n\nB\n\nC\n\nD\n\nE\n\nF", 3}};
  for (const Case& c : cases) {
    const SampleDocument doc{c.chapter, nullptr, "Chapter", 0, 0, "chapter", "draft", std::nullopt, std::nullopt,
                             std::nullopt};
    ASSERT_TRUE(writeSampleDocument(writer, p, now, doc, c.markdown));
    ASSERT_TRUE(createTtrpgDemoLayouts(writer, c.chapter, now, p, "pathfinder2e"));
    const std::string documentId = ids.seedUuid(std::string(c.chapter));
    auto content = writer.storedContent(c.chapter);
    ASSERT_TRUE(content.ok());
    const std::vector<std::string> nodes = extractAllNodeIds(content.value());
    auto pages = database::LayoutOperations(*db_).getPagesForDocument(documentId);
    ASSERT_TRUE(pages.ok());
    ASSERT_EQ(pages.value().size(), 1u);
    EXPECT_EQ(pages.value()[0].id, ids.seedUuid(std::string(c.chapter) + "_layout"));
    EXPECT_EQ(pages.value()[0].pageWidth, 612.0);
    EXPECT_EQ(pages.value()[0].pageHeight, 792.0);
    auto frames = database::LayoutOperations(*db_).getElementsForPage(pages.value()[0].id);
    ASSERT_TRUE(frames.ok());
    ASSERT_EQ(frames.value().size(), 2u);
    EXPECT_EQ(frames.value()[0].type, "flowContent");
    EXPECT_EQ(frames.value()[0].contentJson, R"({"documentId":")" + documentId + R"(","startNodeId":")" +
                                                 nodes.front() + R"(","endNodeId":")" + nodes.at(c.end) + R"("})");
    EXPECT_EQ(frames.value()[1].type, "ttrpgBlock");
    EXPECT_EQ(frames.value()[1].styleJson,
              R"({"blockType":"statBlock","system":"pathfinder2e","placeholder":true,"label":"Creature Stat Block"})");
  }
  // No content: no layout, no error.
  ASSERT_TRUE(createTtrpgDemoLayouts(writer, "doc_missing", now, p, "pathfinder2e"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM layout_pages"), 2);
}

TEST_F(SystemSamplesTest, TheDnd5eSample) {
  std::set<std::pair<std::string, std::string>> first;
  for (int run = 0; run < 2; ++run) {
    auto seeded = createSystemTestProject(*db_, preferences_, QStringLiteral("dnd5e"), QStringLiteral("u1"));
    ASSERT_TRUE(seeded.ok()) << seeded.error().message.toStdString();
    const std::string p = seeded.value().projectId;
    EXPECT_EQ(p, "abf56f7d-5be9-5669-ba87-34570fb46205");
    auto docs = db_->connection().select(
        "SELECT sort_order, document_type, include_in_compile, metadata_json, title FROM documents WHERE project_id = ? "
        "ORDER BY sort_order, title",
        {p});
    ASSERT_TRUE(docs.ok());
    ASSERT_EQ(docs.value().size(), 9u);
    EXPECT_EQ(docs.value()[0].at(4).asText(), "Chapter 1: The Blood Crypt");
    EXPECT_EQ(docs.value()[1].at(4).asText(), "Creature Reference");
    for (std::size_t i = 2; i < 9; ++i) {
      EXPECT_EQ(docs.value()[i].at(0).asInt(), 100);
      EXPECT_EQ(docs.value()[i].at(1).asText(), "note");
      EXPECT_EQ(docs.value()[i].at(2).asInt(), 0);
      const std::string metadata = docs.value()[i].at(3).asText();
      EXPECT_TRUE(metadata.starts_with(R"({"ymraEntityType":)")) << metadata;
      EXPECT_NE(metadata.find(R"("ymraRevision":1,"ymraSource":"tellwick")"), std::string::npos) << metadata;
    }
    // The stat block names the antagonist's row.
    auto reference = db_->connection().selectOne("SELECT content FROM documents WHERE id = ?",
                                                 {std::string("b74aa2b0-4557-55dc-981e-11fb790a9735")});
    ASSERT_TRUE(reference.ok() && reference.value());
    auto parsed = parseJson(std::string_view(reference.value()->at(0).asText()));
    ASSERT_TRUE(parsed.ok());
    const std::string linked = parsed.value()["nodes"][1]["linkedCharacterId"].get<std::string>();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM characters WHERE id = ? AND role = 'antagonist' AND project_id = ?",
                     {linked, p}),
              1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM locations WHERE project_id = ?", {p}), 1);
    auto page = db_->connection().selectOne("SELECT page_width, page_height FROM layout_pages WHERE project_id = ?", {p});
    ASSERT_TRUE(page.ok() && page.value());
    EXPECT_EQ(page.value()->at(0).asDouble(), 612.0);
    EXPECT_EQ(page.value()->at(1).asDouble(), 792.0);
    std::set<std::pair<std::string, std::string>> ids;
    for (const char* table : {"projects", "documents", "characters", "locations", "layout_pages", "layout_elements"}) {
      auto rows = db_->connection().select(std::string("SELECT id FROM ") + table);
      ASSERT_TRUE(rows.ok());
      for (const auto& row : rows.value()) ids.insert({table, row.at(0).asText()});
    }
    if (run == 0) first = ids;
    else EXPECT_EQ(ids, first);
  }
}

}  // namespace
}  // namespace tellwick::samples
