// Pictures of the projects home for the documentation. They are written only
// when TELLWICK_SCREENSHOT_DIR names a folder; otherwise the test only
// checks that every look builds the screen.

#include <QDir>
#include <QPixmap>

#include <QLineEdit>

#include "features/projects/presentation/add_to_series_dialog.h"
#include "features/projects/presentation/create_project_dialog.h"
#include "features/projects/presentation/project_card.h"
#include "features/projects/presentation/unified_project_grid.h"
#include "ui/projects/home_test_support.h"

namespace tellwick::projects::testing {
namespace {

// Grabs the widget and checks the picture even when no folder is set, so the drawing code runs in
// every call. Pending events are handled first, so that layout and repaint requests already queued
// are in the picture.
void save(QWidget& widget, const QString& name) {
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  QApplication::processEvents();
  const QPixmap picture = widget.grab();
  EXPECT_FALSE(picture.isNull());
  if (!dir.isEmpty()) {
    // The file type follows from the suffix of the name. A folder that does not exist makes the
    // save, and so the test, fail.
    EXPECT_TRUE(picture.save(QDir(dir).filePath(name)));
  }
}

// Adds a shelf of five loose projects and one series with two books. The grid shows six items, as
// the books appear only through their series.
class HomeScreenshots : public HomeTest {
 protected:
  // The ASSERT macros leave the function with a plain return, so this helper has to return void.
  void addSampleShelf() {
    struct Sample {
      std::string title;
      std::optional<std::string> description;
      ProjectType type;
      std::int64_t words;
      std::optional<std::int64_t> target;
      std::optional<std::string> color;
      ProjectStatus status;
      int daysAgo;
    };
    const std::vector<Sample> samples = {
        {"The Lighthouse Keeper's Daughter", "A storm, a missing ledger and a town that keeps its secrets.",
         ProjectType::novel, 48210, 90000, std::nullopt, ProjectStatus::active, 0},
        {"Night Market", "Short fiction about the stalls that only open after midnight.", ProjectType::shortStory, 3120,
         5000, "#2E7D6B", ProjectStatus::active, 2},
        {"Salt & Iron", std::nullopt, ProjectType::screenplay, 940, std::nullopt, "#8E3B46", ProjectStatus::active, 9},
        {"Field Notes on Tidal Pools", "Observations, sources and sketches.", ProjectType::research, 12800, 10000,
         std::nullopt, ProjectStatus::completed, 40},
        {"The Sunken Archive", "A dungeon crawl beneath a drowned library.", ProjectType::ttrpgModule, 6500, 20000,
         "#5B4B8A", ProjectStatus::archived, 1},
    };
    // Starting at 2000 leaves 1000 free for the series, which therefore comes first in the grid.
    std::int64_t order = 2000;
    for (const Sample& s : samples) {
      // The returned copy already carries its id and sort order, so the remaining fields are
      // filled in on it and written back with one update.
      ProjectEntity p = addProject(s.title, order);
      order += 1000;
      p.description = s.description;
      p.projectType = s.type;
      p.currentWordCount = s.words;
      p.targetWordCount = s.target;
      p.colorLabel = s.color;
      p.status = s.status;
      // The extra 600 seconds put each project ten minutes past a whole number of days, so 0 days
      // ago means ten minutes ago. The LL suffix keeps the product in 64 bits.
      p.lastOpenedAt = DateTime::now().addSeconds(-86400LL * s.daysAgo - 600);
      ASSERT_TRUE(projects_->updateProject(p).ok());
    }
    auto saga = series_->createSeries("The Ember Crown", "An epic fantasy trilogy of exiles, oaths and dragons.");
    ASSERT_TRUE(saga.ok());
    ASSERT_TRUE(series_->updateSeriesSortOrder(saga.value().id, 1000).ok());
    for (const char* title : {"Ember Crown I: Ashfall", "Ember Crown II: The Cinder Road"}) {
      // The order has reached 7000 by now, so the books get 7000 and 7001.
      const ProjectEntity book = addProject(title, order++);
      ASSERT_TRUE(series_->addBookToSeries(book.id, saga.value().id).ok());
    }
  }
};

TEST_F(HomeScreenshots, EmptyHome) {
  ProjectsScreen& screen = openScreen(AppTheme::sepiaTheme(), {1280, 820});
  ASSERT_EQ(screen.view(), ProjectsScreen::View::empty);
  save(screen, "home-empty.png");
}

TEST_F(HomeScreenshots, GridInEveryLook) {
  addSampleShelf();
  struct Look {
    const char* name;
    ThemeData theme;
  };
  const std::vector<Look> looks = {{"light", AppTheme::lightTheme()},
                                   {"dark", AppTheme::darkTheme()},
                                   {"sepia", AppTheme::sepiaTheme()},
                                   {"high-contrast", AppTheme::highContrastTheme()}};
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    // The old screen has to go before openScreen runs. Otherwise the next theme would be applied
    // while it is still alive, and both screens would share the bloc until the new pointer
    // replaces the old one.
    screen_.reset();
    ProjectsScreen& screen = openScreen(look.theme, {1280, 820});
    ASSERT_EQ(screen.view(), ProjectsScreen::View::grid);
    EXPECT_EQ(screen.grid()->items().size(), 6u);  // one series, five loose projects
    // The light and dark pictures come from the real binary, banner and all
    // (tests/app/xvfb_editor_check.sh); this host has no banner.
    const bool fromRealBinary = QLatin1String(look.name) == "light" || QLatin1String(look.name) == "dark";
    if (!fromRealBinary) save(screen, QStringLiteral("home-grid-%1.png").arg(QLatin1String(look.name)));
  }
}

// One screen passes through four pictures, so each dialog or drag has to be ended before the next
// picture is set up.
TEST_F(HomeScreenshots, Dialogs) {
  addSampleShelf();
  ProjectsScreen& screen = openScreen(AppTheme::sepiaTheme(), {1280, 820});
  screen.showCreateProjectDialog();
  auto* create = findVisible<CreateProjectDialog>(&screen);
  ASSERT_NE(create, nullptr);
  QTest::keyClicks(create->titleField(), "The Sunken Archive");
  create->selectFormat("ttrpg_module");
  QTest::qWait(400);  // lets the selection and the scroll settle for the picture
  save(screen, "home-create-dialog.png");
  // Closes the dialog and lets pending events run, so that it is not in the next picture.
  create->reject();
  QApplication::processEvents();

  // Item 0 is the series at order 1000, so item 1 is the first loose project, the one at 2000.
  const std::string loose = idOf(screen.grid()->items()[1]);
  screen.showAddToSeriesDialog(QString::fromStdString(loose));
  ASSERT_NE(findVisible<AddToSeriesDialog>(&screen), nullptr);
  save(screen, "home-add-to-series.png");
  findVisible<AddToSeriesDialog>(&screen)->reject();
  QApplication::processEvents();

  UnifiedProjectGrid* grid = screen.grid();
  // The drag is played by calling the grid directly, with no mouse involved. Item 2 is held over
  // the cell of item 1, at a point 40 to the right of and below the cell's corner.
  grid->dragStarted(QString::fromStdString(idOf(grid->items()[2])));
  const GridMetrics m = grid->metrics();
  grid->pointerMoved(QPoint(static_cast<int>(cellLeft(m, 1) + 40), static_cast<int>(cellTop(m, 1) + 40)));
  save(screen, "home-drag.png");
  // Ends the drag before the search, so that the last picture shows no trace of it.
  grid->dragEnded();

  QTest::keyClicks(screen.searchField(), "zzz");
  // Polls the view, since the search need not have taken effect when the last key has been typed.
  ASSERT_TRUE(waitUntil([&] { return screen.view() == ProjectsScreen::View::noResults; }));
  save(screen, "home-no-results.png");
}

}  // namespace
}  // namespace tellwick::projects::testing
