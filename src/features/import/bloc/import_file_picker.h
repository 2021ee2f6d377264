#pragma once

// The file dialog the import wizard opens: the composition root gives the
// system's, tests a scripted one. It gives paths only; the wizard checks each
// file's size before it reads anything.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tellwick::importing {

struct PickedFile {
  QString path;
  QString name;  // with its extension
};

struct FilePickOutcome {
  std::vector<PickedFile> files;  // empty when the dialog was cancelled
  std::optional<QString> error;   // the dialog itself failed
};

class ImportFilePicker {
 public:
  virtual ~ImportFilePicker() = default;
  // `extensions` without dots ("md", "qmd").
  virtual FilePickOutcome pickFiles(const QStringList& extensions, bool multiple) = 0;
};

}  // namespace tellwick::importing
