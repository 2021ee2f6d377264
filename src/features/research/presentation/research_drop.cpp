/*
 * Imports files dropped on the window into the research repository one at a time and reports the
 * totals through a callback. Each path gets a media type from its name alone, and an unaccepted
 * type is counted as skipped without the file being copied. An accepted file is copied on a worker
 * thread, then recorded back on the application's thread, which starts the next step. A shared run
 * object carries the queue position and counts between steps, and the final counts give the
 * message and its level.
 */
#include "features/research/presentation/research_drop.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include "features/research/data/research_repository.h"
#include "platform/log/debug_log.h"

namespace tellwick::binder {

// Only the text from the last dot counts, in lower case: "Scan.PNG" gives image/png, while
// "a.tar.gz" is looked up as ".gz" and, like a name with no dot, ends as application/octet-stream,
// which is not accepted.
QString fallbackMimeTypeForDrop(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
  if (extension == QLatin1String(".png")) return QStringLiteral("image/png");
  if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg")) return QStringLiteral("image/jpeg");
  if (extension == QLatin1String(".gif")) return QStringLiteral("image/gif");
  if (extension == QLatin1String(".pdf")) return QStringLiteral("application/pdf");
  if (extension == QLatin1String(".txt")) return QStringLiteral("text/plain");
  if (extension == QLatin1String(".md")) return QStringLiteral("text/markdown");
  return QStringLiteral("application/octet-stream");
}

QString mimeTypeForDrop(const QString& path) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QFileInfo(path).fileName(), QMimeDatabase::MatchExtension);
  // The default type means the database did not recognise the extension, so the built-in table
  // gets a try.
  if (type.isValid() && !type.isDefault()) return type.name();
  return fallbackMimeTypeForDrop(path);
}

bool isAcceptedResearchType(const QString& mediaType) {
  for (const char* accepted :
       {"image/png", "image/jpeg", "image/gif", "application/pdf", "text/plain", "text/markdown"}) {
    if (mediaType == QLatin1String(accepted)) return true;
  }
  return false;
}

QString dropImportMessage(const DropImportCounts& counts) {
  QString text = QStringLiteral("Imported ") + QString::number(counts.imported) +
                 (counts.imported == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
  if (counts.skipped > 0) text += QStringLiteral(", skipped %1 (unsupported type)").arg(counts.skipped);
  if (counts.failed > 0) text += QStringLiteral(", %1 failed").arg(counts.failed);
  return text;
}

// One failure outranks any number of imports. Skips warn only when nothing was imported: 2
// imported and 5 skipped is still a success.
SnackBarLevel dropImportLevel(const DropImportCounts& counts) {
  if (counts.failed > 0) return SnackBarLevel::error;
  if (counts.imported == 0 && counts.skipped > 0) return SnackBarLevel::warning;
  return SnackBarLevel::success;
}

namespace {

struct DropImportRun {
  std::shared_ptr<research::ResearchRepository> repository;
  QStringList paths;
  std::string folderId;
  std::string projectId;
  std::function<void(const DropImportCounts&)> done;
  DropImportCounts counts;
  qsizetype next = 0;
};

void dropImportStep(const std::shared_ptr<DropImportRun>& run) {
  if (run->next >= run->paths.size()) {
    if (run->done) run->done(run->counts);
    return;
  }
  // The position advances before any asynchronous work, so the next step takes the following path
  // whatever becomes of this one.
  const QString path = run->paths.at(run->next++);
  const QString type = mimeTypeForDrop(path);
  if (!isAcceptedResearchType(type)) {
    ++run->counts.skipped;
    // Going through the event loop instead of calling directly keeps a long row of skipped files
    // from deepening the stack.
    QTimer::singleShot(0, QCoreApplication::instance(), [run] { dropImportStep(run); });
    return;
  }
  // The copy runs on a worker, so a large file does not stall the window;
  // the document is written back on this thread.
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString project = QString::fromStdString(run->projectId);
  auto repository = run->repository;
  // The worker captures copies and not the run, so the counts and position stay off its thread.
  QtConcurrent::run([repository, type, id, project, path] {
    return repository->storage().importFile(research::researchExtensionForMimeType(type), id, project, path);
  }).then(QCoreApplication::instance(), [run, type, id, path](Result<QString, research::ResearchStorageError> copied) {
    if (!copied) {
      ++run->counts.failed;
      logDebug(QStringLiteral("Research import of a dropped file failed: ") +
               research::researchStorageErrorText(copied.error()));
    } else if (auto item = run->repository->recordFile(id.toStdString(), type, run->folderId, run->projectId, *copied,
                                                       QFileInfo(path).completeBaseName());
               item) {
      ++run->counts.imported;
    } else {
      ++run->counts.failed;
      logDebug(QStringLiteral("Research import of a dropped file failed: ") + item.error());
    }
    // Reached after success and failure alike; copies therefore never overlap, and one bad file
    // does not end the run.
    dropImportStep(run);
  });
}

}  // namespace

// The first step runs inside this call, so with an empty list the callback fires before it
// returns, with all counts zero.
void importDroppedFiles(std::shared_ptr<research::ResearchRepository> repository, QStringList paths,
                        std::string folderId, std::string projectId,
                        std::function<void(const DropImportCounts&)> done) {
  auto run = std::make_shared<DropImportRun>();
  run->repository = std::move(repository);
  run->paths = std::move(paths);
  run->folderId = std::move(folderId);
  run->projectId = std::move(projectId);
  run->done = std::move(done);
  dropImportStep(run);
}

}  // namespace tellwick::binder
