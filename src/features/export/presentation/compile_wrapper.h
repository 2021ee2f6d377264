#pragma once

// The compile route's page: it loads the project for the studio (showing a
// loading view, or an error view with "Retry"), then shows the studio. When
// the studio exports, the hand-off applies the project's design theme, asks
// where to save, starts a pre-compile snapshot of every included document
// whose content changed since its last snapshot and opens the export progress
// dialog, returning at once.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "features/export/bloc/compile_studio_loading.h"
#include "features/export/presentation/export_progress_dialog.h"

class QLabel;
class QPushButton;
class QStackedLayout;

namespace tellwick {
class PreferenceStore;
}
namespace tellwick::binder {
class AutoSnapshotService;
}
namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::exporting {

class CompileScreen;

// Everything the wrapper and the studio use, handed in by the route builder.
struct CompileWrapperServices {
  CompileStudioServices studio;
  CompilePresetsRepository* presets = nullptr;  // null: no saved presets
  std::shared_ptr<binder::AutoSnapshotService> snapshots;  // null: no pre-compile snapshots
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
  // A fresh set for each export.
  std::function<ExportRunServices()> runServices;
  std::shared_ptr<FileRevealer> revealer;
  // Asks where to save, starting from `suggestedPath` (the export's file name
  // in the folder this project last exported to, else defaultExportFolder());
  // none when the writer cancels. Null: every export goes into defaultExportFolder().
  std::function<std::optional<QString>(QWidget* parent, const QString& suggestedPath)> chooseSavePath;
  std::shared_ptr<PreferenceStore> preferences;  // remembers that folder; may be null
  // Opens the module export over `context` for a tabletop project; null: the
  // studio's packaging card stays hidden.
  std::function<void(QWidget* context, const QString& projectId, const QString& projectTitle)> openModuleExport;
  // Keeps the objects the raw pointers above point into alive with the page.
  std::vector<std::shared_ptr<const void>> owned;
};

// The preference that remembers a project's export folder once the writer picks one other than the default.
std::string lastExportFolderKey(const QString& projectId);

// A save dialog for an export, opened at `suggestedPath`.
std::optional<QString> chooseExportSavePath(QWidget* parent, const QString& suggestedPath);

// The settings an export runs with: the theme's typography over the
// studio's, or the studio's unchanged without a theme.
CompileSettings compileHandOffSettings(const std::optional<workspace::DesignTheme>& theme,
                                       const CompileSettings& settings);

class CompileWrapper : public QWidget {
  Q_OBJECT

 public:
  CompileWrapper(QString projectId, CompileWrapperServices services, QWidget* parent = nullptr);
  ~CompileWrapper() override;

  bool isLoading() const { return state_.isLoading(); }
  const std::optional<QString>& error() const { return state_.error(); }
  const CompileStudioData& data() const { return state_.data(); }

  // Null until the project has loaded.
  CompileScreen* studio() const { return studio_; }
  QWidget* loadingView() const { return loadingView_; }
  QWidget* errorView() const { return errorView_; }
  QWidget* currentView() const;
  QLabel* errorLabel() const { return errorText_; }
  QPushButton* retryButton() const { return retry_; }

  // The studio's compile callback.
  void handleCompile(const CompileSettings& settings);
  // The same compile into memory, for the device preview; `done` gets the
  // file's bytes, or none when the compile failed. A new call drops the
  // outcome of one still running.
  void compilePreview(const CompileSettings& settings, std::function<void(std::optional<QByteArray>)> done);

 private:
  void loadData();
  void retry();
  void showState();
  void focusStudio();

  QString projectId_;
  CompileWrapperServices services_;
  CompileWrapperState state_;
  QStackedLayout* views_ = nullptr;
  QWidget* loadingView_ = nullptr;
  QWidget* errorView_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* retry_ = nullptr;
  CompileScreen* studio_ = nullptr;
  std::unique_ptr<ExportRunCubit> previewRun_;
  Subscription previewSubscription_;
};

}  // namespace tellwick::exporting
