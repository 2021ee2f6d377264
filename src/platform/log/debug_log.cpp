/*
 * Sends each redacted line to the live captures, to stderr when that is on, and to a log file that
 * is opened at the first line needing it. All of this state sits in one process-wide sink behind
 * one mutex, which also guards the lines each capture holds. Changing the path closes the current
 * file, and the next logged line opens the new one.
 */
#include "platform/log/debug_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/log/redact.h"
#include "platform/paths/app_paths.h"

namespace tellwick {
namespace debug_log_detail {

struct Sink {
  std::mutex mutex;
  bool toStderr = true;
  bool pathResolved = false;  // false: use the default path at the first line
  QString path;
  qint64 rotateAt = kLogRotateBytes;
  std::unique_ptr<QFile> file;
  bool openFailed = false;  // do not retry on every line
  std::vector<LogCapture*> captures;
};

// Never destroyed: lines may still be written while statics are torn down.
Sink& sink() {
  static Sink* s = new Sink;
  return *s;
}

void closeFile(Sink& s) {
  s.file.reset();
  s.openFailed = false;
}

// The caller holds the mutex, which is not re-entrant, so nothing called from here may log. After
// a failed open, later lines skip the file until closeFile() clears the flag.
bool openFile(Sink& s) {
  if (s.file) return true;
  if (s.openFailed) return false;
  if (!s.pathResolved) {
    s.path = QDir(applicationSupportDir()).filePath(QStringLiteral("tellwick.log"));
    s.pathResolved = true;
  }
  if (s.path.isEmpty()) return false;
  auto file = std::make_unique<QFile>(s.path);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
    s.openFailed = true;
    return false;
  }
  // The log names the writer's files and projects: for their eyes only.
  file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  s.file = std::move(file);
  return true;
}

// With rotateAt 100 and a file of 90 bytes, a line of 10 still fits, while one of 11 rotates
// first. An empty file is never rotated, so a line longer than the limit is written whole.
void rotateIfNeeded(Sink& s, qint64 incoming) {
  if (!s.file || s.file->size() == 0 || s.file->size() + incoming <= s.rotateAt) return;
  const QString old = s.path + QStringLiteral(".1");
  // Closed first because openFile() returns early while a file is held. The old backup must go
  // too, since QFile::rename does not overwrite an existing file.
  s.file.reset();
  QFile::remove(old);
  QFile::rename(s.path, old);
  openFile(s);
}

}  // namespace debug_log_detail

void logDebug(const QString& line) {
  const QString clean = redactSecrets(line);
  const QByteArray utf8 = clean.toUtf8();
  auto& s = debug_log_detail::sink();
  std::lock_guard lock(s.mutex);
  // Captures come before the file steps, so they get the line even when no file can be opened.
  for (LogCapture* capture : s.captures) capture->lines_.append(clean);
  if (s.toStderr) {
    std::fwrite(utf8.constData(), 1, static_cast<std::size_t>(utf8.size()), stderr);
    std::fputc('\n', stderr);
  }
  if (!debug_log_detail::openFile(s)) return;
  const QByteArray stamped =
      QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + utf8 + '\n';
  debug_log_detail::rotateIfNeeded(s, stamped.size());
  // Rotation closes the file and may fail to reopen it.
  if (!s.file) return;
  s.file->write(stamped);
  s.file->flush();
}

void logDebug(const QString& source, const QString& message) {
  logDebug(source + QStringLiteral(": ") + message);
}

void configureLogFile(const QString& path, qint64 rotateAtBytes) {
  auto& s = debug_log_detail::sink();
  std::lock_guard lock(s.mutex);
  debug_log_detail::closeFile(s);
  s.path = path;
  s.pathResolved = true;
  s.rotateAt = std::max<qint64>(rotateAtBytes, 1);
}

void useDefaultLogFile() {
  auto& s = debug_log_detail::sink();
  std::lock_guard lock(s.mutex);
  debug_log_detail::closeFile(s);
  s.path.clear();
  s.pathResolved = false;
  s.rotateAt = kLogRotateBytes;
}

QString logFilePath() {
  auto& s = debug_log_detail::sink();
  std::lock_guard lock(s.mutex);
  if (!s.pathResolved) {
    // Computed without storing it, so asking for the path neither settles it nor opens a file.
    return QDir(applicationSupportDir()).filePath(QStringLiteral("tellwick.log"));
  }
  return s.path;
}

void setLogToStderr(bool on) {
  auto& s = debug_log_detail::sink();
  std::lock_guard lock(s.mutex);
  s.toStderr = on;
}

LogCapture::LogCapture() {
  auto& s = debug_log_detail::sink();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
}

LogCapture::~LogCapture() {
  auto& s = debug_log_detail::sink();
  std::lock_guard lock(s.mutex);
  std::erase(s.captures, this);
}

QStringList LogCapture::lines() const {
  auto& s = debug_log_detail::sink();
  std::lock_guard lock(s.mutex);
  // The copy is made while the lock is held, so other threads may keep logging.
  return lines_;
}

bool LogCapture::contains(const QString& fragment) const {
  auto& s = debug_log_detail::sink();
  std::lock_guard lock(s.mutex);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const QString& line) { return line.contains(fragment); });
}

void LogCapture::clear() {
  auto& s = debug_log_detail::sink();
  std::lock_guard lock(s.mutex);
  lines_.clear();
}

}  // namespace tellwick
