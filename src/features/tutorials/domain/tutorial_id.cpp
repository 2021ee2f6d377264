/*
 * Turns tutorial ids into text names and back through one table indexed by the enum's integer
 * value. The id list is built from the same integers and the name search walks it, so all three
 * agree while table and enum share one order.
 */
#include "features/tutorials/domain/tutorial_id.h"

namespace tellwick::tutorials {

namespace {

// Position is the link to the enum: entry 3 is "plotGrid" because TutorialId::plotGrid is 3. A
// surplus name fails to compile, but a missing one leaves a null pointer at the end.
constexpr const char* kTutorialNames[kTutorialCount] = {
    "welcome",          "projects",          "editor",           "plotGrid",
    "documentStatus",   "outliner",          "templateSelector", "characters",
    "characterProfile", "relationshipMap",   "locationProfile",  "goals",
    "analytics",        "compile",           "scratchpad",       "findReplace",
    "projectSearch",    "ideaBoards",        "comments",         "importDocx",
    "aiSetup",          "research",          "timeline",         "settings",
    "seriesBible",      "readAloud",         "exportPreview",    "onboarding",
    "readThrough",      "createProjectDialog", "splash",         "auth",
    "signIn",           "signUp",            "resetPassword",    "legalDocs",
    "forceUpdate",      "sharedViewer",      "crossReferencePanel", "graphView",
    "quickInsertSystem", "calendarSystems",  "revisionMode",     "recentlyDeleted",
    "folderAppearance", "snapshotDiff",      "compendiumHub",    "compendiumProfile",
    "designPanel",      "designPreview",     "pageCustomization", "layoutEditor",
    "projectOrganization",
};

std::array<TutorialId, kTutorialCount> makeAllTutorialIds() {
  std::array<TutorialId, kTutorialCount> ids{};
  for (int i = 0; i < kTutorialCount; ++i) ids[static_cast<std::size_t>(i)] = static_cast<TutorialId>(i);
  return ids;
}

}  // namespace

const std::array<TutorialId, kTutorialCount>& allTutorialIds() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const auto ids = makeAllTutorialIds();
  return ids;
}

QString tutorialName(TutorialId id) { return QLatin1String(kTutorialNames[static_cast<int>(id)]); }

std::optional<TutorialId> tutorialIdFromName(const QString& name) {
  for (TutorialId id : allTutorialIds()) {
    if (tutorialName(id) == name) return id;
  }
  return std::nullopt;
}

}  // namespace tellwick::tutorials
