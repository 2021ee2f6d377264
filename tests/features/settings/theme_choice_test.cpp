/*
 * Follows the theme choice from the stored preference to the screen and back. A ThemeCubit takes
 * its starting mode from a preference store, and a ThemeSelectorTile built on that cubit shows the
 * mode and turns keys and clicks into new ones. Store, cubit and tile are built in that order,
 * since each is handed the one before it. The first tests build their own, while the fixture tests
 * share one tile in a shown window, which focus and the popup rely on.
 */
#include "features/settings/bloc/theme_cubit.h"
#include "features/settings/presentation/theme_selector_tile.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/prefs/json_file_preference_store.h"
#include "support/test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace tellwick {
namespace {

// With nullopt the map stays empty, so the key is absent from the store rather than present with
// an empty value.
std::shared_ptr<InMemoryPreferenceStore> storeWith(std::optional<PreferenceValue> stored) {
  std::map<std::string, PreferenceValue> initial;
  if (stored) initial.emplace(kAppThemeModeKey, *stored);
  return std::make_shared<InMemoryPreferenceStore>(std::move(initial));
}

// A stored text counts only when it matches a mode name exactly; a missing, misspelt or non-text
// value gives sepia. "Dark" therefore reads as sepia, although "dark" is a valid name. Each case
// has its own store, cubit and tile, so no choice carries over to the next.
TEST(ThemeChoice, StoredModeDecidesStateAndTile) {
  struct Case {
    const char* name;
    std::optional<PreferenceValue> stored;
    AppThemeMode mode;
    const char* label;
    const char* description;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, AppThemeMode::sepia, "Sepia", "Warm and paper-like"},
      {"e-ink dark", std::string("einkDark"), AppThemeMode::einkDark, "E-Ink Dark", "White on black, no animations"},
      {"system", std::string("system"), AppThemeMode::system, "System", "Follow system theme"},
      {"wrong letter case", std::string("Dark"), AppThemeMode::sepia, "Sepia", "Warm and paper-like"},
      {"unknown name", std::string("midnight"), AppThemeMode::sepia, "Sepia", "Warm and paper-like"},
      {"not a text", std::int64_t{3}, AppThemeMode::sepia, "Sepia", "Warm and paper-like"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = storeWith(c.stored);
    ThemeCubit cubit(store);
    EXPECT_EQ(cubit.state(), (ThemeState{c.mode, false}));

    ThemeSelectorTile tile(cubit);
    EXPECT_EQ(tile.titleLabel()->text(), QStringLiteral("Theme"));
    EXPECT_EQ(tile.subtitleLabel()->text(), QString::fromUtf8(c.description));
    EXPECT_EQ(tile.dropDown()->currentText(), QString::fromUtf8(c.label));
    // The tile is not shown in this test, so isVisible() would be false whatever the tile did.
    // isVisibleTo() tells whether the bar would appear once the tile is shown.
    EXPECT_FALSE(tile.progress()->isVisibleTo(&tile));
    // Loading writes nothing back, whatever it found.
    EXPECT_EQ(store->value(kAppThemeModeKey), c.stored);
  }
}

TEST(ThemeChoice, ChosenModeIsStoredAndSurvivesRestart) {
  // Declared first so that the directory, which is removed with this object, outlives both stores.
  QTemporaryDir dir;
  auto store = std::make_shared<JsonFilePreferenceStore>(dir.path());
  ASSERT_TRUE(store->load());
  {
    // Cubit and tile end with this block, but the first store lives on. The second store must
    // therefore find the choice in the directory without help from the first one's destructor.
    ThemeCubit cubit(store);
    ThemeSelectorTile tile(cubit);
    QTest::keyClick(tile.dropDown(), Qt::Key_Up);  // from Sepia
    EXPECT_EQ(cubit.state().themeMode, AppThemeMode::dark);
    EXPECT_EQ(tile.subtitleLabel()->text(), QStringLiteral("Easy on the eyes"));
  }
  auto restarted = std::make_shared<JsonFilePreferenceStore>(dir.path());
  ASSERT_TRUE(restarted->load());
  // The dereference takes off the layer for the read itself; what is left is an optional, so an
  // absent key would compare as nullopt and fail here.
  EXPECT_EQ(*restarted->getString(kAppThemeModeKey), std::optional<std::string>("dark"));
  EXPECT_EQ(ThemeCubit(restarted).state(), (ThemeState{AppThemeMode::dark, false}));
}

TEST(ThemeChoice, FailedWriteKeepsChoiceForThisRun) {
  auto store = storeWith(std::nullopt);
  ThemeCubit cubit(store);
  // Set after the cubit is built, so the refusal meets the write made by setTheme(). The state
  // keeps highContrast even though the store did not take it.
  store->failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "disk full"});
  cubit.setTheme(AppThemeMode::highContrast);
  EXPECT_EQ(cubit.state().themeMode, AppThemeMode::highContrast);
}

