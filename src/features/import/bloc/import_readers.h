#pragma once

// The import's readers by format, one entry each. A reader runs in a worker
// on values only: the picked files' bytes and names, a cancel flag it may
// look at between steps, and a progress callback (called on the worker's
// thread). A format without an entry has no reader on this build.

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/import/domain/entities/import_entities.h"

namespace tellwick::importing {

struct ReaderInput {
  std::vector<ImportFile> files;  // one, or several Markdown files
  bool multiple = false;
  std::shared_ptr<const std::atomic_bool> cancelled;
  // Done of total, in the reader's own units (entries, bytes).
  std::function<void(qint64 done, qint64 total)> progress;
};

using ReaderFunction = std::function<ImportRead(const ReaderInput&)>;

struct ImportReaderEntry {
  ImportFormat format;
  ReaderFunction read;
};

// The readers this build has, in the order of ImportFormat.
const std::vector<ImportReaderEntry>& importReaders();
// None when the format has no reader here.
const ImportReaderEntry* findImportReader(const std::vector<ImportReaderEntry>& readers, ImportFormat format);

// Runs a reader and turns anything it throws into a failure.
ImportRead runImportReader(const ReaderFunction& read, const ReaderInput& input);

}  // namespace tellwick::importing
