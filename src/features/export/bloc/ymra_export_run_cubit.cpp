/*
 * Exports a project as a YMRA archive in two halves. A chain of zero-delay timer steps reads the
 * project, its documents and its world records into Loaded and validates them; a pool thread then
 * builds and saves the archive. start gives each run its own generation number, cancel flag,
 * records and promise, and finish publishes the end state and settles the promise. Queued steps
 * and the worker's result compare generations, so one left over from an earlier run does nothing.
 */
#include "features/export/bloc/ymra_export_run_cubit.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/export/data/ymra/export_ymra.h"
#include "features/export/data/ymra/ymra_module_documents.h"
#include "features/export/data/ymra/ymra_module_records.h"
#include "features/export/data/ymra/ymra_validator.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/projects/domain/project_entity.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "platform/log/debug_log.h"
#include "platform/state/continue_in.h"

namespace tellwick::exporting {

namespace {

const QString kRunLog = QStringLiteral("YmraExportRun");
const QString kExportFailed = QStringLiteral("Export failed");
const QString kGenerating = QStringLiteral("Generating YMRA archive...");

// The world's six reads each take a turn of their own, under one status.
enum Step { loadProject, loadDocuments, loadCharacters, loadLocations, loadOrganizations, loadEvents,
            // The order here is the order of the run: runStep queues step + 1, so a new read
            // belongs before validate, and validate has to stay last because it starts the build.
            loadRelationships, loadCalendar, validate };

// The repositories' error types differ, and this needs only their logText(). The detail goes to
// the log while the dialog gets a general sentence.
template <class E>
void logReadFailure(const char* what, const E& error) {
  logDebug(kRunLog, QStringLiteral("%1 could not be read: %2").arg(QLatin1String(what), QString::fromStdString(error.logText())));
}

}  // namespace

// Named, not anonymous: a class of this file's header holds it.
namespace export_run_parts {

// The worker's result, passed back by value. When cancelled is set, saved and error are both
// empty, so the reader has to look at cancelled first.
struct BuildOutcome {
  std::optional<FileSaveResult> saved;
  std::optional<QString> error;
  QStringList warnings;
  bool cancelled = false;
};

}  // namespace export_run_parts

using export_run_parts::BuildOutcome;

namespace {

}  // namespace

// Everything the worker builds from: values only, owned here.
struct YmraExportRunCubit::Loaded : ymra::YmraModuleRecords {};

// The first status is emitted in here, but the first read waits for a turn of the event loop, so
// the maker can subscribe before it happens.
YmraExportRunCubit::YmraExportRunCubit(YmraExportRunInput input, YmraExportRunServices services)
    : Cubit(YmraExportRunState{}), input_(std::move(input)), services_(std::move(services)) {
  start();
}

YmraExportRunCubit::~YmraExportRunCubit() {
  // A worker still building stops at its next step; its outcome goes nowhere.
  if (cancelled_) cancelled_->store(true);
  // Progress calls still queued on the relay find a null holder and do nothing.
  if (relay_) relay_->holder = nullptr;
}

// A cancelled run ends in the error phase too, so it can be retried.
void YmraExportRunCubit::retry() {
  if (busy_ || isClosed() || state().phase != ExportPhase::error) return;
  emitState(YmraExportRunState{});
  start();
}

// Only raises the flag. The run notices it at the start of its next step or at one of the worker's
// checks, and the error state follows from there; once the save has begun, the flag no longer
// changes the result.
void YmraExportRunCubit::cancel() {
  if (cancelled_) cancelled_->store(true);
}

void YmraExportRunCubit::show(const QString& status, double progress) {
  YmraExportRunState next = state();
  next.statusMessage = status;
  next.progress = progress;
  emitState(std::move(next));
}

// Ends a run. The promise is finished after the last state is emitted, so whoever waits on
// running() finds the outcome in state(). loaded_ is already empty if the worker took the records.
void YmraExportRunCubit::finish(YmraExportRunState next) {
  busy_ = false;
  loaded_.reset();
  emitState(std::move(next));
  if (promise_) {
    promise_->finish();
    promise_.reset();
  }
}

// Copies the current state, so the progress and any warnings gathered so far stay visible beside
// the error.
void YmraExportRunCubit::failWith(const QString& message) {
  YmraExportRunState next = state();
  next.phase = ExportPhase::error;
  next.statusMessage = kExportFailed;
  next.errorMessage = message;
  finish(std::move(next));
}

void YmraExportRunCubit::start() {
  busy_ = true;
  // Makes steps still queued from an earlier run stale: their captured number no longer matches.
  ++generation_;
  // A new flag, not the old one reset: a worker of an earlier run holds its own and must not be
  // revived by this run.
  cancelled_ = std::make_shared<std::atomic_bool>(false);
  loaded_ = std::make_shared<Loaded>();
  promise_ = std::make_shared<QPromise<void>>();
  promise_->start();
  running_ = promise_->future();
  show(QStringLiteral("Loading project data..."), 0.1);
  const int generation = generation_;
  // The zero delay gives the event loop a turn to draw the status before the first blocking read.
  QTimer::singleShot(0, context(), [this, generation] {
    if (generation == generation_) runStep(loadProject);
  });
}

// One read (or the validation) per turn of the loop, so each status is drawn.
void YmraExportRunCubit::runStep(int step) {
  if (isClosed()) return;
  // Looked at between steps only, so a read that has begun is completed before a cancel takes
  // effect.
  if (cancelled_->load()) {
    failWith(QStringLiteral("The export was cancelled."));
    return;
  }
  const std::string projectId = input_.projectId.toStdString();
  Loaded& loaded = *loaded_;
  QString nextStatus;
  double nextProgress = 0;
  switch (step) {
    case loadProject: {
      // Tested once for the whole run: the documents step uses the same pointer without a test of
      // its own.
      if (!services_.db) return failWith(kExportFailed);
      auto row = database::ProjectOperations(*services_.db).getProjectById(projectId);
      if (!row) {
        logReadFailure("the project", row.error());
        return failWith(QStringLiteral("The project could not be read."));
      }
      if (!*row) return failWith(QStringLiteral("Project not found"));
      loaded.project = projects::ProjectEntity::fromEntry(**row);
      // Stored settings that are no JSON object are a value of the wrong kind.
      const auto& stored = (*row)->metadata;
      // Blank text counts as no settings and passes. Any other stored text that left the entity
      // without metadata stops the export, so settings are not dropped unnoticed.
      if (stored && !QString::fromStdString(*stored).trimmed().isEmpty() && !loaded.project.metadata) {
        return failWith(QStringLiteral("The project's settings are not a JSON object."));
      }
      nextStatus = QStringLiteral("Loading documents...");
      nextProgress = 0.2;
      break;
    }
    case loadDocuments: {
      // The read repairs a table with missing values once and reads again.
      auto rows = database::DocumentOperations(*services_.db).getDocumentsByProject(projectId);
      if (!rows) {
        logReadFailure("the documents", rows.error());
        return failWith(QStringLiteral("The project's documents could not be read."));
      }
      std::vector<binder::DocumentEntity> documents;
      documents.reserve(rows->size());
      for (const auto& row : *rows) documents.push_back(binder::DocumentEntity::fromEntry(row));
      loaded.documents = ymra::moduleDocuments(std::move(documents));
      nextStatus = QStringLiteral("Loading world data...");
      nextProgress = 0.3;
      break;
    }
    case loadCharacters:
    case loadLocations:
    case loadOrganizations:
    case loadEvents:
    case loadRelationships:
    case loadCalendar: {
      // One connection: the six reads one after another.
      if (!services_.characters || !services_.locations || !services_.organizations || !services_.timeline ||
          !services_.relationships || !services_.calendars) {
        // All six are tested at each of these steps, so a missing calendar repository already ends
        // the run at the characters, before any world record is read.
        logDebug(kRunLog, QStringLiteral("a world repository is not registered"));
        return failWith(kExportFailed);
      }
      const QString failed = QStringLiteral("The project's world data could not be read.");
      // Generic over the six result types: it moves the value into its field, or logs the error
      // and returns false.
      const auto take = [&](auto read, auto& into, const char* what) {
        if (!read) {
          logReadFailure(what, read.error());
          return false;
        }
        into = std::move(*read);
        return true;
      };
      bool ok = true;
      // Exactly one of these six tests matches in a turn; ok keeps its true for the others.
      if (step == loadCharacters) ok = take(services_.characters->getCharacters(projectId), loaded.characters, "the characters");
      if (step == loadLocations) ok = take(services_.locations->getLocations(projectId), loaded.locations, "the locations");
      if (step == loadOrganizations) {
        ok = take(services_.organizations->getOrganizations(projectId), loaded.organizations, "the organizations");
      }
      if (step == loadEvents) ok = take(services_.timeline->getEvents(projectId), loaded.events, "the timeline events");
      if (step == loadRelationships) {
        ok = take(services_.relationships->getRelationships(projectId), loaded.relationships, "the relationships");
      }
      if (step == loadCalendar) ok = take(services_.calendars->getDefaultCalendar(projectId), loaded.calendar, "the default calendar");
      if (!ok) return failWith(failed);
      // Only the last read brings a new status. The five before it leave nextStatus empty, so
      // "Loading world data..." stays up at 0.3.
      if (step == loadCalendar) {
        nextStatus = QStringLiteral("Validating...");
        nextProgress = 0.4;
      }
      break;
    }
    case validate: {
      auto findings = ymra::YmraValidator::validate(loaded.characters, loaded.documents, loaded.locations,
                                                    loaded.organizations, loaded.project, loaded.events);
      // This is the check itself failing to run; problems it found in the project arrive as issues
      // in the list below.
      if (!findings) return failWith(findings.error().message);
      QStringList errors;
      QStringList warnings;
      for (const ymra::YmraValidationIssue& issue : *findings) {
        (issue.severity == ymra::YmraValidationSeverity::error ? errors : warnings) << issue.message;
      }
      // One error is enough to stop before the build, while warnings travel along either way. Two
      // errors and one warning give an error text of two lines and one entry in warnings.
      if (!errors.isEmpty()) {
        YmraExportRunState next = state();
        next.phase = ExportPhase::error;
        next.statusMessage = QStringLiteral("Validation failed");
        next.errorMessage = errors.join(QLatin1Char('\n'));
        next.warnings = warnings;
        return finish(std::move(next));
      }
      YmraExportRunState next = state();
      next.warnings = warnings;
      next.statusMessage = kGenerating;
      next.progress = 0.5;
      emitState(std::move(next));
      // Tested again because a listener may have closed the cubit in answer to the state just
      // emitted.
      if (!isClosed()) build();
      return;
    }
    default:
      return;
  }
  if (!nextStatus.isEmpty()) show(nextStatus, nextProgress);
  const int generation = generation_;
  // Queued after the new status is emitted, so the loop can draw it before the next read blocks.
  // The captured generation drops the call if another run has begun meanwhile.
  QTimer::singleShot(0, context(), [this, generation, step] {
    if (generation == generation_) runStep(step + 1);
  });
}

void YmraExportRunCubit::build() {
  // The worker reaches the holder only through queued calls on a relay that
  // lives on this thread; the holder unhooks itself when it goes.
  if (!relay_) {
    relay_ = std::shared_ptr<YmraExportRunRelay>(new YmraExportRunRelay, [](YmraExportRunRelay* r) { r->deleteLater(); });
    relay_->holder = this;
  }
  const auto report = [relay = relay_](const QString& status, double progress) {
    QMetaObject::invokeMethod(
        relay.get(),
        [relay, status, progress] {
          // busy_ is tested as well because a late report would otherwise write "Saving file..."
          // over the final status of a finished run.
          if (relay->holder && !relay->holder->isClosed() && relay->holder->busy_) relay->holder->show(status, progress);
        },
        Qt::QueuedConnection);
  };
  std::shared_ptr<Loaded> loaded = loaded_;
  std::shared_ptr<std::atomic_bool> cancelled = cancelled_;
  std::shared_ptr<FileSaver> saver(services_.fileSaver ? services_.fileSaver() : getFileSaver());
  const QString fileName = FileSaver::generateFileName(input_.projectTitle, ExportFileType::ymraZip);
  // The clock is read here and handed over as a value, so the worker does not call into services_;
  // without a clock function the system time is used.
  const std::time_t startTime = services_.now ? services_.now() : std::time(nullptr);

  // Captures no pointer to the cubit, which may be destroyed while the worker is still running.
  QFuture<BuildOutcome> work = QtConcurrent::run([loaded, cancelled, saver, fileName, startTime, report] {
    BuildOutcome outcome;
    const auto stop = [&cancelled] { return cancelled->load(); };
    // A run cancelled while it waited for a pool thread builds nothing.
    if (stop()) {
      outcome.cancelled = true;
      return outcome;
    }
    ymra::ExportYmra exporter;
    ymra::ExportYmraOptions options;
    options.startTime = startTime;
    // The exporter gets the same test, so it can stop in the middle of the archive.
    options.cancelled = stop;
    // No real percent equals -1, so the first call is reported even at 0.
    int shownPercent = -1;
    options.archiveProgress = [&shownPercent, &report](double done) {
      // The bar moves in whole percents of the archive step.
      const int percent = static_cast<int>(std::lround(std::clamp(done, 0.0, 1.0) * 100));
      if (percent == shownPercent) return;
      shownPercent = percent;
      // The archive step fills the bar from 0.5 to 0.8. A done of 0.504 rounds to 50 percent and
      // reports 0.65; a following 0.5045 is 50 again and is skipped above; 100 percent ends at
      // 0.8, where the save takes over.
      report(kGenerating, 0.5 + 0.3 * percent / 100.0);
    };
    auto archive = exporter.exportModule(loaded->input(), options);
    // Taken before the checks below, so a cancelled or failed build hands over its warnings too.
    outcome.warnings = exporter.warnings();
    // Comes before the archive's own error, so a build broken off by a cancel is reported as
    // cancelled.
    if (stop()) {
      outcome.cancelled = true;
      return outcome;
    }
    if (!archive) {
      outcome.error = archive.error().message;
      return outcome;
    }
    report(QStringLiteral("Saving file..."), 0.8);
    // The last look before the save; once begun, a save completes.
    if (stop()) {
      outcome.cancelled = true;
      return outcome;
    }
    outcome.saved = saver->saveFile(*archive, fileName);
    return outcome;
  });
  // The records are the worker's now, and go with it on its own thread.
  loaded_.reset();
  // The local copy has to go as well, or this thread would hold the records until build returns.
  loaded.reset();
  const int generation = generation_;
  continueIn(context(), work, [this, generation](const BuildOutcome& outcome) {
    if (generation != generation_ || isClosed()) return;
    YmraExportRunState next = state();
    // Added behind the warnings that validation already put into the state.
    next.warnings << outcome.warnings;
    // Tested first: a cancelled run has no saved result either and would otherwise be reported as
    // "Save failed".
    if (outcome.cancelled) {
      next.phase = ExportPhase::error;
      next.statusMessage = kExportFailed;
      next.errorMessage = QStringLiteral("The export was cancelled.");
    } else if (outcome.error) {
      next.phase = ExportPhase::error;
      next.statusMessage = kExportFailed;
      next.errorMessage = *outcome.error;
    } else if (!outcome.saved || !outcome.saved->success) {
      next.phase = ExportPhase::error;
      next.statusMessage = kExportFailed;
      // A saver that reports no success may bring its own text; without one, or without any
      // result, the general text is used.
      next.errorMessage = outcome.saved ? outcome.saved->error.value_or(QStringLiteral("Save failed"))
                                        : QStringLiteral("Save failed");
    } else {
      next.phase = ExportPhase::success;
      next.savedFilePath = outcome.saved->filePath;
      next.resultMessage = outcome.saved->message;
      next.statusMessage = QStringLiteral("Export complete!");
      next.progress = 1.0;
    }
    finish(std::move(next));
  });
}

}  // namespace tellwick::exporting
