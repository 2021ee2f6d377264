/*
 * Runs one export from its settings to a saved file and publishes each step as a new
 * ExportRunState. start, called by the constructor and by retry, orders the documents, gathers
 * images and hand-laid pages on the calling thread, then gives a CompileJob to a pool thread.
 * Progress comes back through the relay and the result through a continuation that sets the final
 * phase. busy_ stays true from start to that result or an early failure, and keeps retry from
 * starting a second run.
 */
#include "features/export/bloc/export_run_cubit.h"

#include <QFile>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include "features/export/domain/usecases/compile/compile_run.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/state/continue_in.h"

namespace tellwick::exporting {

// The run starts inside the constructor, so a failure found before the worker starts is already in
// state() when the maker gets the object; no later subscriber hears it being emitted.
ExportRunCubit::ExportRunCubit(ExportRunInput input, ExportRunServices services)
    : Cubit(ExportRunState{}), input_(std::move(input)), services_(std::move(services)) {
  start();
}

void ExportRunCubit::retry() {
  if (busy_ || isClosed() || state().phase != ExportPhase::error) return;
  // start builds on copies of the current state, so the old error, warning and progress have to be
  // wiped first.
  emitState(ExportRunState{});
  start();
}

ExportRunCubit::~ExportRunCubit() {
  // Progress calls still in the queue run later, find no holder and do nothing. The relay does not
  // exist if no run got as far as the worker.
  if (relay_) relay_->holder = nullptr;
}

void ExportRunCubit::reportProgress(const QString& status, double progress) {
  ExportRunState next = state();
  next.statusMessage = status;
  next.progress = progress;
  emitState(std::move(next));
}

// keepStatus leaves the status line as it was; an empty selection uses it, since nothing had begun
// to fail.
void ExportRunCubit::finishWithError(const QString& message, bool keepStatus) {
  ExportRunState next = state();
  next.phase = ExportPhase::error;
  next.errorMessage = message;
  if (!keepStatus) next.statusMessage = QStringLiteral("Export failed");
  emitState(std::move(next));
}

void ExportRunCubit::start() {
  busy_ = true;
  const CompileSettings& settings = input_.settings;
  std::vector<binder::DocumentEntity> included;
  if (services_.orderDocuments) {
    included = orderIncludedDocuments(input_.documents, settings.includedDocumentIds, services_.orderDocuments,
                                      settings.format);
  } else {
    logDebug(QStringLiteral("ExportRun"), QStringLiteral("no manuscript ordering given"));
  }
  // Also reached when no ordering function was given, because the list then stays empty.
  if (included.empty()) {
    finishWithError(QStringLiteral("No documents selected for export"), true);
    busy_ = false;
    // A ready future lets go whoever waits on running(), although no worker was started.
    running_ = QtFuture::makeReadyFuture();
    return;
  }
  {
    ExportRunState next = state();
    next.statusMessage = QStringLiteral("Generating %1...").arg(exportFormatLabel(settings.format));
    next.progress = 0.2;
    emitState(std::move(next));
  }
  if (!services_.writers) {
    logDebug(QStringLiteral("ExportRun"), QStringLiteral("no writers registered"));
    finishWithError(QStringLiteral("Export failed"));
    busy_ = false;
    running_ = QtFuture::makeReadyFuture();
    return;
  }

  auto job = std::make_shared<CompileJob>();
  // Copies only the input part of the job and leaves input_ whole, so a retry can build a new job
  // from it.
  static_cast<CompileInput&>(*job) = input_;
  // The tokens are built from the ordered list, so this has to come before the list is moved into
  // the job.
  job->tokens = buildTokenContext(settings, input_.projectTitle, included, services_.now());
  job->documents = std::move(included);

  // The theme's images are looked up here, on the UI thread, where the database lives.
  const bool needsImages = settings.format == ExportFormat::pdf && input_.designTheme &&
                           input_.projectType != QLatin1String(kTabletopProjectType) &&
                           settings.resolvedPreset().type == WritingLayoutType::prose;
  if (needsImages && services_.assetFile) {
    // No id, a failed look-up and an asset without a file all end as no image; the export goes on
    // without it, and only the failed look-up is logged.
    const auto lookUp = [&](const std::optional<QString>& id, const char* what) -> std::optional<QString> {
      if (!id) return std::nullopt;
      auto file = services_.assetFile(*id);
      if (!file) {
        logDebug(QStringLiteral("Failed to load %1 image: %2").arg(QLatin1String(what), file.error()));
        return std::nullopt;
      }
      return *file;
    };
    job->ornamentImagePath = lookUp(input_.designTheme->customOrnamentAssetId, "ornament");
    job->chapterImagePath = lookUp(input_.designTheme->chapterImageAssetId, "chapter");
  }

  // Hand-laid pages and their images are read here too, before the worker starts.
  if (settings.format == ExportFormat::pdf && services_.layouts &&
      input_.projectType != QLatin1String(kTabletopProjectType) &&
      settings.resolvedPreset().type == WritingLayoutType::prose) {
    if (auto book = readLaidOutBook(*services_.layouts, job->documents)) {
      if (services_.assetFile) {
        const auto load = [&](const QString& id) {
          // An image used as background on twenty pages is read once. A file that cannot be opened
          // gets no entry in images.
          if (id.isEmpty() || book->images.contains(id)) return;
          auto file = services_.assetFile(id);
          if (!file || !*file) return;
          QFile f(**file);
          if (f.open(QIODevice::ReadOnly)) book->images.insert(id, f.readAll());
        };
        for (const LaidOutDocument& document : book->documents) {
          for (const auto& page : document.pages) {
            if (page.backgroundImageAssetId) load(*page.backgroundImageAssetId);
          }
          for (const auto& elements : document.elements) {
            for (const auto& element : elements) {
              const Json style = element.styleMap();
              if (auto it = style.find("imageAssetId"); it != style.end() && it->is_string()) {
                load(QString::fromStdString(it->get<std::string>()));
              }
            }
          }
        }
      }
      // Moved into the job only when its images are in, since the worker reads the job as soon as
      // it starts.
      job->laidOutBook = std::move(book);
    }
  }

  // The worker reaches the holder only through queued calls on a relay that
  // lives on this thread; the holder unhooks itself when it goes, and the
  // relay is deleted on its own thread whoever lets go of it last.
  if (!relay_) {
    relay_ = std::shared_ptr<ExportRunRelay>(new ExportRunRelay, [](ExportRunRelay* r) { r->deleteLater(); });
    relay_->holder = this;
  }
  // The relay is captured by value here and again in the queued call, so it outlives both the
  // worker's last report and the delivery of it.
  const auto report = [relay = relay_](const QString& status, double progress) {
    QMetaObject::invokeMethod(
        relay.get(),
        [relay, status, progress] {
          if (relay->holder) relay->holder->reportProgress(status, progress);
        },
        Qt::QueuedConnection);
  };
  // The worker gets its own shared pointers and never reaches into this object, which may be gone
  // before it ends.
  std::shared_ptr<ManuscriptWriters> writers = services_.writers;
  std::shared_ptr<FileSaver> saver(services_.fileSaver ? services_.fileSaver() : getFileSaver());
  QFuture<CompileOutcome> work = QtConcurrent::run([job, writers, saver, report] {
    return runCompile(*job, *writers, *saver, report);
  });
  running_ = continueIn(context(), work, [this](const CompileOutcome& outcome) {
    busy_ = false;
    ExportRunState next = state();
    next.fontWarning = outcome.fontWarning;
    // The run's other warnings are shown with the font one, in one notice.
    QStringList shown;
    if (outcome.fontWarning) shown << *outcome.fontWarning;
    for (const QString& warning : outcome.warnings) shown << warning;
    // Replaces the plain font warning set above: a font warning "A." with the warnings "B." and
    // "C." is shown as "A. B. C.".
    if (!shown.isEmpty()) next.fontWarning = shown.join(QLatin1Char(' '));
    // A run that gives no error but also saved nothing counts as failed, with the general text as
    // its message.
    if (outcome.error || !outcome.saved) {
      next.phase = ExportPhase::error;
      next.statusMessage = QStringLiteral("Export failed");
      next.errorMessage = outcome.error.value_or(QStringLiteral("Export failed"));
    } else {
      next.phase = ExportPhase::success;
      next.savedFilePath = outcome.saved->filePath;
      next.statusMessage = outcome.saved->message.value_or(QStringLiteral("Export complete!"));
      next.progress = 1.0;
    }
    emitState(std::move(next));
  });
}

}  // namespace tellwick::exporting
