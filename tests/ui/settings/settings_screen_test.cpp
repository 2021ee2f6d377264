// The settings screen as a writer meets it: the sections in their order, the
// sync state of a build without a backend, the reading-comfort controls,
// the tutorials, and pictures of it for the documentation (written only when
// TELLWICK_SCREENSHOT_DIR names a folder).

#include "features/settings/presentation/settings_screen.h"
#include "features/settings/presentation/touch_input_section.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QWheelEvent>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QPromise>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include "core/theme/app_theme.h"
#include "support/focus_marks.h"
#include "core/theme/apply_theme.h"
#include "features/auth/bloc/auth_bloc.h"
#include "core/widgets/enter_key_activation.h"
#include "core/widgets/home_style.h"
#include "features/auth/data/auth_service.h"
#include "features/settings/bloc/dev_mode_cubit.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/settings/bloc/sync_settings_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "features/settings/presentation/accessibility_section.h"
#include "features/settings/presentation/settings_dialog.h"
#include "features/settings/presentation/settings_widgets.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "features/settings/presentation/theme_selector_tile.h"
#include "features/settings/presentation/tutorial_section.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "features/tutorials/presentation/tutorial_dialog.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::settings {
namespace {

// Shows a real SettingsScreen over in-memory preferences and checks what it displays, stores and
// reports. SetUp() makes the state objects, depsFor() bundles them and open() builds and shows a
// screen from them; a test then clicks or types, lets queued events run, and reads back the
// widgets, a cubit's state or preferences_. The bundle is taken when the screen is built, so a
// test that swaps sync_, tutorials_, the account or skippedAccess_ must do it before open().
// Developer mode is flipped through a subclass that makes the cubit's set() public.
class SwitchableDevMode : public DevModeCubit {
 public:
  using DevModeCubit::set;
};

class SettingsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The icon fonts and the reading fonts, as the application registers them.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    // The look belongs to the whole application and outlives a test, so each test starts by
    // putting the light one back.
    applyTheme(*qApp, AppTheme::lightTheme());
    // Stored before the tutorial cubit below is made, so that no tutorial opens by itself over the
    // screen under test. A test that wants tutorials on stores true and makes a new cubit.
    ASSERT_TRUE(preferences_->setBool(tutorials::TutorialCubit::kEnabledKey, false));
    theme_ = std::make_unique<ThemeCubit>(preferences_);
    fonts_ = std::make_unique<FontCubit>(preferences_);
    dyslexia_ = std::make_shared<DyslexiaSettingsCubit>(preferences_);
    guide_ = std::make_shared<ReadingGuideSettingsCubit>(preferences_);
    tutorials_ = std::make_shared<tutorials::TutorialCubit>(preferences_, nullptr);
    devMode_ = std::make_shared<SwitchableDevMode>();
    authService_ = std::make_shared<auth::AuthService>();
    authBloc_ = std::make_shared<auth::AuthBloc>(authService_);
  }

  void TearDown() override {
    // The screen holds theme_ and fonts_ as raw pointers, so it has to go before them. The events
    // it leaves behind are run while the cubits still exist.
    screen_.reset();
    QApplication::processEvents();
  }

  // The sync settings of a build with or without backend addresses (and no
  // backend client: nothing connects).
  void makeSync(bool configured) {
    SyncSettingsDependencies deps;
    deps.preferences = preferences_;
    deps.isCloudSyncEnabledInEnv = [configured] { return configured; };
    deps.areCredentialsConfigured = [configured] { return configured; };
    // With this false, a configured build that turns sync on still reports itself offline, which
    // one test below relies on.
    deps.isBackendInitialized = [] { return false; };
    sync_ = std::make_shared<SyncSettingsCubit>(std::move(deps));
  }

  // The returned reference lasts until the next open() or TearDown(). On a second call the new
  // screen is built first and the old one destroyed by the assignment, so both exist for a moment.
  SettingsScreen& open(bool configured = false, bool laterFeatures = true) {
    screen_ = std::make_unique<SettingsScreen>(depsFor(configured, laterFeatures));
    screen_->resize(800, 1400);
    screen_->show();
    QApplication::processEvents();
    return *screen_;
  }

  SettingsScreenDeps depsFor(bool configured = false, bool laterFeatures = true) {
    // A cubit that is already there is kept, and then `configured` has no effect. This lets a test
    // put in its own sync_, and it means that changing the flag between two open() calls needs
    // sync_.reset() first.
    if (!sync_) makeSync(configured);
    SettingsScreenDeps deps;
    deps.skippedChanges = skippedAccess_;
    // These two go in as plain pointers that the fixture keeps owning, while the other cubits are
    // shared with the screen.
    deps.theme = theme_.get();
    deps.fonts = fonts_.get();
    deps.dyslexia = dyslexia_;
    deps.readingGuide = guide_;
    deps.sync = sync_;
    deps.tutorials = tutorials_;
    deps.devMode = devMode_;
    deps.authBloc = authBloc_;
    deps.authService = authService_;
    deps.preferences = preferences_;
    // Navigation is only written down, so a test can compare the requested locations with pushed_
    // without a router.
    deps.push = [this](const QString& location) { pushed_.push_back(location); };
    deps.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::settings); };
    if (laterFeatures) {
      deps.grammarSettings = [] { return new QLabel(QStringLiteral("grammar")); };
      deps.showFeedbackSheet = [](QWidget*) {};
      deps.developerTiles = [] { return new QLabel(QStringLiteral("seed tiles")); };
    }
    return deps;
  }

  // Gives null both when there is no section under that header and when it is of another class, so
  // callers check the result before using it.
  template <class T>
  T* in(const QString& header) const {
    return qobject_cast<T*>(screen_->section(header));
  }

  // The visible tiles of a section, by title.
  QStringList visibleTiles(QWidget* section) const {
    QStringList titles;
    for (auto* tile : section->findChildren<SettingsTile*>()) {
      // isVisibleTo() asks whether the tile would show if the section did, so rows scrolled out of
      // sight count and only rows that are hidden inside the section drop out.
      if (tile->isVisibleTo(section)) titles << tile->text();
    }
    // Slider rows are a type of their own, which the search for tiles above does not return.
    for (auto* row : section->findChildren<SettingsSliderRow*>()) {
      if (row->isVisibleTo(section)) titles << row->titleLabel()->text();
    }
    // Tiles and slider rows come from two separate passes, so the titles are sorted to give one
    // stable order. Expected lists must therefore be alphabetical, and they say nothing about the
    // order on screen.
    titles.sort();
    return titles;
  }

  // A new store for each test, so nothing one test saves can reach another or the settings of the
  // machine.
  std::shared_ptr<InMemoryPreferenceStore> preferences_ = std::make_shared<InMemoryPreferenceStore>();
  std::unique_ptr<ThemeCubit> theme_;
  std::unique_ptr<FontCubit> fonts_;
  std::shared_ptr<DyslexiaSettingsCubit> dyslexia_;
  std::shared_ptr<ReadingGuideSettingsCubit> guide_;
  std::shared_ptr<SyncSettingsCubit> sync_;
  std::shared_ptr<tutorials::TutorialCubit> tutorials_;
  std::shared_ptr<SwitchableDevMode> devMode_;
  std::shared_ptr<auth::AuthService> authService_;
  std::shared_ptr<auth::AuthBloc> authBloc_;
  std::vector<QString> pushed_;
  // Empty unless a test fills it before open(); the screen then has no refused changes to list.
  std::optional<SkippedChangesAccess> skippedAccess_;
  std::unique_ptr<SettingsScreen> screen_;
};

