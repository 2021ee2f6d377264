#pragma once

// The state behind the export progress dialog: one compile from its settings
// to a saved file. It starts when it is made; the database look-ups happen on
// the UI thread, everything else in one worker on values only, and each
// progress step arrives here as one state change. A result that comes in
// after the holder has closed changes nothing.

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/export/file_saver.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/manuscript_writers.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/data/preview/preview_compile_service.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/state/cubit.h"

namespace tellwick::exporting {

enum class ExportPhase { exporting, success, error };

struct ExportRunState {
  ExportPhase phase = ExportPhase::exporting;
  QString statusMessage = QStringLiteral("Preparing export...");
  std::optional<QString> errorMessage;
  std::optional<QString> savedFilePath;
  double progress = 0.0;
  // Shown by the dialog as a warning while it is open.
  std::optional<QString> fontWarning;
  friend bool operator==(const ExportRunState&, const ExportRunState&) = default;
};

using ExportRunInput = CompileInput;

struct ExportRunServices {
  std::shared_ptr<ManuscriptWriters> writers;
  // The project's manuscript order (binder tree, front matter first, back
  // matter last) of the documents marked for compile.
  std::function<std::vector<binder::DocumentEntity>(const std::vector<binder::DocumentEntity>&)> orderDocuments;
  // The stored file of an asset, or none; an error text when the look-up failed.
  std::function<Result<std::optional<QString>, QString>(const QString& assetId)> assetFile;
  // The documents' hand-laid pages, read before a PDF run; null: none.
  std::shared_ptr<const PreviewLayoutSource> layouts;
  // A new saver for each save; the desktop one by default.
  std::function<std::unique_ptr<FileSaver>()> fileSaver = getFileSaver;
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

class ExportRunCubit;

// Carries the worker's progress to the UI thread.
class ExportRunRelay : public QObject {
 public:
  ExportRunCubit* holder = nullptr;
};

class ExportRunCubit : public Cubit<ExportRunState> {
 public:
  ExportRunCubit(ExportRunInput input, ExportRunServices services);
  ~ExportRunCubit() override;

  // The dialog's Retry: only after an error, and only when no run is going.
  void retry();
  // Finishes when the current run has reported its outcome (for tests and the dialog's close).
  QFuture<void> running() const { return running_; }

 private:
  void start();
  void finishWithError(const QString& message, bool keepStatus = false);
  void reportProgress(const QString& status, double progress);

  ExportRunInput input_;
  ExportRunServices services_;
  std::shared_ptr<ExportRunRelay> relay_;
  QFuture<void> running_;
  bool busy_ = false;
};

}  // namespace tellwick::exporting
