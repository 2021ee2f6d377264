/*
 * Gives each route name, and one query parameter, a single spelling that code can share instead of
 * repeating string literals.
 */
#pragma once

// The names of the application's routes, for navigation by name.

namespace tellwick::routes {

// Being inline, the constants can be included from many source files and still be one object each.
// Every route constant holds its own identifier as text, so a rename should change both sides
// together.
inline constexpr char projects[] = "projects";
inline constexpr char settings[] = "settings";
inline constexpr char aiSettings[] = "aiSettings";
inline constexpr char forceUpdate[] = "forceUpdate";
inline constexpr char auth[] = "auth";
inline constexpr char signIn[] = "signIn";
inline constexpr char signUp[] = "signUp";
inline constexpr char resetPassword[] = "resetPassword";
inline constexpr char seriesDetail[] = "seriesDetail";
inline constexpr char onboarding[] = "onboarding";
inline constexpr char recentlyDeleted[] = "recentlyDeleted";
inline constexpr char getTheApp[] = "getTheApp";
inline constexpr char sharedViewer[] = "sharedViewer";

// Inside the project shell.
inline constexpr char projectDetail[] = "projectDetail";
// This name, the next and "editor" are three separate route names; a lookup by name has to use the
// exact one.
inline constexpr char projectEditor[] = "projectEditor";
inline constexpr char projectEditorDoc[] = "projectEditorDoc";
// NavigationMemory::editor holds the same text but is a separate constant. That one becomes part
// of a stored preference key, so changing this one leaves saved entries as they are.
inline constexpr char editor[] = "editor";
inline constexpr char plotGrid[] = "plotGrid";
inline constexpr char templates[] = "templates";
inline constexpr char documentStatus[] = "documentStatus";
inline constexpr char outliner[] = "outliner";
inline constexpr char characters[] = "characters";
// The profile names use the singular: "characters" goes with "characterProfile", "locations" with
// "locationProfile". They can't be formed by appending "Profile" to the list's name.
inline constexpr char characterProfile[] = "characterProfile";
inline constexpr char locations[] = "locations";
inline constexpr char locationProfile[] = "locationProfile";
inline constexpr char organizations[] = "organizations";
inline constexpr char organizationProfile[] = "organizationProfile";
inline constexpr char boards[] = "boards";
inline constexpr char search[] = "search";
inline constexpr char scratchpad[] = "scratchpad";
inline constexpr char goals[] = "goals";
inline constexpr char analytics[] = "analytics";
inline constexpr char compile[] = "compile";
inline constexpr char design[] = "design";
inline constexpr char layoutEditor[] = "layoutEditor";
inline constexpr char importDocx[] = "importDocx";
inline constexpr char researchViewer[] = "researchViewer";
inline constexpr char timeline[] = "timeline";
inline constexpr char calendar[] = "calendar";
// Unlike the plural names above, this one is kept whole in its profile name, "compendiumProfile".
inline constexpr char compendium[] = "compendium";
inline constexpr char compendiumProfile[] = "compendiumProfile";
inline constexpr char graph[] = "graph";

// The query parameter that asks the editor to scroll to a node.
inline constexpr char scrollToNodeIdParameter[] = "scrollToNodeId";

}  // namespace tellwick::routes