// Changes the server refused for access stay listed until the writer sends
// one again or lets it go.
// Settings opened from a page, and again after going back, gives the keys to
// its first setting (Theme), never to its bar's Back.
TEST_F(SettingsScreenTest, OpensWithTheKeysOnItsFirstSetting) {
  // A real router and view are used here instead of open(), because the point is where the focus
  // lands when one page replaces another. The home page has a focusable button, so the focus has a
  // place to be before settings opens and after going back.
  router::Router pages(router::RouterConfig{
      .routes = {router::Route{.path = "/app",
                       .name = "home",
                       .builder =
                           [](const router::RouterState&) {
                             auto* page = new QWidget;
                             auto* column = new QVBoxLayout(page);
                             auto* open = new QPushButton(QStringLiteral("Open settings"), page);
                             open->setFocusPolicy(Qt::StrongFocus);
                             column->addWidget(open);
                             return page;
                           }},
                 router::Route{.path = "/app/settings",
                       .name = "settings",
                       .builder = [this](const router::RouterState&) { return new SettingsScreen(depsFor()); }}},
      .initialLocation = "/app"});
  router::RouterView view(pages);
  view.resize(800, 900);
  view.show();
  view.activateWindow();
  // Qt reports a focus widget only for an active window, so without this wait the checks below
  // could fail for reasons unrelated to the screen.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first open" : "opened again");
    pages.go(QStringLiteral("/app/settings"));
    QApplication::processEvents();
    // Looked up again in each round, because going back and forth can give the view a new page.
    auto* screen = qobject_cast<SettingsScreen*>(view.currentPage());
    ASSERT_NE(screen, nullptr);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus, screen->backButton());
    // The accessible name is compared rather than a pointer, so the check does not depend on which
    // inner widget of the Theme tile takes the focus.
    EXPECT_EQ(focus->accessibleName(), QStringLiteral("Theme"));
    pages.go(QStringLiteral("/app"));
    QApplication::processEvents();
  }
}

TEST_F(SettingsScreenTest, ChangesTheServerRefusedAreListedToSendAgainOrLetGo) {
  // The two rows differ on purpose: a "put" with a readable reason and a title, and a "patch" with
  // a technical reason for which the title lookup below returns nothing.
  std::vector<sync::SkippedChange> skipped{
      {"documents", "0a1b2c3d-0000-4000-8000-000000000001", "put", "not allowed for your account", "t1"},
      {"projects", "9f8e7d6c-0000-4000-8000-000000000002", "patch", "the backend refused access (42501)", "t2"}};
  std::vector<std::pair<std::string, bool>> settled;
  skippedAccess_ = SkippedChangesAccess{[&] { return skipped; },
                                        [&](const sync::SkippedChange& change, bool again) {
                                          settled.emplace_back(change.rowId, again);
                                          // Settling a change also takes it off the list the first
                                          // callback returns, so the next time the card reads it
                                          // the count is lower: 2, then 1, then none.
                                          std::erase(skipped, change);
                                        },
                                        [](const sync::SkippedChange& change) {
                                          return change.table == "documents" ? QStringLiteral("Chapter One") : QString();
                                        }};
  SettingsScreen& screen = open(false);
  QWidget* section = screen.section("Cloud Sync");
  ASSERT_NE(section, nullptr);
  // A lookup instead of a kept pointer, as the card may be rebuilt whenever a change is settled.
  // The title is matched by its beginning because it ends in the count, and null means that no
  // such card is left.
  const auto card = [&]() -> SettingsNoticeCard* {
    for (auto* c : section->findChildren<SettingsNoticeCard*>()) {
      if (c->titleLabel()->text().startsWith(QLatin1String("Changes Not Synced"))) return c;
    }
    return nullptr;
  };
  ASSERT_TRUE(card());
  EXPECT_EQ(card()->titleLabel()->text(), "Changes Not Synced (2)");
  // Searches by accessible name because that carries the row, its kind and the reason, which tells
  // the buttons of one change from those of another.
  const auto button = [&](const QString& name) -> QPushButton* {
    for (auto* b : section->findChildren<QPushButton*>()) {
      if (b->accessibleName() == name) return b;
    }
    return nullptr;
  };
  // Named as the writer knows the row, with its kind and why it was refused; no id, no table name.
  ASSERT_TRUE(button("Send Again Chapter One (document, change): not allowed for your account"));
  button("Send Again Chapter One (document, change): not allowed for your account")->click();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(card()->titleLabel()->text(), "Changes Not Synced (1)");
  // The second change shows all the fallbacks: an empty title reads "Untitled project", a "patch"
  // is called a change just like the "put" above, and the reason with the code 42501 is replaced
  // by the same plain words.
  ASSERT_TRUE(button("Let Go Untitled project (project, change): not allowed for your account"));
  button("Let Go Untitled project (project, change): not allowed for your account")->click();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(card(), nullptr);
  // The flag is true for Send Again and false for Let Go, and the row ids prove that each button
  // settled its own change.
  EXPECT_EQ(settled, (std::vector<std::pair<std::string, bool>>{{"0a1b2c3d-0000-4000-8000-000000000001", true},
                                                                {"9f8e7d6c-0000-4000-8000-000000000002", false}}));
}

