/*
 * Keeps a link as text, with a parsed address beside it when there is one, and turns either into
 * something that can be opened.
 */
#include "brava_editor/core/link_attribution.h"

#include <QHash>

namespace tellwick::editor {

std::shared_ptr<const LinkAttribution> LinkAttribution::fromUri(const QUrl& uri) {
  auto link = std::make_shared<LinkAttribution>(uri.toString());
  if (!uri.scheme().isEmpty()) link->uri_ = uri;
  return link;
}

QUrl LinkAttribution::launchableUri() const {
  if (uri_) return *uri_;
  if (url_.contains(QStringLiteral("://"))) return QUrl(url_);
  if (url_.contains(QLatin1Char('@'))) return QUrl(QStringLiteral("mailto:") + url_);
  return QUrl(QStringLiteral("https://") + url_);
}

bool LinkAttribution::equals(const TextAttribution& other) const {
  const auto* link = dynamic_cast<const LinkAttribution*>(&other);
  return link && link->url_ == url_;
}

std::size_t LinkAttribution::hash() const { return qHash(url_, 0x4c4eu); }

QString LinkAttribution::toString() const {
  QString out = QStringLiteral("[LinkAttribution]: ") + url_;
  if (uri_) out += QStringLiteral(" (") + uri_->toString() + QStringLiteral(")");
  return out;
}

}  // namespace tellwick::editor
