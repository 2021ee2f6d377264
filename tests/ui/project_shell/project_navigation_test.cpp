/*
 * Checks the mapping functions behind the project shell: a location to its destination or
 * workspace, a destination to its place in the grouped navigation, a window width to a top bar
 * mode. Most tests loop over a table of inputs and expected results, with SCOPED_TRACE naming the
 * row that failed. No window is opened, and the collapse test keeps its state in memory. The
 * groups from projectNavGroups feed both the index lookups and the collapse state, so reordering
 * them shifts the numbers expected here.
 */
#include <gtest/gtest.h>

#include "features/projects/presentation/project_destination.h"
#include "features/shell/presentation/sidebar_collapse_state.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::projects {
namespace {

using D = ProjectDestination;

// An empty result means that no destination claims the location, which differs from falling back
// to the editor. Matching goes by whole segments: /document-status is a destination while
// /document/d1 is none, and a trailing id as in /characters/c1 does no harm.
TEST(ProjectNavigation, LocationPicksTheFirstMatchingDestination) {
  struct Case {
    const char* name;
    QString location;
    std::optional<D> expected;
  };
  const QString base = QStringLiteral("/app/project/p1");
  const std::vector<Case> cases = {
      {"base path is the editor", base, D::editor},
      {"a remembered document stays in the editor", base + "/editor/document/d1", D::editor},
      {"a character profile highlights Characters", base + "/characters/c1", D::characters},
      {"story structures", base + "/templates", D::templates},
      {"document status, not a document", base + "/document-status", D::documentStatus},
      {"compendium entry", base + "/compendium/e1", D::compendium},
      {"import", base + "/import", D::importDocx},
      {"a bare document keeps the selection", base + "/document/d1", std::nullopt},
      {"an organization profile highlights Organizations", base + "/organizations/o1", D::organizations},
      {"compile is no destination", base + "/compile", std::nullopt},
      {"another project", QStringLiteral("/app/project/p2/outliner"), std::nullopt},
      {"base with a query", base + "?x=1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(destinationForLocation(c.location, QStringLiteral("p1")), c.expected);
  }
}

TEST(ProjectNavigation, IdsAreOneSegmentOfTheBasePath) {
  EXPECT_EQ(projectBasePath(QStringLiteral("a/b c")), QStringLiteral("/app/project/a%2Fb%20c"));
  // The id is passed unescaped while the location carries it escaped. A raw slash in a/b would
  // read as two segments.
  EXPECT_EQ(destinationForLocation(QStringLiteral("/app/project/a%2Fb/goals"), QStringLiteral("a/b")), D::goals);
  EXPECT_EQ(destinationLocation(QStringLiteral("p1"), D::editor), QStringLiteral("/app/project/p1"));
  EXPECT_EQ(destinationLocation(QStringLiteral("p1"), D::plotting), QStringLiteral("/app/project/p1/plotgrid"));
}

TEST(ProjectNavigation, GroupsOrderDestinationsOutsideTheirDeclaredOrder) {
  const auto& tabletop = projectNavGroups(true);
  const auto& other = projectNavGroups(false);
  ASSERT_EQ(tabletop.size(), 5u);
  ASSERT_EQ(other.size(), 4u);
  EXPECT_EQ(tabletop[3].label, QStringLiteral("Compendium"));
  EXPECT_EQ(other[1].destinations, (std::vector<D>{D::plotting, D::documentStatus, D::boards, D::templates, D::outliner}));

  struct Case {
    const char* name;
    bool tabletop;
    D destination;
    int section;
    int drawer;
  };
  // The section counts groups, while the drawer index runs on across them. Planning starts at 2:
  // boards is third in it, so 2 + 2 = 4, and outliner is fifth, so 2 + 4 = 6.
  const std::vector<Case> cases = {
      {"editor first", false, D::editor, 0, 0},
      {"boards sit inside Planning", false, D::boards, 1, 4},
      {"outliner after templates", false, D::outliner, 1, 6},
      {"organizations after locations", false, D::organizations, 2, 9},
      {"tools after world", false, D::importDocx, 3, 16},
      {"tabletop tools after the compendium", true, D::search, 4, 14},
      {"compendium of a tabletop project", true, D::compendium, 3, 13},
      {"compendium no group holds", false, D::compendium, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& groups = projectNavGroups(c.tabletop);
    EXPECT_EQ(sectionIndexForDestination(groups, c.destination), c.section);
    EXPECT_EQ(drawerIndexFromEnumIndex(groups, c.destination), c.drawer);
    // Index 0 stands for the editor and also for a destination that no group holds, so it cannot
    // be turned back: the compendium of a non-tabletop project gives 0, and 0 gives the editor.
    if (c.drawer > 0) {
      EXPECT_EQ(enumIndexFromDrawerIndex(groups, c.drawer), c.destination);
    }
  }
  EXPECT_EQ(enumIndexFromDrawerIndex(other, 99), D::editor);
}

TEST(ProjectNavigation, LabelsForNarrowSpaces) {
  struct Case {
    QString full;
    QString shortLabel;
  };
  const std::vector<Case> cases = {
      {"Analytics", "Stats"}, {"Compendium", "Codex"}, {"Document Status", "Status"}, {"Organizations", "Orgs"},
      {"Unknown", "Unknown"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full.toStdString());
    EXPECT_EQ(shortLabelFor(c.full), c.shortLabel);
  }
  EXPECT_EQ(bottomNavLabel(QStringLiteral("World & Connections")), QStringLiteral("World"));
}

TEST(ProjectNavigation, WorkspacesAndBackTargetsByLocation) {
  struct Case {
    const char* location;
    WorkspaceTab tab;
    bool layout;
  };
  // A query does not hide the design tab, but the segment must match whole and in case, so
  // designer and Compile both fall back to write. A layout page counts as design and is told apart
  // by isLayoutLocation.
  const std::vector<Case> cases = {
      {"/app/project/p1", WorkspaceTab::write, false},
      {"/app/project/p1/design", WorkspaceTab::design, false},
      {"/app/project/p1/design?tab=x", WorkspaceTab::design, false},
      {"/app/project/p1/designer", WorkspaceTab::write, false},
      {"/app/project/p1/layout/d1", WorkspaceTab::design, true},
      {"/app/project/p1/compile", WorkspaceTab::compile, false},
      {"/app/project/p1/Compile", WorkspaceTab::write, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(workspaceTabForLocation(QLatin1String(c.location)), c.tab);
    EXPECT_EQ(isWriteMode(QLatin1String(c.location)), c.tab == WorkspaceTab::write);
    EXPECT_EQ(isLayoutLocation(QLatin1String(c.location)), c.layout);
  }
}

TEST(ProjectNavigation, TopBarModeByWidth) {
  // The limits belong to the wider mode: 599 is mobile and 600 already compact.
  const std::vector<std::pair<double, ProjectTopBarMode>> cases = {
      {599, ProjectTopBarMode::mobile}, {600, ProjectTopBarMode::compact},
      {899, ProjectTopBarMode::compact}, {900, ProjectTopBarMode::full}};
  for (const auto& [width, mode] : cases) {
    SCOPED_TRACE(width);
    EXPECT_EQ(topBarModeForWidth(width), mode);
  }
}

TEST(GameSystems, NamesRoundTripAndUnknownNamesGiveNone) {
  for (quick_insert::StatBlockSystem system : quick_insert::kStatBlockSystems) {
    EXPECT_EQ(quick_insert::systemFromName(quick_insert::statBlockSystemName(system)), system);
  }
  EXPECT_EQ(quick_insert::statBlockSystemLabel(quick_insert::StatBlockSystem::pathfinder2e), QStringLiteral("Pathfinder 2e"));
  EXPECT_EQ(quick_insert::systemFromName(QStringLiteral("Pathfinder2e")), std::nullopt);
  EXPECT_EQ(quick_insert::systemFromName(std::nullopt), std::nullopt);
}

TEST(SidebarCollapse, StoredLabelsSurviveAndTheSelectedGroupOpens) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  // Seeded before load() reads it. Compendium names a group this project lacks, to show that such
  // a label outlives later writes.
  ASSERT_TRUE(store->setStringList(SidebarCollapseState::kPreferenceKey, {"Compendium", "Planning"}).ok());
  SidebarCollapseState state(store);
  state.load();
  const auto& groups = projectNavGroups(false);
  EXPECT_TRUE(state.isCollapsed(QStringLiteral("Planning")));
  // The result tells whether a group had to be opened: the editor's group was not collapsed, so
  // nothing changes, while the outliner's group, Planning, was.
  EXPECT_FALSE(state.ensureVisible(groups, D::editor));
  EXPECT_FALSE(state.ensureVisible(groups, D::compendium)) << "no group of this project holds it";
  EXPECT_TRUE(state.ensureVisible(groups, D::outliner));
  state.toggle(QStringLiteral("Tools"));
  EXPECT_EQ(store->getStringList(SidebarCollapseState::kPreferenceKey).value(),
            (std::vector<std::string>{"Compendium", "Tools"}));
}

}  // namespace
}  // namespace tellwick::projects
