#include "core/export/file_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <unistd.h>

#include "platform/paths/app_paths.h"

namespace tellwick::exporting {

namespace {

// The bytes go here first; the Xs become six letters.
constexpr char kFileSaverTemporaryTemplate[] = ".tellwick-export-XXXXXX";
constexpr char kFileSaverTemporaryPattern[] = ".tellwick-export-??????";

// Beyond this many taken names something else is wrong.
constexpr int kFileSaverMaxAttempts = 100000;
// Room kept for " (n)" with n of up to five digits.
constexpr int kFileSaverNumberRoom = 8;

bool fileSaverRemovedChar(QChar c) {
  switch (c.unicode()) {
    case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*': return true;
    default: return c.category() == QChar::Other_Control;
  }
}

// The longest prefix of `text` within `maxBytes` of UTF-8, never cutting a surrogate pair.
QString fileSaverCutToBytes(const QString& text, int maxBytes) {
  int bytes = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const int units = pair ? 2 : 1;
    const int size = static_cast<int>(text.mid(i, units).toUtf8().size());
    if (bytes + size > maxBytes) break;
    bytes += size;
    i += units;
  }
  return text.left(i);
}

// Renames without ever replacing: fails with EEXIST when anything, a link
// included, has the name.
int fileSaverRenameNoReplace(const QByteArray& from, const QByteArray& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // File systems without the flag: a hard link fails on an existing name too.
  if (::link(from.constData(), to.constData()) != 0) return errno;
  ::unlink(from.constData());
  return 0;
}

// The temporary files of the exports of this process being written now. A
// kill between write and rename leaves a temporary behind; the next export
// into its folder removes every one that is not in this set.
class LiveExportTemporaries {
 public:
  static LiveExportTemporaries& instance() {
    static LiveExportTemporaries live;
    return live;
  }

  // Sweeps the folder and opens a new temporary in it under one lock, so
  // that another export's sweep never sees a temporary not yet held.
  bool sweepAndOpen(const QDir& folder, QTemporaryFile& temporary, QString& held) {
    const std::lock_guard lock(mutex_);
    const QFileInfoList leftovers = folder.entryInfoList({QString::fromLatin1(kFileSaverTemporaryPattern)},
                                                         QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& leftover : leftovers) {
      // Only the plain files the saver makes; a link of that name is not ours.
      if (leftover.isSymLink() || !leftover.isFile()) continue;
      if (!paths_.contains(leftover.canonicalFilePath())) QFile::remove(leftover.absoluteFilePath());
    }
    if (!temporary.open()) return false;
    held = QFileInfo(temporary.fileName()).canonicalFilePath();
    paths_.insert(held);
    return true;
  }

  void release(const QString& path) {
    const std::lock_guard lock(mutex_);
    paths_.erase(path);
  }

 private:
  std::mutex mutex_;
  std::set<QString> paths_;
};

// Lets go of the temporary once the export is over, however it ends. Made
// before the temporary, so a failed export's file is gone when it lets go.
class HeldExportTemporary {
 public:
  HeldExportTemporary() = default;
  HeldExportTemporary(const HeldExportTemporary&) = delete;
  HeldExportTemporary& operator=(const HeldExportTemporary&) = delete;
  ~HeldExportTemporary() {
    if (!path.isEmpty()) LiveExportTemporaries::instance().release(path);
  }
  QString path;
};

}  // namespace

QString exportFileExtension(ExportFileType type) {
  switch (type) {
    case ExportFileType::pdf: return QStringLiteral("pdf");
    case ExportFileType::epub: return QStringLiteral("epub");
    case ExportFileType::docx: return QStringLiteral("docx");
    case ExportFileType::markdown: return QStringLiteral("md");
    case ExportFileType::plainText: return QStringLiteral("txt");
    case ExportFileType::ymraZip: return QStringLiteral("ymra.zip");
  }
  return QStringLiteral("txt");
}

FileSaveResult FileSaveResult::saved(const QString& path) {
  return {true, path, QStringLiteral("Saved to ") + path, std::nullopt};
}

FileSaveResult FileSaveResult::failed(const QString& reason) {
  return {false, std::nullopt, std::nullopt, QStringLiteral("Failed to save file: ") + reason};
}

