#pragma once

// One value per tutorial. A value's name is its stored key
// ("tutorial_seen_<name>"), so names never change once shipped.

#include <QString>

#include <array>
#include <optional>

namespace tellwick::tutorials {

enum class TutorialId {
  welcome,
  projects,
  editor,
  plotGrid,
  documentStatus,
  outliner,
  templateSelector,
  characters,
  characterProfile,
  relationshipMap,
  locationProfile,
  goals,
  analytics,
  compile,
  scratchpad,
  findReplace,
  projectSearch,
  ideaBoards,
  comments,
  importDocx,
  aiSetup,
  research,
  timeline,
  settings,
  seriesBible,
  readAloud,
  exportPreview,
  onboarding,
  readThrough,
  createProjectDialog,
  splash,
  auth,
  signIn,
  signUp,
  resetPassword,
  legalDocs,
  forceUpdate,
  sharedViewer,
  crossReferencePanel,
  graphView,
  quickInsertSystem,
  calendarSystems,
  revisionMode,
  recentlyDeleted,
  folderAppearance,
  snapshotDiff,
  compendiumHub,
  compendiumProfile,
  designPanel,
  designPreview,
  pageCustomization,
  layoutEditor,
  projectOrganization,
};

inline constexpr int kTutorialCount = static_cast<int>(TutorialId::projectOrganization) + 1;

// Every value in declaration order.
const std::array<TutorialId, kTutorialCount>& allTutorialIds();

// "plotGrid".
QString tutorialName(TutorialId id);
// The exact name; none for any other text.
std::optional<TutorialId> tutorialIdFromName(const QString& name);

}  // namespace tellwick::tutorials
