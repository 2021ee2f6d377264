/*
 * Runs the import wizard as a chain of events: a format is chosen, picked files come back as a
 * bytes event, a reader turns the bytes into a preview on a worker thread, and the preview is
 * written to the database. The run held in read_ is the one the bloc still listens to; stopping it
 * cuts the ties without waiting for the worker, and a late answer is known by its id and dropped.
 * The write is parked in pendingWrite_ and taken out once, by a timer or by closing, whichever
 * comes first.
 */
#include "features/import/bloc/import_bloc.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPromise>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <mutex>

#include "features/import/bloc/import_file_picker.h"
#include "features/import/data/writer/import_writer.h"
#include "platform/log/debug_log.h"
#include "platform/state/continue_in.h"

namespace tellwick::importing {

namespace {

const QString kImportLogTag = QStringLiteral("ImportBloc");
const QString kParseFailedText = QStringLiteral("Failed to parse file. It may be corrupt or password-protected.");

// Binary megabytes with one decimal: 1,572,864 bytes give "1.5".
QString megabytesText(qint64 byteCount) {
  return QString::number(static_cast<double>(byteCount) / 1024.0 / 1024.0, 'f', 1);
}

QString textFormatName(ImportFormat format) {
  switch (format) {
    case ImportFormat::fountain:
      return QStringLiteral("Fountain");
    case ImportFormat::fdx:
      return QStringLiteral("Final Draft");
    default:
      return QStringLiteral("Markdown");
  }
}

// readAll returns what it got when a read breaks off, so the error is looked at afterwards and
// part of a file is not taken for the whole. An empty file gives empty bytes, not none.
std::optional<QByteArray> readWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

// An already finished future, for a StartImport with nothing to write. A promise destroyed before
// finish() would leave its future cancelled instead.
QFuture<void> importReadyFuture() {
  QPromise<void> promise;
  promise.start();
  promise.finish();
  return promise.future();
}

}  // namespace

QStringList importExtensions(ImportFormat format) {
  switch (format) {
    case ImportFormat::docx:
      return {QStringLiteral("docx")};
    case ImportFormat::scrivener:
      return {QStringLiteral("scrivx"), QStringLiteral("zip"), QStringLiteral("scrivtemplate")};
    case ImportFormat::markdown:
      return multipleMarkdownExtensions();
    case ImportFormat::fountain:
      return {QStringLiteral("fountain"), QStringLiteral("txt")};
    case ImportFormat::fdx:
      return {QStringLiteral("fdx")};
  }
  return {};
}

QStringList multipleMarkdownExtensions() {
  return {QStringLiteral("md"), QStringLiteral("qmd"), QStringLiteral("txt"), QStringLiteral("markdown")};
}

// The limits are inclusive: a DOCX of 20,971,520 bytes passes and one of 20,971,521 is refused.
// Without a format there is no limit to compare with, so any size passes.
std::optional<QString> importSizeError(std::optional<ImportFormat> format, qint64 byteCount) {
  if (!format) return std::nullopt;
  const QString size = megabytesText(byteCount);
  switch (*format) {
    case ImportFormat::docx:
      if (byteCount <= kDocxByteLimit) return std::nullopt;
      return QStringLiteral(
                 "DOCX file is too large (%1 MB). Maximum allowed is 20 MB. Try splitting the document into smaller files.")
          .arg(size);
    case ImportFormat::scrivener:
      if (byteCount <= kScrivenerByteLimit) return std::nullopt;
      return QStringLiteral(
                 "Scrivener project is too large (%1 MB). Maximum allowed is 200 MB. Try removing large media files from "
                 "the project before importing.")
          .arg(size);
    case ImportFormat::markdown:
    case ImportFormat::fountain:
    case ImportFormat::fdx:
      if (byteCount <= kTextByteLimit) return std::nullopt;
      return QStringLiteral("%1 file is too large (%2 MB). Maximum allowed is 64 MB.").arg(textFormatName(*format), size);
  }
  return std::nullopt;
}

std::optional<QString> multipleImportSizeError(qint64 byteCount) {
  if (byteCount <= kTextByteLimit) return std::nullopt;
  return QStringLiteral("Markdown files are too large (%1 MB). Maximum allowed is 64 MB.").arg(megabytesText(byteCount));
}

// Rebuilds the tree rather than changing it in place. The walk goes on below a match, and flipping
// a parent leaves its children's own flags as they were.
std::vector<DetectedChapter> toggledInclusion(const std::vector<DetectedChapter>& items, const QString& chapterId) {
  std::vector<DetectedChapter> mapped;
  mapped.reserve(items.size());
  for (const DetectedChapter& item : items) {
    DetectedChapter next = item.id == chapterId ? item.copyWith(std::nullopt, !item.includeInImport) : item;
    if (!next.children.empty()) next = next.copyWith(toggledInclusion(next.children, chapterId));
    mapped.push_back(std::move(next));
  }
  return mapped;
}

// One reader run: the worker reads `cancelled`; progress reaches the bloc
// through `receiver`, which the bloc clears (under the lock) when the run stops.
struct ImportBloc::ReadRun {
  int id = 0;
  QString fileName;
  bool multiple = false;
  std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
  // Guards receiver and lastPercent, which both threads touch. The fields above are set before the
  // worker starts and not changed after.
  std::mutex lock;
  QObject* receiver = nullptr;
  // Starts below 0 so that a reader's first report of 0 percent differs from it and is posted.
  int lastPercent = -1;  // the worker's own, under the lock
};

// Carries the worker's answer into the bloc's event queue; the id tells which run it belongs to.
struct ImportBloc::ReaderFinished final : ImportEvent {
  ReaderFinished(int id, ImportRead outcome) : id(id), outcome(std::move(outcome)) {}
  int id;
  ImportRead outcome;
};

ImportBloc::ImportBloc(ImportBlocServices services) : Bloc(ImportState{}), services_(std::move(services)) {
  // The writer takes its ids from this function, so it has to be callable before an import starts.
  if (!services_.newId) {
    services_.newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); };
  }
  on<SelectImportFormat>([this](const SelectImportFormat& event, Emitter<ImportState>& out) {
    // Stopped before the fresh state goes out; otherwise a reader of the old format could deliver
    // its preview into the new selection.
    stopRead();
    ImportState fresh;
    fresh.format = event.format;
    out(fresh);
  });
  on<PickFile>([this](const PickFile&, Emitter<ImportState>& out) { pickFile(out); });
  on<PickMultipleFiles>([this](const PickMultipleFiles&, Emitter<ImportState>& out) { pickMultipleFiles(out); });
  on<FileBytesSelected>([this](const FileBytesSelected& event, Emitter<ImportState>& out) {
    // Checked here as well as in pickFile, since this event can also be added without the dialog.
    // A refusal sets only the error and keeps the earlier selection.
    if (auto refused = importSizeError(state().format, event.bytes.size())) {
      out(state().copyWith({.errorMessage = *refused}));
      return;
    }
    ImportState next = state();
    next.selectedFileBytes = event.bytes;
    next.selectedFileName = event.fileName;
    // One file and several files exclude each other. For Markdown generatePreview looks at the
    // list first, so a list left over here would win over the new file.
    next.selectedFiles.reset();
    next.preview.reset();
    next.errorMessage.reset();
    out(next);
  });
  on<MultipleBytesSelected>([this](const MultipleBytesSelected& event, Emitter<ImportState>& out) {
    // The files count together: three of 30 MB make 90 MB and are refused, though each would pass
    // alone.
    qint64 total = 0;
    for (const ImportFile& file : event.files) total += file.bytes.size();
    if (auto refused = multipleImportSizeError(total)) {
      out(state().copyWith({.errorMessage = *refused}));
      return;
    }
    ImportState next = state();
    next.selectedFiles = event.files;
    // More than a label: startRead takes it as the run's file name when several files are read, so
    // it must be set together with selectedFiles.
    next.selectedFileName = QStringLiteral("%1 files selected").arg(event.files.size());
    next.selectedFileBytes.reset();
    next.preview.reset();
    next.errorMessage.reset();
    out(next);
  });
  on<GeneratePreview>([this](const GeneratePreview&, Emitter<ImportState>& out) { generatePreview(out); });
  on<ReaderFinished>([this](const ReaderFinished& event, Emitter<ImportState>& out) { finishRead(event, out); });
  on<CancelPreview>([this](const CancelPreview&, Emitter<ImportState>& out) {
    // A cancel that arrives after the reader has finished does nothing, so it cannot push the
    // wizard back from the preview it already shows.
    if (!read_) return;
    stopRead();
    out(state().copyWith({.step = ImportStep::selectFormat, .isLoading = false, .clearError = true}));
  });
  on<ToggleChapterInclusion>([this](const ToggleChapterInclusion& event, Emitter<ImportState>& out) {
    if (!state().preview) return;
    ImportPreview preview = *state().preview;
    preview.chapters = toggledInclusion(preview.chapters, event.chapterId);
    out(state().copyWith({.preview = std::move(preview)}));
  });
  on<StartImport>([this](const StartImport&, Emitter<ImportState>& out) { return startImport(out); });
  on<ResetImport>([this](const ResetImport&, Emitter<ImportState>& out) {
    stopRead();
    out(ImportState{});
  });
}

