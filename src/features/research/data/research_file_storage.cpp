#include "features/research/data/research_file_storage.h"

#include <QDir>
#include <QFileInfo>

#include "platform/log/debug_log.h"
#include "platform/paths/app_paths.h"

namespace tellwick::research {

ResearchFileStorage::ResearchFileStorage(std::function<QString()> documentsDir)
    : documentsDir_(documentsDir ? std::move(documentsDir) : std::function<QString()>([] { return tellwick::documentsDir(); })) {}

Result<QString, ResearchStorageError> ResearchFileStorage::projectResearchDir(const QString& projectId) const {
  const bool plainName = !projectId.isEmpty() && projectId != QLatin1String(".") && projectId != QLatin1String("..") &&
                         !projectId.contains(QLatin1Char('/')) && !projectId.contains(QLatin1Char('\\')) &&
                         !projectId.contains(QChar(0));
  if (!plainName) return fail(ResearchStorageError::invalidProjectId);
  const QString projects = QDir(documentsDir_()).filePath(QStringLiteral("projects"));
  auto project = safeChildPath(projects, projectId);
  if (!project) return fail(ResearchStorageError::invalidProjectId);
  return QDir::cleanPath(QDir(*project).filePath(QStringLiteral("research")));
}

std::int64_t ResearchFileStorage::getProjectMediaSizeBytes(const QString& projectId) const {
  const auto folder = projectResearchDir(projectId);
  if (!folder) {
    logDebug(QStringLiteral("ResearchFileStorage: project id of length %1 names no research folder").arg(projectId.size()));
    return 0;
  }
  const QFileInfo info(*folder);
  if (!info.exists()) return 0;
  QDir dir(*folder);
  if (!info.isDir() || !dir.isReadable()) {
    logDebug(QStringLiteral("ResearchFileStorage: research folder of project %1 cannot be read").arg(projectId));
    return 0;
  }
  std::int64_t total = 0;
  // Links are followed to what they name, as a plain read of the file would.
  const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (QFileInfo entry : entries) {
    // The listing is a snapshot: a file removed since then is skipped.
    entry.refresh();
    if (!entry.exists() || !entry.isFile()) continue;
    total += entry.size();
  }
  return total;
}

}  // namespace tellwick::research
