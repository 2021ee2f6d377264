/*
 * Holds one fixed table of toolbar actions and answers questions about it: the whole table, one
 * entry by id, or the entries that fit a layout and project type. all() builds the table on its
 * first call, and find() and availableActions() both scan it in order. The category list and the
 * default pins are separate lists that repeat strings from the table, so a renamed category or
 * pinned id has to be changed in both places.
 */
#include "features/editor/data/editor_action_registry.h"

namespace tellwick::editing {

namespace {

using exporting::WritingLayoutType;

// Ids and icon names are read as Latin-1 but labels and categories as UTF-8, so letters outside
// ASCII belong only in the latter two. A row that leaves out both sets applies everywhere, because
// availableActions() takes an empty set as no limit.
EditorActionMeta registryEntry(const char* id, const char* label, const char* category, bool toggle, const char* icon,
                               const char* activeIcon, std::set<WritingLayoutType> layouts = {},
                               std::set<projects::ProjectType> projectTypes = {}) {
  EditorActionMeta meta;
  meta.id = QString::fromLatin1(id);
  meta.label = QString::fromUtf8(label);
  meta.category = QString::fromUtf8(category);
  meta.isToggle = toggle;
  meta.icon = QString::fromLatin1(icon);
  // A null pointer leaves the optional unset, as for read_through, rather than holding an empty
  // name.
  if (activeIcon) meta.activeIcon = QString::fromLatin1(activeIcon);
  meta.layouts = std::move(layouts);
  meta.projectTypes = std::move(projectTypes);
  return meta;
}

}  // namespace

const std::vector<EditorActionMeta>& EditorActionRegistry::all() {
  static const std::set<WritingLayoutType> scripts{WritingLayoutType::screenplay, WritingLayoutType::stagePlay};
  // These names must match categories() letter for letter; the compiler does not compare the two.
  static const char* views = "Views & Modes";
  static const char* panels = "Panels";
  static const char* analysis = "Analysis";
  static const char* tools = "Writing Tools";
  static const char* advanced = "Advanced";
  // Built once and const from then on, so the entries never move and pointers into the table hold
  // until the program's statics are destroyed.
  static const std::vector<EditorActionMeta> table{
      registryEntry("focus_mode", "Focus Mode", views, true, "center_focus_weak", "center_focus_strong"),
      registryEntry("read_through", "Read-through Mode", views, true, "auto_stories", nullptr),
      registryEntry("split_view", "Split View", views, true, "splitscreen", nullptr),
      registryEntry("revision_mode", "Revision Mode", views, true, "rate_review_outlined", "rate_review"),
      registryEntry("add_comment", "Add Comment", panels, false, "add_comment_outlined", nullptr),
      registryEntry("comments", "Comments", panels, true, "comment_outlined", "comment"),
      registryEntry("scene_nav", "Scene Navigator", panels, true, "segment", nullptr),
      registryEntry("bookmarks", "Bookmarks", panels, true, "bookmark_border", "bookmark"),
      registryEntry("scratchpad", "Scratchpad", panels, true, "sticky_note_2_outlined", "sticky_note_2"),
      registryEntry("ai_chat", "AI Chat", panels, true, "smart_toy_outlined", "smart_toy"),
      registryEntry("annotations_panel", "Annotations", panels, true, "border_color_outlined", "border_color"),
      registryEntry("quick_ref_panel", "Quick Reference", panels, false, "article_outlined", nullptr),
      registryEntry("cross_ref", "Cross-References", panels, true, "hub_outlined", "hub"),
      registryEntry("dialogue_stats", "Dialogue Statistics", panels, true, "bar_chart", nullptr, scripts),
      registryEntry("scene_numbers", "Scene Numbers", panels, true, "format_list_numbered", nullptr, scripts),
      registryEntry("grammar", "Grammar Check", analysis, true, "spellcheck_outlined", "spellcheck"),
      registryEntry("style_analysis", "Style Analysis", analysis, false, "analytics_outlined", nullptr),
      registryEntry("consistency", "Consistency Check", analysis, false, "fact_check_outlined", nullptr),
      registryEntry("named_styles", "Named Styles", tools, false, "style_outlined", nullptr),
      registryEntry("reading_guide", "Reading Guide", tools, true, "visibility_outlined", "visibility"),
      registryEntry("tts", "Read Aloud", tools, true, "record_voice_over_outlined", "record_voice_over"),
      registryEntry("co_editing", "Co-Editing", advanced, true, "people_outline", "people"),
      registryEntry("export_nav", "Export", advanced, false, "download", nullptr),
      registryEntry("share", "Share", advanced, false, "share", nullptr),
      registryEntry("snapshots", "Snapshots", advanced, false, "history", nullptr),
      registryEntry("solo_review", "Review Changes", advanced, false, "compare_arrows", nullptr),
      registryEntry("export_ymra", "Export YMRA", advanced, false, "castle", nullptr, {},
                    {projects::ProjectType::ttrpgModule}),
  };
  return table;
}

const std::vector<QString>& EditorActionRegistry::categories() {
  static const std::vector<QString> list{QStringLiteral("Views & Modes"), QStringLiteral("Panels"),
                                         QStringLiteral("Analysis"), QStringLiteral("Writing Tools"),
                                         QStringLiteral("Advanced")};
  return list;
}

// Each id here has to be one that find() knows; a misspelt one would compile and then yield null.
const std::vector<QString>& EditorActionRegistry::defaultPinned() {
  static const std::vector<QString> list{QStringLiteral("focus_mode"), QStringLiteral("comments"),
                                         QStringLiteral("scene_nav"), QStringLiteral("bookmarks")};
  return list;
}

// Compares case-sensitively and stops at the first match, so a duplicate id further down the table
// could not be reached. The pointer leads into the shared table and is not the caller's to delete.
const EditorActionMeta* EditorActionRegistry::find(const QString& id) {
  for (const EditorActionMeta& meta : all()) {
    if (meta.id == id) return &meta;
  }
  return nullptr;
}

// Returns copies, which the caller may change without touching the table. A screenplay layout
// without a project type gets all 27 entries; a layout that is neither screenplay nor stagePlay
// gets 25, losing dialogue_stats and scene_numbers.
std::vector<EditorActionMeta> EditorActionRegistry::availableActions(std::optional<projects::ProjectType> projectType,
                                                                     exporting::WritingLayoutType layout) {
  std::vector<EditorActionMeta> out;
  for (const EditorActionMeta& meta : all()) {
    if (!meta.layouts.empty() && !meta.layouts.count(layout)) continue;
    // Without a project type this test is skipped, so export_ymra stays in; with a type other than
    // ttrpgModule it drops out.
    if (projectType && !meta.projectTypes.empty() && !meta.projectTypes.count(*projectType)) continue;
    out.push_back(meta);
  }
  return out;
}

QString toString(ActivePane pane) {
  return pane == ActivePane::primary ? QStringLiteral("ActivePane.primary") : QStringLiteral("ActivePane.secondary");
}

}  // namespace tellwick::editing
