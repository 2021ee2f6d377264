// The developer block's tabletop tile: its picker, the runs it starts, its
// busy state, failures and a tile that goes away while seeding.

#include "features/settings/presentation/widgets/seed_ttrpg_project_tile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "core/database/app_database.h"
#include "core/database/operations/project_operations.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/utils/app_snack_bar.h"
#include "features/samples/data/system_samples.h"
#include "features/samples/data/ymra_test_project.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"
#include "features/settings/presentation/settings_widgets.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::settings {
namespace {

// Hosts one tile in a real window with fake seeding functions that record their calls. A test
// builds the tile with make(), clicks it, chooses a row with pick(), pumps events with finish()
// and then compares the recorded keys, users, messages and counters. The records belong to the
// fixture rather than the tile, so they stay readable after the tile is destroyed and pile up
// across several make() calls unless a test clears them.
class SeedTtrpgProjectTileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    window_.reset();
    // Objects released with deleteLater() are not freed by plain processEvents() calls outside a
    // running event loop, so the deferred deletes are delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Builds a fresh window and tile. `user` is what the tile sees as the current user, and `failOn`
  // names the one key whose seeding fails. Calling it again replaces window_, which destroys the
  // previous window together with its tile.
  SeedTtrpgProjectTile& make(std::optional<QString> user, std::optional<QString> failOn = std::nullopt) {
    SeedTtrpgProjectTileDeps deps;
    deps.userId = [user] { return user; };
    deps.seedModule = [this, failOn](const QString& userId) -> Result<samples::SeedOutcome, samples::SeedError> {
      seeded_ << QStringLiteral("qob_full");
      users_ << userId;
      // The key was recorded before this check, so a failing project still appears in seeded_.
      if (failOn && *failOn == u"qob_full") return fail(samples::SeedError{QStringLiteral("disk full"), std::nullopt});
      return samples::SeedOutcome{"id-module", true};
    };
    deps.seedSystem = [this, failOn](const QString& userId,
                                     const QString& key) -> Result<samples::SeedOutcome, samples::SeedError> {
      seeded_ << key;
      users_ << userId;
      if (failOn && *failOn == key) return fail(samples::SeedError{QStringLiteral("disk full"), std::nullopt});
      // The id is derived from the key so that messages can be checked: "pathfinder2e" gives
      // "id-pathfinder2e".
      return samples::SeedOutcome{"id-" + key.toStdString(), true};
    };
    // Captures the fixture and not the tile, so the count still works when seeding ends after the
    // tile has gone.
    deps.refreshProjects = [this] { ++refreshed_; };
    deps.syncNow = [this] { ++synced_; };
    window_ = std::make_unique<QWidget>();
    window_->resize(600, 900);
    auto* column = new QVBoxLayout(window_.get());
    tile_ = new SeedTtrpgProjectTile(std::move(deps));
    column->addWidget(tile_);
    // The connection has no context object and lasts as long as the sender, so a destroyed tile
    // adds nothing more to messages_.
    QObject::connect(tile_, &SeedTtrpgProjectTile::seedFinished, [this](const QString& m) { messages_ << m; });
    window_->show();
    QApplication::processEvents();
    return *tile_;
  }

  // Text of the first visible snack bar, or an empty string when none is showing.
  QString snackText() const {
    for (AppSnackBar* bar : window_->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar->text();
    }
    return {};
  }

  // Rows of the sheet currently open, or an empty list when there is none, so callers need no null
  // check.
  QList<SettingsTile*> pickerRows() const {
    SettingsSheet* sheet = openSettingsSheet(window_.get());
    return sheet ? sheet->findChildren<SettingsTile*>() : QList<SettingsTile*>{};
  }

  // Clicks the row with this exact title in the open sheet. FAIL() leaves only this helper, so the
  // calling test carries on after a missing row.
  void pick(const QString& title) {
    for (SettingsTile* row : pickerRows()) {
      if (row->text() == title) {
        row->click();
        // Frees the closed sheet now, so later checks that no sheet is open do not find the old
        // one. The rows may be freed with it, hence the immediate return.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return;
      }
    }
    FAIL() << "no row " << title.toStdString();
  }

