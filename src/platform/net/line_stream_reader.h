#pragma once

// Reads a streamed answer (the sync stream, an AI provider's events) line
// by line: lines split at LF, CRLF or CR, each decoded as UTF-8 (a malformed
// line ends the stream after the lines before it), each capped in length, and
// two waits on the TimerSource: one until the status and headers arrive, one
// between two complete lines. A transfer time-out would count bytes, not
// lines, so neither is one.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "platform/net/line_splitter.h"

class QNetworkReply;

namespace tellwick {

class Timer;
class TimerSource;

enum class LineStreamEnd {
  finished,        // the answer ended; a last line without its break was handed on
  failed,          // the connection failed, or the status was not 2xx
  malformedUtf8,
  lineTooLong,
  headersTimeout,  // no status and headers in time
  lineTimeout,     // no complete line in time
  aborted,         // abort() was called
};

struct LineStreamLimits {
  int headersTimeoutMs = 30000;
  int lineTimeoutMs = 60000;
  qsizetype maxLineLength = 1024 * 1024;  // bytes
};

class LineStreamReader {
 public:
  struct Callbacks {
    std::function<void(int status)> onHeaders;
    std::function<void(const QString& line)> onLine;
    // Called once; `detail` is Qt's text for a failed connection.
    std::function<void(LineStreamEnd end, const QString& detail)> onEnd;
  };

  // Takes the reply (deleted later); reading starts at once.
  LineStreamReader(QNetworkReply* reply, std::shared_ptr<TimerSource> timers, Callbacks callbacks,
                   LineStreamLimits limits = {});
  ~LineStreamReader();
  LineStreamReader(const LineStreamReader&) = delete;
  LineStreamReader& operator=(const LineStreamReader&) = delete;

  void abort();
  bool isEnded() const { return ended_; }

 private:
  void readAvailable();
  bool emitLine(const QString& line);  // false when the listener destroyed the reader or it ended
  void end(LineStreamEnd how, const QString& detail = {});
  void restartLineTimer();

  QNetworkReply* reply_;
  std::shared_ptr<TimerSource> timers_;
  Callbacks callbacks_;
  LineStreamLimits limits_;
  LineSplitter splitter_;
  bool headers_ = false;
  bool ended_ = false;
  std::unique_ptr<Timer> timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tellwick