ImportBloc::~ImportBloc() {
  // Closed while this part exists, so a write that has begun still commits.
  close();
}

bool ImportBloc::hasReader(ImportFormat format) const { return findImportReader(services_.readers, format) != nullptr; }

// Only the path's size is known at first; the bytes are read after the size check and handed on as
// an event, so both ways of supplying a file end in the same handler.
void ImportBloc::pickFile(Emitter<ImportState>& out) {
  if (!state().format || !services_.picker) return;
  // A new pick starts without the last error, so a repeated refusal shows again.
  out(state().copyWith({.clearError = true}));
  const FilePickOutcome picked = services_.picker->pickFiles(importExtensions(*state().format), false);
  if (picked.error) {
    out(state().copyWith({.errorMessage = QStringLiteral("Failed to pick file: ") + *picked.error}));
    return;
  }
  if (picked.files.empty()) return;
  const PickedFile& file = picked.files.front();
  // A path that does not exist has size 0 here and passes; the failed read below reports it.
  if (auto refused = importSizeError(state().format, QFileInfo(file.path).size())) {
    out(state().copyWith({.errorMessage = *refused}));
    return;
  }
  std::optional<QByteArray> bytes = readWholeFile(file.path);
  if (!bytes) {
    out(state().copyWith({.errorMessage = QStringLiteral("Failed to pick file: %1 could not be read").arg(file.name)}));
    return;
  }
  add(FileBytesSelected(std::move(*bytes), file.name));
}

