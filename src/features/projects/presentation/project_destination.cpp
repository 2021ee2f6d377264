/*
 * Holds the navigation model of a project's pages and converts between its forms: destination,
 * label, route, icon, place in the menus and full location. A constant table indexed by the enum's
 * value supplies label, route and icon, while the groups from projectNavGroups() decide the order
 * in the menus. The index functions take those groups as an argument, so a position is only
 * meaningful with the same groups it was computed from. Lookups that find nothing mostly fall back
 * to the editor or the first position. The functions at the end read the workspace tab from a
 * location and the bar's form from a width.
 */
#include "features/projects/presentation/project_destination.h"

#include "core/router/app_router.h"

#include <QHash>
#include <QRegularExpression>

namespace tellwick::projects {

namespace {

// The shipped icon fonts predate edit_document; edit_note is its nearest glyph.
constexpr char kEditorIcon[] = "edit_note";

// routePath starts with a slash because it is appended directly to projectBasePath().
struct DestinationInfo {
  const char* label;
  const char* routePath;
  NavIcon icon;
};

// In declared order.
constexpr std::array<DestinationInfo, kProjectDestinationCount> kDestinations = {{
    {"Editor", "/editor", {kEditorIcon}},
    {"Scratchpad", "/scratchpad", {"sticky_note_2"}},
    {"Plot Grid", "/plotgrid", {"grid_view"}},
    {"Document Status", "/document-status", {"view_column"}},
    {"Story Structures", "/templates", {"auto_stories"}},
    {"Outliner", "/outliner", {"list_alt"}},
    {"Characters", "/characters", {"person"}},
    {"Locations", "/locations", {"place"}},
    {"Timeline", "/timeline", {"timeline"}},
    {"Calendar", "/calendar", {"calendar_month"}},
    {"Graph", "/graph", {"hub"}},
    {"Boards", "/boards", {"collections", true}},
    {"Search", "/search", {"search"}},
    {"Goals", "/goals", {"flag"}},
    {"Analytics", "/analytics", {"bar_chart"}},
    {"Compendium", "/compendium", {"auto_stories"}},
    {"Import", "/import", {"upload_file"}},
    {"Organizations", "/organizations", {"account_balance"}},
}};

// There is no range check: the enum value is the table index, so a new destination needs its row
// at the same place in the table.
const DestinationInfo& info(ProjectDestination destination) {
  return kDestinations[static_cast<std::size_t>(destinationIndex(destination))];
}

using D = ProjectDestination;

// The Compendium group goes in before Tools, which moves Tools from position 3 to 4. The icon rows
// in bottomNavIcon() follow this order and must change with it.
std::vector<NavGroup> makeGroups(bool isTtrpgModule) {
  std::vector<NavGroup> groups = {
      {QStringLiteral("Writing"), {D::editor, D::scratchpad}},
      {QStringLiteral("Planning"), {D::plotting, D::documentStatus, D::boards, D::templates, D::outliner}},
      {QStringLiteral("World & Connections"),
       {D::characters, D::locations, D::organizations, D::timeline, D::calendar, D::graph}},
  };
  if (isTtrpgModule) groups.push_back({QStringLiteral("Compendium"), {D::compendium}});
  groups.push_back({QStringLiteral("Tools"), {D::search, D::goals, D::analytics, D::importDocx}});
  return groups;
}

// Matched anywhere in the location, case-sensitive.
bool matchesSegment(const QString& location, const char* segment) {
  // The segment must end at a slash, a question mark or the end of the location: "design" is found
  // in "/app/project/p1/design?x=1" but not in "/app/project/p1/designer".
  const QRegularExpression pattern(QStringLiteral("/project/[^/]+/") + QLatin1String(segment) +
                                   QStringLiteral("(?:/|\\?|$)"));
  return pattern.match(location).hasMatch();
}

}  // namespace

int destinationIndex(ProjectDestination destination) { return static_cast<int>(destination); }

// The range check comes before the cast, so an index from outside cannot become a destination
// without a table row.
ProjectDestination destinationAt(int index) {
  if (index < 0 || index >= kProjectDestinationCount) return D::editor;
  return static_cast<ProjectDestination>(index);
}

QString destinationLabel(ProjectDestination destination) { return QString::fromLatin1(info(destination).label); }

QString destinationRoutePath(ProjectDestination destination) {
  return QString::fromLatin1(info(destination).routePath);
}

NavIcon destinationIcon(ProjectDestination destination) { return info(destination).icon; }

// The keys are the table's labels, so renaming one there needs the same change here; a label not
// listed comes back unchanged.
QString shortLabelFor(const QString& fullLabel) {
  static const QHash<QString, QString> shortLabels = {
      {QStringLiteral("Editor"), QStringLiteral("Editor")},
      {QStringLiteral("Scratchpad"), QStringLiteral("Scratch")},
      {QStringLiteral("Plot Grid"), QStringLiteral("Plot")},
      {QStringLiteral("Document Status"), QStringLiteral("Status")},
      {QStringLiteral("Story Structures"), QStringLiteral("Stories")},
      {QStringLiteral("Outliner"), QStringLiteral("Outline")},
      {QStringLiteral("Characters"), QStringLiteral("Chars")},
      {QStringLiteral("Locations"), QStringLiteral("Locs")},
      {QStringLiteral("Organizations"), QStringLiteral("Orgs")},
      {QStringLiteral("Timeline"), QStringLiteral("Timeline")},
      {QStringLiteral("Calendar"), QStringLiteral("Calendar")},
      {QStringLiteral("Graph"), QStringLiteral("Graph")},
      {QStringLiteral("Boards"), QStringLiteral("Boards")},
      {QStringLiteral("Search"), QStringLiteral("Search")},
      {QStringLiteral("Goals"), QStringLiteral("Goals")},
      {QStringLiteral("Analytics"), QStringLiteral("Stats")},
      {QStringLiteral("Import"), QStringLiteral("Import")},
      {QStringLiteral("Compendium"), QStringLiteral("Codex")},
  };
  return shortLabels.value(fullLabel, fullLabel);
}

// Both variants are built on the first call and live until the program ends, so callers may hold
// on to the returned reference.
const std::vector<NavGroup>& projectNavGroups(bool isTtrpgModule) {
  static const std::vector<NavGroup> tabletop = makeGroups(true);
  static const std::vector<NavGroup> other = makeGroups(false);
  return isTtrpgModule ? tabletop : other;
}

// Shortens "World & Connections" to "World"; other group labels contain no such part and pass
// through.
QString bottomNavLabel(const QString& groupLabel) {
  QString label = groupLabel;
  return label.remove(QStringLiteral(" & Connections"));
}

// `position` is a group's index. Too large a value is clamped to the last icon, so 9 gives index 4
// with the Compendium group and 3 without it; a negative one gives the editor icon, which comes
// first in both rows.
NavIcon bottomNavIcon(bool isTtrpgModule, int position) {
  static constexpr std::array<NavIcon, 5> tabletop = {
      {{kEditorIcon}, {"lightbulb", true}, {"people", true}, {"auto_stories"}, {"build", true}}};
  static constexpr std::array<NavIcon, 4> other = {{{kEditorIcon}, {"lightbulb", true}, {"people", true}, {"build", true}}};
  if (position < 0) return other[0];
  if (isTtrpgModule) return tabletop[static_cast<std::size_t>(std::min(position, 4))];
  return other[static_cast<std::size_t>(std::min(position, 3))];
}

// A destination in none of the groups gives 0, the first section. That happens for the compendium
// when the groups were made without it.
int sectionIndexForDestination(const std::vector<NavGroup>& groups, ProjectDestination destination) {
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const auto& held = groups[i].destinations;
    if (std::find(held.begin(), held.end(), destination) != held.end()) return static_cast<int>(i);
  }
  return 0;
}

