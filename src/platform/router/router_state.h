#pragma once

// What a page, a shell or a redirect learns about the location being shown.

#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

namespace tellwick::router {

struct RouterState {
  // The location as navigated to, query included: "/app/project/p1?tab=notes".
  QString location{};
  QUrl uri{};
  // The location's path without the query, still percent-encoded.
  QString path{};
  // The part of the path the route itself matched; a parent sees its own part.
  QString matchedLocation{};
  // The route's pattern with its parents' joined in: "/app/project/:projectId".
  QString fullPath{};
  // The route's name, empty for unnamed routes, shells and the error page.
  QString name{};
  // Decoded parameters of the whole match, so a parent also sees its child's.
  QMap<QString, QString> pathParameters{};
  // Decoded; '+' reads as a space; the first of repeated keys wins.
  QMap<QString, QString> queryParameters{};
  // Whatever the caller handed to go or push; kept through redirects.
  QVariant extra{};
  // Set only for the error page.
  QString error{};

  QString param(const QString& key, const QString& fallback = {}) const {
    return pathParameters.value(key, fallback);
  }
  std::optional<QString> query(const QString& key) const {
    const auto it = queryParameters.constFind(key);
    if (it == queryParameters.constEnd()) return std::nullopt;
    return *it;
  }
  bool isError() const { return !error.isEmpty(); }
};

}  // namespace tellwick::router
