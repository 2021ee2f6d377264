#pragma once

// Where a user can go inside an open project, how those places are grouped
// for the sidebar, the drawer and the bottom bar, and how a router location
// maps back to one of them. No widgets here: the views only draw what these
// functions answer.

#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "core/widgets/nav_icon.h"

namespace tellwick::projects {

// Declared order matters: the index is what the shell stores as its selection
// (so a destination added later goes at the end).
enum class ProjectDestination {
  editor,
  scratchpad,
  plotting,
  documentStatus,
  templates,
  outliner,
  characters,
  locations,
  timeline,
  calendar,
  graph,
  boards,
  search,
  goals,
  analytics,
  compendium,
  importDocx,
  organizations,
};

inline constexpr int kProjectDestinationCount = 18;

int destinationIndex(ProjectDestination destination);
// Indexes outside 0..17 give editor.
ProjectDestination destinationAt(int index);
QString destinationLabel(ProjectDestination destination);
// Appended to the project's base path: "/plotgrid".
QString destinationRoutePath(ProjectDestination destination);
NavIcon destinationIcon(ProjectDestination destination);

// The narrow sidebar's label for a full label; unknown labels come back as given.
QString shortLabelFor(const QString& fullLabel);

struct NavGroup {
  QString label;
  std::vector<ProjectDestination> destinations;

  friend bool operator==(const NavGroup&, const NavGroup&) = default;
};

// Writing, Planning, World & Connections, [Compendium,] Tools.
const std::vector<NavGroup>& projectNavGroups(bool isTtrpgModule);

// The bottom bar's label for a group: "World" for "World & Connections".
QString bottomNavLabel(const QString& groupLabel);
// The bottom bar's icon for the group at `position`.
NavIcon bottomNavIcon(bool isTtrpgModule, int position);

// The first group holding the destination; 0 when none does.
int sectionIndexForDestination(const std::vector<NavGroup>& groups, ProjectDestination destination);
// Position in the groups flattened in order; 0 when no group holds it.
int drawerIndexFromEnumIndex(const std::vector<NavGroup>& groups, ProjectDestination destination);
// The destination at a flattened position; editor past the end.
ProjectDestination enumIndexFromDrawerIndex(const std::vector<NavGroup>& groups, int position);

// "/app/project/<id>" with the id as one path segment.
QString projectBasePath(const QString& projectId);
// The destination a location belongs to, first match in declared order.
std::optional<ProjectDestination> destinationForLocation(const QString& location, const QString& projectId);
// Where choosing a destination goes: the base path for the editor.
QString destinationLocation(const QString& projectId, ProjectDestination destination);

// The three workspaces of a project and the location patterns that pick them.
enum class WorkspaceTab { write, design, compile };
WorkspaceTab workspaceTabForLocation(const QString& location);
// False on design, layout and compile locations.
bool isWriteMode(const QString& location);
// ".../layout" and ".../layout/<id>": the back button returns to the design.
bool isLayoutLocation(const QString& location);

enum class ProjectTopBarMode { full, compact, mobile };
// Below 600 mobile, from 900 full, compact between.
ProjectTopBarMode topBarModeForWidth(double width);

}  // namespace tellwick::projects