TEST_F(SettingsScreenTest, SectionsComeInTheirOrderWithHeadingsForAssistiveTechnology) {
  // Each case switches one thing against another case: "Account" needs a configured backend,
  // "Developer" needs developer mode, and "Grammar & Style" and "Feedback" need the later
  // features.
  struct Case {
    const char* name;
    bool configured;
    bool devMode;
    bool laterFeatures;
    QStringList headers;
  };
  const Case cases[] = {
      {"no backend, developer mode off", false, false, true,
       {"Appearance", "Accessibility", "Reading Guide", "Touch & Input", "AI Integration", "Grammar & Style", "Cloud Sync", "Storage",
        "Tutorials", "Privacy", "Feedback", "About"}},
      {"backend configured", true, false, true,
       {"Appearance", "Accessibility", "Reading Guide", "Touch & Input", "AI Integration", "Grammar & Style", "Account", "Cloud Sync",
        "Storage", "Tutorials", "Privacy", "Feedback", "About"}},
      {"developer mode", true, true, true,
       {"Appearance", "Accessibility", "Reading Guide", "Touch & Input", "AI Integration", "Grammar & Style", "Account", "Cloud Sync",
        "Storage", "Tutorials", "Developer", "Privacy", "Feedback", "About"}},
      {"grammar and feedback not built", false, false, false,
       {"Appearance", "Accessibility", "Reading Guide", "Touch & Input", "AI Integration", "Cloud Sync", "Storage", "Tutorials",
        "Privacy", "About"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset depsFor() would keep the first case's cubit, and `configured` would be
    // ignored from the second case on.
    sync_.reset();
    devMode_->set(c.devMode);
    SettingsScreen& screen = open(c.configured, c.laterFeatures);
    EXPECT_EQ(screen.headerTitles(), c.headers);
    // The headers are found by object name, so this covers the ones the current case shows without
    // listing them again.
    for (QLabel* header : screen.findChildren<QLabel*>(QStringLiteral("settingsSectionHeader"))) {
      QAccessibleInterface* node = QAccessible::queryAccessibleInterface(header);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->role(), QAccessible::Heading) << header->text().toStdString();
    }
  }
  devMode_->set(false);
  // open() passes developerTiles by default, so here it is the mode alone that keeps the section
  // away.
  EXPECT_FALSE(open().headerTitles().contains("Developer"));
}

TEST_F(SettingsScreenTest, TouchAndInputStoresTheTextInputChoice) {
  SettingsScreen& screen = open();
  auto* section = qobject_cast<TouchInputSection*>(screen.section(QStringLiteral("Touch & Input")));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->textInputTile()->titleLabel()->text(), "Text input");
  EXPECT_EQ(section->textInputTile()->subtitleLabel()->text(), "Automatic");
  section->textInputTile()->click();
  // The sheet is looked up from the section whose tile opened it; null would mean that the click
  // opened nothing.
  SettingsSheet* sheet = openSettingsSheet(section);
  ASSERT_NE(sheet, nullptr);
  QStringList labels;
  const auto rows = sheet->findChildren<SettingsTile*>();
  for (SettingsTile* row : rows) labels << row->titleLabel()->text();
  // The order matters beyond its looks, since the row to click is then taken by index: 2 is
  // "Keyboard only".
  EXPECT_EQ(labels, QStringList({"Automatic", "Input method (composition shown in the text)", "Keyboard only"}));
  rows[2]->click();
  QApplication::processEvents();
  // What is stored is a short key, not the label on the row: "Keyboard only" is saved as
  // "keyboard". value() unwraps the result of the read, and the optional inside tells a missing
  // key from a stored one.
  EXPECT_EQ(preferences_->getString("editor_text_input").value(), std::optional<std::string>("keyboard"));
  EXPECT_EQ(section->textInputTile()->subtitleLabel()->text(), "Keyboard only");
}

TEST_F(SettingsScreenTest, AChoiceSheetOpensOnTheCurrentChoiceAndChoosesByTheArrowsAndEnter) {
  EnterKeyActivation enterKeys;  // as the application has it
  SettingsScreen& screen = open();
  screen.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
  auto* section = qobject_cast<TouchInputSection*>(screen.section(QStringLiteral("Touch & Input")));
  ASSERT_NE(section, nullptr);
  // Returns a text in every case, so a failed check names the row that had the focus, or says that
  // it was not on a row at all.
  const auto focusedRow = [] {
    auto* row = qobject_cast<SettingsTile*>(QApplication::focusWidget());
    return row ? row->titleLabel()->text().toStdString() : std::string("<not a row>");
  };
  // Opens the sheet with the Space key instead of click(), so the focus starts on the tile as it
  // does for someone using the keyboard.
  const auto openSheet = [&] {
    section->textInputTile()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(section->textInputTile(), Qt::Key_Space);
    QApplication::processEvents();
    return openSettingsSheet(section);
  };
  ASSERT_NE(openSheet(), nullptr);
  EXPECT_EQ(focusedRow(), "Automatic");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);  // nothing above the first row
  EXPECT_EQ(focusedRow(), "Automatic");
  // From row 0 two steps down lead to row 2, the last of the three.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(focusedRow(), "Keyboard only");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(preferences_->getString("editor_text_input").value(), std::optional<std::string>("keyboard"));
  // Polled, because the sheet need not be gone as soon as the choice is stored.
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return openSettingsSheet(section) == nullptr; }));

  // Opened again, the keys start on the choice now made.
  ASSERT_NE(openSheet(), nullptr);
  EXPECT_EQ(focusedRow(), "Keyboard only");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  // Return was used the first time and the keypad's Enter now, so both keys are covered. One step
  // up from row 2 is row 1, the input method, which is stored as "ime".
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
  QApplication::processEvents();
  EXPECT_EQ(preferences_->getString("editor_text_input").value(), std::optional<std::string>("ime"));
}

TEST_F(SettingsScreenTest, TouchGesturesShowOnlyWithATouchscreenAndStoreTheProfile) {
  // The last argument answers whether there is a touchscreen, so the result does not depend on the
  // machine that runs the test.
  TouchInputSection without(preferences_, nullptr, [] { return false; });
  // isHidden() reads the tile's own flag and not whether it can be seen, so it can be asked of a
  // section that was never shown.
  EXPECT_TRUE(without.touchGesturesTile()->isHidden());
  TouchInputSection section(preferences_, nullptr, [] { return true; });
  section.resize(500, 400);
  section.show();
  EXPECT_FALSE(section.touchGesturesTile()->isHidden());
  EXPECT_EQ(section.touchGesturesTile()->titleLabel()->text(), "Touch gestures");
  EXPECT_EQ(section.touchGesturesTile()->subtitleLabel()->text(), "Android style (handles and a toolbar)");
  section.touchGesturesTile()->click();
  SettingsSheet* sheet = openSettingsSheet(&section);
  ASSERT_NE(sheet, nullptr);
  QStringList labels;
  const auto rows = sheet->findChildren<SettingsTile*>();
  for (SettingsTile* row : rows) labels << row->titleLabel()->text();
  EXPECT_EQ(labels, QStringList({"Android style (handles and a toolbar)", "iOS style (magnifier and bubble toolbar)",
                                 "Off (touch works as a mouse)"}));
  // Row 2 is "Off", stored as "off". The label under the tile must then follow the new choice
  // without the section being rebuilt by the test.
  rows[2]->click();
  QApplication::processEvents();
  EXPECT_EQ(preferences_->getString("editor_touch_profile").value(), std::optional<std::string>("off"));
  EXPECT_EQ(section.touchGesturesTile()->subtitleLabel()->text(), "Off (touch works as a mouse)");
  // The iOS row stores "iOS", which the editor reads as its iOS mode on a touchscreen.
  section.touchGesturesTile()->click();
  // The sheet and rows of the first round may be gone by now, so both are looked up again.
  SettingsSheet* again = openSettingsSheet(&section);
  ASSERT_NE(again, nullptr);
  const auto rowsAgain = again->findChildren<SettingsTile*>();
  // Stops the test before the index below if the number of rows has changed.
  ASSERT_EQ(rowsAgain.size(), 3);
  rowsAgain[1]->click();
  QApplication::processEvents();
  EXPECT_EQ(preferences_->getString("editor_touch_profile").value(), std::optional<std::string>("iOS"));
  EXPECT_EQ(section.touchGesturesTile()->subtitleLabel()->text(), "iOS style (magnifier and bubble toolbar)");
  // Reports the stored key "iOS" and not the label, with exactly this spelling.
  EXPECT_EQ(section.currentTouchProfile(), "iOS");
}