  // Seeding advances through the event loop, so events are pumped until the tile is idle. There is
  // no turn limit, and tile_ must still be alive.
  void finish() {
    while (tile_->isBusy()) QCoreApplication::processEvents();
  }

  // The spinner is recognized by the object name of the trailing widget; a tile with nothing
  // trailing has no spinner.
  bool showsSpinner() const {
    return tile_->trailing() && tile_->trailing()->objectName() == u"seedSpinner";
  }

  std::unique_ptr<QWidget> window_;
  // Owned by the window through Qt's parent link. The guarded pointer turns null when the tile is
  // destroyed, which the closing test checks.
  QPointer<SeedTtrpgProjectTile> tile_;
  // Keys in the order they were seeded, with "qob_full" standing for a seedModule call.
  QStringList seeded_;
  QStringList users_;
  QStringList messages_;
  int refreshed_ = 0;
  int synced_ = 0;
};

TEST_F(SeedTtrpgProjectTileTest, WithoutAnyUserIdItAsksToSignIn) {
  make(std::nullopt).click();
  EXPECT_EQ(snackText(), QStringLiteral("Sign in first to seed a project."));
  EXPECT_EQ(openSettingsSheet(window_.get()), nullptr);
  EXPECT_TRUE(seeded_.empty());
}

TEST_F(SeedTtrpgProjectTileTest, PickerRowsInSystemOrderWithTheirIcons) {
  SeedTtrpgProjectTile& tile = make(QStringLiteral("local"));
  EXPECT_EQ(tile.text(), QStringLiteral("Seed TTRPG Sample Project"));
  EXPECT_EQ(tile.iconLabel()->text(), QStringLiteral("castle"));
  tile.click();
  SettingsSheet* sheet = openSettingsSheet(window_.get());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Seed Sample Project"));
  struct Row {
    const char* title;
    const char* icon;
    bool filled;
  };
  // The order is part of the check, since rows are compared by index: twelve projects followed by
  // "Seed All Systems" make thirteen.
  const Row expected[] = {
      {"The Shattered Crown (QoB)", "castle", false},  {"The Whispering Gallery", "visibility", false},
      {"The Amber Monolith", "hub", false},            {"Crypt of the Blood Knight", "auto_stories", false},
      {"The Siege of Brightwall", "auto_stories", true}, {"The Darkened Ward", "flashlight_on", false},
      {"Tomb of the Iron God", "shield", false},       {"Shadows of Grimhaven", "explore", false},
      {"The Hex-Stone Mine", "bolt", false},           {"Blood and Silk", "nightlight", false},
      {"The Thin Red Line", "nightlight_round", true}, {"Rage of the Wyld", "pets", false},
      {"Seed All Systems", "select_all", false},
  };
  const QList<SettingsTile*> rows = pickerRows();
  // Must be fatal, because the loop below indexes rows by the expected count.
  ASSERT_EQ(rows.size(), static_cast<qsizetype>(std::size(expected)));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(rows[i]->text(), QString::fromUtf8(expected[i].title));
    EXPECT_EQ(rows[i]->iconLabel()->text(), QString::fromLatin1(expected[i].icon));
    // The icon name alone does not tell the two styles apart. "auto_stories" appears twice,
    // outlined for "Crypt of the Blood Knight" and filled for "The Siege of Brightwall", and only
    // the font family differs.
    EXPECT_EQ(rows[i]->iconLabel()->font().family(),
              QString::fromLatin1(expected[i].filled ? fonts::kMaterialIconsFamily : fonts::kMaterialIconsOutlinedFamily));
  }
  EXPECT_EQ(rows[2]->subtitleLabel()->text(), QStringLiteral("Cypher System"));
  EXPECT_TRUE(sheet->findChild<QLabel*>() != nullptr);
  bool caption = false;
  for (QLabel* label : sheet->findChildren<QLabel*>()) caption = caption || label->text() == u"System-Specific Test Projects";
  EXPECT_TRUE(caption);
}

