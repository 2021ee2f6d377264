// The compile presets store: rows read as settings, and the one-time move of
// the legacy preference list into the table.

#include <gmock/gmock.h>

#include "core/database/operations/export_preset_operations.h"
#include "core/database/table_test_support.h"
#include "features/export/data/repositories/compile_presets_repository.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/sql/database.h"

namespace tellwick::exporting {
namespace {

// The helpers and both preference keys are tied to project p1, so a test has to ask the repository
// for p1 to meet the rows and the legacy list set up here.
class CompilePresetsTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().exportPresetsTable());
  }

  // An ASSERT in a helper leaves just this helper, not the calling test, so after a refused insert
  // the test runs on with one row fewer.
  void addRow(const std::string& id, const std::string& name, const std::string& json, int order) {
    database::ExportPresetsTableCompanion row;
    row.id = id;
    row.projectId = "p1";
    row.name = name;
    row.settingsJson = json;
    row.sortOrder = order;
    ASSERT_TRUE(db().exportPresetsTable().insert(row).ok());
  }

  // Reads the table without the repository, so looking at the rows cannot set off the legacy move.
  // A failed query is recorded and then read as no rows.
  std::vector<database::ExportPresetEntry> rows() {
    auto listed = database::ExportPresetOperations(db()).getPresetsByProject("p1");
    EXPECT_TRUE(listed.ok());
    return listed.ok() ? *listed : std::vector<database::ExportPresetEntry>{};
  }

  // Builds a new repository on each call, so what one call hands to the next is just what the
  // database and prefs hold. Calling it also runs the legacy move, and one test below calls it for
  // that alone.
  std::vector<QString> presetNames(InMemoryPreferenceStore& prefs) {
    auto presets = CompilePresetsRepository(db(), prefs).getPresets(QStringLiteral("p1"));
    EXPECT_TRUE(presets.ok());
    std::vector<QString> names;
    for (const auto& p : presets.ok() ? *presets : std::vector<CompileSettings>{}) names.push_back(p.name);
    return names;
  }

  static std::string legacyOf(std::initializer_list<const char*> names) {
    Json list = Json::array();
    for (const char* n : names) {
      CompileSettings s;
      s.name = QString::fromLatin1(n);
      list.push_back(s.toJson());
    }
    return dumpJson(list);
  }

  std::map<std::string, PreferenceValue> legacyPrefs(const std::string& text) const {
    return {{legacyKey, PreferenceValue(text)}};
  }

  const std::string legacyKey = "compile_presets_p1";
  const std::string flagKey = "compile_presets_migrated_p1";
};

// Each case pairs a legacy text with what must be listed and whether the old key survives. Text
// that reads as a list of objects loses its key, even when it is empty or when stored rows win
// over it; text that cannot be read keeps it. The flag is set in all five cases.
TEST_F(CompilePresetsTest, LegacyMoveCases) {
  struct Case {
    const char* name;
    std::string legacy;
    bool rowPresent;
    std::vector<QString> listed;
    bool keyKept;
  };
  for (const Case& c : std::vector<Case>{
           {"two presets into an empty table", legacyOf({"Draft", "Final"}), false, {"Draft", "Final"}, false},
           {"rows already present", legacyOf({"Draft"}), true, {"Stored"}, false},
           {"an empty list", "[]", false, {}, false},
           {"text that is not JSON", "not json", false, {}, true},
           {"a list holding a non-object", "[1]", false, {}, true},
       }) {
    SCOPED_TRACE(c.name);
    // The cases share one table. Without this, Draft and Final from the first case would count as
    // rows already present in the next.
    ASSERT_TRUE(connection().execute("DELETE FROM export_presets").ok());
    if (c.rowPresent) addRow("r1", "Stored", R"({"name":"Stored"})", 0);
    InMemoryPreferenceStore prefs(legacyPrefs(c.legacy));
    EXPECT_EQ(presetNames(prefs), c.listed);
    EXPECT_EQ(prefs.containsKey(legacyKey), c.keyKept);
    EXPECT_EQ(prefs.getBool(flagKey).value(), std::optional<bool>(true));
  }
  // The moved rows keep the list's order.
  ASSERT_TRUE(connection().execute("DELETE FROM export_presets").ok());
  InMemoryPreferenceStore prefs(legacyPrefs(legacyOf({"Draft", "Final"})));
  presetNames(prefs);
  const auto stored = rows();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].name, "Draft");
  EXPECT_EQ(stored[0].sortOrder, 0);
  EXPECT_EQ(stored[1].sortOrder, 1);
  // Once moved, a legacy list put back is not read again.
  ASSERT_TRUE(prefs.setString(legacyKey, legacyOf({"Other"})).ok());
  EXPECT_EQ(presetNames(prefs), (std::vector<QString>{"Draft", "Final"}));
}

