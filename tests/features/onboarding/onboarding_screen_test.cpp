/*
 * Drives a real OnboardingScreen through its steps with simulated clicks and key presses, and
 * checks both what it shows and what it leaves behind. The fixture replaces the surroundings:
 * preferences live in memory, account updates are recorded, and project creations are queued in a
 * list until a test answers them. An answer travels through one shared stream of project states,
 * and finishing is observed as a stored flag, a metadata update and the router's location. A test
 * sets the project state and theme it needs before opening the screen. Two smaller groups of
 * checks cover picking the import target and rendering under different looks.
 */
#include "features/onboarding/presentation/onboarding_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVariantMap>

#include "core/router/app_router.h"
#include "core/router/navigation_memory.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "features/auth/data/auth_service.h"
#include "features/onboarding/bloc/onboarding_cubit.h"
#include "features/onboarding/presentation/onboarding_widgets.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/router/router.h"
#include "support/focus_marks.h"
#include "support/test_support.h"

namespace tellwick::onboarding {
namespace {

using projects::ProjectEntity;
using projects::ProjectsState;

// Keeps the updates in the order they were sent, so a test can tell both how many there were and
// which came last.
class MetadataRecorder final : public auth::AuthService {
 public:
  void updateUserMetadata(const QVariantMap& data) override { sent.push_back(data); }
  std::vector<QVariantMap> sent;
};

// Times are given in seconds and stored as milliseconds, so an update at 5 becomes 5000 ms since
// the epoch. The opening time stays unset unless it is passed, which matters because importing
// sorts by it.
ProjectEntity onboardingProject(const std::string& id, const std::string& title, std::int64_t updatedSeconds,
                                std::optional<std::int64_t> openedSeconds = std::nullopt) {
  ProjectEntity p;
  p.id = id;
  p.title = title;
  p.updatedAt = DateTime::fromMillisecondsSinceEpoch(updatedSeconds * 1000);
  if (openedSeconds) p.lastOpenedAt = DateTime::fromMillisecondsSinceEpoch(*openedSeconds * 1000);
  return p;
}

ProjectsState loadedProjects(std::vector<ProjectEntity> list) {
  projects::ProjectsLoaded loaded;
  // The copy has to come before the move on the next line; the other way round, the full list
  // would be copied from an emptied vector.
  loaded.projects = list;
  loaded.filteredProjects = std::move(list);
  return loaded;
}

// The application around the screen: a store, a projects holder that
// records creations and answers when told, the account and the router.
class OnboardingScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NavigationMemory::init(store);
    // Starting on the onboarding route means that a later location of "/app" can only come from a
    // navigation during the test.
    app = createAppRouter(AppRouterOptions{.initialLocation = QStringLiteral("/app/onboarding")});
  }
  void TearDown() override {
    // The screen goes first, while the router and the state stream it was built against still
    // exist. The navigation memory is reached statically, so it is given null at the end to keep
    // this test's store out of the next one.
    screen.reset();
    app.reset();
    NavigationMemory::init(nullptr);
  }

  // Builds a new screen over the fixture's state; calling it again replaces the previous screen,
  // so references and widget pointers from the earlier call are dead afterwards. The theme
  // function is copied here, so setting it later has no effect on an open screen.
  OnboardingScreen& open(int width = 1000, int height = 800) {
    OnboardingScreenDependencies deps;
    deps.preferences = store;
    deps.auth = auth;
    // Reads the member at each call instead of capturing a value, so the screen sees whatever the
    // last answer stored.
    deps.projects.currentState = [this] { return projectsState; };
    deps.projects.states = states.stream();
    deps.projects.create = [this](const projects::CreateProjectEvent& e) { creates.push_back(e); };
    deps.theme = theme;
    screen = std::make_unique<OnboardingScreen>(std::move(deps));
    screen->resize(width, height);
    screen->show();
    return *screen;
  }

  void answer(ProjectsState state) {
    // Stored before it is announced, so a listener that asks for the current state while handling
    // the event gets the same state as the event carries.
    projectsState = state;
    states.add(state);
  }

