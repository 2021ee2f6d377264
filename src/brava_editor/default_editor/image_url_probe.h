#pragma once

// Whether a web address serves an image, asked over HTTP.

#include <QString>
#include <functional>
#include <memory>

namespace tellwick::editor {

class ImageUrlProbe {
 public:
  virtual ~ImageUrlProbe() = default;
  // Calls `done` once, later, on this thread; never after the probe is destroyed.
  virtual void probe(const QString& url, std::function<void(bool isImage)> done) = 0;
};

// A GET aborted as soon as the response headers arrive: http and https
// only, at most 5 redirects and never from https to http, no cookies,
// stored credentials or cache, a time-out. Every failure, a status outside
// 2xx and a missing or other content type count as "not an image".
class NetworkImageUrlProbe final : public ImageUrlProbe {
 public:
  explicit NetworkImageUrlProbe(int timeoutMs = 10000);
  ~NetworkImageUrlProbe() override;
  void probe(const QString& url, std::function<void(bool isImage)> done) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tellwick::editor
