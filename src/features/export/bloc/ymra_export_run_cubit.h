#pragma once

// The state behind the module export dialog: one tabletop project from its
// stored rows to a saved module package. It starts when it is made. The
// reads (project, documents, world) and the validation run on the UI thread,
// one step per turn of the loop, since they share one connection; the build,
// the archive and the save run in one worker on values only. Each step
// arrives here as one state. Cancel (or closing the holder) stops the worker
// between steps and inside the archive, never in the middle of a save, so a
// cancelled export leaves no file; a result that comes in after the holder
// has closed changes nothing.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

#include "core/export/file_saver.h"
#include "features/export/bloc/export_run_cubit.h"
#include "platform/state/cubit.h"

namespace tellwick::database {
class AppDatabase;
}
namespace tellwick::characters {
class CharacterRepository;
class RelationshipRepository;
}  // namespace tellwick::characters
namespace tellwick::locations {
class LocationRepository;
}
namespace tellwick::organizations {
class OrganizationRepository;
}
namespace tellwick::timeline {
class TimelineRepository;
}
namespace tellwick::calendar {
class CalendarRepository;
}

namespace tellwick::exporting {

struct YmraExportRunState {
  ExportPhase phase = ExportPhase::exporting;
  QString statusMessage = QStringLiteral("Preparing export...");
  // One line per validation error, or why the export failed.
  std::optional<QString> errorMessage;
  std::optional<QString> resultMessage;  // the saver's "Saved to <path>"
  std::optional<QString> savedFilePath;
  // The validator's warnings, then the package's own (images left out, leaked ids).
  QStringList warnings;
  double progress = 0.0;
  friend bool operator==(const YmraExportRunState&, const YmraExportRunState&) = default;
};

struct YmraExportRunInput {
  QString projectId;
  QString projectTitle;  // names the saved file
};

// The locator's services; a missing one fails the run with "Export failed".
struct YmraExportRunServices {
  std::shared_ptr<database::AppDatabase> db;
  std::shared_ptr<characters::CharacterRepository> characters;
  std::shared_ptr<locations::LocationRepository> locations;
  std::shared_ptr<organizations::OrganizationRepository> organizations;
  std::shared_ptr<timeline::TimelineRepository> timeline;
  std::shared_ptr<characters::RelationshipRepository> relationships;
  std::shared_ptr<calendar::CalendarRepository> calendars;
  // A new saver for each save; the desktop one by default.
  std::function<std::unique_ptr<FileSaver>()> fileSaver = getFileSaver;
  // Every entry's time in the package.
  std::function<std::time_t()> now = [] { return std::time(nullptr); };
};

class YmraExportRunCubit;

// Carries the worker's progress to the UI thread.
class YmraExportRunRelay : public QObject {
 public:
  YmraExportRunCubit* holder = nullptr;
};

class YmraExportRunCubit : public Cubit<YmraExportRunState> {
 public:
  YmraExportRunCubit(YmraExportRunInput input, YmraExportRunServices services);
  ~YmraExportRunCubit() override;

  // Only after an error, and only when no run is going: everything again,
  // the reads included, from a cleared state.
  void retry();
  // Stops the run at its next step; a save under way completes.
  void cancel();
  bool isBusy() const { return busy_; }
  // Finishes when the current run has reported its outcome (or was dropped).
  QFuture<void> running() const { return running_; }

  const YmraExportRunInput& input() const { return input_; }

 private:
  struct Loaded;
  void start();
  void runStep(int step);
  void show(const QString& status, double progress);
  void finish(YmraExportRunState next);
  void failWith(const QString& message);
  void build();

  YmraExportRunInput input_;
  YmraExportRunServices services_;
  std::shared_ptr<Loaded> loaded_;
  std::shared_ptr<std::atomic_bool> cancelled_;
  std::shared_ptr<YmraExportRunRelay> relay_;
  std::shared_ptr<QPromise<void>> promise_;
  QFuture<void> running_;
  bool busy_ = false;
  int generation_ = 0;
};

}  // namespace tellwick::exporting
