#include "features/page_layout/data/repositories/layout_repository.h"

#include "platform/log/debug_log.h"

namespace tellwick::page_layout {

namespace {

using database::DatabaseError;

// SQLite's extended codes of a failed primary-key and unique constraint.
constexpr int kPrimaryKeyConstraint = 1555;
constexpr int kUniqueConstraint = 2067;

LayoutError toLayoutError(const DatabaseError& error) {
  LayoutErrorKind kind = LayoutErrorKind::database;
  if (error.is<database::InvalidDataError>()) {
    kind = LayoutErrorKind::invalidData;
  } else if (const auto* sqlError = error.as<sql::SqlError>();
             sqlError && (sqlError->extendedCode == kPrimaryKeyConstraint ||
                          sqlError->extendedCode == kUniqueConstraint)) {
    kind = LayoutErrorKind::duplicateId;
  }
  return LayoutError{kind, error};
}

template <class T>
LayoutResult<void> done(const Result<T, DatabaseError>& result) {
  if (!result) return fail(toLayoutError(result.error()));
  return {};
}

std::string text(const QString& s) { return s.toStdString(); }
QString text(const std::string& s) { return QString::fromStdString(s); }
std::optional<std::string> text(const std::optional<QString>& s) {
  return s ? std::optional<std::string>(s->toStdString()) : std::nullopt;
}
std::optional<QString> text(const std::optional<std::string>& s) {
  return s ? std::optional<QString>(QString::fromStdString(*s)) : std::nullopt;
}

}  // namespace

QString LayoutError::message() const { return QString::fromStdString(databaseError.logText()); }

database::LayoutPageRow LayoutRepository::toRow(const LayoutPage& page) {
  database::LayoutPageRow row;
  row.id = text(page.id);
  row.documentId = text(page.documentId);
  row.projectId = text(page.projectId);
  row.pageNumber = page.pageNumber;
  row.templateId = text(page.templateId);
  row.pageWidth = page.pageWidthPt;
  row.pageHeight = page.pageHeightPt;
  row.backgroundColorHex = text(page.backgroundColorHex);
  row.backgroundImageAssetId = text(page.backgroundImageAssetId);
  if (page.contentAnchor) row.contentAnchor = text(page.contentAnchor->toJson());
  row.createdAt = page.createdAt;
  row.updatedAt = page.updatedAt;
  return row;
}

LayoutPage LayoutRepository::fromRow(const database::LayoutPageRow& row) {
  LayoutPage page;
  page.id = text(row.id);
  page.documentId = text(row.documentId);
  page.projectId = text(row.projectId);
  page.pageNumber = row.pageNumber;
  page.templateId = text(row.templateId);
  page.pageWidthPt = row.pageWidth;
  page.pageHeightPt = row.pageHeight;
  page.backgroundColorHex = text(row.backgroundColorHex);
  page.backgroundImageAssetId = text(row.backgroundImageAssetId);
  if (row.contentAnchor) {
    auto anchor = ContentAnchor::fromJson(text(*row.contentAnchor));
    if (anchor) {
      page.contentAnchor = std::move(*anchor);
    } else {
      // One damaged anchor must not make the whole document's layout unreadable.
      logDebug(QStringLiteral("LayoutRepository"),
               QStringLiteral("page %1: unreadable content anchor (%2 characters) read as none: %3")
                   .arg(page.id)
                   .arg(row.contentAnchor->size())
                   .arg(anchor.error()));
    }
  }
  page.createdAt = row.createdAt;
  page.updatedAt = row.updatedAt;
  return page;
}

database::LayoutElementRow LayoutRepository::toRow(const LayoutElement& e) {
  database::LayoutElementRow row;
  row.id = text(e.id);
  row.pageId = text(e.pageId);
  row.projectId = text(e.projectId);
  row.type = text(layoutElementTypeName(e.type));
  row.x = e.x;
  row.y = e.y;
  row.width = e.width;
  row.height = e.height;
  row.rotation = e.rotation;
  row.zIndex = e.zIndex;
  row.contentJson = text(e.contentJson);
  row.styleJson = text(e.styleJson);
  row.locked = e.locked;
  row.visible = e.visible;
  row.opacity = e.opacity;
  row.flowOrder = e.flowOrder;
  row.createdAt = e.createdAt;
  row.updatedAt = e.updatedAt;
  return row;
}

LayoutElement LayoutRepository::fromRow(const database::LayoutElementRow& row) {
  LayoutElement e;
  e.id = text(row.id);
  e.pageId = text(row.pageId);
  e.projectId = text(row.projectId);
  e.type = layoutElementTypeFromString(text(row.type));
  e.x = row.x;
  e.y = row.y;
  e.width = row.width;
  e.height = row.height;
  e.rotation = row.rotation;
  e.zIndex = row.zIndex;
  e.contentJson = text(row.contentJson);
  e.styleJson = text(row.styleJson);
  e.locked = row.locked;
  e.visible = row.visible;
  e.opacity = row.opacity;
  e.flowOrder = row.flowOrder;
  e.createdAt = row.createdAt;
  e.updatedAt = row.updatedAt;
  return e;
}

database::LayoutTemplateRow LayoutRepository::toRow(const LayoutTemplate& t) {
  database::LayoutTemplateRow row;
  row.id = text(t.id);
  row.projectId = text(t.projectId);
  row.name = text(t.name);
  row.description = text(t.description);
  row.isBuiltIn = t.isBuiltIn;
  row.pageWidth = t.pageWidthPt;
  row.pageHeight = t.pageHeightPt;
  row.elementsJson = text(t.elementsJson);
  row.createdAt = t.createdAt;
  row.updatedAt = t.updatedAt;
  return row;
}

LayoutTemplate LayoutRepository::fromRow(const database::LayoutTemplateRow& row) {
  LayoutTemplate t;
  t.id = text(row.id);
  t.projectId = text(row.projectId);
  t.name = text(row.name);
  t.description = text(row.description);
  t.isBuiltIn = row.isBuiltIn;
  t.pageWidthPt = row.pageWidth;
  t.pageHeightPt = row.pageHeight;
  t.elementsJson = text(row.elementsJson);
  t.createdAt = row.createdAt;
  t.updatedAt = row.updatedAt;
  return t;
}

LayoutResult<std::vector<LayoutPage>> LayoutRepository::getPagesForDocument(const QString& documentId) const {
  auto rows = ops_.getPagesForDocument(text(documentId));
  if (!rows) return fail(toLayoutError(rows.error()));
  std::vector<LayoutPage> pages;
  pages.reserve(rows->size());
  for (const auto& row : *rows) pages.push_back(fromRow(row));
  return pages;
}

LayoutResult<void> LayoutRepository::createPage(const LayoutPage& page) const { return done(ops_.createPage(toRow(page))); }

LayoutResult<void> LayoutRepository::deletePage(const QString& pageId) const { return done(ops_.deletePage(text(pageId))); }

LayoutResult<std::vector<LayoutElement>> LayoutRepository::getElementsForPage(const QString& pageId) const {
  auto rows = ops_.getElementsForPage(text(pageId));
  if (!rows) return fail(toLayoutError(rows.error()));
  std::vector<LayoutElement> elements;
  elements.reserve(rows->size());
  for (const auto& row : *rows) elements.push_back(fromRow(row));
  return elements;
}

LayoutResult<void> LayoutRepository::createElement(const LayoutElement& element) const {
  return done(ops_.createElement(toRow(element)));
}

LayoutResult<void> LayoutRepository::updateElement(const LayoutElement& element) const {
  return done(ops_.updateElement(toRow(element)));
}

LayoutResult<void> LayoutRepository::deleteElement(const QString& elementId) const {
  return done(ops_.deleteElement(text(elementId)));
}

LayoutResult<std::vector<LayoutTemplate>> LayoutRepository::getTemplatesForProject(const QString& projectId) const {
  auto rows = ops_.getTemplatesForProject(text(projectId));
  if (!rows) return fail(toLayoutError(rows.error()));
  std::vector<LayoutTemplate> templates;
  templates.reserve(rows->size());
  for (const auto& row : *rows) templates.push_back(fromRow(row));
  return templates;
}

LayoutResult<void> LayoutRepository::createTemplate(const LayoutTemplate& layoutTemplate) const {
  return done(ops_.createTemplate(toRow(layoutTemplate)));
}

LayoutResult<void> LayoutRepository::deleteTemplate(const QString& templateId) const {
  return done(ops_.deleteTemplate(text(templateId)));
}

}  // namespace tellwick::page_layout
