#pragma once

// What the import wizard's screen (and its state holder, after a file
// dialog) tells the state holder. Each event compares by value with one of
// its own type; events of different types never compare equal.

#include <QByteArray>
#include <QString>
#include <typeinfo>
#include <utility>
#include <vector>

#include "features/import/domain/entities/import_entities.h"

namespace tellwick::importing {

struct ImportEvent {
  virtual ~ImportEvent() = default;
  friend bool operator==(const ImportEvent& a, const ImportEvent& b) { return typeid(a) == typeid(b); }
};

struct SelectImportFormat final : ImportEvent {
  explicit SelectImportFormat(ImportFormat format) : format(format) {}
  ImportFormat format;
  bool operator==(const SelectImportFormat&) const = default;
};

struct PickFile final : ImportEvent {
  bool operator==(const PickFile&) const = default;
};

// The Markdown "Pick Multiple Files" button.
struct PickMultipleFiles final : ImportEvent {
  bool operator==(const PickMultipleFiles&) const = default;
};

struct FileBytesSelected final : ImportEvent {
  FileBytesSelected(QByteArray bytes, QString fileName) : bytes(std::move(bytes)), fileName(std::move(fileName)) {}
  QByteArray bytes;
  QString fileName;
  bool operator==(const FileBytesSelected&) const = default;
};

struct MultipleBytesSelected final : ImportEvent {
  explicit MultipleBytesSelected(std::vector<ImportFile> files) : files(std::move(files)) {}
  std::vector<ImportFile> files;
  bool operator==(const MultipleBytesSelected&) const = default;
};

struct GeneratePreview final : ImportEvent {
  bool operator==(const GeneratePreview&) const = default;
};

struct ToggleChapterInclusion final : ImportEvent {
  explicit ToggleChapterInclusion(QString chapterId) : chapterId(std::move(chapterId)) {}
  QString chapterId;
  bool operator==(const ToggleChapterInclusion&) const = default;
};

struct StartImport final : ImportEvent {
  bool operator==(const StartImport&) const = default;
};

// The preview's "Back" and the error step's "Try Again".
struct ResetImport final : ImportEvent {
  bool operator==(const ResetImport&) const = default;
};

}  // namespace tellwick::importing