// Each repository has its own store, so the flag set through the first is unseen by the second,
// which still holds a legacy list. What stops it is the rows already in the table: the count stays
// 2 rather than 4.
TEST_F(CompilePresetsTest, TwoReadersOfOneProjectInsertOnce) {
  // Both read before either set its flag.
  InMemoryPreferenceStore first(legacyPrefs(legacyOf({"Draft", "Final"})));
  InMemoryPreferenceStore second(legacyPrefs(legacyOf({"Draft", "Final"})));
  CompilePresetsRepository a(db(), first);
  CompilePresetsRepository b(db(), second);
  ASSERT_TRUE(a.getPresets(QStringLiteral("p1")).ok());
  ASSERT_TRUE(b.getPresets(QStringLiteral("p1")).ok());
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(CompilePresetsTest, AFailedInsertLeavesNoRowAndTriesAgain) {
  // The trigger lets the row with sort order 0 in and refuses the one with 1, so the move fails
  // halfway. A first row that was not undone would show up in rows().
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER refuse_second BEFORE INSERT ON export_presets WHEN NEW.sort_order = 1 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .ok());
  InMemoryPreferenceStore prefs(legacyPrefs(legacyOf({"Draft", "Final"})));
  // presetNames also expects an ok result, so a failed move reads as an empty list and not as an
  // error. The kept key and the unset flag are what let the next call try again.
  EXPECT_TRUE(presetNames(prefs).empty());
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(prefs.containsKey(legacyKey));
  EXPECT_FALSE(prefs.containsKey(flagKey));
  ASSERT_TRUE(connection().execute("DROP TRIGGER refuse_second").ok());
  EXPECT_EQ(presetNames(prefs), (std::vector<QString>{"Draft", "Final"}));
  EXPECT_FALSE(prefs.containsKey(legacyKey));
}

TEST_F(CompilePresetsTest, RowsReadAsSettingsOrAsDefaultsUnderTheirName) {
  CompileSettings stored;
  stored.name = QStringLiteral("From JSON");
  stored.fontSize = 14;
  addRow("a", "Column name", dumpJson(stored.toJson()), 0);
  addRow("b", "Empty object", "{}", 1);
  addRow("c", "Broken", "not json", 2);
  addRow("d", "Bad size", R"({"name":"Bad size JSON","pageSize":7})", 3);
  addRow("e", "A list", "[]", 4);
  InMemoryPreferenceStore prefs;
  auto presets = CompilePresetsRepository(db(), prefs).getPresets(QStringLiteral("p1"));
  ASSERT_TRUE(presets.ok());
  ASSERT_EQ(presets->size(), 5u);
  EXPECT_EQ((*presets)[0], stored);
  CompileSettings defaults;
  EXPECT_EQ((*presets)[1], defaults);  // named "Default" whatever the column says
  // Three ways to be unreadable: no JSON at all, a page size out of range, a list in place of an
  // object. Each costs its row the stored settings but not its place, and the column gives the
  // name, so index 3 is Bad size and not Bad size JSON.
  for (std::size_t i : {2u, 3u, 4u}) {
    CompileSettings named = defaults;
    named.name = QString::fromStdString(rows()[i].name);
    EXPECT_EQ((*presets)[i], named) << i;
  }
  // No legacy list: nothing to move, the flag is set.
  EXPECT_EQ(prefs.getBool(flagKey).value(), std::optional<bool>(true));
}

