#pragma once

// Where research copies live: "projects/<projectId>/research/" under the
// application documents folder, one file per research document, named by the
// document's id. What a document stores is the path relative to the
// documents folder; the absolute one is worked out again on every use.

#include <QString>

#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <functional>

#include "platform/result/result.h"

namespace tellwick::research {

enum class ResearchStorageError {
  invalidProjectId,  // empty, or not a single folder name
  invalidPath,       // a relative path that leaves the documents folder
  cannotCreateFolder,
  cannotCopy,        // the source is missing, unreadable or not a file
  cannotWrite,
  tooLarge,  // over kMaxResearchImportBytes
};

// Imports of larger files are refused before anything is copied.
inline constexpr qint64 kMaxResearchImportBytes = qint64(512) * 1024 * 1024;
// "This file is too large to import (600.0 MB). The limit is 512 MB."
QString researchImportTooLargeText(qint64 size);

// The words a writer reads for each failure.
QString researchStorageErrorText(ResearchStorageError error);

class ResearchFileStorage {
 public:
  // `documentsDir` gives the application documents folder; unset, the
  // platform's (tellwick::documentsDir).
  explicit ResearchFileStorage(std::function<QString()> documentsDir = {});

  // The project's research folder; touches no disk. A project id that is
  // not one plain folder name ("", "..", "a/b") is refused, so no stored id
  // reaches outside the projects folder.
  Result<QString, ResearchStorageError> projectResearchDir(const QString& projectId) const;

  // The total size of the files directly inside the project's research
  // folder; subfolders are not counted. A missing folder counts 0; a folder
  // that cannot be listed counts 0 and is logged; a file that vanishes
  // while it is measured is skipped.
  std::int64_t getProjectMediaSizeBytes(const QString& projectId) const;

  // The folder, made with any missing parents.
  Result<QString, ResearchStorageError> ensureProjectResearchDir(const QString& projectId) const;
  // "projects/<project>/research/<fileId>.<extension>" in the platform's
  // separators; touches no disk.
  Result<QString, ResearchStorageError> buildRelativePath(const QString& extension, const QString& fileId,
                                                         const QString& projectId) const;
  // Copies the file at `sourcePath` in and gives its relative path.
  Result<QString, ResearchStorageError> importFile(const QString& extension, const QString& fileId,
                                                  const QString& projectId, const QString& sourcePath) const;
  // Writes the text in UTF-8, creating or replacing the file.
  Result<void, ResearchStorageError> writeFile(const QString& absolutePath, const QString& text) const;
  // A stored relative path under the documents folder; one that would leave
  // it is refused.
  Result<QString, ResearchStorageError> resolveAbsolutePath(const QString& relativePath) const;
  // The file a research document of `projectId` names, when the stored path reads as
  // "projects/<projectId>/research/<file name>" and the file, links followed, lies in that
  // folder; none otherwise (and for a missing file).
  std::optional<QString> resolveResearchFile(const QString& storedPath, const QString& projectId) const;

 private:
  std::function<QString()> documentsDir_;
};

}  // namespace tellwick::research