// Needs no chosen format, as the extensions and the limit are those of Markdown.
void ImportBloc::pickMultipleFiles(Emitter<ImportState>& out) {
  if (!services_.picker) return;
  out(state().copyWith({.clearError = true}));
  const FilePickOutcome picked = services_.picker->pickFiles(multipleMarkdownExtensions(), true);
  if (picked.error) {
    out(state().copyWith({.errorMessage = QStringLiteral("Failed to pick files: ") + *picked.error}));
    return;
  }
  qint64 total = 0;
  for (const PickedFile& file : picked.files) total += QFileInfo(file.path).size();
  if (auto refused = multipleImportSizeError(total)) {
    out(state().copyWith({.errorMessage = *refused}));
    return;
  }
  std::vector<ImportFile> files;
  for (const PickedFile& file : picked.files) {
    // A file that cannot be read is left out and the others go on. If none is left, no event is
    // added and the selection stays as it was.
    if (std::optional<QByteArray> bytes = readWholeFile(file.path)) files.push_back({std::move(*bytes), file.name});
  }
  if (files.empty()) return;
  add(MultipleBytesSelected(std::move(files)));
}

void ImportBloc::generatePreview(Emitter<ImportState>& out) {
  const ImportState& s = state();
  // One reader at a time: a second request is ignored until the first has finished or been
  // stopped.
  if (!s.format || read_) return;
  if (*s.format == ImportFormat::markdown && s.selectedFiles && !s.selectedFiles->empty()) {
    startRead(out, *s.selectedFiles, true);
    return;
  }
  if (!s.selectedFileBytes || !s.selectedFileName) return;
  startRead(out, {ImportFile{*s.selectedFileBytes, *s.selectedFileName}}, false);
}

void ImportBloc::startRead(Emitter<ImportState>& out, std::vector<ImportFile> files, bool multiple) {
  out(state().copyWith({.isLoading = true, .clearError = true}));
  // The format may be dereferenced because generatePreview has checked it.
  const ImportReaderEntry* entry = findImportReader(services_.readers, *state().format);
  if (!entry) {
    out(state().copyWith({.errorMessage = kParseFailedText, .isLoading = false}));
    return;
  }
  // Shared by the bloc and the worker's progress callback: the bloc can let go of a stopped run
  // while the worker still uses its lock.
  auto run = std::make_shared<ReadRun>();
  run->id = ++nextReadId_;
  run->fileName = multiple ? *state().selectedFileName : files.front().name;
  run->multiple = multiple;
  // Set before the worker starts, so the first progress report already finds a receiver.
  run->receiver = context();
  read_ = run;
  progress_.add({run->fileName, 0});

  ReaderInput input;
  input.files = std::move(files);
  input.multiple = multiple;
  // The reader shares ownership of the flag and can look at it after stopRead has dropped the run.
  input.cancelled = run->cancelled;
  // Called on the worker's thread: hands the percentage to the bloc's thread
  // while the run is still the bloc's.
  input.progress = [this, run](qint64 done, qint64 total) {
    // Whole percents, rounded down: 5 of 8 entries give 62. A total of 0 gives 0, and a count
    // beyond the total stays at 100.
    const int percent = total > 0 ? static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100)) : 0;
    // Held from the check of receiver until the call is posted, so stopRead cannot clear it in
    // between. A percentage equal to the last one is not posted, which keeps a chatty reader from
    // filling the event queue.
    std::lock_guard guard(run->lock);
    if (!run->receiver || percent == run->lastPercent) return;
    run->lastPercent = percent;
    QMetaObject::invokeMethod(
        run->receiver,
        [this, run, percent] {
          // The call was queued, so the run may have been stopped or replaced by the time it gets
          // here.
          if (read_ == run) progress_.add({run->fileName, percent});
        },
        Qt::QueuedConnection);
  };
  // The worker gets its own copy of the reader function and the input, and so does not depend on
  // the bloc's services while it runs.
  QFuture<ImportRead> worker = QtConcurrent::run(
      [read = entry->read, input = std::move(input)] { return runImportReader(read, input); });
  const int id = run->id;
  // Dropped with the bloc; a closed bloc ignores the event.
  (void)continueIn(context(), std::move(worker), [this, id](ImportRead outcome) {
    add(ReaderFinished(id, std::move(outcome)));
  });
}