FileSaveResult FileSaver::saveString(const QString& content, const QString& fileName) {
  return saveFile(content.toUtf8(), fileName);
}

QString FileSaver::generateFileName(const QString& title, ExportFileType type) {
  QString name;
  bool inSpace = false;
  for (const QChar c : title.trimmed()) {
    if (c.isSpace()) {
      if (!inSpace) name += QLatin1Char('_');
      inSpace = true;
      continue;
    }
    if (fileSaverRemovedChar(c)) continue;
    inSpace = false;
    name += c;
  }
  // Leading dots would hide the file; underscores at either end are noise.
  qsizetype first = 0;
  while (first < name.size() && (name[first] == QLatin1Char('_') || name[first] == QLatin1Char('.'))) ++first;
  qsizetype last = name.size();
  while (last > first && name[last - 1] == QLatin1Char('_')) --last;
  name = name.mid(first, last - first);
  if (name.isEmpty()) name = QStringLiteral("export");

  const QString suffix = QLatin1Char('.') + exportFileExtension(type);
  QString stem = name;
  QString extension = suffix;
  if (name.toLower().endsWith(suffix) && name.size() > suffix.size()) {
    stem = name.left(name.size() - suffix.size());
    extension = name.right(suffix.size());  // keeps the title's own letter case
  }
  const int room = kMaxFileNameBytes - kFileSaverNumberRoom - static_cast<int>(extension.toUtf8().size());
  if (stem.toUtf8().size() > room) {
    stem = fileSaverCutToBytes(stem, room);
    while (stem.endsWith(QLatin1Char('_'))) stem.chop(1);
    if (stem.isEmpty()) stem = QStringLiteral("export");
  }
  return stem + extension;
}

QString defaultExportFolder() { return QDir(documentsDir()).filePath(QString::fromLatin1(kExportFolderName)); }

IOFileSaver::IOFileSaver(std::optional<QString> folder, std::optional<QString> fileName)
    : folder_(folder ? *folder : defaultExportFolder()), fileName_(std::move(fileName)) {}

QString IOFileSaver::candidateName(const QString& fileName, int n) {
  if (n == 0) return fileName;
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString number = QStringLiteral(" (%1)").arg(n);
  if (dot < 1) return fileName + number;
  return fileName.left(dot) + number + fileName.mid(dot);
}

FileSaveResult IOFileSaver::saveFile(const QByteArray& bytes, const QString& givenName) {
  const QString& fileName = fileName_ ? *fileName_ : givenName;
  if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
      fileName == QLatin1String(".") || fileName == QLatin1String("..") || fileName.contains(QChar(0))) {
    return FileSaveResult::failed(QStringLiteral("invalid file name"));
  }
  QDir folder(folder_);
  if (!QDir().mkpath(folder.absolutePath())) {
    return FileSaveResult::failed(QStringLiteral("could not create the folder %1").arg(folder.absolutePath()));
  }
  HeldExportTemporary held;
  QTemporaryFile temporary(folder.filePath(QString::fromLatin1(kFileSaverTemporaryTemplate)));
  if (!LiveExportTemporaries::instance().sweepAndOpen(folder, temporary, held.path)) {
    return FileSaveResult::failed(temporary.errorString());
  }
  if (temporary.write(bytes) != bytes.size() || !temporary.flush() || ::fsync(temporary.handle()) != 0) {
    return FileSaveResult::failed(temporary.errorString());
  }
  temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                           QFileDevice::ReadOther);
  if (beforeRename_) beforeRename_();
  const QByteArray from = QFile::encodeName(temporary.fileName());
  for (int n = 0; n < kFileSaverMaxAttempts; ++n) {
    const QString target = folder.filePath(candidateName(fileName, n));
    const int error = fileSaverRenameNoReplace(from, QFile::encodeName(target));
    if (error == 0) {
      temporary.setAutoRemove(false);
      return FileSaveResult::saved(QDir::cleanPath(target));
    }
    if (error != EEXIST) return FileSaveResult::failed(QString::fromLocal8Bit(std::strerror(error)));
  }
  return FileSaveResult::failed(QStringLiteral("every numbered name is taken"));
}

std::unique_ptr<FileSaver> getFileSaver() { return std::make_unique<IOFileSaver>(); }

}  // namespace tellwick::exporting