// Counts through the groups as one continuous list, without the headings: editor is 0, scratchpad
// 1, and plotting, first of the second group, 2. A destination that is not listed gives 0.
int drawerIndexFromEnumIndex(const std::vector<NavGroup>& groups, ProjectDestination destination) {
  int position = 0;
  for (const NavGroup& group : groups) {
    for (ProjectDestination held : group.destinations) {
      if (held == destination) return position;
      ++position;
    }
  }
  return 0;
}

// The reverse of drawerIndexFromEnumIndex(), walking the same list: position 2 gives plotting. It
// returns the destination itself, and the editor for a position before or past the list.
ProjectDestination enumIndexFromDrawerIndex(const std::vector<NavGroup>& groups, int position) {
  if (position < 0) return D::editor;
  int at = 0;
  for (const NavGroup& group : groups) {
    for (ProjectDestination held : group.destinations) {
      if (at == position) return held;
      ++at;
    }
  }
  return D::editor;
}

// The id is encoded as a path segment, so a location has to carry the encoded id to match in
// destinationForLocation().
QString projectBasePath(const QString& projectId) {
  return QStringLiteral("/app/project/") + encodePathSegment(projectId);
}

// Routes are compared as prefixes, so deeper pages such as "/characters/7" under the base still
// count as Characters. The bare base path is the editor. Locations outside the table, such as the
// project's "/design" page, give no destination.
std::optional<ProjectDestination> destinationForLocation(const QString& location, const QString& projectId) {
  const QString base = projectBasePath(projectId);
  for (int i = 0; i < kProjectDestinationCount; ++i) {
    const ProjectDestination destination = destinationAt(i);
    if (location.startsWith(base + destinationRoutePath(destination))) return destination;
    if (destination == D::editor && location == base) return destination;
  }
  return std::nullopt;
}

// The editor's location is the base path without "/editor"; destinationForLocation() recognises
// both forms.
QString destinationLocation(const QString& projectId, ProjectDestination destination) {
  const QString base = projectBasePath(projectId);
  return destination == D::editor ? base : base + destinationRoutePath(destination);
}

// Design and layout pages share one tab, and a location that matches no segment counts as writing.
WorkspaceTab workspaceTabForLocation(const QString& location) {
  if (matchesSegment(location, "design") || matchesSegment(location, "layout")) return WorkspaceTab::design;
  if (matchesSegment(location, "compile")) return WorkspaceTab::compile;
  return WorkspaceTab::write;
}

bool isWriteMode(const QString& location) { return workspaceTabForLocation(location) == WorkspaceTab::write; }

// Tells layout pages from design pages, which workspaceTabForLocation() reports as the same tab.
bool isLayoutLocation(const QString& location) {
  static const QRegularExpression pattern(QStringLiteral("/project/[^/]+/layout(?:/|$)"));
  return pattern.match(location).hasMatch();
}

// The lower bounds are inclusive: 599 is mobile, 600 to just under 900 compact, and 900 full.
ProjectTopBarMode topBarModeForWidth(double width) {
  if (width < 600) return ProjectTopBarMode::mobile;
  if (width >= 900) return ProjectTopBarMode::full;
  return ProjectTopBarMode::compact;
}

}  // namespace tellwick::projects
