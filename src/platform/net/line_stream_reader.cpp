#include "platform/net/line_stream_reader.h"

#include <QNetworkReply>

#include "platform/time/timer_source.h"

namespace tellwick {

LineStreamReader::LineStreamReader(QNetworkReply* reply, std::shared_ptr<TimerSource> timers, Callbacks callbacks,
                                   LineStreamLimits limits)
    : reply_(reply), timers_(std::move(timers)), callbacks_(std::move(callbacks)), limits_(limits),
      splitter_(limits.maxLineLength) {
  std::weak_ptr<bool> alive = alive_;
  timer_ = timers_->startSingleShot(limits_.headersTimeoutMs, [this, alive] {
    if (alive.lock()) end(LineStreamEnd::headersTimeout);
  });
  QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, [this] {
    if (headers_ || ended_) return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    headers_ = true;
    restartLineTimer();
    if (callbacks_.onHeaders) callbacks_.onHeaders(status.toInt());
  });
  QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] { readAvailable(); });
  QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] {
    if (ended_) return;
    std::weak_ptr<bool> alive = alive_;
    readAvailable();
    if (alive.expired() || ended_) return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A connection lost mid-body fails even after a 2xx head; for other
    // statuses Qt reports the status itself as an error.
    const QNetworkReply::NetworkError error = reply_->error();
    const bool lost = error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    if (lost || (error != QNetworkReply::NoError && (status < 200 || status >= 300))) {
      end(LineStreamEnd::failed, reply_->errorString());
      return;
    }
    std::optional<QString> rest;
    if (splitter_.takeRest(rest) == LineSplitter::Status::malformedUtf8) {
      end(LineStreamEnd::malformedUtf8);
      return;
    }
    if (rest && !emitLine(*rest)) return;
    if (!ended_) end(LineStreamEnd::finished);
  });
}

LineStreamReader::~LineStreamReader() {
  alive_.reset();
  timer_.reset();
  if (reply_) {
    reply_->disconnect();
    if (reply_->isRunning()) reply_->abort();
    reply_->deleteLater();
  }
}

void LineStreamReader::abort() { end(LineStreamEnd::aborted); }

void LineStreamReader::readAvailable() {
  if (ended_) return;
  const QByteArray bytes = reply_->readAll();
  if (bytes.isEmpty()) return;
  std::weak_ptr<bool> alive = alive_;
  const LineSplitter::Status status = splitter_.feed(bytes, [this](const QString& line) { return emitLine(line); });
  if (alive.expired() || ended_) return;
  if (status == LineSplitter::Status::malformedUtf8) end(LineStreamEnd::malformedUtf8);
  if (status == LineSplitter::Status::lineTooLong) end(LineStreamEnd::lineTooLong);
}

bool LineStreamReader::emitLine(const QString& line) {
  if (ended_) return false;
  restartLineTimer();
  std::weak_ptr<bool> alive = alive_;
  if (callbacks_.onLine) callbacks_.onLine(line);
  // The listener may have destroyed the reader.
  return !alive.expired();
}

void LineStreamReader::restartLineTimer() {
  if (ended_) return;
  std::weak_ptr<bool> alive = alive_;
  timer_ = timers_->startSingleShot(limits_.lineTimeoutMs, [this, alive] {
    if (alive.lock()) end(LineStreamEnd::lineTimeout);
  });
}

void LineStreamReader::end(LineStreamEnd how, const QString& detail) {
  if (ended_) return;
  ended_ = true;
  timer_.reset();
  if (reply_->isRunning()) {
    reply_->disconnect();
    reply_->abort();
  }
  if (callbacks_.onEnd) callbacks_.onEnd(how, detail);
}

}  // namespace tellwick
