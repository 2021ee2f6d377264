#pragma once

// Where research copies live: "projects/<projectId>/research/" under the
// application documents folder, one file per research document. This holds
// the folder layout and its measurement; copying files in comes with the
// binder's import actions.

#include <QString>

#include <cstdint>
#include <functional>

#include "platform/result/result.h"

namespace tellwick::research {

enum class ResearchStorageError {
  invalidProjectId,  // empty, or not a single folder name
};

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

 private:
  std::function<QString()> documentsDir_;
};

}  // namespace tellwick::research
