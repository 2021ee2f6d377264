#pragma once

// The text side of reading a streamed answer, apart from the network: bytes
// in, UTF-8 decoded across chunk boundaries, lines out at LF, CRLF or CR,
// each line capped in length. Qt Core only, so it can be fed any bytes.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <functional>

namespace tellwick {

class LineSplitter {
 public:
  enum class Status { ok, malformedUtf8, lineTooLong };

  explicit LineSplitter(qsizetype maxLineLength) : maxLineLength_(maxLineLength) {}

  // Hands each complete line to `onLine`; stops early when it returns false
  // (the listener is gone). After an error nothing more is taken.
  Status feed(const QByteArray& bytes, const std::function<bool(const QString&)>& onLine);
  // The last line without its break, when there is one.
  bool takeRest(QString& rest);
  Status status() const { return status_; }

 private:
  qsizetype maxLineLength_;
  QStringDecoder decoder_{QStringDecoder::Utf8};
  QString line_;
  bool afterCr_ = false;
  Status status_ = Status::ok;
};

}  // namespace tellwick