TEST_F(SettingsScreenTest, ABuildWithoutBackendSaysSyncIsNotConfiguredAndOffersSignIn) {
  SettingsScreen& screen = open(false);
  QWidget* sync = screen.section("Cloud Sync");
  ASSERT_NE(sync, nullptr);
  // With no backend there is nothing to switch on, so the section has one plain tile and the card
  // below explains why.
  EXPECT_EQ(visibleTiles(sync), QStringList{"Cloud Sync"});
  const auto cards = sync->findChildren<SettingsNoticeCard*>();
  ASSERT_EQ(cards.size(), 1);
  EXPECT_EQ(cards[0]->titleLabel()->text(), "Cloud Sync Not Configured");
  ASSERT_NE(cards[0]->actionButton(), nullptr);
  EXPECT_EQ(cards[0]->actionButton()->text(), "Sign In");
  cards[0]->actionButton()->click();
  // The click is followed by what the screen asked for, not by a page: the location arrives in
  // pushed_ through the push callback.
  EXPECT_EQ(pushed_, std::vector<QString>{"/auth/sign-in"});
  // This build has no Account section, which is why the card itself offers the sign-in.
  EXPECT_FALSE(screen.headerTitles().contains("Account"));
}

TEST_F(SettingsScreenTest, AConfiguredBuildOffersTheSwitchAndSignIn) {
  // Stored before open(), which builds the sync cubit on this store.
  ASSERT_TRUE(preferences_->setBool("cloud_sync_enabled", false));
  SettingsScreen& screen = open(true);
  QWidget* sync = screen.section("Cloud Sync");
  // While sync is off the switch is the only tile; the reconnect, reset and sign-in tiles come
  // with turning it on and are checked at the end.
  EXPECT_EQ(visibleTiles(sync), QStringList{"Enable Cloud Sync"});
  const auto cards = sync->findChildren<SettingsNoticeCard*>();
  ASSERT_EQ(cards.size(), 1);
  EXPECT_EQ(cards[0]->titleLabel()->text(), "Cloud Sync Is Off");
  // The offline account service never signs anyone in.
  QWidget* account = screen.section("Account");
  EXPECT_EQ(visibleTiles(account), QStringList{"Sign In"});
  account->findChild<SettingsTile*>()->click();
  EXPECT_EQ(pushed_, std::vector<QString>{"/auth/sign-in"});

  // Turning sync on without a backend client says it is offline at once.
  cards[0]->actionButton()->click();
  // The state changes some time after the click, so it is polled, and the events run afterwards
  // let the section show its new rows.
  ASSERT_TRUE(testing::waitUntil([&] { return sync_->state().cloudSyncEnabled; }));
  QApplication::processEvents();
  const QStringList tiles = visibleTiles(sync);
  EXPECT_TRUE(tiles.contains("Force Reconnect"));
  EXPECT_TRUE(tiles.contains("Reset Sync Cache"));
  EXPECT_TRUE(tiles.contains("Sign In to Start Sync"));
  // makeSync() says that the backend is not initialized, so turning sync on works as a setting but
  // the status stays offline.
  EXPECT_EQ(sync_->state().statusMessage, "Offline (disabled)");
}

// Signed in, with sync on, and with changes waiting that the test lets
// upload or not.
class SignedInAccount final : public auth::AuthService {
 public:
  // The same user is returned whatever happens, even after signOut(). The account therefore stays
  // signed in for the whole test, and the second case can use the same screen after the first has
  // signed out.
  std::optional<auth::AuthUser> currentUser() const override {
    return auth::AuthUser{QStringLiteral("user-1"), QStringLiteral("writer@example.test")};
  }
  QFuture<auth::AuthResult> signOut() override {
    // Signing out does nothing but count, so the test can tell whether and how often the screen
    // asked for it.
    ++signOuts;
    return QtFuture::makeReadyFuture(auth::AuthResult::empty());
  }
  int signOuts = 0;
};

