#include "features/page_layout/data/repositories/layout_repository.h"

#include <type_traits>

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

// A value's field to its column, or back: text changes between QString and
// the row's std::string, everything else is copied as it is.
template <class To, class From>
To converted(const From& from) {
  if constexpr (std::is_convertible_v<From, To>) {
    return from;
  } else {
    return text(from);
  }
}

struct ToRow {
  template <class Column, class Field>
  void operator()(Column& column, const Field& field) const { column = converted<Column>(field); }
};

struct FromRow {
  template <class Column, class Field>
  void operator()(const Column& column, Field& field) const { field = converted<Field>(column); }
};

// One list of columns a table serves both directions; `Row` and `Value` are
// const on the side that is read.
template <class Row, class Value, class Copy>
void pageColumns(Row& row, Value& page, Copy copy) {
  copy(row.id, page.id);
  copy(row.documentId, page.documentId);
  copy(row.projectId, page.projectId);
  copy(row.pageNumber, page.pageNumber);
  copy(row.templateId, page.templateId);
  copy(row.pageWidth, page.pageWidthPt);
  copy(row.pageHeight, page.pageHeightPt);
  copy(row.backgroundColorHex, page.backgroundColorHex);
  copy(row.backgroundImageAssetId, page.backgroundImageAssetId);
  copy(row.createdAt, page.createdAt);
  copy(row.updatedAt, page.updatedAt);
}

template <class Row, class Value, class Copy>
void elementColumns(Row& row, Value& e, Copy copy) {
  copy(row.id, e.id);
  copy(row.pageId, e.pageId);
  copy(row.projectId, e.projectId);
  copy(row.x, e.x);
  copy(row.y, e.y);
  copy(row.width, e.width);
  copy(row.height, e.height);
  copy(row.rotation, e.rotation);
  copy(row.zIndex, e.zIndex);
  copy(row.contentJson, e.contentJson);
  copy(row.styleJson, e.styleJson);
  copy(row.locked, e.locked);
  copy(row.visible, e.visible);
  copy(row.opacity, e.opacity);
  copy(row.flowOrder, e.flowOrder);
  copy(row.createdAt, e.createdAt);
  copy(row.updatedAt, e.updatedAt);
}

template <class Row, class Value, class Copy>
void templateColumns(Row& row, Value& t, Copy copy) {
  copy(row.id, t.id);
  copy(row.projectId, t.projectId);
  copy(row.name, t.name);
  copy(row.description, t.description);
  copy(row.isBuiltIn, t.isBuiltIn);
  copy(row.pageWidth, t.pageWidthPt);
  copy(row.pageHeight, t.pageHeightPt);
  copy(row.elementsJson, t.elementsJson);
  copy(row.createdAt, t.createdAt);
  copy(row.updatedAt, t.updatedAt);
}

// The rows a query read, as values in its order.
template <class Value, class Rows>
LayoutResult<std::vector<Value>> values(const Result<Rows, DatabaseError>& rows) {
  if (!rows) return fail(toLayoutError(rows.error()));
  std::vector<Value> read;
  read.reserve(rows->size());
  for (const auto& row : *rows) read.push_back(LayoutRepository::fromRow(row));
  return read;
}

}  // namespace

QString LayoutError::message() const { return QString::fromStdString(databaseError.logText()); }

database::LayoutPageRow LayoutRepository::toRow(const LayoutPage& page) {
  database::LayoutPageRow row;
  pageColumns(row, page, ToRow{});
  if (page.contentAnchor) row.contentAnchor = text(page.contentAnchor->toJson());
  return row;
}

LayoutPage LayoutRepository::fromRow(const database::LayoutPageRow& row) {
  LayoutPage page;
  pageColumns(row, page, FromRow{});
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
  return page;
}

database::LayoutElementRow LayoutRepository::toRow(const LayoutElement& e) {
  database::LayoutElementRow row;
  elementColumns(row, e, ToRow{});
  row.type = text(layoutElementTypeName(e.type));
  return row;
}

LayoutElement LayoutRepository::fromRow(const database::LayoutElementRow& row) {
  LayoutElement e;
  elementColumns(row, e, FromRow{});
  e.type = layoutElementTypeFromString(text(row.type));
  return e;
}

database::LayoutTemplateRow LayoutRepository::toRow(const LayoutTemplate& t) {
  database::LayoutTemplateRow row;
  templateColumns(row, t, ToRow{});
  return row;
}

LayoutTemplate LayoutRepository::fromRow(const database::LayoutTemplateRow& row) {
  LayoutTemplate t;
  templateColumns(row, t, FromRow{});
  return t;
}

LayoutResult<std::vector<LayoutPage>> LayoutRepository::getPagesForDocument(const QString& documentId) const {
  return values<LayoutPage>(ops_.getPagesForDocument(text(documentId)));
}

LayoutResult<void> LayoutRepository::createPage(const LayoutPage& page) const { return done(ops_.createPage(toRow(page))); }

LayoutResult<void> LayoutRepository::deletePage(const QString& pageId) const { return done(ops_.deletePage(text(pageId))); }

LayoutResult<std::vector<LayoutElement>> LayoutRepository::getElementsForPage(const QString& pageId) const {
  return values<LayoutElement>(ops_.getElementsForPage(text(pageId)));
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
  return values<LayoutTemplate>(ops_.getTemplatesForProject(text(projectId)));
}

LayoutResult<void> LayoutRepository::createTemplate(const LayoutTemplate& layoutTemplate) const {
  return done(ops_.createTemplate(toRow(layoutTemplate)));
}

LayoutResult<void> LayoutRepository::deleteTemplate(const QString& templateId) const {
  return done(ops_.deleteTemplate(text(templateId)));
}

}  // namespace tellwick::page_layout
