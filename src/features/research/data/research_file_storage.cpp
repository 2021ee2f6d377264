#include "features/research/data/research_file_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "features/research/domain/research_metadata.h"
#include "platform/log/debug_log.h"
#include "platform/paths/app_paths.h"

namespace tellwick::research {

// Without a function of the caller's, the application's documents folder is used. The function is
// asked again at each use, so its answer is not cached here.
ResearchFileStorage::ResearchFileStorage(std::function<QString()> documentsDir)
    : documentsDir_(documentsDir ? std::move(documentsDir) : std::function<QString()>([] { return tellwick::documentsDir(); })) {}

Result<QString, ResearchStorageError> ResearchFileStorage::projectResearchDir(const QString& projectId) const {
  // The id has to be a single folder name: "p1" passes, while an empty id, "..", "a/b" or one with
  // a null character is refused.
  const bool plainName = !projectId.isEmpty() && projectId != QLatin1String(".") && projectId != QLatin1String("..") &&
                         !projectId.contains(QLatin1Char('/')) && !projectId.contains(QLatin1Char('\\')) &&
                         !projectId.contains(QChar(0));
  if (!plainName) return fail(ResearchStorageError::invalidProjectId);
  const QString projects = QDir(documentsDir_()).filePath(QStringLiteral("projects"));
  auto project = safeChildPath(projects, projectId);
  if (!project) return fail(ResearchStorageError::invalidProjectId);
  return QDir::cleanPath(QDir(*project).filePath(QStringLiteral("research")));
}

// Adds up the files directly in the research folder; subfolders are not entered. Zero stands for
// an empty folder, a missing one, an unreadable one and a bad id alike, so callers can't tell
// these apart.
std::int64_t ResearchFileStorage::getProjectMediaSizeBytes(const QString& projectId) const {
  const auto folder = projectResearchDir(projectId);
  if (!folder) {
    logDebug(QStringLiteral("ResearchFileStorage: project id of length %1 names no research folder").arg(projectId.size()));
    return 0;
  }
  const QFileInfo info(*folder);
  // A project without a research folder is an ordinary case, so it is not logged.
  if (!info.exists()) return 0;
  QDir dir(*folder);
  if (!info.isDir() || !dir.isReadable()) {
    logDebug(QStringLiteral("ResearchFileStorage: research folder of project %1 cannot be read").arg(projectId));
    return 0;
  }
  std::int64_t total = 0;
  // Links are followed to what they name, as a plain read of the file would.
  const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  // Taken by value, because refresh changes the entry and the list is const.
  for (QFileInfo entry : entries) {
    // The listing is a snapshot: a file removed since then is skipped.
    entry.refresh();
    if (!entry.exists() || !entry.isFile()) continue;
    total += entry.size();
  }
  return total;
}

QString researchStorageErrorText(ResearchStorageError error) {
  switch (error) {
    case ResearchStorageError::invalidProjectId: return QStringLiteral("The project has no research folder");
    case ResearchStorageError::invalidPath: return QStringLiteral("The research file lies outside the documents folder");
    case ResearchStorageError::cannotCreateFolder: return QStringLiteral("Could not create the research folder");
    case ResearchStorageError::cannotCopy: return QStringLiteral("Could not copy the file");
    case ResearchStorageError::cannotWrite: return QStringLiteral("Could not write the file");
    // The limit is written out here and in researchImportTooLargeText, apart from the constant
    // importFile compares with, so they have to be changed together.
    case ResearchStorageError::tooLarge: return QStringLiteral("This file is too large to import. The limit is 512 MB.");
  }
  return {};
}

QString researchImportTooLargeText(qint64 size) {
  // A megabyte here is 1024 * 1024 bytes, so 629145600 bytes read "600.0 MB".
  return QStringLiteral("This file is too large to import (%1). The limit is 512 MB.")
      .arg(QString::number(double(size) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB"));
}

// Gives the real path of a stored file, or nothing unless it is a file lying directly in the
// project's research folder. Both paths are made canonical first, so a link in the folder that
// leads elsewhere is turned down, and so is a file in a subfolder.
std::optional<QString> ResearchFileStorage::resolveResearchFile(const QString& storedPath, const QString& projectId) const {
  const auto relative = researchRelativePath(storedPath, projectId);
  const auto folder = projectResearchDir(projectId);
  if (!relative || !folder) return std::nullopt;
  const QString canonicalFolder = QFileInfo(*folder).canonicalFilePath();
  const QFileInfo file(QDir(documentsDir_()).filePath(*relative));
  const QString canonical = file.canonicalFilePath();
  // A canonical path is empty when its target does not exist; this covers a missing folder as well
  // as a missing file.
  if (canonicalFolder.isEmpty() || canonical.isEmpty()) return std::nullopt;
  if (QFileInfo(canonical).absolutePath() != canonicalFolder || !QFileInfo(canonical).isFile()) return std::nullopt;
  return canonical;
}

Result<QString, ResearchStorageError> ResearchFileStorage::ensureProjectResearchDir(const QString& projectId) const {
  auto folder = projectResearchDir(projectId);
  if (!folder) return folder;
  // mkpath makes missing parents too and succeeds when the folder is already there, so repeated
  // calls do no harm.
  if (!QDir().mkpath(*folder)) return fail(ResearchStorageError::cannotCreateFolder);
  return folder;
}

// Builds the path without touching the disk: extension "pdf", file "f1" and project "p1" give
// projects/p1/research/f1.pdf, with the platform's separators.
Result<QString, ResearchStorageError> ResearchFileStorage::buildRelativePath(const QString& extension,
                                                                            const QString& fileId,
                                                                            const QString& projectId) const {
  auto folder = projectResearchDir(projectId);  // checks the project id
  if (!folder) return fail(folder.error());
  const QString name = fileId + QLatin1Char('.') + extension;
  // The joined name is tested, so a separator in the extension is refused as well as one in the
  // file id.
  if (fileId.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
    return fail(ResearchStorageError::invalidPath);
  }
  return QDir::toNativeSeparators(QStringLiteral("projects/") + projectId + QStringLiteral("/research/") + name);
}

Result<QString, ResearchStorageError> ResearchFileStorage::resolveAbsolutePath(const QString& relativePath) const {
  // Undoes the native separators buildRelativePath put in before the path is joined to the
  // documents folder.
  auto path = safeChildPath(documentsDir_(), QDir::fromNativeSeparators(relativePath));
  if (!path) return fail(ResearchStorageError::invalidPath);
  return QDir::cleanPath(*path);
}

Result<QString, ResearchStorageError> ResearchFileStorage::importFile(const QString& extension, const QString& fileId,
                                                                     const QString& projectId,
                                                                     const QString& sourcePath) const {
  if (auto folder = ensureProjectResearchDir(projectId); !folder) return fail(folder.error());
  auto relative = buildRelativePath(extension, fileId, projectId);
  if (!relative) return relative;
  auto absolute = resolveAbsolutePath(*relative);
  if (!absolute) return fail(absolute.error());
  const QFileInfo source(sourcePath);
  if (!source.isFile() || !source.isReadable()) return fail(ResearchStorageError::cannotCopy);
  // A file of exactly the limit is still accepted.
  if (source.size() > kMaxResearchImportBytes) return fail(ResearchStorageError::tooLarge);
  // A partial copy (a full disk, a file locked halfway) leaves nothing behind.
  if (!QFile::copy(sourcePath, *absolute)) {
    QFile::remove(*absolute);
    return fail(ResearchStorageError::cannotCopy);
  }
  return relative;
}

Result<void, ResearchStorageError> ResearchFileStorage::writeFile(const QString& absolutePath,
                                                                 const QString& text) const {
  // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write leaves
  // the earlier contents as they were. The folder must already exist.
  QSaveFile file(absolutePath);
  if (!file.open(QIODevice::WriteOnly)) return fail(ResearchStorageError::cannotWrite);
  const QByteArray bytes = text.toUtf8();
  // The count is compared in UTF-8 bytes, not characters. After a short write commit is not
  // reached, and the temporary file is dropped.
  if (file.write(bytes) != bytes.size() || !file.commit()) return fail(ResearchStorageError::cannotWrite);
  return {};
}

}  // namespace tellwick::research
