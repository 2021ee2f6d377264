/*
 * Works out the folders the application uses and guards paths built inside them. The four folder
 * calls go through one resolver, which picks the override root or the platform location and then
 * makes the folder if it is missing. Two checks answer whether a path stays inside a base: one
 * works on the text alone, the other also asks the disk about links. The last part probes a folder
 * by writing a small file into it and turns the errno of the failure into a problem the writer can
 * read.
 */
#include "platform/paths/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tellwick {
namespace app_paths_detail {

const char kRootVariable[] = "TELLWICK_DATA_ROOT";
const char kAppFolder[] = "tellwick";

// The permissions are narrowed just when this call made the folder; one that already exists keeps
// the permissions its owner gave it. A failed mkpath goes unreported here, and the path is
// returned all the same.
QString ensured(const QString& path) {
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  if (!QFileInfo::exists(clean) && QDir().mkpath(clean)) {
    // A folder we make holds the writer's data: for their eyes only.
    QFile::setPermissions(clean, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  return clean;
}

// Under the override root when it is set, else `location` (plus the app folder).
QString resolve(const char* underRoot, QStandardPaths::StandardLocation location, bool appFolder) {
  // The variable is read again at each call, so a change takes effect at once. With the root
  // "/tmp/t", cacheDir() gives "/tmp/t/cache"; `location` and `appFolder` then play no part.
  const QString root = qEnvironmentVariable(kRootVariable);
  if (!root.isEmpty()) return ensured(QDir(root).filePath(QString::fromLatin1(underRoot)));
  QString base = QStandardPaths::writableLocation(location);
  if (base.isEmpty()) base = QDir::homePath();
  return ensured(appFolder ? QDir(base).filePath(QString::fromLatin1(kAppFolder)) : base);
}

bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

}  // namespace app_paths_detail

QString documentsDir() {
  return app_paths_detail::resolve("Documents", QStandardPaths::DocumentsLocation, false);
}

QString applicationSupportDir() {
  return app_paths_detail::resolve("ApplicationSupport", QStandardPaths::GenericDataLocation, true);
}

QString configDir() {
  return app_paths_detail::resolve("config", QStandardPaths::GenericConfigLocation, true);
}

QString cacheDir() {
  return app_paths_detail::resolve("cache", QStandardPaths::GenericCacheLocation, true);
}

Result<QString, PathError> safeChildPath(const QString& base, const QString& relative) {
  if (base.isEmpty() || relative.isEmpty()) return fail(PathError::empty);
  if (relative.contains(QChar(u'\0'))) return fail(PathError::invalidCharacter);
  // A letter and a colon count as a drive even without a slash after them, so "C:x" is refused as
  // absolute, just like "C:\x".
  const bool drive = relative.size() >= 2 && relative[1] == u':' && relative[0].isLetter();
  if (app_paths_detail::isSeparator(relative[0]) || drive) return fail(PathError::absolute);

  QString normalized = relative;
  // This must come before cleanPath, which resolves ".." between forward slashes: "..\x" has to
  // become "../x" to be seen as a step out of the base.
  normalized.replace(u'\\', u'/');
  const QString root = QDir::cleanPath(QDir(base).absolutePath());
  const QString joined = QDir::cleanPath(root + u'/' + normalized);
  // Compare with a trailing separator so "/data2" is not taken for inside "/data".
  const QString prefix = root.endsWith(u'/') ? root : root + u'/';
  // With the base "/data", "a/../b" becomes "/data/b" and passes, while "../data2/x" becomes
  // "/data2/x" and fails. The length test matters for the base "/", where root and prefix are the
  // same text and "a/.." would otherwise pass as the base itself.
  if (!joined.startsWith(prefix) || joined.size() <= prefix.size()) {
    return fail(PathError::escapesBase);
  }
  return joined;
}

bool isUuidText(const QString& text) {
  static const QRegularExpression uuid(
      QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  return uuid.match(text).hasMatch();
}

bool staysInsideOnDisk(const QString& base, const QString& path) {
  const QString root = QDir::cleanPath(QDir(base).absolutePath());
  // A relative `path` is taken from `root`, not from the working folder; an absolute one is kept
  // as it is.
  const QString cleaned = QDir::cleanPath(QDir(root).absoluteFilePath(path));
  if (!cleaned.startsWith(root + u'/')) return false;
  const QFileInfo target(cleaned);
  // Asked before exists(), which follows links and reports a dangling one as missing; in the other
  // order such a link would be accepted by the next line.
  if (target.isSymLink()) return false;
  if (!target.exists()) return true;
  // Both sides are made canonical, since the base may itself be reached through a link. An empty
  // result means the base could not be resolved, and the answer is then no.
  const QString realRoot = QFileInfo(root).canonicalFilePath();
  const QString realPath = target.canonicalFilePath();
  return !realRoot.isEmpty() && realPath.startsWith(realRoot + u'/');
}

}  // namespace tellwick

namespace tellwick {

QString folderWriteProblemText(FolderWriteProblem problem) {
  switch (problem) {
    case FolderWriteProblem::none:
      return {};
    case FolderWriteProblem::diskFull:
      return QStringLiteral("the disk is full");
    case FolderWriteProblem::notWritable:
      return QStringLiteral("the folder cannot be written");
  }
  // Reached just for a value outside the enumerators.
  return QStringLiteral("the folder cannot be written");
}

FolderWriteProblem folderWriteProblemOf(int errorNumber) {
  switch (errorNumber) {
    case 0:
      return FolderWriteProblem::none;
    case ENOSPC:
    case EDQUOT:
      return FolderWriteProblem::diskFull;
    default:
      return FolderWriteProblem::notWritable;
  }
}

FolderWriteProblem checkFolderWritable(const QString& folder) {
  if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
    // Both errno values map to notWritable; they tell a file standing in the folder's place from a
    // folder that could not be made.
    return folderWriteProblemOf(QFileInfo::exists(folder) ? ENOTDIR : EACCES);
  }
  // A name of this process alone, so two starts never share the probe.
  const QByteArray probe =
      QFile::encodeName(QDir(folder).filePath(QStringLiteral(".tellwick-write-check-%1").arg(::getpid())));
  // O_TRUNC reuses a probe left by an earlier process with the same id, and O_CLOEXEC keeps the
  // descriptor out of programs started meanwhile.
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return folderWriteProblemOf(errno);
  // More than one block's worth, so a full disk fails here and not only at a later flush.
  const QByteArray bytes(8192, 'x');
  int failure = 0;
  if (::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size()) failure = errno ? errno : ENOSPC;
  // Some file systems report a lack of space as late as close. An earlier write error is kept, as
  // it came first.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  ::unlink(probe.constData());
  // The outcome is taken from `failure` and not from errno, which the unlink may have changed.
  return folderWriteProblemOf(failure);
}

}  // namespace tellwick
