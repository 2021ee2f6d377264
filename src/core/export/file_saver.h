#pragma once

// Saving an export into a folder of its own in the user's documents folder
// ("Tellwick Exports", made on first use, never the folder the library's
// own files sit in): a safe file name from
// the export's title, and a write that never replaces an earlier export and
// never leaves a half-written file under the final name (the bytes go to a
// temporary file in the same folder, which then takes the first free name).
// A temporary left by a kill between write and rename is removed by the next
// export into that folder.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tellwick::exporting {

enum class ExportFileType { pdf, epub, docx, markdown, plainText, ymraZip };

// Lower case, without the leading dot ("ymra.zip").
QString exportFileExtension(ExportFileType type);

struct FileSaveResult {
  bool success = false;
  std::optional<QString> filePath;  // on success: the full path written
  std::optional<QString> message;   // on success: "Saved to <path>"
  std::optional<QString> error;     // on failure: "Failed to save file: <error>"

  static FileSaveResult saved(const QString& path);
  static FileSaveResult failed(const QString& reason);
  friend bool operator==(const FileSaveResult&, const FileSaveResult&) = default;
};

inline constexpr char kExportFolderName[] = "Tellwick Exports";
// documentsDir()/Tellwick Exports: where exports go unless the writer chose another folder.
QString defaultExportFolder();

// A name stays within this many bytes of UTF-8 with its " (n)" and extension.
inline constexpr int kMaxFileNameBytes = 255;

class FileSaver {
 public:
  virtual ~FileSaver() = default;

  // Blocking: callers run it off the UI thread. Never throws.
  virtual FileSaveResult saveFile(const QByteArray& bytes, const QString& fileName) = 0;
  // The text as UTF-8 without a byte-order mark.
  FileSaveResult saveString(const QString& content, const QString& fileName);

  static QString generateFileName(const QString& title, ExportFileType type);
};

class IOFileSaver final : public FileSaver {
 public:
  // defaultExportFolder() unless another is given; a `fileName`
  // (the one the writer chose) is saved under in place of each save's own,
  // still never over an existing file.
  explicit IOFileSaver(std::optional<QString> folder = std::nullopt, std::optional<QString> fileName = std::nullopt);

  FileSaveResult saveFile(const QByteArray& bytes, const QString& fileName) override;

  // The name for attempt n: the name itself for 0, else " (n)" before the
  // last extension ("Quest.ymra (1).zip"; a name whose only dot leads gets it at its end).
  static QString candidateName(const QString& fileName, int n);

  // Runs between the write and the rename, where a kill leaves the temporary.
  void setBeforeRenameForTesting(std::function<void()> hook) { beforeRename_ = std::move(hook); }

 private:
  QString folder_;
  std::optional<QString> fileName_;
  std::function<void()> beforeRename_;
};

// A new desktop saver on each call.
std::unique_ptr<FileSaver> getFileSaver();

}  // namespace tellwick::exporting
