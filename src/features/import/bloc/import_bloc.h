#pragma once

// The import wizard's state holder for one project: the format, the picked
// file (its size checked before it is read), the preview a reader makes in a
// worker (which CancelPreview stops), the inclusion toggles, and the writing
// of the import in one transaction of the UI thread's connection.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/import/bloc/import_readers.h"
#include "features/import/domain/entities/import_entities.h"
#include "features/import/domain/entities/import_events.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::importing {

class ImportFilePicker;

// Stops the reader that is running; the wizard goes back to the format step
// with its selection kept.
struct CancelPreview final : ImportEvent {
  bool operator==(const CancelPreview&) const = default;
};

// How far the running reader is, for the screen only (not part of the state).
struct ImportReadProgress {
  QString fileName;
  int percent = 0;
  bool operator==(const ImportReadProgress&) const = default;
};

inline constexpr qint64 kMegabyte = 1024 * 1024;
inline constexpr qint64 kDocxByteLimit = 20 * kMegabyte;
inline constexpr qint64 kScrivenerByteLimit = 200 * kMegabyte;
inline constexpr qint64 kTextByteLimit = 64 * kMegabyte;  // Markdown, Fountain, Final Draft

// The file dialog's extensions for a format, without dots.
QStringList importExtensions(ImportFormat format);
QStringList multipleMarkdownExtensions();
// The refusal text for a file of `byteCount` bytes, or none when it is accepted.
std::optional<QString> importSizeError(std::optional<ImportFormat> format, qint64 byteCount);
// The same for several Markdown files counted together.
std::optional<QString> multipleImportSizeError(qint64 byteCount);
// The tree with `chapterId`'s inclusion flipped wherever it occurs; nothing else changes.
std::vector<DetectedChapter> toggledInclusion(const std::vector<DetectedChapter>& items, const QString& chapterId);

struct ImportBlocServices {
  database::AppDatabase* db = nullptr;
  QString projectId;
  std::function<std::string()> newId;  // random UUID v4 texts; a default one when unset
  std::shared_ptr<ImportFilePicker> picker;
  std::vector<ImportReaderEntry> readers = importReaders();
};

class ImportBloc : public Bloc<ImportEvent, ImportState> {
 public:
  explicit ImportBloc(ImportBlocServices services);
  ~ImportBloc() override;

  // The running reader's progress, from 0 when it starts.
  Stream<ImportReadProgress> readProgress() const { return progress_.stream(); }
  bool hasReader(ImportFormat format) const;
  bool isReading() const { return read_ != nullptr; }

 private:
  struct ReadRun;
  struct ReaderFinished;

  void pickFile(Emitter<ImportState>& out);
  void pickMultipleFiles(Emitter<ImportState>& out);
  void generatePreview(Emitter<ImportState>& out);
  QFuture<void> startImport(Emitter<ImportState>& out);
  void startRead(Emitter<ImportState>& out, std::vector<ImportFile> files, bool multiple);
  void finishRead(const ReaderFinished& event, Emitter<ImportState>& out);
  void stopRead();
  void runPendingWrite();
  void onClose() override;

  ImportBlocServices services_;
  StreamController<ImportReadProgress> progress_;
  std::shared_ptr<ReadRun> read_;
  int nextReadId_ = 0;
  std::function<void()> pendingWrite_;
};

}  // namespace tellwick::importing
