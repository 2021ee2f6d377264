#pragma once

// The folders the application reads and writes. Each call returns an
// absolute, cleaned path and creates the folder when it is missing (a folder
// that cannot be made is still returned; the write into it reports the error).
//
// When TELLWICK_DATA_ROOT is set every folder lives under it, so tests and
// benchmarks never touch a real home folder:
//   <root>/Documents, <root>/ApplicationSupport, <root>/config, <root>/cache
// Otherwise: the user's documents folder, and a "tellwick" folder in the
// platform's data, config and cache locations (XDG folders on Linux).

#include <QString>

#include "platform/result/result.h"

namespace tellwick {

QString documentsDir();
QString applicationSupportDir();
QString configDir();
QString cacheDir();

enum class PathError {
  empty,             // no base or nothing to join
  absolute,          // "/x", "C:\x", "\\host\share": not relative at all
  invalidCharacter,  // a NUL character
  escapesBase,       // ends outside `base`, or at `base` itself
};

// Joins a relative path that came from data (an id, a name, a stored relative
// path) to `base` and refuses any result that is not strictly inside `base`.
// A relative `base` is taken from the working folder. Both "/" and "\"
// count as separators. The check is on the text; links on
// disk are not followed.
[[nodiscard]] Result<QString, PathError> safeChildPath(const QString& base,
                                                       const QString& relative);

// Whether `text` is a UUID in its usual 8-4-4-4-12 hex form: the only ids
// that may name a folder of their own.
bool isUuidText(const QString& text);

// Whether `path` is strictly inside `base` on disk: neither it nor a folder
// on its way may be a link that leads out. A missing path counts when its
// text is inside.
bool staysInsideOnDisk(const QString& base, const QString& path);

// Why a folder takes no new file, as the writer can act on it.
enum class FolderWriteProblem {
  none,
  diskFull,     // no space (or quota) left
  notWritable,  // no permission, a read-only disk, or the folder cannot be made
};

// In the writer's words: "the disk is full", "the folder cannot be written".
QString folderWriteProblemText(FolderWriteProblem problem);
// The problem an errno value of a failed create or write stands for.
FolderWriteProblem folderWriteProblemOf(int errorNumber);
// Makes the folder when it is missing, then creates, writes and removes a
// small file in it. Files already there are never touched.
FolderWriteProblem checkFolderWritable(const QString& folder);

}  // namespace tellwick