// The members depend on their order: destruction runs backwards, so the tile goes before the cubit
// it was given. The tile is made in SetUp() because it has to be shown and waited for there.
class ThemeDropDownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tile_ = std::make_unique<ThemeSelectorTile>(cubit_);
    tile_->resize(480, 64);
    tile_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tile_.get()));
  }

  ThemeDropDown* dropDown() const { return tile_->dropDown(); }

  std::shared_ptr<InMemoryPreferenceStore> store_ = storeWith(std::nullopt);
  ThemeCubit cubit_{store_};
  std::unique_ptr<ThemeSelectorTile> tile_;
};

TEST_F(ThemeDropDownTest, ListsGroupsWithHeadersAndDividers) {
  QStringList rows;
  for (int i = 0; i < dropDown()->count(); ++i) {
    switch (dropDown()->kindAt(i)) {
      case ThemeRowKind::header: rows << QStringLiteral("[%1]").arg(dropDown()->itemText(i)); break;
      case ThemeRowKind::divider: rows << QStringLiteral("---"); break;
      case ThemeRowKind::entry: rows << dropDown()->itemText(i); break;
    }
  }
  EXPECT_EQ(rows.join(QStringLiteral(", ")),
            QStringLiteral("[Standard], System, Light, Dark, Sepia, ---, [Accessibility], Deuteranopia, "
                           "Protanopia, Tritanopia, High Contrast, Soft High Contrast, ---, [E-Ink], "
                           "E-Ink Light, E-Ink Dark"));
}

// By row number, Sepia is 4 and Deuteranopia 7, so Down passes the divider at 5 and the header at
// 6. System is row 1 with only a header above it, so Up has nowhere to go.
TEST_F(ThemeDropDownTest, KeyboardSkipsHeadersAndDividers) {
  struct Case {
    const char* name;
    AppThemeMode from;
    Qt::Key key;
    AppThemeMode expected;
  };
  const Case cases[] = {
      {"down over a divider and a header", AppThemeMode::sepia, Qt::Key_Down, AppThemeMode::deuteranopia},
      {"up over a header and a divider", AppThemeMode::einkLight, Qt::Key_Up, AppThemeMode::softHighContrast},
      {"up at the first entry stays", AppThemeMode::system, Qt::Key_Up, AppThemeMode::system},
      {"down at the last entry stays", AppThemeMode::einkDark, Qt::Key_Down, AppThemeMode::einkDark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set through the cubit, so the case also needs the drop-down to follow the state; the key
    // then starts from this row and not from where the last case ended.
    cubit_.setTheme(c.from);
    dropDown()->setFocus();
    QTest::keyClick(dropDown(), c.key);
    EXPECT_EQ(cubit_.state().themeMode, c.expected);
    EXPECT_EQ(dropDown()->kindAt(dropDown()->currentIndex()), ThemeRowKind::entry);
  }
}

// The two rows that cannot be chosen come first, while the mode is still sepia. The entry case
// comes last and shows that such clicks do reach the list, without which the first two would prove
// nothing.
TEST_F(ThemeDropDownTest, MouseCannotChooseHeadersOrDividers) {
  cubit_.setTheme(AppThemeMode::sepia);
  struct Case {
    const char* name;
    int row;
    AppThemeMode expected;
  };
  const int header = 6;   // "Accessibility"
  const int divider = 5;
  // The row numbers are written by hand, so these checks stop the test if the list is rearranged.
  ASSERT_EQ(dropDown()->kindAt(header), ThemeRowKind::header);
  ASSERT_EQ(dropDown()->kindAt(divider), ThemeRowKind::divider);
  const Case cases[] = {
      {"header", header, AppThemeMode::sepia},
      {"divider", divider, AppThemeMode::sepia},
      {"entry", dropDown()->rowOf(int(AppThemeMode::light)), AppThemeMode::light},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dropDown()->showPopup();
    QAbstractItemView* view = dropDown()->view();
    ASSERT_TRUE(testing::waitUntil([&] { return view->isVisible(); }));
    // visualRect() answers in viewport coordinates, which is why the click goes to the viewport
    // and not to the view.
    const QRect rect = view->visualRect(view->model()->index(c.row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
    EXPECT_EQ(cubit_.state().themeMode, c.expected);
    // A click on a header or divider may leave the popup open, and the next case has to start from
    // a closed one.
    dropDown()->hidePopup();
  }
}

}  // namespace
}  // namespace tellwick