TEST_F(CompilePresetsTest, QueriesKeepTheOrderAndTheProject) {
  // Inserted in reverse, so a query that returned rows in insertion order would fail the checks
  // below.
  addRow("late", "Late", "{}", 2);
  addRow("early", "Early", "{}", 0);
  database::ExportPresetsTableCompanion other;
  other.id = "other";
  other.projectId = "p2";
  other.name = "Other";
  other.settingsJson = "{}";
  ASSERT_TRUE(db().exportPresetsTable().insert(other).ok());
  const auto listed = rows();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, "early");
  EXPECT_EQ(listed[1].id, "late");
  auto removed = database::ExportPresetOperations(db()).deletePresetsByProject("p1");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(*removed, 2);
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(database::ExportPresetOperations(db()).getPresetsByProject("p2")->size(), 1u);
}

TEST_F(CompilePresetsTest, SavingReplacesByNameAndPutsTheNewestFirst) {
  InMemoryPreferenceStore prefs;
  CompilePresetsRepository repo(db(), prefs);
  const QString p1 = QStringLiteral("p1");
  CompileSettings manuscript;
  manuscript.name = QStringLiteral("Manuscript");
  ASSERT_TRUE(repo.addPreset(p1, manuscript).ok());
  CompileSettings other;
  other.name = QStringLiteral("a'); DROP TABLE export_presets;--");
  ASSERT_TRUE(repo.addPreset(p1, other).ok());
  // Same name, other font size: the list goes from Manuscript to other, Manuscript and then to
  // newer, other. The old entry is dropped, the new one takes 0 and other moves to 1.
  CompileSettings newer = manuscript;
  newer.fontSize = 14;
  ASSERT_TRUE(repo.addPreset(p1, newer).ok());

  auto stored = rows();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].name, "Manuscript");
  EXPECT_EQ(stored[0].sortOrder, 0);
  EXPECT_EQ(stored[0].settingsJson, dumpJson(newer.toJson()));
  EXPECT_EQ(stored[1].sortOrder, 1);
  EXPECT_EQ(repo.getPresets(p1).value()[1], other) << "a name with quotes and a semicolon is a name";

  ASSERT_TRUE(repo.deletePreset(p1, QStringLiteral("Manuscript")).ok());
  ASSERT_EQ(rows().size(), 1u);
  // The remaining row moved up from 1 to 0, so a delete closes the gap.
  EXPECT_EQ(rows()[0].sortOrder, 0);
  CompileSettings blanks;
  blanks.name = QStringLiteral("   ");
  ASSERT_TRUE(repo.addPreset(p1, blanks).ok());
  EXPECT_EQ(repo.getPresets(p1).value()[0].name, "   ") << "stored exactly as typed";
}

TEST_F(CompilePresetsTest, AFailedSaveKeepsTheStoredPresets) {
  InMemoryPreferenceStore prefs;
  CompilePresetsRepository repo(db(), prefs);
  CompileSettings a;
  a.name = QStringLiteral("A");
  ASSERT_TRUE(repo.addPreset(QStringLiteral("p1"), a).ok());
  // Saving B would put it ahead of A. The refused insert must undo whatever the save had already
  // done to A, and unlike a failed legacy move it is reported to the caller.
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER refuse_b BEFORE INSERT ON export_presets WHEN NEW.name = 'B' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .ok());
  CompileSettings b;
  b.name = QStringLiteral("B");
  EXPECT_FALSE(repo.addPreset(QStringLiteral("p1"), b).ok());
  const auto stored = rows();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "A");
}

}  // namespace
}  // namespace tellwick::exporting
