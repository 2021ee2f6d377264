#pragma once

// What the project shell and the Recently Deleted screen need from the rest
// of the application, handed in by the route builders. Every member may be
// left unset: the screens then keep working with what they have (an unset
// preference store keeps choices in memory, an unset share handler hides
// the share actions, and so on).

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/stream/stream.h"

class QWidget;

namespace tellwick {

class PreferenceStore;
struct ThemeData;
struct ErrorInfo;

namespace router {
class Router;
}

namespace projects {

class ProjectRepository;

// What the top bar's sync status follows.
struct SyncIndicatorState {
  bool isLoading = false;
  bool cloudSyncEnabled = false;
  bool credentialsConfigured = false;

  friend bool operator==(const SyncIndicatorState&, const SyncIndicatorState&) = default;
};

// Tutorial ids the shell screens ask for.
inline constexpr char kProjectsTutorial[] = "projects";
inline constexpr char kRecentlyDeletedTutorial[] = "recentlyDeleted";

struct ShellServices {
  // Navigation; unset, the application's router.
  router::Router* router = nullptr;
  std::shared_ptr<ProjectRepository> projects;
  std::shared_ptr<PreferenceStore> preferences;
  // The look to draw with; unset, the one the application palette carries.
  std::function<ThemeData()> theme;

  // The signed-in user's id; none offline.
  std::function<std::optional<QString>()> currentUserId;

  // The sync settings state and its changes; unset, sync is not configured.
  std::function<SyncIndicatorState()> syncState;
  Stream<SyncIndicatorState> syncStates;

  // A tutorial's dialog: on demand, and only the first time.
  std::function<void(QWidget* context, const QString& tutorialId)> showTutorial;
  std::function<void(QWidget* context, const QString& tutorialId)> showTutorialIfNeeded;

  // The share-link dialog of a project and the feedback sheet; unset, the
  // actions that open them are not offered.
  std::function<void(QWidget* context, const QString& projectId)> showShareDialog;
  std::function<void(QWidget* context)> showFeedbackSheet;
  // A failure the user can report; unset, the plain error message bar.
  std::function<void(QWidget* context, const ErrorInfo& error, const QString& message)> showReportableError;

  // The notification list for the panel; it calls back with the tapped
  // notification's document id (empty for none). Unset, an empty list.
  // While `currentUserId` is set and names nobody, the shell shows no bell.
  std::function<QWidget*(std::function<void(const QString& documentId)> onTap)> notificationList;
  // The unread count shown on the bell, now and as it changes.
  std::function<int()> unreadCount;
  Stream<int> unreadNotifications;
  // The project a local document belongs to; none when this device has no
  // such document. Unset, a notification's document opens in this shell's project.
  std::function<std::optional<QString>(const QString& documentId)> documentProject;
};

// The router to navigate with: the given one, else the application's.
router::Router* shellRouter(const ShellServices& services);

}  // namespace projects
}  // namespace tellwick