  // Matches on type and object name together, anywhere below the screen. A miss is recorded as a
  // failure but does not stop the test, and the caller gets null; use it only for widgets that
  // must exist.
  template <class T = QPushButton>
  T* find(const char* name) const {
    T* widget = screen->findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Shown on its step page (the page view hides the pages it has moved
  // away from), or on the screen outside the pages.
  bool shown(const char* name) const {
    QWidget* widget = find<QWidget>(name);
    QWidget* scope = widget;
    // Climbs until the parent is the page view, or up to the screen itself. What is hidden above
    // that point is ignored: after a creation the view stands on step 3, yet the created card on
    // step 1 still counts as shown.
    while (scope != screen.get() && !qobject_cast<OnboardingPageView*>(scope->parentWidget())) {
      scope = scope->parentWidget();
    }
    // isVisibleTo expects a real ancestor, so a widget that is its own scope is judged by its own
    // hidden flag instead.
    return widget == scope ? !widget->isHidden() : widget->isVisibleTo(scope);
  }

  // Template cells are told apart by the name they present, not by an object name. An unknown name
  // records a failure and gives null.
  OnboardingTemplateCell* cell(const QString& name) const {
    for (OnboardingTemplateCell* c : screen->findChildren<OnboardingTemplateCell*>()) {
      if (c->name() == name) return c;
    }
    ADD_FAILURE() << name.toStdString();
    return nullptr;
  }

  QStringList snackTexts() const {
    QStringList texts;
    for (AppSnackBar* bar : screen->findChildren<AppSnackBar*>()) {
      // Bars that exist but are hidden are left out, so a comparison with a single text also
      // proves that no second message is on screen.
      if (bar->isVisible()) texts << bar->text();
    }
    return texts;
  }

  // The click goes through real mouse events, so a disabled button does not react to it. The
  // creation test relies on this when it clicks a second time.
  void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<MetadataRecorder> auth = std::make_shared<MetadataRecorder>();
  StreamController<ProjectsState> states;
  // Starts with no project known. Tests that need projects replace it before opening the screen.
  ProjectsState projectsState = projects::ProjectsInitial{};
  std::vector<projects::CreateProjectEvent> creates;
  std::unique_ptr<AppRouter> app;
  std::function<ThemeData()> theme;
  // The window around the screen, when a test puts it there; it outlives the screen.
  std::unique_ptr<QWidget> page;
  // Declared last because members are destroyed in reverse order. When the page is the screen's Qt
  // parent, destroying the page first would delete the screen, and this pointer would then delete
  // it again.
  std::unique_ptr<OnboardingScreen> screen;
};

TEST_F(OnboardingScreenTest, StartsOnTheWelcomeWithOnlyNextAndTheWelcomeMarked) {
  OnboardingScreen& s = open();
  EXPECT_EQ(s.currentStep(), 0);
  EXPECT_FALSE(shown("onboardingBack"));
  EXPECT_TRUE(shown("onboardingNext"));
  EXPECT_FALSE(shown("onboardingGetStarted"));
  auto* indicator = find<OnboardingStepIndicator>("onboardingStepIndicator");
  EXPECT_EQ(indicator->currentStep(), 0);
  EXPECT_EQ(indicator->barColor(0), AppTheme::sepiaTheme().colorScheme.primary);

  // The step number changes within the click itself; only the page view needs time to settle, so
  // nothing is waited for here.
  click(find("onboardingNext"));
  EXPECT_EQ(s.currentStep(), 1);
  EXPECT_TRUE(shown("onboardingBack"));
  click(find("onboardingBack"));
  EXPECT_EQ(s.currentStep(), 0);
}

TEST_F(OnboardingScreenTest, TheKeyboardGoesThroughTheStepsFromWhereTheFocusIs) {
  OnboardingScreen& s = open();
  s.window()->activateWindow();
  // Activation is asynchronous, and until the window is active QApplication reports no focus
  // widget. The key presses below would then have no target, so the test stops here if activation
  // fails.
  ASSERT_TRUE(QTest::qWaitForWindowActive(s.window()));
  auto* pages = find<OnboardingPageView>("onboardingPageView");
  // Space on the focused button, then the focus once the page has settled.
  const auto press = [&](int step) {
    // The key goes to whatever holds the focus, not to a named button. If a step loses or
    // misplaces the focus, the next press shows it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(testing::waitUntil([&] { return s.currentStep() == step && pages->isSettled(); }));
    return QApplication::focusWidget();
  };
  QWidget* next = find("onboardingNext");
  next->setFocus(Qt::TabFocusReason);
  // The same Next button keeps the focus through steps 1 and 2, so a writer can go on pressing
  // Space without tabbing again.
  EXPECT_EQ(press(1), next);
  EXPECT_EQ(press(2), next);
  // On the last step Get Started stands where Next was.
  EXPECT_EQ(press(3), find("onboardingGetStarted"));
  find("onboardingBack")->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(press(2), find("onboardingBack"));
  EXPECT_EQ(press(1), find("onboardingBack"));
  // Back goes away on the first step: Next takes the focus.
  EXPECT_EQ(press(0), next);
}

TEST_F(OnboardingScreenTest, TheStoryStructureFollowsTheTemplateAndTheStarterSwitch) {
  OnboardingScreen& s = open();
  s.goToStep(1);
  EXPECT_TRUE(cell("Novel")->isSelected());
  EXPECT_TRUE(s.includeStarterContent());
  EXPECT_TRUE(shown("onboardingStoryStructure"));
  EXPECT_EQ(find<QComboBox>("onboardingStoryStructure")->currentText(), "None");
  // Drawn like the page's text fields in the look on screen, not as a bare platform box.
  EXPECT_NE(qobject_cast<FieldComboBox*>(find<QComboBox>("onboardingStoryStructure")), nullptr);

  struct Case {
    const char* name;
    QString templateName;
    bool starter;
    bool offered;
  };
  // One flag covers two results: whether the structure box is shown and whether a chosen structure
  // survives. With "Blog Post", the "three_act" chosen beforehand must disappear together with the
  // box; with "Short Story" both stay.
  const Case cases[] = {
      {"a stage play is a screenplay", "Stage Play", true, true},
      {"a short story", "Short Story", true, true},
      {"a blog post is general", "Blog Post", true, false},
      {"a blank project", "Blank Project", true, false},
      {"starter content off", "Novel", false, false},
  };
  auto* combo = find<QComboBox>("onboardingStoryStructure");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one screen, so each first returns to a novel with starter content on and
    // picks a structure. Without that, a cleared id could be left over from the case before.
    click(cell("Novel"));
    if (!s.includeStarterContent()) click(find<QAbstractButton>("onboardingStarterSwitch"));
    combo->setCurrentIndex(combo->findText("Three-Act Structure"));
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the signal is sent by hand.
    emit combo->activated(combo->currentIndex());
    ASSERT_EQ(s.storyTemplateId(), QStringLiteral("three_act"));

    click(cell(c.templateName));
    // The reset above left the switch on, so a single click turns it off.
    if (!c.starter) click(find<QAbstractButton>("onboardingStarterSwitch"));
    EXPECT_EQ(s.includeStarterContent(), c.starter);
    EXPECT_EQ(shown("onboardingStoryStructure"), c.offered);
    EXPECT_EQ(s.storyTemplateId().has_value(), c.offered);
  }
}

TEST_F(OnboardingScreenTest, CreatesTheTrimmedTitleJumpsToTheTourAndFinishesOnTheProjectsHome) {
  OnboardingScreen& s = open();
  s.goToStep(1);
  auto* title = find<QLineEdit>("onboardingTitleField");
  EXPECT_EQ(title->text(), "My First Project");

  // A title of blanks only is empty once trimmed: no request goes out and the screen does not
  // enter its creating state.
  title->setText(QStringLiteral("   "));
  click(find("onboardingCreateProject"));
  EXPECT_TRUE(creates.empty());
  EXPECT_FALSE(s.state().isCreatingProject);

  title->setText(QStringLiteral("  My Book  "));
  click(find("onboardingCreateProject"));
  ASSERT_EQ(creates.size(), 1u);
  const projects::CreateProjectEvent& sent = creates.front();
  EXPECT_EQ(sent.title, "My Book");
  EXPECT_EQ(sent.projectType, projects::ProjectType::novel);
  EXPECT_EQ(sent.formatTemplateId, std::optional<std::string>("novel"));
  // The "None" entry travels as an absent value, not as its text.
  EXPECT_EQ(sent.storyTemplateId, std::nullopt);
  EXPECT_TRUE(sent.starterContentEnabled);
  EXPECT_EQ(sent.description, std::nullopt);

  // While it runs: no second request, no way out but Back and Next.
  EXPECT_EQ(find("onboardingCreateProject")->text(), "Creating...");
  EXPECT_FALSE(find("onboardingCreateProject")->isEnabled());
  EXPECT_FALSE(find("onboardingHeaderSkip")->isEnabled());
  click(find("onboardingCreateProject"));
  EXPECT_EQ(creates.size(), 1u);

  // A loading state on the way does not end the creation; the screen keeps waiting for a success
  // or an error.
  answer(projects::ProjectsLoading{});
  EXPECT_TRUE(s.state().isCreatingProject);
  // The result is typed as "other" and must still be taken as the answer to the running creation.
  answer(projects::ProjectOperationSuccess{"Project created successfully", onboardingProject("p1", "My Book", 10),
                                           projects::ProjectOperationType::other});
  EXPECT_FALSE(s.state().isCreatingProject);
  // Goes from step 1 straight to 3, past the import step.
  EXPECT_EQ(s.currentStep(), 3);
  EXPECT_EQ(snackTexts(), QStringList{"Project \"My Book\" created!"});
  EXPECT_FALSE(shown("onboardingCreateProject"));
  ASSERT_TRUE(shown("onboardingCreatedCard"));
  QStringList cardTexts;
  for (const QLabel* label : find<QWidget>("onboardingCreatedCard")->findChildren<QLabel*>()) cardTexts << label->text();
  EXPECT_TRUE(cardTexts.contains("\"My Book\" created — click Next to continue.")) << cardTexts.join('|').toStdString();

  // The import step prefers the new project.
  click(find("onboardingBack"));
  EXPECT_EQ(s.currentStep(), 2);
  // No project list has been loaded at this point, so the name has to come from the project just
  // created.
  EXPECT_EQ(find<QLabel>("onboardingDestination")->text(), "Selected destination: My Book");

  click(find("onboardingNext"));
  click(find("onboardingGetStarted"));
  EXPECT_TRUE(OnboardingCubit::hasCompletedOnboarding(*store));
  EXPECT_TRUE(s.state().isComplete);
  // Get Started reports completion to the account exactly once, besides setting the stored flag
  // and moving the router.
  ASSERT_EQ(auth->sent.size(), 1u);
  EXPECT_EQ(auth->sent.front(), (QVariantMap{{"onboarding_completed", true}}));
  EXPECT_EQ(appRouter()->location(), "/app");
}

TEST_F(OnboardingScreenTest, AFailedCreationShowsTheErrorAndLetsTheWriterGoOn) {
  OnboardingScreen& s = open();
  s.goToStep(1);
  click(find("onboardingCreateProject"));
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_FALSE(find("onboardingHeaderSkip")->isEnabled());

  answer(projects::ProjectsError{"Failed to create project", "disk full"});
  EXPECT_FALSE(s.state().isCreatingProject);
  // The writer sees the screen's own wording; the error's detail, "disk full", is not shown. The
  // step stays at 1 and the button regains its label, so another try is possible.
  EXPECT_EQ(snackTexts(), QStringList{"Failed to create project. Please try again."});
  EXPECT_EQ(s.currentStep(), 1);
  EXPECT_TRUE(find("onboardingHeaderSkip")->isEnabled());
  EXPECT_EQ(find("onboardingCreateProject")->text(), "Create Project");

  // Results that arrive when nothing is being created change nothing.
  answer(projects::ProjectOperationSuccess{"Project created successfully", onboardingProject("p9", "Late", 1),
                                           projects::ProjectOperationType::other});
  EXPECT_FALSE(s.createdProject());

  // Skipping ends onboarding as Get Started does: the flag is stored and the router goes to the
  // projects home.
  click(find("onboardingHeaderSkip"));
  EXPECT_TRUE(OnboardingCubit::hasCompletedOnboarding(*store));
  EXPECT_EQ(appRouter()->location(), "/app");
}

TEST_F(OnboardingScreenTest, TheImportStepOffersTheKnownProjects) {
  struct Case {
    const char* name;
    ProjectsState state;
    bool createButton;
    bool choice;
    QString destination;
  };
  // In the last case Beta was updated at 1 but opened at 9, and Alpha was updated at 5 and never
  // opened. The opening time counts where there is one, so 9 beats 5 and Beta is preselected.
  const Case cases[] = {
      {"no project", projects::ProjectsInitial{}, true, false, {}},
      {"one project", loadedProjects({onboardingProject("a", "Alpha", 5)}), false, false,
       "Selected destination: Alpha"},
      {"the newest first", loadedProjects({onboardingProject("a", "Alpha", 5), onboardingProject("b", "Beta", 1, 9)}),
       false, true, "Selected destination: Beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be set before opening, so that the new screen starts from this case's projects.
    projectsState = c.state;
    OnboardingScreen& s = open();
    s.goToStep(2);
    // Searches directly because absence is a valid outcome here, whereas the fixture's lookup
    // would record it as a failure.
    EXPECT_EQ(screen->findChild<QWidget*>("onboardingCreateToImport") != nullptr, c.createButton);
    EXPECT_EQ(screen->findChild<QComboBox*>("onboardingImportTarget") != nullptr, c.choice);
    if (c.createButton) {
      click(find("onboardingCreateToImport"));
      EXPECT_EQ(s.currentStep(), 1);
    } else {
      EXPECT_EQ(find<QLabel>("onboardingDestination")->text(), c.destination);
    }
  }
}

TEST_F(OnboardingScreenTest, OpeningTheImportFlowEndsOnboarding) {
  projectsState = loadedProjects({onboardingProject("a", "Alpha", 5)});
  std::vector<QString> imported;
  // Wired by hand because open() sets no import callback.
  OnboardingScreenDependencies deps;
  deps.preferences = store;
  deps.auth = auth;
  deps.projects.currentState = [this] { return projectsState; };
  deps.projects.states = states.stream();
  deps.goToImport = [&imported](const QString& projectId) { imported.push_back(projectId); };
  screen = std::make_unique<OnboardingScreen>(std::move(deps));
  screen->resize(1000, 800);
  screen->show();
  // Lets the events queued by showing the screen run first, so the check below proves that opening
  // the screen does not by itself complete onboarding.
  QApplication::processEvents();
  ASSERT_FALSE(OnboardingCubit::hasCompletedOnboarding(*store));
  screen->goToStep(2);
  click(find("onboardingOpenImport"));
  EXPECT_EQ(imported, std::vector<QString>{"a"});
  // A later start of the projects home reads the flag and stays there.
  EXPECT_TRUE(OnboardingCubit::hasCompletedOnboarding(*store));
  ASSERT_FALSE(auth->sent.empty());
  EXPECT_EQ(auth->sent.back().value(QString::fromLatin1(OnboardingCubit::kCompletedKey)), QVariant(true));
}

// The tour names only what the app does; the screens not built yet (the plot
// grid, character profiles, goals) have no card.
TEST_F(OnboardingScreenTest, TheTourNamesOnlyBuiltFeatures) {
  open();
  QStringList texts;
  for (const QLabel* label : screen->findChildren<QLabel*>()) texts << label->text();
  // Guards the checks for absent names: if the tour's labels were not found at all, those checks
  // would pass without proving anything.
  ASSERT_TRUE(texts.contains("Your Toolkit"));
  for (const char* built : {"Rich Text Editor", "Binder Sidebar", "Compile & Export"}) {
    EXPECT_TRUE(texts.contains(QLatin1String(built))) << built;
  }
  for (const char* absent : {"Plotting Tools", "Character Profiles", "Writing Goals"}) {
    EXPECT_FALSE(texts.contains(QLatin1String(absent))) << absent;
  }
}

TEST(OnboardingImportTargetsTest, OneEntryPerIdNewestFirstAndTheSelectedOneResolved) {
  const ProjectEntity created = onboardingProject("c", "Created", 50);
  const ProjectEntity renamed = onboardingProject("c", "Created (renamed)", 60);
  // Project "c" arrives twice, as the created one and as a newer loaded copy. The loaded copy
  // wins, which its title shows. The ranking times are 100 for "old", from its opening rather than
  // its update at 10, then 70 for "new" and 60 for "c".
  const ProjectsState loaded = loadedProjects(
      {onboardingProject("old", "Old", 10, 100), renamed, onboardingProject("new", "New", 70)});
  const std::vector<ProjectEntity> targets = importTargets(created, loaded);
  std::vector<std::string> ids;
  for (const ProjectEntity& p : targets) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"old", "new", "c"}));
  EXPECT_EQ(targets.back().title, "Created (renamed)");

  struct Case {
    const char* name;
    std::optional<std::string> selected;
    std::optional<std::string> created;
    std::string expected;
  };
  // The fallback runs from the selected id to the created one and then to the first in the list;
  // an id that is not in the list counts as no selection.
  const Case cases[] = {
      {"the selected one", "new", "c", "new"},
      {"an unknown selection falls to the created one", "gone", "c", "c"},
      {"else the first", std::nullopt, std::nullopt, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveImportTarget(targets, c.selected, c.created)->id, c.expected);
  }
  // With no projects there is nothing to fall back to, so the result is empty even though both ids
  // are given.
  EXPECT_FALSE(resolveImportTarget({}, "x", "y"));
}

