#pragma once

// The settings screen on "/app/settings": an app bar (back, "Settings",
// help) over one scrolling list of titled sections, at most 680 wide. The
// state holders are the application's own instances, handed in by the route
// builder; a section whose holder is missing, or whose feature is not built
// yet, is left out.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/sync/local_database_open_result.h"
#include "features/settings/presentation/account_section.h"
#include "features/settings/presentation/cloud_sync_section.h"
#include "features/settings/presentation/crash_reporting_toggle.h"
// Its header needs the sheet complete for its QPointer.
#include "features/settings/presentation/font_picker_sheet.h"
#include "features/settings/presentation/font_settings_tiles.h"
#include "features/settings/presentation/storage_usage_indicator.h"
#include "platform/stream/stream.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tellwick {
class ThemeCubit;
class FontCubit;
class PreferenceStore;
namespace auth {
class AuthBloc;
class AuthService;
}  // namespace auth
namespace tutorials {
class TutorialCubit;
}
class IconButton;
}  // namespace tellwick

namespace tellwick::settings {

class DevModeCubit;
class DyslexiaSettingsCubit;
class ReadingGuideSettingsCubit;
class SyncSettingsCubit;

struct SettingsScreenDeps {
  ThemeCubit* theme = nullptr;
  FontCubit* fonts = nullptr;
  FontFilePicker fontPicker;
  std::shared_ptr<DyslexiaSettingsCubit> dyslexia;
  std::shared_ptr<ReadingGuideSettingsCubit> readingGuide;
  std::shared_ptr<SyncSettingsCubit> sync;
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
  std::shared_ptr<DevModeCubit> devMode;
  std::shared_ptr<auth::AuthBloc> authBloc;
  std::shared_ptr<auth::AuthService> authService;
  std::shared_ptr<PreferenceStore> preferences;

  StorageUsageDeps storage;
  CrashReportingToggle::OptIn crashReports;
  std::function<bool()> isUpdateAvailable;
  std::function<std::optional<sync::LocalDatabaseOpenResult>()> databaseOpenResult;
  std::optional<SkippedChangesAccess> skippedChanges;
  std::optional<DisplayNameStore> displayName;

  // Navigation: open a location on top; leave the screen (pop, or "/app").
  std::function<void(const QString& location)> push;
  std::function<void()> back;
  // The settings tutorial, every time (the help button).
  std::function<void(QWidget* context)> showTutorial;

  // Sections of features that come later; unset, they are not shown.
  std::function<QWidget*()> grammarSettings;
  std::function<void(QWidget* context)> showFeedbackSheet;
  std::function<QWidget*()> developerTiles;
};

class SettingsScreen : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsScreen(SettingsScreenDeps deps, QWidget* parent = nullptr);

  // The visible section headers, top to bottom.
  QStringList headerTitles() const;
  QScrollArea* scrollArea() const { return scroll_; }
  IconButton* backButton() const { return back_; }
  IconButton* helpButton() const { return help_; }
  // The section under a header ("Accessibility"), null when absent.
  QWidget* section(const QString& header) const;

 protected:
  bool event(QEvent* event) override;

 private:
  QWidget* buildList();
  void addSection(QVBoxLayout* list, const QString& header, QWidget* content, bool divider = true);
  void refreshTheme();
  void markFirstSetting();

  SettingsScreenDeps deps_;
  QWidget* appBar_ = nullptr;
  QLabel* title_ = nullptr;
  IconButton* back_ = nullptr;
  IconButton* help_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QWidget* developer_ = nullptr;
  QHash<QString, QWidget*> sections_;
  Subscription devModeSubscription_;
};

}  // namespace tellwick::settings