// Both actions that would lose unsent changes go through the same steps: a plain confirmation when
// nothing waits, then one whose upload fails, then one whose upload succeeds.
TEST_F(SettingsScreenTest, LeavingWithChangesWaitingNamesThemAndActsOnlyOnceTheyAreUploaded) {
  ASSERT_TRUE(preferences_->setBool("cloud_sync_enabled", true));
  auto account = std::make_shared<SignedInAccount>();
  authService_ = account;
  // SetUp() built the bloc on the offline service, so it has to be made again on the signed-in
  // account.
  authBloc_ = std::make_shared<auth::AuthBloc>(authService_);
  std::int64_t waiting = 3;
  int resets = 0;
  // The open end of the upload in progress. The test holds it, so it decides when the upload ends
  // and with what result.
  std::shared_ptr<QPromise<bool>> upload;
  SyncSettingsDependencies deps;
  deps.preferences = preferences_;
  deps.isCloudSyncEnabledInEnv = [] { return true; };
  deps.areCredentialsConfigured = [] { return true; };
  deps.isBackendInitialized = [] { return true; };
  // A future that is already finished with a default Result<void>, which means success. It serves
  // the steps whose outcome is not under test.
  const auto ok = [] { return QtFuture::makeReadyFuture(Result<void, sync::SyncError>()); };
  deps.enableCloudSync = ok;
  deps.disconnect = ok;
  deps.syncNow = ok;
  deps.resetSyncCache = [&resets, ok] {
    ++resets;
    return ok();
  };
  // Captured by reference and read on each call, so changing `waiting` between two dialogs changes
  // what the next one says.
  deps.pendingUploads = [&waiting] { return std::optional<std::int64_t>(waiting); };
  deps.uploadPending = [&upload] {
    // Each upload gets a promise of its own, since one that has finished cannot deliver a second
    // result.
    upload = std::make_shared<QPromise<bool>>();
    upload->start();
    return upload->future();
  };
  // Put in place before open(), where depsFor() finds it and does not call makeSync().
  sync_ = std::make_shared<SyncSettingsCubit>(std::move(deps));
  SettingsScreen& screen = open(true);

  // `done` reads the counter of the case's own action, so one loop can check signing out and
  // resetting alike.
  struct Case {
    const char* section;
    const char* tile;
    const char* confirm;
    std::function<int()> done;
  };
  const Case cases[] = {
      {"Account", "Sign Out", "Upload and sign out", [&] { return account->signOuts; }},
      {"Cloud Sync", "Reset Sync Cache", "Upload and reset", [&] { return resets; }},
  };
  const auto button = [](QWidget* dialog, const QString& text) -> QPushButton* {
    for (auto* candidate : dialog->findChildren<QPushButton*>()) {
      if (candidate->text() == text) return candidate;
    }
    return nullptr;
  };
  const auto openDialog = [&](const Case& c) -> SettingsDialog* {
    for (auto* tile : screen.section(QString::fromLatin1(c.section))->findChildren<SettingsTile*>()) {
      // Only a tile that is shown is clicked, because a hidden one may carry the same title.
      if (tile->text() == QLatin1String(c.tile) && tile->isVisibleTo(&screen)) tile->click();
    }
    QApplication::processEvents();
    return openSettingsDialog(&screen);
  };
  for (const Case& c : cases) {
    // "Reset Sync Cache" is shown only while sync is on, so each case waits for that before it
    // looks for its tile.
    ASSERT_TRUE(testing::waitUntil([&] { return sync_->state().cloudSyncEnabled; })) << c.tile;
    QApplication::processEvents();
    // With nothing waiting the confirmation is the plain one.
    waiting = 0;
    SettingsDialog* plain = openDialog(c);
    ASSERT_NE(plain, nullptr) << c.tile;
    // The upload button must be missing here: with zero changes waiting there is nothing to send
    // first.
    EXPECT_EQ(button(plain, QString::fromLatin1(c.confirm)), nullptr) << c.tile;
    // Rejecting closes the dialog without acting, so the next dialog found belongs to the next
    // click.
    plain->reject();
    QApplication::processEvents();
    waiting = 3;
    // The failed upload comes first: the counter has to stay at 0 after it and reach 1 only after
    // the successful one.
    for (bool uploaded : {false, true}) {
      SettingsDialog* dialog = openDialog(c);
      ASSERT_NE(dialog, nullptr) << c.tile;
      QStringList texts;
      for (auto* label : dialog->findChildren<QLabel*>()) texts << label->text();
      EXPECT_TRUE(texts.join(' ').contains("3 local changes have not reached the server yet.")) << c.tile;
      EXPECT_NE(button(dialog, QStringLiteral("Cancel")), nullptr) << c.tile;
      ASSERT_NE(button(dialog, QString::fromLatin1(c.confirm)), nullptr) << c.tile;
      button(dialog, QString::fromLatin1(c.confirm))->click();
      QApplication::processEvents();
      // A promise exists only if uploadPending was called, so this proves that confirming started
      // an upload. It is still unfinished at this point.
      ASSERT_TRUE(upload) << c.tile;
      const int before = c.done();
      upload->addResult(uploaded);
      upload->finish();
      // Cleared so that the check above cannot pass in the next round on this round's promise.
      upload.reset();
      // After a failed upload the condition is true at once and nothing is waited for; after a
      // successful one it waits for the counter to go up by one.
      ASSERT_TRUE(testing::waitUntil([&] { return !uploaded || c.done() == before + 1; })) << c.tile;
      QApplication::processEvents();
      EXPECT_EQ(c.done(), before + (uploaded ? 1 : 0)) << c.tile << (uploaded ? " after the upload" : " without it");
      if (c.done() > 0) break;
    }
  }
}

// A reader tells every button of the screen from the others by its name,
// the two "Apply recommended settings" by their sections; a row with a switch
// is one control, not a row and a switch of one name.
TEST_F(SettingsScreenTest, NoTwoButtonsOfTheScreenShareAName) {
  SettingsScreen& screen = open();
  QMap<QString, int> names;
  for (QAbstractButton* w : screen.findChildren<QAbstractButton*>()) {
    // Counts what Tab can reach. Buttons further down the page are included, since isVisibleTo()
    // does not care about scrolling, while hidden rows are not.
    if (!w->isVisibleTo(&screen) || !(w->focusPolicy() & Qt::TabFocus)) continue;
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(w);
    if (!control) continue;
    // A name not seen before starts at 0, so each ends with the number of buttons that carry it,
    // and a shared name shows up as 2 or more.
    ++names[control->text(QAccessible::Name)];
  }
  for (auto it = names.cbegin(); it != names.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
  EXPECT_TRUE(names.contains("Apply recommended settings for Dyslexia Support"));
  EXPECT_TRUE(names.contains("Apply recommended settings for Reading Guide"));
}

TEST_F(SettingsScreenTest, RecommendedDyslexiaSettingsShowTheFullListAndThePreview) {
  SettingsScreen& screen = open();
  auto* section = in<AccessibilitySection>("Accessibility");
  ASSERT_NE(section, nullptr);
  // Before anything is turned on the mode switch is the only row; the settings it controls are
  // hidden.
  EXPECT_EQ(visibleTiles(section), QStringList{"Dyslexia-Friendly Mode"});
  ASSERT_TRUE(section->recommendedButton()->isVisibleTo(section));
  section->recommendedButton()->click();
  // The button goes away once its settings are in force, and the change is visible without running
  // the event loop.
  EXPECT_FALSE(section->recommendedButton()->isVisibleTo(section));
  EXPECT_EQ(section->previewLabel()->text(),
            "Font: OpenDyslexic, 18pt, 1.8x line height, Cream background\n"
            "These settings override your writing font when enabled.");
  EXPECT_EQ(section->fontTile()->subtitleLabel()->text(), "OpenDyslexic");
  EXPECT_EQ(section->tintTile()->subtitleLabel()->text(), "Cream");
  EXPECT_EQ(visibleTiles(section),
            (QStringList{"Background Tint", "Bionic Reading", "Dyslexia-Friendly Mode", "Font", "Font Size",
                         "Letter Spacing", "Line Spacing", "Reduce Animations", "Word Spacing"}));
  EXPECT_EQ(section->fontSizeRow()->valueLabel()->text(), "18pt");
  EXPECT_EQ(section->lineSpacingRow()->valueLabel()->text(), "1.8");

  // The largest size reads 32pt but the preview itself stays at 16.
  section->fontSizeRow()->slider()->setValue(20);
  EXPECT_EQ(dyslexia_->state().settings.fontSize, 32.0);
  EXPECT_TRUE(section->previewLabel()->text().startsWith("Font: OpenDyslexic, 32pt,"));
  EXPECT_EQ(section->previewLabel()->font().pixelSize(), 16);
  // A line spacing between two steps of floating point still reads as one decimal.
  section->lineSpacingRow()->slider()->setValue(7);
  EXPECT_TRUE(section->previewLabel()->text().contains(", 1.7x line height"));

  // The tint sheet: choosing none drops the background clause.
  section->tintTile()->click();
  SettingsSheet* sheet = openSettingsSheet(section);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->titleLabel()->text(), "Background Tint");
  const auto rows = sheet->findChildren<SettingsTile*>();
  // Fixes the number of rows before row 0, the choice without a tint, is clicked.
  ASSERT_EQ(rows.size(), 8);
  rows[0]->click();
  QApplication::processEvents();
  EXPECT_EQ(openSettingsSheet(section), nullptr);
  // With no tint the preview drops the words about the background altogether instead of naming an
  // empty colour.
  EXPECT_FALSE(section->previewLabel()->text().contains("background"));
  (void)screen;
}

