#pragma once

// The text side of reading a streamed answer, apart from the network: bytes
// in, lines out at LF, CRLF or CR (a break may fall between two chunks), each
// line decoded as UTF-8 and capped in bytes. Qt Core only, so it can be fed
// any bytes.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <functional>
#include <optional>

namespace tellwick {

class LineSplitter {
 public:
  enum class Status { ok, malformedUtf8, lineTooLong };

  explicit LineSplitter(qsizetype maxLineLength) : maxLineLength_(maxLineLength) {}

  // Hands each complete line to `onLine`; stops early when it returns false
  // (the listener is gone). After an error nothing more is taken.
  Status feed(const QByteArray& bytes, const std::function<bool(const QString&)>& onLine);
  // The last line without its break, when there is one (none when empty).
  Status takeRest(std::optional<QString>& rest);
  Status status() const { return status_; }

 private:
  qsizetype maxLineLength_;
  QByteArray line_;
  bool afterCr_ = false;
  Status status_ = Status::ok;
};

}  // namespace tellwick
