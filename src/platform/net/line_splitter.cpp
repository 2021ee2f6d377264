#include "platform/net/line_splitter.h"

#include <utility>

namespace tellwick {

LineSplitter::Status LineSplitter::feed(const QByteArray& bytes, const std::function<bool(const QString&)>& onLine) {
  if (status_ != Status::ok || bytes.isEmpty()) return status_;
  const QString text = decoder_.decode(bytes);
  if (decoder_.hasError()) {
    line_.clear();
    return status_ = Status::malformedUtf8;
  }
  for (const QChar c : text) {
    if (c == u'\n' && afterCr_) {
      afterCr_ = false;  // the second half of a CRLF split across chunks or not
      continue;
    }
    afterCr_ = c == u'\r';
    if (c == u'\n' || c == u'\r') {
      // The listener may have destroyed this splitter: touch nothing more.
      if (!onLine(std::exchange(line_, QString()))) return Status::ok;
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

bool LineSplitter::takeRest(QString& rest) {
  if (status_ != Status::ok || line_.isEmpty()) return false;
  rest = std::exchange(line_, QString());
  return true;
}

}  // namespace tellwick