// By the keyboard: the rows the switch shows come right after it, the font
// sheet shows every font in a 1280 x 720 window and gives the keys back to
// "Font", and the wheel over an unfocused slider scrolls the page.
TEST_F(SettingsScreenTest, DyslexiaSettingsWorkByTheKeyboard) {
  SettingsScreen& screen = open();
  screen.resize(1280, 720);
  screen.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
  auto* section = in<AccessibilitySection>("Accessibility");
  ASSERT_NE(section, nullptr);
  QWidget* modeSwitch = section->modeTile()->switchButton();
  modeSwitch->setFocus(Qt::TabFocusReason);
  QTest::keyClick(modeSwitch, Qt::Key_Space);
  QApplication::processEvents();
  ASSERT_TRUE(dyslexia_->state().settings.enabled);
  // The focus is set again so that the walk starts at the switch wherever the toggle and the newly
  // shown rows left it.
  modeSwitch->setFocus(Qt::TabFocusReason);
  QStringList after;
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    // Checked after each Tab, so a walk that leaves the section fails at the step where it
    // happened, and a null focus is never used.
    ASSERT_TRUE(now && section->isAncestorOf(now)) << "Tab " << i << " left the section";
    after << now->accessibleName();
  }
  EXPECT_EQ(after, (QStringList{"Font", "Font Size", "Letter Spacing"}));

  // Rows that only tell something are Tab stops too, so a reader reaches them.
  for (const char* title : {"Cloud Sync", "Research Media Storage", "About tellwick"}) {
    SettingsTile* found = nullptr;
    for (auto* tile : screen.findChildren<SettingsTile*>()) {
      // A title alone may match a hidden tile as well, so only one that is shown on the screen is
      // taken.
      if (tile->text() == QLatin1String(title) && tile->isVisibleTo(&screen)) found = tile;
    }
    ASSERT_NE(found, nullptr) << title;
    EXPECT_TRUE(found->focusPolicy() & Qt::TabFocus) << title;
  }

  // The font sheet: every font on screen, then the keys back on "Font".
  section->fontTile()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(section->fontTile(), Qt::Key_Space);
  QApplication::processEvents();
  SettingsSheet* sheet = openSettingsSheet(section);
  ASSERT_NE(sheet, nullptr);
  // The panel's size is not final the moment the sheet opens, and measuring it too early would
  // report every row as cut off.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return sheet->panelGeometry().height() > 100; }));
  // Panel and rows have different parents, so both are brought to global coordinates before they
  // are compared.
  const QRect panel(sheet->mapToGlobal(sheet->panelGeometry().topLeft()), sheet->panelGeometry().size());
  const auto rows = sheet->findChildren<SettingsTile*>();
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(tellwick::testing::unnamedTabStops(sheet), QStringList{});
  for (SettingsTile* row : rows) {
    const QRect at(row->mapToGlobal(QPoint(0, 0)), row->size());
    EXPECT_TRUE(panel.contains(at)) << row->text().toStdString() << " is cut off the sheet";
    // Lying inside the panel is not enough, since a scrolling parent could still clip the row. Its
    // visible part has to be as high as the row itself.
    EXPECT_TRUE(row->visibleRegion().boundingRect().height() == row->height()) << row->text().toStdString();
  }
  if (const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR"); !dir.isEmpty()) {
    EXPECT_TRUE(screen.window()->grab().save(QDir(dir).filePath("settings-font-sheet-1280x720.png")));
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return section->fontTile()->hasFocus(); }))
      << "the keys stayed on " << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nothing");

  // The wheel over a slider without the focus scrolls the page.
  QSlider* slider = section->fontSizeRow()->slider();
  // The slider is brought into view first, so the wheel event lands on something a user could
  // really point at.
  screen.scrollArea()->ensureWidgetVisible(slider);
  QApplication::processEvents();
  // Takes the focus away from the slider, which is the condition this half of the check is about.
  section->fontTile()->setFocus();
  const int value = slider->value();
  const int scrolled = screen.scrollArea()->verticalScrollBar()->value();
  const QPoint centre = slider->rect().center();
  // An angle of -120 is one notch of an ordinary mouse wheel, turned so that the page moves down.
  QWheelEvent wheel(centre, slider->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // sendEvent() goes through the application's normal delivery, where a wheel event the slider
  // ignores is passed on to its parents and so reaches the scroll area.
  QApplication::sendEvent(slider, &wheel);
  QApplication::processEvents();
  EXPECT_EQ(slider->value(), value);
  // Both halves are needed: the value above must not move, and the page must, or the slider would
  // merely have swallowed the wheel.
  EXPECT_GT(screen.scrollArea()->verticalScrollBar()->value(), scrolled);
  slider->setFocus();
  // A second event is made because the page has scrolled, so the slider's centre is now at another
  // place on the screen.
  QWheelEvent focusedWheel(centre, slider->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(slider, &focusedWheel);
  EXPECT_NE(slider->value(), value) << "with the focus the wheel moves the slider";
}

TEST_F(SettingsScreenTest, ReadingGuideRowsFollowTheMode) {
  SettingsScreen& screen = open();
  auto* section = in<ReadingGuideSection>("Reading Guide");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(visibleTiles(section), QStringList{"Reading Guide Mode"});
  EXPECT_EQ(section->modeTile()->subtitleLabel()->text(), "Off");
  section->recommendedButton()->click();
  // The recommended settings switch the guide on, so the opacity row has a value to show and the
  // button to turn the guide off appears.
  EXPECT_EQ(section->opacityRow()->valueLabel()->text(), "15%");
  EXPECT_FALSE(section->turnOffButton()->isHidden());

  struct Case {
    ReadingGuideMode mode;
    const char* text;
    QStringList rows;
  };
  // The rows shared by all the modes that are on. The two cases with a row of their own append it
  // to a copy, so this list stays as it is.
  const QStringList common{"Animate Transitions", "Guide Color", "Opacity", "Reading Guide Mode"};
  const Case cases[] = {
      {ReadingGuideMode::highlight, "Highlight Line", common},
      {ReadingGuideMode::underline, "Underline", QStringList(common) << "Line Thickness"},
      {ReadingGuideMode::focus, "Focus Mode", QStringList(common) << "Dim Amount"},
      {ReadingGuideMode::focusParagraph, "Focus Paragraph", common},
      {ReadingGuideMode::focusSentence, "Focus Sentence", common},
      {ReadingGuideMode::off, "Off", QStringList{"Reading Guide Mode"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    section->modeTile()->click();
    SettingsSheet* sheet = openSettingsSheet(section);
    ASSERT_NE(sheet, nullptr);
    const auto rows = sheet->findChildren<SettingsTile*>();
    ASSERT_EQ(rows.size(), 6);
    // The mode's number is used as the row index, so the sheet has to list the modes in the order
    // of the enum. The check of the stored mode below fails if the two drift apart.
    rows[int(c.mode)]->click();
    QApplication::processEvents();
    EXPECT_EQ(guide_->state().settings.mode, c.mode);
    EXPECT_EQ(section->modeTile()->subtitleLabel()->text(), c.text);
    QStringList expected = c.rows;
    // visibleTiles() returns sorted titles, so an appended row must be sorted in: "Line Thickness"
    // moves from the end to before "Opacity".
    expected.sort();
    EXPECT_EQ(visibleTiles(section), expected);
  }
  (void)screen;
}

TEST_F(SettingsScreenTest, GuideColorSwatchesAreNamedButtonsThatReportTheChoice) {
  // Switches the guide on before the screen opens, because the colour tile is hidden while the
  // mode is off.
  guide_->applyRecommendedSettings();
  SettingsScreen& screen = open();
  auto* section = in<ReadingGuideSection>("Reading Guide");
  section->colorTile()->click();
  SettingsSheet* sheet = openSettingsSheet(section);
  ASSERT_NE(sheet, nullptr);
  auto swatches = sheet->findChildren<GuideColorSwatch*>();
  ASSERT_EQ(swatches.size(), 8);
  const QStringList names{"blue", "green", "orange", "purple", "red", "yellow", "teal", "pink"};
  for (int i = 0; i < swatches.size(); ++i) {
    SCOPED_TRACE(names[i].toStdString());
    EXPECT_EQ(swatches[i]->accessibleName(), "Set guide color to " + names[i]);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(swatches[i]);
    ASSERT_NE(node, nullptr);
    // A checkable button: assistive technology hears a toggle with its state.
    EXPECT_TRUE(node->role() == QAccessible::CheckBox || node->role() == QAccessible::Button);
    EXPECT_TRUE(node->state().checkable);
    // Blue, the first swatch, is the colour the recommended settings leave chosen, so it alone may
    // be checked.
    EXPECT_EQ(bool(node->state().checked), i == 0);
  }
  EXPECT_EQ(swatches[0]->toolTip(), "blue (selected)");
  EXPECT_EQ(swatches[1]->toolTip(), "Set guide color to green");
  swatches[3]->click();
  QApplication::processEvents();
  // Index 3 is purple in the list of names above. The colour is kept as one number with the alpha
  // in the top byte, so FF means fully opaque.
  EXPECT_EQ(guide_->state().settings.guideColor, 0xFF9C27B0u);
  EXPECT_EQ(openSettingsSheet(section), nullptr);

  // A stored colour that is no swatch leaves none selected.
  guide_->setGuideColor(0xFF123456u);
  section->colorTile()->click();
  sheet = openSettingsSheet(section);
  ASSERT_NE(sheet, nullptr);
  for (GuideColorSwatch* swatch : sheet->findChildren<GuideColorSwatch*>()) EXPECT_FALSE(swatch->isChecked());
  EXPECT_EQ(guideColorName(0xFF123456u), "custom");
  sheet->dismiss();
  (void)screen;
}

TEST_F(SettingsScreenTest, HelpShowsTheSettingsTutorialEvenWhenSeenOrSwitchedOff) {
  // The tutorial is marked as seen in memory and in the store, and SetUp() has switched tutorials
  // off as well. Both reasons not to show it are in force, and Help has to ignore them.
  tutorials_->markSeenInMemory(tutorials::TutorialId::settings);
  tutorials_->persistSeen(tutorials::TutorialId::settings);
  SettingsScreen& screen = open();
  // Counts visible tutorial dialogs in two passes, since one may be a window of its own or a child
  // laid over the screen. The second pass skips windows, so no dialog is counted twice.
  const auto dialogs = [] {
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) open += w->isVisible() && qobject_cast<tutorials::TutorialDialog*>(w);
    for (QWidget* w : QApplication::allWidgets()) {
      if (!w->isWindow() && w->isVisible() && qobject_cast<tutorials::TutorialDialog*>(w)) ++open;
    }
    return open;
  };
  // Opening the screen must not have shown the tutorial by itself; only then does the count of 1
  // below belong to the Help button.
  EXPECT_EQ(dialogs(), 0);
  screen.helpButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return dialogs() == 1; }));
  // Taken before the waits below, which run the event loop and may free other widgets of the list.
  QList<QPointer<tutorials::TutorialDialog>> shown;
  for (QWidget* w : QApplication::allWidgets()) {
    auto* d = qobject_cast<tutorials::TutorialDialog*>(w);
    if (d && d->isVisible()) shown.append(d);
  }
  for (const QPointer<tutorials::TutorialDialog>& d : shown) {
    // A QPointer turns null when its widget is deleted, which can happen while the waits for an
    // earlier dialog run.
    if (!d) continue;
    // Its body is no Tab stop of its own: Tab stays on "Got it".
    EXPECT_EQ(testing::unnamedTabStops(d), QStringList{});
    auto* gotIt = d->findChild<QPushButton*>();
    ASSERT_NE(gotIt, nullptr);
    gotIt->setFocus(Qt::TabFocusReason);
    QTest::keyClick(gotIt, Qt::Key_Tab);
    // With the button as the only stop, Tab goes round and comes back to it. If the body took the
    // focus too, the wait would run out.
    EXPECT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == gotIt; }));
  }
  for (const QPointer<tutorials::TutorialDialog>& d : shown) {
    if (d) d->reject();
  }
}

