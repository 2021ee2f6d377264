// The developer block's writing-sample tile: who it seeds for, its picker,
// its busy state and what it reports.

#include "features/settings/presentation/widgets/seed_writing_project_tile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "core/utils/app_snack_bar.h"
#include "features/settings/presentation/settings_widgets.h"

namespace tellwick::settings {
namespace {

// Clicks the writing-sample tile as a user would, with its dependencies replaced by lambdas that
// log into the fixture. make() shows the tile in a window, a click opens the picker, pick()
// chooses a row and finish() turns the event loop until the tile is idle; seeded_, messages_ and
// the two counters then tell what happened. The other helpers use window_ or tile_, so make() has
// to come first.
struct Seeded {
  QString user;
  QString type;
};

class SeedWritingProjectTileTest : public ::testing::Test {
 protected:
  // The window goes while the lists its lambdas write to still exist. Deferred deletes are then
  // sent by hand, because no event loop is running that would do it.
  void TearDown() override {
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  SeedWritingProjectTile& make(std::optional<QString> user, std::optional<QString> failOn = std::nullopt) {
    SeedWritingProjectTileDeps deps;
    deps.userId = [user] { return user; };
    deps.seed = [this, failOn](const QString& userId,
                               const QString& type) -> Result<samples::SeedOutcome, samples::SeedError> {
      // Logged before the failure check, so a type that fails is in seeded_ too.
      seeded_.push_back({userId, type});
      if (failOn && *failOn == type) return fail(samples::SeedError{QStringLiteral("disk full"), std::nullopt});
      return samples::SeedOutcome{"id-" + type.toStdString(), true};
    };
    deps.refreshProjects = [this] { ++refreshed_; };
    deps.syncNow = [this] { ++synced_; };
    // A second make() destroys the former window and its tile here, so references from an earlier
    // call end. The counters and lists are left as they were.
    window_ = std::make_unique<QWidget>();
    window_->resize(600, 800);
    auto* column = new QVBoxLayout(window_.get());
    tile_ = new SeedWritingProjectTile(std::move(deps));
    column->addWidget(tile_);
    QObject::connect(tile_, &SeedWritingProjectTile::seedFinished, [this](const QString& m) { messages_ << m; });
    window_->show();
    QApplication::processEvents();
    return *tile_;
  }

  // Relies on make() having shown the window: isVisible() is false for a bar in a hidden one. With
  // no visible bar the result is an empty string.
  QString snackText() const {
    for (AppSnackBar* bar : window_->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar->text();
    }
    return {};
  }

  // The picker's rows by title, top to bottom.
  QStringList pickerRows() const {
    QStringList rows;
    if (SettingsSheet* sheet = openSettingsSheet(window_.get())) {
      for (SettingsTile* row : sheet->findChildren<SettingsTile*>()) rows << row->text();
    }
    return rows;
  }

  void pick(const QString& title) {
    SettingsSheet* sheet = openSettingsSheet(window_.get());
    ASSERT_NE(sheet, nullptr);
    for (SettingsTile* row : sheet->findChildren<SettingsTile*>()) {
      if (row->text() == title) {
        row->click();
        // Frees what the click handed to deleteLater, possibly the sheet and this row, so the loop
        // must be left right after.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return;
      }
    }
    FAIL() << "no row " << title.toStdString();
  }

  // Runs the seed the tile has queued.
  void finish() {
    while (tile_->isBusy()) QCoreApplication::processEvents();
  }

  std::unique_ptr<QWidget> window_;
  SeedWritingProjectTile* tile_ = nullptr;
  std::vector<Seeded> seeded_;
  QStringList messages_;
  int refreshed_ = 0;
  int synced_ = 0;
};

TEST_F(SeedWritingProjectTileTest, WithoutAnyUserIdItAsksToSignIn) {
  make(std::nullopt).click();
  EXPECT_EQ(snackText(), QStringLiteral("Sign in first to seed a project."));
  EXPECT_EQ(openSettingsSheet(window_.get()), nullptr);
  EXPECT_TRUE(seeded_.empty());
}

TEST_F(SeedWritingProjectTileTest, OneTypeForTheLocalUserIgnoringTapsWhileBusy) {
  SeedWritingProjectTile& tile = make(QStringLiteral("local"));
  EXPECT_EQ(tile.text(), QStringLiteral("Seed Writing Sample Project"));
  tile.click();
  EXPECT_EQ(pickerRows(), (QStringList{"The Last Lighthouse", "The Weight of Small Things", "Signal Lost",
                                       "The Digital Commons", "Tides of Being", "Building in Public",
                                       "Seed All Writing Types"}));
  pick(QStringLiteral("The Last Lighthouse"));
  // pick() sends deferred deletes only, so the queued seed has not run yet; a full processEvents()
  // before this line could already have finished it.
  ASSERT_TRUE(tile.isBusy());
  // A second tap while busy opens nothing and seeds nothing more.
  tile.click();
  EXPECT_EQ(openSettingsSheet(window_.get()), nullptr);
  finish();
  ASSERT_EQ(seeded_.size(), 1u);
  EXPECT_EQ(seeded_[0].user, QStringLiteral("local"));
  EXPECT_EQ(seeded_[0].type, QStringLiteral("novel"));
  EXPECT_EQ(messages_, QStringList{"Seeded: The Last Lighthouse (id-novel)"});
  EXPECT_EQ(snackText(), QStringLiteral("Seeded: The Last Lighthouse (id-novel)"));
  EXPECT_EQ(refreshed_, 1);
  EXPECT_EQ(synced_, 1);
  // Idle again: a tap opens the picker.
  tile.click();
  EXPECT_NE(openSettingsSheet(window_.get()), nullptr);
}

TEST_F(SeedWritingProjectTileTest, AllTypesInOrderAndTheFirstFailureStops) {
  struct Case {
    std::optional<QString> failOn;
    QStringList types;
    QString message;
    int refreshed;
  };
  const Case cases[] = {
      {std::nullopt,
       {"novel", "short_story", "screenplay", "research", "poetry", "blog"},
       QStringLiteral("Seeded 6 writing projects"),
       1},
      {QStringLiteral("screenplay"), {"novel", "short_story", "screenplay"}, QStringLiteral("Seed failed"), 0},
  };
  for (const Case& c : cases) {
    // The cases share one fixture and make() resets none of this, so the second case would
    // otherwise also count the first one's seeds.
    seeded_.clear();
    messages_.clear();
    refreshed_ = 0;
    make(QStringLiteral("u1"), c.failOn).click();
    pick(QStringLiteral("Seed All Writing Types"));
    finish();
    QStringList types;
    for (const Seeded& s : seeded_) types << s.type;
    // With failOn "screenplay" the log reads novel, short_story, screenplay: the third call fails
    // and research, poetry and blog are not tried.
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(messages_, QStringList{c.message});
    // A batch refreshes once, not six times, and a failed one not at all, even after two types
    // went through.
    EXPECT_EQ(refreshed_, c.refreshed);
    EXPECT_FALSE(tile_->isBusy());
  }
}

}  // namespace
}  // namespace tellwick::settings