// Brings a reader's answer into the state. There are three outcomes: an error with its own
// message, a preview, or a value without a preview, which means the reader could make nothing of
// the file and gets the general text.
void ImportBloc::finishRead(const ReaderFinished& event, Emitter<ImportState>& out) {
  if (!read_ || read_->id != event.id) return;  // stopped: its answer is dropped
  const bool multiple = read_->multiple;
  // Sent before the reset, as the file name lives in the run. A failed read also ends at 100.
  progress_.add({read_->fileName, 100});
  read_.reset();
  if (!event.outcome) {
    const QString prefix = multiple ? QStringLiteral("Error parsing files: ") : QStringLiteral("Error parsing file: ");
    out(state().copyWith({.errorMessage = prefix + event.outcome.error().message, .isLoading = false}));
  } else if (const std::optional<ImportPreview>& preview = event.outcome.value()) {
    out(state().copyWith({.step = ImportStep::preview, .preview = *preview, .isLoading = false}));
  } else {
    out(state().copyWith({.errorMessage = kParseFailedText, .isLoading = false}));
  }
}

// Does nothing without a run, so callers need not check. The worker is not waited for: it may
// notice the flag or run to its end, and finishRead drops its answer because no run with that id
// is left.
void ImportBloc::stopRead() {
  if (!read_) return;
  read_->cancelled->store(true);
  {
    // Waits out a progress report that is just being posted; after this block the worker posts no
    // more.
    std::lock_guard guard(read_->lock);
    read_->receiver = nullptr;
  }
  read_.reset();
}

QFuture<void> ImportBloc::startImport(Emitter<ImportState>& out) {
  // With no preview, no included chapter or no database the state is left alone and the future is
  // already finished.
  if (!state().preview || !anyIncluded(state().preview->chapters) || !services_.db) return importReadyFuture();
  out(state().copyWith({.step = ImportStep::importing, .progress = 0.0, .isLoading = true}));
  // Shared because std::function needs a callable that can be copied, and a QPromise can only be
  // moved.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> done = promise->future();
  // The write runs after this handler has returned, so the emitter, the promise and the preview
  // are captured by value. Toggles made in the meantime do not change what is written.
  pendingWrite_ = [this, out, promise, preview = *state().preview] {
    const ImportWriteServices write{services_.db, services_.projectId.toStdString(), services_.newId};
    auto written = writeImport(write, preview, [&](int processed, int total, const QString& title) {
      // The cast keeps the division from being a whole-number one: 3 of 12 gives 0.25, not 0.
      out(state().copyWith({.progress = static_cast<double>(processed) / total,
                            .currentItemName = QStringLiteral("Importing: ") + title}));
    });
    if (written) {
      out(state().copyWith({.step = ImportStep::done, .progress = 1.0, .result = written.value(), .isLoading = false}));
    } else {
      const QString text = importErrorText(written.error());
      logDebug(kImportLogTag, QStringLiteral("import failed: ") + text);
      out(state().copyWith({.step = ImportStep::error, .errorMessage = QStringLiteral("Import failed: ") + text,
                            .isLoading = false}));
    }
    // Reached after success and failure alike, once the last state is out; whoever waits on the
    // future would otherwise wait on.
    promise->finish();
  };
  // One turn of the loop first, so the progress view is painted before the write.
  QTimer::singleShot(0, context(), [this] { runPendingWrite(); });
  return done;
}

// The member is emptied before the call, so the timer and onClose together run a write at most
// once.
void ImportBloc::runPendingWrite() {
  if (auto write = std::exchange(pendingWrite_, {})) write();
}

void ImportBloc::onClose() {
  stopRead();
  // A write that has begun commits; its states go nowhere.
  runPendingWrite();
  // Closed last. With read_ already empty, a progress call still in the queue finds another run
  // and adds nothing to the closed stream.
  progress_.close();
}

}  // namespace tellwick::importing
