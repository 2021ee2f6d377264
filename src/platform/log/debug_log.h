#pragma once

// The debug log: plain lines such as "ProjectsBloc: Loading projects...".
// Every line passes redactSecrets() and then goes to stderr and to
// "tellwick.log" in the application-support folder; the file is rotated to
// "tellwick.log.1" when it would grow past a few MB. Safe from any thread.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tellwick {

inline constexpr qint64 kLogRotateBytes = 4 * 1024 * 1024;

void logDebug(const QString& line);
// Writes "<source>: <message>".
void logDebug(const QString& source, const QString& message);

// Where the file goes from now on; by default the application-support folder,
// looked up at the first line. An empty path writes no file.
void configureLogFile(const QString& path, qint64 rotateAtBytes = kLogRotateBytes);
// Back to "tellwick.log" in the application-support folder.
void useDefaultLogFile();
QString logFilePath();
void setLogToStderr(bool on);

// Collects every line written while it lives (as written, after redaction),
// for tests. Captures may nest; each sees every line.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList lines() const;
  // True when some line contains the fragment.
  bool contains(const QString& fragment) const;
  void clear();

 private:
  friend void logDebug(const QString& line);
  QStringList lines_;
};

}  // namespace tellwick