TEST_F(SeedTtrpgProjectTileTest, OneChoiceShowsTheSpinnerIgnoresTapsAndReports) {
  struct Case {
    const char* row;
    const char* seeded;
    const char* message;
  };
  // Covers both seeding functions: the first row goes through seedModule, the second through
  // seedSystem. The message need not repeat the row title, as "(QoB)" is replaced by the new
  // project's id.
  const Case cases[] = {
      {"The Shattered Crown (QoB)", "qob_full", "Seeded: The Shattered Crown (id-module)"},
      {"Shadows of Grimhaven", "pathfinder2e", "Seeded: Shadows of Grimhaven (id-pathfinder2e)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    seeded_.clear();
    messages_.clear();
    // Both cases share one fixture, so the counters start again from zero for the exact
    // comparisons below.
    refreshed_ = synced_ = 0;
    SeedTtrpgProjectTile& tile = make(QStringLiteral("local"));
    tile.click();
    pick(QString::fromUtf8(c.row));
    // Still busy right after the click, which shows that seeding does not complete inside the
    // click handler.
    ASSERT_TRUE(tile.isBusy());
    EXPECT_TRUE(showsSpinner());
    // A tap during a run must not open a second picker, and the single entry expected in seeded_
    // confirms that nothing extra was started.
    tile.click();
    EXPECT_EQ(openSettingsSheet(window_.get()), nullptr);
    finish();
    EXPECT_EQ(seeded_, QStringList{QString::fromLatin1(c.seeded)});
    EXPECT_EQ(users_.last(), QStringLiteral("local"));
    EXPECT_EQ(messages_, QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(snackText(), QString::fromUtf8(c.message));
    EXPECT_EQ(refreshed_, 1);
    EXPECT_EQ(synced_, 1);
    EXPECT_FALSE(showsSpinner());
  }
}

TEST_F(SeedTtrpgProjectTileTest, AllSystemsInOrderAndTheFirstFailureStops) {
  // This is the seeding order, which differs from the picker's: cypherSystem is eleventh here,
  // while its row is third there.
  const QStringList all = {"qob_full",          "dnd5e",    "dnd2024",      "pathfinder2e",
                           "callOfCthulhu",     "worldOfDarknessV5", "worldOfDarknessV5Spc", "werewolfW5",
                           "hunterH5",          "savageWorlds", "cypherSystem", "osr"};
  struct Case {
    std::optional<QString> failOn;
    QStringList seeded;
    QString message;
    QString snack;
    int refreshed;
  };
  // "callOfCthulhu" is the fifth key, so the failing run records mid(0, 5): four successes and the
  // failed attempt, with nothing after it. The project list is not refreshed then, even though
  // four projects were seeded.
  const Case cases[] = {
      {std::nullopt, all, QStringLiteral("Seeded 12 projects"), QStringLiteral("Seeded 12 projects"), 1},
      {QStringLiteral("callOfCthulhu"), all.mid(0, 5), QStringLiteral("Seed failed"),
       QStringLiteral("Seed failed. Please try again."), 0},
  };
  for (const Case& c : cases) {
    seeded_.clear();
    messages_.clear();
    refreshed_ = 0;
    // A new capture for each case, so the failure logged in one run cannot satisfy or spoil the
    // check in another.
    LogCapture log;
    make(QStringLiteral("u1"), c.failOn).click();
    pick(QStringLiteral("Seed All Systems"));
    finish();
    // Checks both directions: the failing run must log the underlying error, and the successful
    // run must not. The snack bar shows only a general message.
    EXPECT_EQ(log.contains(QStringLiteral("Seed failed: disk full")), c.failOn.has_value());
    EXPECT_EQ(seeded_, c.seeded);
    EXPECT_EQ(messages_, QStringList{c.message});
    EXPECT_EQ(snackText(), c.snack);
    EXPECT_EQ(refreshed_, c.refreshed);
    EXPECT_FALSE(showsSpinner());
    // Idle again: a tap opens the picker.
    tile_->click();
    EXPECT_NE(openSettingsSheet(window_.get()), nullptr);
  }
}

TEST_F(SeedTtrpgProjectTileTest, ATileClosedWhileSeedingLetsTheSeedingComplete) {
  make(QStringLiteral("u1")).click();
  pick(QStringLiteral("Seed All Systems"));
  ASSERT_TRUE(tile_->isBusy());
  window_.reset();
  // Makes sure the tile is really gone before the loop below pumps events, so the remaining
  // seeding runs without it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(tile_.isNull());
  // finish() cannot be used because it reads the destroyed tile. The loop waits for all twelve
  // keys and the refresh, and the turn limit turns a stalled run into a failed expectation instead
  // of a hang.
  for (int turn = 0; turn < 100000 && (seeded_.size() < 12 || refreshed_ == 0); ++turn) {
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(seeded_.size(), 12);
  EXPECT_EQ(refreshed_, 1);
  // No message arrives because the signal's sender was destroyed before the run ended.
  EXPECT_TRUE(messages_.isEmpty());
}

// The tile over a real library, seeding through the application's own seeding.
class SeedTtrpgProjectTileLibraryTest : public tellwick::testing::TempDirTest {};

TEST_F(SeedTtrpgProjectTileLibraryTest, SeedAllSystemsWritesTwelveProjects) {
  // The handle is declared before the database, which is given a raw pointer to it, so the local
  // database pointer is released first.
  auto handle = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("library.db"));
  ASSERT_TRUE(handle->initialize());
  std::shared_ptr<database::AppDatabase> db(database::AppDatabase::powersync(handle->connection(), handle.get()));
  ASSERT_TRUE(db->ensureOpen());
  auto preferences = std::make_shared<InMemoryPreferenceStore>();
  SeedTtrpgProjectTileDeps deps;
  deps.userId = [] { return std::optional<QString>(QStringLiteral("local")); };
  // The lambdas hold shared pointers, so the library and preferences stay alive for as long as a
  // seeding function can still be called.
  deps.seedModule = [db, preferences](const QString& user) { return samples::createYmraTestProject(*db, preferences, user); };
  deps.seedSystem = [db, preferences](const QString& user, const QString& key) {
    // The tile passes user then key, while the sample function takes key then user, so the two
    // strings swap places here. Both are QStrings, and the compiler would not notice a mix-up.
    return samples::createSystemTestProject(*db, preferences, key, user);
  };
  int refreshed = 0;
  deps.refreshProjects = [&refreshed] { ++refreshed; };
  QWidget window;
  window.resize(600, 900);
  auto* tile = new SeedTtrpgProjectTile(std::move(deps));
  (new QVBoxLayout(&window))->addWidget(tile);
  QStringList messages;
  QObject::connect(tile, &SeedTtrpgProjectTile::seedFinished, [&messages](const QString& m) { messages << m; });
  window.show();
  // Starts the run directly with the "all" choice, skipping the picker that the other tests cover.
  tile->seedChoice(QStringLiteral("local"), QString::fromLatin1(SeedProjectTile::kAllChoice));
  // Bounded like the closing test's loop; if the tile is still busy at the end, the message check
  // below fails.
  for (int turn = 0; turn < 1000000 && tile->isBusy(); ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(messages, QStringList{QStringLiteral("Seeded 12 projects")});
  EXPECT_EQ(refreshed, 1);
  // Reads the projects back from the database, so the result does not rest on the tile's own
  // message.
  auto projects = database::ProjectOperations(*db).getAllProjects();
  ASSERT_TRUE(projects.ok());
  QStringList titles;
  for (const auto& p : projects.value()) titles << QString::fromStdString(p.title);
  // A wrong count prints the titles that were found, which shows which project is missing or
  // duplicated.
  EXPECT_EQ(titles.size(), 12) << titles.join(", ").toStdString();
  EXPECT_TRUE(titles.contains(QStringLiteral("The Shattered Crown")));
  EXPECT_TRUE(titles.contains(QStringLiteral("Rage of the Wyld")));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace tellwick::settings