TEST_F(SettingsScreenTest, TutorialSectionCountsSeenTutorialsAndResetsThem) {
  ASSERT_TRUE(preferences_->setBool(tutorials::TutorialCubit::kEnabledKey, true));
  // SetUp() made its cubit while tutorials were switched off, so a new one is made after the
  // preference has changed.
  tutorials_ = std::make_shared<tutorials::TutorialCubit>(preferences_, nullptr);
  // Two tutorials are marked, which gives the "2 of 53" below and leaves the reset something to
  // do.
  for (auto id : {tutorials::TutorialId::settings, tutorials::TutorialId::projects}) {
    tutorials_->markSeenInMemory(id);
    tutorials_->persistSeen(id);
  }
  SettingsScreen& screen = open();
  auto* section = in<TutorialSection>("Tutorials");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->enabledTile()->subtitleLabel()->text(), "2 of 53 seen");
  ASSERT_TRUE(section->resetButton()->isEnabled());
  section->resetButton()->click();
  EXPECT_EQ(section->enabledTile()->subtitleLabel()->text(), "0 of 53 seen");
  // With nothing seen there is nothing to reset, so the button is disabled, while with tutorials
  // switched off further down it is hidden.
  EXPECT_FALSE(section->resetButton()->isEnabled());
  section->enabledTile()->click();
  EXPECT_FALSE(tutorials_->state().tutorialsEnabled);
  EXPECT_EQ(section->enabledTile()->subtitleLabel()->text(), "Auto-show disabled");
  EXPECT_TRUE(section->resetButton()->isHidden());

  ASSERT_TRUE(preferences_->setBool("onboarding_completed", true));
  section->onboardingButton()->click();
  // The key is removed and not set to false, so the store looks as it did before onboarding was
  // ever completed.
  EXPECT_EQ(preferences_->value("onboarding_completed"), std::nullopt);
  (void)screen;
}

