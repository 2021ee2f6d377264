#pragma once

// One hand-laid page of a document, and the place in the manuscript a page
// can be tied to.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::page_layout {

struct ContentAnchor {
  QString documentId;
  QString paragraphNodeId;

  friend bool operator==(const ContentAnchor&, const ContentAnchor&) = default;
  std::size_t hash() const;
  // "ContentAnchor(documentId: <documentId>, paragraphNodeId: <paragraphNodeId>)"
  QString toString() const;

  // The JSON text {"documentId": ..., "paragraphNodeId": ...}.
  QString toJson() const;
  // Fails (with the reason) unless the text is a JSON object whose two
  // members are texts. Nesting past the JSON depth limit is refused.
  static Result<ContentAnchor, QString> fromJson(const QString& text);
};

struct LayoutPage {
  QString id;
  QString documentId;
  QString projectId;
  std::int64_t pageNumber = 1;  // from 1
  std::optional<QString> templateId;
  std::optional<double> pageWidthPt;   // none: the design theme's width
  std::optional<double> pageHeightPt;  // none: the design theme's height
  std::optional<QString> backgroundColorHex;
  std::optional<QString> backgroundImageAssetId;
  std::optional<ContentAnchor> contentAnchor;
  DateTime createdAt;
  DateTime updatedAt;

  friend bool operator==(const LayoutPage&, const LayoutPage&) = default;

  // The 12 fields in order; the anchor as its own JSON text (or null).
  Json toJson() const;
};

}  // namespace tellwick::page_layout

template <>
struct std::hash<tellwick::page_layout::ContentAnchor> {
  std::size_t operator()(const tellwick::page_layout::ContentAnchor& a) const noexcept { return a.hash(); }
};
