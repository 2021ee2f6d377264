/*
 * Writes pages and content anchors as JSON, and reads anchors back with a message instead of a
 * default when the text does not fit. An anchor makes its own text, which the page then carries as
 * one string value.
 */
#include "features/page_layout/domain/entities/layout_page.h"

#include <QHashFunctions>

#include "platform/json/json.h"

namespace tellwick::page_layout {

namespace {

Json pageText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }
Json pageReal(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

// The second hash is mixed with shifts of the first, so order counts; a plain xor would give
// swapped ids the same hash and two equal ids zero.
std::size_t ContentAnchor::hash() const {
  std::size_t seed = qHash(documentId);
  return seed ^ (qHash(paragraphNodeId) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

QString ContentAnchor::toString() const {
  // Both ids go in with one call, so a "%2" inside the first id is not taken for a placeholder.
  return QStringLiteral("ContentAnchor(documentId: %1, paragraphNodeId: %2)").arg(documentId, paragraphNodeId);
}

QString ContentAnchor::toJson() const {
  Json json = Json::object();
  json["documentId"] = documentId.toStdString();
  json["paragraphNodeId"] = paragraphNodeId.toStdString();
  return dumpJsonString(json);
}

Result<ContentAnchor, QString> ContentAnchor::fromJson(const QString& text) {
  auto parsed = parseJson(text);
  if (!parsed) return fail(QStringLiteral("content anchor is not JSON (stopped at byte %1)").arg(parsed.error().byteOffset));
  if (!parsed->is_object()) return fail(QStringLiteral("content anchor is not an object"));
  const Json* document = jsonFind(*parsed, "documentId");
  const Json* paragraph = jsonFind(*parsed, "paragraphNodeId");
  // Each pointer is tested before it is followed. Empty texts pass, and other keys are ignored.
  if (!document || !document->is_string() || !paragraph || !paragraph->is_string()) {
    return fail(QStringLiteral("content anchor needs the texts documentId and paragraphNodeId"));
  }
  return ContentAnchor{QString::fromStdString(document->get<std::string>()),
                       QString::fromStdString(paragraph->get<std::string>())};
}

Json LayoutPage::toJson() const {
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["documentId"] = documentId.toStdString();
  json["projectId"] = projectId.toStdString();
  json["pageNumber"] = pageNumber;
  json["templateId"] = pageText(templateId);
  json["pageWidthPt"] = pageReal(pageWidthPt);
  json["pageHeightPt"] = pageReal(pageHeightPt);
  json["backgroundColorHex"] = pageText(backgroundColorHex);
  json["backgroundImageAssetId"] = pageText(backgroundImageAssetId);
  // The anchor is nested as text, not as an object, so a reader takes the string and gives it to
  // ContentAnchor::fromJson.
  json["contentAnchor"] = contentAnchor ? Json(contentAnchor->toJson().toStdString()) : Json(nullptr);
  json["createdAt"] = createdAt.toIso8601();
  json["updatedAt"] = updatedAt.toIso8601();
  return json;
}

}  // namespace tellwick::page_layout