// The most opaque pixel of a button's icon: the colour it is drawn in.
QColor iconInk(const QAbstractButton* button) {
  // Converted to a format with an alpha channel, because the search below compares alpha values.
  const QImage image = button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
  QColor ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Pixels at smoothed edges are partly transparent and their colour can be off, so the most
      // opaque one counts. The first wins among equals, and an empty picture leaves the colour
      // invalid.
      if (!ink.isValid() || c.alpha() > ink.alpha()) ink = c;
    }
  }
  return ink;
}

// A live theme switch redraws the outlined buttons' icons in the new accent.
TEST_F(SettingsScreenTest, OutlinedButtonIconsFollowALiveThemeSwitch) {
  SettingsScreen& screen = open();
  auto* section = in<TutorialSection>("Tutorials");
  ASSERT_NE(section, nullptr);
  QAbstractButton* button = section->onboardingButton();
  const QColor light = button->palette().color(QPalette::Highlight);
  // rgb() leaves the alpha out of the comparison, so only the hue of the icon has to match the
  // accent.
  EXPECT_EQ(iconInk(button).rgb(), light.rgb());
  applyTheme(*qApp, AppTheme::darkTheme());
  QApplication::processEvents();
  const QColor dark = button->palette().color(QPalette::Highlight);
  // If both looks had the same accent, an icon that was never redrawn would pass the last check.
  ASSERT_NE(dark.rgb(), light.rgb());
  EXPECT_EQ(iconInk(button).rgb(), dark.rgb());
  applyTheme(*qApp, AppTheme::lightTheme());
  (void)screen;
}

TEST_F(SettingsScreenTest, ChoosingDarkInTheThemeTileChangesAndStoresTheTheme) {
  SettingsScreen& screen = open();
  ThemeDropDown* dropDown = screen.findChild<ThemeDropDown*>();
  ASSERT_NE(dropDown, nullptr);
  // The row is asked for by mode, so the test still holds if the order of the list changes.
  const int dark = dropDown->rowOf(int(AppThemeMode::dark));
  ASSERT_GE(dark, 0);
  dropDown->setCurrentIndex(dark);
  // A drop-down sends this signal for a choice made by the user and not for an index set from
  // code, so the test sends it itself.
  emit dropDown->activated(dark);
  EXPECT_EQ(theme_->state().themeMode, AppThemeMode::dark);
  // The choice is stored as the word "dark", not as the number of the row or of the mode.
  EXPECT_EQ(preferences_->value("app_theme_mode"), PreferenceValue(std::string("dark")));
}

TEST_F(SettingsScreenTest, AboutOpensNothingOutsideDeveloperMode) {
  SettingsScreen& screen = open();
  auto* about = screen.section("About");
  ASSERT_NE(about, nullptr);
  SettingsTile* tile = about->findChild<SettingsTile*>();
  EXPECT_EQ(tile->subtitleLabel()->text(), "Version 1.0.0");
  tile->click();
  QApplication::processEvents();
  EXPECT_EQ(openSettingsDialog(&screen), nullptr);

  // open() below replaces the screen, so `screen` and `tile` must not be used from here on.
  devMode_->set(true);
  SettingsScreen& developer = open();
  developer.section("About")->findChild<SettingsTile*>()->click();
  QApplication::processEvents();
  SettingsDialog* dialog = openSettingsDialog(&developer);
  // The same click that did nothing before now opens a dialog, so developer mode is what makes the
  // difference.
  ASSERT_NE(dialog, nullptr);
  dialog->reject();
}

void saveSettingsShot(QWidget& widget, const QString& name) {
  QApplication::processEvents();
  // The picture is taken even when no folder is named, so an ordinary run still checks that the
  // screen can be drawn.
  const QPixmap picture = widget.grab();
  EXPECT_FALSE(picture.isNull());
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(picture.save(QDir(dir).filePath(name)));
  }
}

TEST_F(SettingsScreenTest, Screenshots) {
  theme_->setTheme(AppThemeMode::light);
  {
    SettingsScreen& screen = open(false, false);
    screen.resize(900, 1100);
    saveSettingsShot(screen, "settings-light.png");
  }
  // The look is applied to the application and the mode is set in the cubit, so the picture and
  // the choice in the Theme tile agree.
  applyTheme(*qApp, AppTheme::darkTheme());
  theme_->setTheme(AppThemeMode::dark);
  {
    SettingsScreen& screen = open(false, false);
    screen.resize(900, 1100);
    saveSettingsShot(screen, "settings-dark.png");
  }
  applyTheme(*qApp, AppTheme::lightTheme());
  theme_->setTheme(AppThemeMode::light);
  // Both are applied before the screen is built, so it opens with the full lists of rows that are
  // hidden by default.
  dyslexia_->applyRecommendedSettings();
  guide_->applyRecommendedSettings();
  SettingsScreen& screen = open(false, false);
  screen.resize(900, 1500);
  // The new size has to be laid out before the position of the section is read below.
  QApplication::processEvents();
  QWidget* section = screen.section("Accessibility");
  screen.scrollArea()->verticalScrollBar()->setValue(section->parentWidget()->y());
  saveSettingsShot(screen, "settings-accessibility.png");
}

// Every stop Tab reaches in settings draws a mark while it has the keyboard
// focus, in every look.
TEST_F(SettingsScreenTest, EveryTabStopShowsAFocusMarkInEveryLook) {
  for (const auto& [name, look] : tellwick::testing::everyLook()) {
    SCOPED_TRACE(name);
    // Applied before open(), so the screen is built in the look under test and not switched to it
    // afterwards.
    applyTheme(*qApp, look);
    SettingsScreen& screen = open();
    // The stops without a mark are joined into one text, so a failure lists them by name and an
    // empty text means there are none.
    EXPECT_EQ(tellwick::testing::tabStopsWithoutAFocusMark(&screen).join(" | ").toStdString(), "");
  }
  applyTheme(*qApp, AppTheme::sepiaTheme());
}

}  // namespace
}  // namespace tellwick::settings
