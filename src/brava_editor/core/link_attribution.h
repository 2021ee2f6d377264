#pragma once

#include "platform/text/text_attribution.h"

#include <QUrl>
#include <optional>

namespace tellwick::editor {

// A link over a span. Equal by address; the parsed address does not count.
class LinkAttribution final : public TextAttribution {
 public:
  explicit LinkAttribution(QString url) : url_(std::move(url)) {}
  // Keeps the parsed address only when it has a scheme.
  static std::shared_ptr<const LinkAttribution> fromUri(const QUrl& uri);

  const QString& url() const { return url_; }
  const std::optional<QUrl>& uri() const { return uri_; }
  // The stored address; else the text as given when it has "://"; else
  // "mailto:" before it when it has an at sign; else "https://" before it.
  QUrl launchableUri() const;

  QString id() const override { return QStringLiteral("link"); }
  bool canMergeWith(const TextAttribution& other) const override { return equals(other); }
  bool equals(const TextAttribution& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  QString url_;
  std::optional<QUrl> uri_;
};

}  // namespace tellwick::editor
