#include "platform/net/line_splitter.h"

#include <utility>

namespace tellwick {

namespace {

// A line's bytes as text, or none when they are not UTF-8.
std::optional<QString> decodeLine(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

}  // namespace

// Split at the bytes first: LF and CR never occur inside a UTF-8 sequence,
// so each line decodes alone, and the lines before a malformed one still count.
LineSplitter::Status LineSplitter::feed(const QByteArray& bytes, const std::function<bool(const QString&)>& onLine) {
  if (status_ != Status::ok) return status_;
  for (const char c : bytes) {
    if (c == '\n' && afterCr_) {
      afterCr_ = false;  // the second half of a CRLF split across chunks or not
      continue;
    }
    afterCr_ = c == '\r';
    if (c == '\n' || c == '\r') {
      std::optional<QString> text = decodeLine(std::exchange(line_, QByteArray()));
      if (!text) return status_ = Status::malformedUtf8;
      // The listener may have destroyed this splitter: touch nothing more.
      if (!onLine(*text)) return Status::ok;
      continue;
    }
    line_.append(c);
    if (line_.size() > maxLineLength_) {
      line_.clear();
      return status_ = Status::lineTooLong;
    }
  }
  return status_;
}

LineSplitter::Status LineSplitter::takeRest(std::optional<QString>& rest) {
  rest.reset();
  if (status_ != Status::ok || line_.isEmpty()) return status_;
  rest = decodeLine(std::exchange(line_, QByteArray()));
  if (!rest) status_ = Status::malformedUtf8;
  return status_;
}

}  // namespace tellwick
