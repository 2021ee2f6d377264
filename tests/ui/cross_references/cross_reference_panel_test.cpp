/*
 * Checks how the cross reference panel loads, lists and links the items connected to a subject. A
 * scripted repository supplies the answers and records which subjects were asked for, and a small
 * router shows where a click leads. The panel begins in the loading phase and asks the repository
 * only once the event loop runs, so each test decides with settle() when a load completes. From
 * there it ends in a result, empty or error phase.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"
#include "features/cross_references/presentation/cross_reference_panel.h"
#include "platform/fonts/font_registry.h"
#include "platform/router/router.h"

namespace tellwick::cross_references {
namespace {

using ::testing::ElementsAre;
using Type = CrossReferenceEntityType;
using Phase = CrossReferencePanel::Phase;

CrossReferenceItem item(const std::string& id, Type type, std::optional<std::string> relationship = std::nullopt) {
  return CrossReferenceItem{id, "Label " + id, type, std::nullopt, std::move(relationship)};
}

// Answers by subject id; a subject it was told to fail fails.
class ScriptedRepository : public CrossReferenceRepository {
 public:
  using CrossReferenceRepository::CrossReferenceRepository;
  // Keyed by subject id alone; the kind and the project play no part in the answer.
  std::map<std::string, CrossReferenceResult> answers;
  std::set<std::string> failing;
  std::vector<std::string> asked;
  Result<CrossReferenceResult, database::DatabaseError> getReferences(const std::string& id, Type,
                                                                      const std::string&) override {
    // Recorded before the failure check, so failed requests are listed too.
    asked.push_back(id);
    if (failing.contains(id)) return fail(database::DatabaseError(database::InvalidDataError{"broken"}));
    // operator[] makes an empty result for an id without a script, so an unprepared subject counts
    // as having no references instead of failing.
    return answers[id];
  }
};

class CrossReferencePanelTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    // The database is needed only to construct the base class. Lookups go to the override, so no
    // tables are created.
    repository = std::make_shared<ScriptedRepository>(db());
    // Blank pages are enough, because the tests compare locations and never look at what a route
    // shows.
    const auto page = [](const router::RouterState&) { return new QWidget(); };
    router::RouterConfig config;
    config.routes.push_back(router::Route{
        .path = "/app/project/:projectId",
        .name = "project",
        .builder = page,
        .routes = {router::Route{.path = "editor/document/:documentId", .name = "projectEditorDoc", .builder = page},
                   router::Route{.path = "characters/:characterId", .name = "characterProfile", .builder = page},
                   router::Route{.path = "plot-grid", .name = "plotGrid", .builder = page}}});
    config.initialLocation = "/app/project/p";
    router = std::make_unique<router::Router>(std::move(config));
    window = std::make_unique<QWidget>();
    window->resize(400, 700);
    window->show();
  }
  void TearDown() override {
    // The window goes first, because the panel inside it holds a callback that dereferences
    // `router`.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    router.reset();
    DatabaseTest::TearDown();
  }
  // The window owns the panel. The callback wraps the fixture's router anew on each call and
  // always has one to give.
  CrossReferencePanel* makePanel(const std::string& id, Type type = Type::document) {
    auto* panel = new CrossReferencePanel(id, type, "p", repository, AppTheme::lightTheme(),
                                          [this] { return std::optional<AppRouterExtension>(AppRouterExtension(*router)); },
                                          window.get());
    panel->setGeometry(0, 0, 320, 700);
    panel->show();
    return panel;
  }
  static void settle() {
    // The first pass runs the load that the panel has queued, and the second picks up anything
    // posted during it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  std::shared_ptr<ScriptedRepository> repository;
  std::unique_ptr<router::Router> router;
  std::unique_ptr<QWidget> window;
};

TEST_F(CrossReferencePanelTest, OnlyTheLatestLoadIsShown) {
  repository->answers["a"].tags = {item("t1", Type::tag)};
  repository->answers["b"].documents = {item("d1", Type::document)};
  CrossReferencePanel* panel = makePanel("a");
  EXPECT_EQ(panel->phase(), Phase::loading);
  EXPECT_THAT(panel->messageTexts(), ElementsAre("Loading cross-references..."));
  // No events have run since the panel was made, so the load for "a" is still waiting. Changing
  // the subject now must cancel it: the repository is asked for "b" alone, and the tag prepared
  // for "a" never appears.
  panel->setSubject("b", Type::document, "p");
  settle();
  EXPECT_THAT(panel->sectionTitles(), ElementsAre("Documents"));
  EXPECT_THAT(repository->asked, ElementsAre("b"));
}

TEST_F(CrossReferencePanelTest, ItReloadsOnlyWhenTheSubjectItsKindOrTheProjectChanges) {
  CrossReferencePanel* panel = makePanel("a");
  settle();
  ASSERT_EQ(panel->loadCount(), 1);
  // Same id, kind and project, so no new load. The calls below change one of the three at a time,
  // and the count rises at once, without settling.
  panel->setSubject("a", Type::document, "p");
  EXPECT_EQ(panel->loadCount(), 1);
  panel->setSubject("a", Type::document, "q");
  EXPECT_EQ(panel->loadCount(), 2);
  panel->setSubject("a", Type::character, "q");
  EXPECT_EQ(panel->loadCount(), 3);
  panel->setSubject("b", Type::character, "q");
  EXPECT_EQ(panel->loadCount(), 4);
}

TEST_F(CrossReferencePanelTest, SectionsShowForFilledListsInOrderWithTheirCounts) {
  auto& answer = repository->answers["hero"];
  // Filled out of order on purpose: timeline events are set first here but must come last on
  // screen, and lists left empty get no section.
  answer.timelineEvents = {item("e1", Type::timelineEvent)};
  answer.characters = {item("c1", Type::character, "neutral"), item("c2", Type::character, "rival")};
  answer.locations = {item("l1", Type::location)};
  CrossReferencePanel* panel = makePanel("hero", Type::character);
  settle();
  EXPECT_EQ(panel->phase(), Phase::result);
  EXPECT_THAT(panel->sectionTitles(), ElementsAre("Characters", "Locations", "Timeline Events"));
  QStringList badges;
  for (QLabel* badge : panel->findChildren<QLabel*>(QStringLiteral("countBadge"))) badges << badge->text();
  EXPECT_THAT(badges, ElementsAre("2", "1", "1"));
  // Tiles run on across the sections: 0 and 1 are the characters, 2 is the location and 3 the
  // event, which matches the badges 2 + 1 + 1.
  const auto tiles = panel->tiles();
  ASSERT_EQ(tiles.size(), 4U);
  EXPECT_EQ(tiles[0]->secondLine(), "neutral");
  EXPECT_EQ(tiles[1]->secondLine(), "rival");
  EXPECT_EQ(tiles[2]->secondLine(), "");
  // A tile without a relationship has no second line and must be shorter, not keep a blank one.
  EXPECT_GT(tiles[0]->sizeHint().height(), tiles[2]->sizeHint().height());
}

TEST_F(CrossReferencePanelTest, RowsLeadToTheirItemsAndBackReturnsToThePanel) {
  auto& answer = repository->answers["ch1"];
  answer.documents = {item("d1", Type::document)};
  answer.tags = {item("t1", Type::tag)};
  answer.plotlines = {item("pl1", Type::plotline)};
  CrossReferencePanel* panel = makePanel("ch1");
  settle();
  const auto tiles = panel->tiles();
  ASSERT_EQ(tiles.size(), 3U);
  // Tags have no page of their own, so this click leaves the location as it was.
  QTest::mouseClick(tiles[1], Qt::LeftButton);  // the tag
  EXPECT_EQ(router->location(), "/app/project/p");
  QTest::mouseClick(tiles[0], Qt::LeftButton);
  EXPECT_EQ(router->location(), "/app/project/p/editor/document/d1");
  // A document is pushed on top of the current page, so going back returns to the project.
  ASSERT_TRUE(router->pop());
  EXPECT_EQ(router->location(), "/app/project/p");
  QTest::mouseClick(tiles[2], Qt::LeftButton);
  EXPECT_EQ(router->location(), "/app/project/p/plot-grid");
  // The plot grid replaces the location instead of being pushed, so nothing is left to pop. The
  // address does not carry the plotline's id.
  EXPECT_FALSE(router->canPop());
}

TEST_F(CrossReferencePanelTest, AFailureOffersRetryAndNoLinksShowTheHints) {
  repository->failing.insert("a");
  CrossReferencePanel* panel = makePanel("a");
  settle();
  ASSERT_EQ(panel->phase(), Phase::error);
  EXPECT_TRUE(panel->messageTexts().contains("Failed to load cross-references."));
  ASSERT_TRUE(panel->retryButton());
  EXPECT_EQ(panel->retryButton()->text(), "Retry");
  // With the failure lifted, the retry reaches an unscripted answer, which is empty. One click
  // thus moves the panel from the error phase to the empty one.
  repository->failing.clear();
  QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(panel->phase(), Phase::empty);
  // The exact match also shows that the error text has gone.
  EXPECT_THAT(panel->messageTexts(),
              ElementsAre("No cross-references found.", "Link entities to see connections here.",
                          "Try: tagging a document, adding a character relationship, or linking a scene to a location."));
}

}  // namespace
}  // namespace tellwick::cross_references