TEST_F(OnboardingScreenTest, NarrowWindowsGetTheAppBarWiderOnesTheCard) {
  struct Case {
    const char* name;
    int width;
    bool mobile;
  };
  // Only clear cases on both sides are tested: 480 is mobile and 700 is not, so the switch may lie
  // anywhere between.
  for (const Case& c : {Case{"mobile", 480, true}, Case{"tablet", 700, false}, Case{"wide", 1400, false}}) {
    SCOPED_TRACE(c.name);
    OnboardingScreen& s = open(c.width, 800);
    EXPECT_EQ(s.isMobileLayout(), c.mobile);
    EXPECT_EQ(shown("onboardingAppBar"), c.mobile);
    EXPECT_EQ(shown("onboardingHeaderSkip"), !c.mobile);
    const QRect card = find<QWidget>("onboardingCard")->geometry();
    EXPECT_LE(card.width(), 600);
    // The card may fill the 800 pixel window on mobile and is capped at 720 in the other layouts.
    EXPECT_LE(card.height(), c.mobile ? 800 : 720);
  }
}

// The first step in the sepia look, as the writer first sees it: the card
// centred on the dimmed page. Set TELLWICK_SCREENSHOT_DIR to keep the image.
TEST_F(OnboardingScreenTest, TheWelcomeStepIsACentredCardOnTheDimmedPage) {
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  const ThemeData sepia = AppTheme::sepiaTheme();
  applyTheme(*qApp, sepia);
  OnboardingScreen& s = open(1100, 820);
  s.setTheme(sepia);
  ASSERT_TRUE(testing::waitUntil([&] { return s.isVisible(); }));
  // Handles pending layout and paint events before the picture is taken.
  QCoreApplication::processEvents();
  const QImage image = s.grab().toImage();

  QColor dim = sepia.colorScheme.surfaceDim;
  dim.setAlpha(200);
  const QColor page = sepia.scaffoldBackgroundColor;
  // Ordinary blending of a layer over a base, with 0.5 added to round. For a base of 255, a layer
  // of 100 and an alpha of 200/255, it gives 55 + 78.4, which rounds to 133.
  auto over = [](double b, double l, double a) { return static_cast<int>(b * (1 - a) + l * a + 0.5); };
  const double a = dim.alphaF();
  const QColor expectedBackground(over(page.red(), dim.red(), a), over(page.green(), dim.green(), a),
                                  over(page.blue(), dim.blue(), a));
  // Lies outside the card, which starts at x = 250 when 600 pixels are centred in 1100. The
  // tolerance of 2 allows for rounding in the painter.
  const QColor corner = image.pixelColor(5, 5);
  EXPECT_NEAR(corner.red(), expectedBackground.red(), 2);
  EXPECT_NEAR(corner.green(), expectedBackground.green(), 2);
  EXPECT_NEAR(corner.blue(), expectedBackground.blue(), 2);
  // A widget's geometry is relative to its parent, so it is shifted by the parent's origin to get
  // the screen's coordinates, which the image uses.
  const QRect card = find<QWidget>("onboardingCard")->geometry().translated(
      find<QWidget>("onboardingCard")->parentWidget()->mapTo(&s, QPoint(0, 0)));
  EXPECT_EQ(card.width(), 600);
  EXPECT_EQ(card.height(), 720);
  // QRect's integer centre falls half a pixel short for an even width: 250 to 849 gives 549,
  // against 550 for half the screen, hence the tolerance of 1.
  EXPECT_NEAR(card.center().x(), s.width() / 2, 1);
  // Compared exactly, so this spot, 40 pixels below the card's top on its centre line, must stay
  // free of text and decoration.
  EXPECT_EQ(image.pixelColor(card.center().x(), card.top() + 40), sepia.cardTheme.color);

  // The other steps too, for a look at them.
  if (const QByteArray dir = qgetenv("TELLWICK_SCREENSHOT_DIR"); !dir.isEmpty()) {
    // The directory has to exist already, because QImage::save creates none and a failed save
    // fails the test.
    const QDir target(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(image.save(target.filePath("onboarding-step-0.png")));
    auto* pages = find<OnboardingPageView>("onboardingPageView");
    for (int step = 1; step < OnboardingScreen::kStepCount; ++step) {
      s.goToStep(step);
      // Without the wait the picture could show two pages in the middle of the transition.
      ASSERT_TRUE(testing::waitUntil([&] { return pages->isSettled(); }));
      EXPECT_TRUE(s.grab().save(target.filePath(QStringLiteral("onboarding-step-%1.png").arg(step))));
    }
  }
}

// Every stop Tab reaches on each step draws a mark while it has the keyboard
// focus, in every look.
TEST_F(OnboardingScreenTest, EveryTabStopShowsAFocusMarkInEveryLook) {
  for (const auto& [name, look] : testing::everyLook()) {
    SCOPED_TRACE(name);
    // Applied before opening, so each look gets a screen built under it.
    applyTheme(*qApp, look);
    OnboardingScreen& s = open();
    auto* pages = find<OnboardingPageView>("onboardingPageView");
    for (int step = 0; step < OnboardingScreen::kStepCount; ++step) {
      SCOPED_TRACE(step);
      s.goToStep(step);
      ASSERT_TRUE(testing::waitUntil([&] { return pages->isSettled(); }));
      // Joining the offending stops and comparing with an empty text makes a failure print which
      // ones they are.
      EXPECT_EQ(testing::tabStopsWithoutAFocusMark(&s).join(" | ").toStdString(), "");
    }
  }
  // The theme belongs to the application object shared by the tests in this program, so the sepia
  // look is put back.
  applyTheme(*qApp, AppTheme::sepiaTheme());
}

// Shown as the app shows it, a page inside the window, the screen follows a
// look switched while it is open: the application's palette change reaches
// the window, the page only through its own palette.
TEST_F(OnboardingScreenTest, APageInsideTheWindowFollowsALiveLookSwitch) {
  applyTheme(*qApp, AppTheme::sepiaTheme());
  // Asks for the theme at each call. A fixed theme would still give the sepia colours after the
  // switch.
  theme = [] { return currentAppTheme(); };
  page = std::make_unique<QWidget>();
  OnboardingScreen& s = open();
  // Qt hides a widget when it gets a new parent, so it is shown again below. The fixture's pointer
  // still owns the screen and must release it before the page goes.
  s.setParent(page.get());
  page->resize(1000, 800);
  page->show();
  s.show();
  auto* indicator = find<OnboardingStepIndicator>("onboardingStepIndicator");
  ASSERT_EQ(indicator->barColor(0), AppTheme::sepiaTheme().colorScheme.primary);
  applyTheme(*qApp, AppTheme::darkTheme());
  // The new palette reaches the screen through events, so the colour is polled rather than read at
  // once.
  EXPECT_TRUE(testing::waitUntil([&] { return indicator->barColor(0) == AppTheme::darkTheme().colorScheme.primary; }));
  applyTheme(*qApp, AppTheme::sepiaTheme());
}

}  // namespace
}  // namespace tellwick::onboarding
