/*
 * Converts layout pages, elements and templates to database rows and back, and passes them to the
 * table operations. One column list per table drives both directions, so a field is paired with
 * its column in a single place; the few fields that need more than a plain copy are handled in
 * toRow and fromRow. Writes convert first and then report only success or a LayoutError, while
 * reads convert each row in the order the query gave. Database errors are sorted into the caller's
 * kinds in one function.
 */
#include "features/page_layout/data/repositories/layout_repository.h"

#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/log/debug_log.h"

namespace tellwick::page_layout {

namespace {

using database::DatabaseError;

// SQLite's extended codes of a failed primary-key and unique constraint.
constexpr int kPrimaryKeyConstraint = 1555;
// An extended code is the general constraint code 19 plus a multiple of 256: 19 + 6 * 256 = 1555
// and 19 + 8 * 256 = 2067.
constexpr int kUniqueConstraint = 2067;

// Anything not recognised stays a plain database failure. The original error travels along
// whatever the kind, because message() takes its text from it.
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

// Drops whatever value a successful write returned, so operations with different result types all
// end as a result without a value.
template <class T>
LayoutResult<void> done(const Result<T, DatabaseError>& result) {
  if (!result) return fail(toLayoutError(result.error()));
  return {};
}

std::string text(const QString& s) { return s.toStdString(); }
QString text(const std::string& s) { return QString::fromStdString(s); }
// An absent text stays absent and does not become an empty one, so the two remain distinct in the
// row.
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
  // Decided at compile time for each pair of types. QString and std::string do not convert
  // implicitly, so they fall to the text overloads, as do their optionals; a pair with neither a
  // conversion nor an overload fails to compile. Number types do convert, so a narrower type on
  // one side would be accepted here.
  if constexpr (std::is_convertible_v<From, To>) {
    return from;
  } else {
    return text(from);
  }
}

// A value's field and the column that stores it.
template <class RowMember, class ValueMember>
constexpr std::pair<RowMember, ValueMember> col(RowMember row, ValueMember value) {
  return {row, value};
}

// Each table's columns, listed once for both directions.
using PageRow = database::LayoutPageRow;
using ElementRow = database::LayoutElementRow;
using TemplateRow = database::LayoutTemplateRow;

// A field missing from this list is neither stored nor read back. The content anchor is left out
// because it is kept as JSON text, which toRow and fromRow handle themselves.
constexpr auto kPageColumns = std::tuple(
    col(&PageRow::id, &LayoutPage::id), col(&PageRow::documentId, &LayoutPage::documentId),
    col(&PageRow::projectId, &LayoutPage::projectId), col(&PageRow::pageNumber, &LayoutPage::pageNumber),
    col(&PageRow::templateId, &LayoutPage::templateId), col(&PageRow::pageWidth, &LayoutPage::pageWidthPt),
    col(&PageRow::pageHeight, &LayoutPage::pageHeightPt),
    col(&PageRow::backgroundColorHex, &LayoutPage::backgroundColorHex),
    col(&PageRow::backgroundImageAssetId, &LayoutPage::backgroundImageAssetId),
    col(&PageRow::createdAt, &LayoutPage::createdAt), col(&PageRow::updatedAt, &LayoutPage::updatedAt));

// The element's type is not listed, since it is stored by name and needs its own conversion in
// toRow and fromRow.
constexpr auto kElementColumns = std::tuple(
    col(&ElementRow::id, &LayoutElement::id), col(&ElementRow::pageId, &LayoutElement::pageId),
    col(&ElementRow::projectId, &LayoutElement::projectId), col(&ElementRow::x, &LayoutElement::x),
    col(&ElementRow::y, &LayoutElement::y), col(&ElementRow::width, &LayoutElement::width),
    col(&ElementRow::height, &LayoutElement::height), col(&ElementRow::rotation, &LayoutElement::rotation),
    col(&ElementRow::zIndex, &LayoutElement::zIndex), col(&ElementRow::contentJson, &LayoutElement::contentJson),
    col(&ElementRow::styleJson, &LayoutElement::styleJson), col(&ElementRow::locked, &LayoutElement::locked),
    col(&ElementRow::visible, &LayoutElement::visible), col(&ElementRow::opacity, &LayoutElement::opacity),
    col(&ElementRow::flowOrder, &LayoutElement::flowOrder), col(&ElementRow::createdAt, &LayoutElement::createdAt),
    col(&ElementRow::updatedAt, &LayoutElement::updatedAt));

// These pairs are the whole conversion of a template; its toRow and fromRow add nothing to them.
constexpr auto kTemplateColumns = std::tuple(
    col(&TemplateRow::id, &LayoutTemplate::id), col(&TemplateRow::projectId, &LayoutTemplate::projectId),
    col(&TemplateRow::name, &LayoutTemplate::name), col(&TemplateRow::description, &LayoutTemplate::description),
    col(&TemplateRow::isBuiltIn, &LayoutTemplate::isBuiltIn),
    col(&TemplateRow::pageWidth, &LayoutTemplate::pageWidthPt),
    col(&TemplateRow::pageHeight, &LayoutTemplate::pageHeightPt),
    col(&TemplateRow::elementsJson, &LayoutTemplate::elementsJson),
    col(&TemplateRow::createdAt, &LayoutTemplate::createdAt), col(&TemplateRow::updatedAt, &LayoutTemplate::updatedAt));

// The target's type is deduced from the column, so the same call serves text, numbers and
// optionals.
struct ToRow {
  template <class Column, class Field>
  void operator()(Column& column, const Field& field) const { column = converted<Column>(field); }
};

struct FromRow {
  template <class Column, class Field>
  void operator()(const Column& column, Field& field) const { field = converted<Field>(column); }
};

// Walks a table's columns in either direction; `Row` and `Value` are const on
// the side that is read.
template <class Row, class Value, class Columns, class Copy>
void eachColumn(Row& row, Value& value, const Columns& columns, Copy copy) {
  // Expands to one copy per pair, in the listed order. For the page width, ToRow runs
  // row.pageWidth = converted(page.pageWidthPt), and FromRow assigns the other way.
  std::apply([&](const auto&... c) { (copy(row.*c.first, value.*c.second), ...); }, columns);
}

// The rows a query read, as values in its order.
template <class Value, class Rows>
LayoutResult<std::vector<Value>> values(const Result<Rows, DatabaseError>& rows) {
  // A failed query returns its error, while a query that found no rows gives an empty vector and
  // counts as success.
  if (!rows) return fail(toLayoutError(rows.error()));
  std::vector<Value> read;
  read.reserve(rows->size());
  // The row's type picks the fromRow overload, so a new table needs one before values() can read
  // it.
  for (const auto& row : *rows) read.push_back(LayoutRepository::fromRow(row));
  return read;
}

}  // namespace

QString LayoutError::message() const { return QString::fromStdString(databaseError.logText()); }

database::LayoutPageRow LayoutRepository::toRow(const LayoutPage& page) {
  database::LayoutPageRow row;
  eachColumn(row, page, kPageColumns, ToRow{});
  // Without an anchor the column keeps the row's default.
  if (page.contentAnchor) row.contentAnchor = text(page.contentAnchor->toJson());
  return row;
}

LayoutPage LayoutRepository::fromRow(const database::LayoutPageRow& row) {
  LayoutPage page;
  // Runs before the anchor is parsed, so page.id is already filled when the log message below
  // names it.
  eachColumn(row, page, kPageColumns, FromRow{});
  if (row.contentAnchor) {
    // Parsing can fail on stored text. The page then keeps its other fields and has no anchor, and
    // the read as a whole still succeeds.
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
  eachColumn(row, e, kElementColumns, ToRow{});
  // Written as a name, not as the enum's number, so reordering the enum does not change what
  // stored rows mean.
  row.type = text(layoutElementTypeName(e.type));
  return row;
}

LayoutElement LayoutRepository::fromRow(const database::LayoutElementRow& row) {
  LayoutElement e;
  eachColumn(row, e, kElementColumns, FromRow{});
  // The counterpart of the name written by toRow; a new element type must be known to both
  // functions to survive a save and a load.
  e.type = layoutElementTypeFromString(text(row.type));
  return e;
}

database::LayoutTemplateRow LayoutRepository::toRow(const LayoutTemplate& t) {
  database::LayoutTemplateRow row;
  eachColumn(row, t, kTemplateColumns, ToRow{});
  return row;
}

LayoutTemplate LayoutRepository::fromRow(const database::LayoutTemplateRow& row) {
  LayoutTemplate t;
  eachColumn(row, t, kTemplateColumns, FromRow{});
  return t;
}

// Fails as a whole if the query fails; a damaged anchor in one row does not count as a failure.
LayoutResult<std::vector<LayoutPage>> LayoutRepository::getPagesForDocument(const QString& documentId) const {
  return values<LayoutPage>(ops_.getPagesForDocument(text(documentId)));
}

LayoutResult<void> LayoutRepository::createPage(const LayoutPage& page) const { return done(ops_.createPage(toRow(page))); }

LayoutResult<void> LayoutRepository::deletePage(const QString& id) const { return done(ops_.deletePage(text(id))); }

LayoutResult<std::vector<LayoutElement>> LayoutRepository::getElementsForPage(const QString& pageId) const {
  return values<LayoutElement>(ops_.getElementsForPage(text(pageId)));
}

LayoutResult<void> LayoutRepository::createElement(const LayoutElement& e) const { return done(ops_.createElement(toRow(e))); }

// Hands over a row built from the whole element, not just the changed fields, so the caller should
// start from the element as it was read.
LayoutResult<void> LayoutRepository::updateElement(const LayoutElement& e) const { return done(ops_.updateElement(toRow(e))); }

LayoutResult<void> LayoutRepository::deleteElement(const QString& id) const { return done(ops_.deleteElement(text(id))); }

LayoutResult<std::vector<LayoutTemplate>> LayoutRepository::getTemplatesForProject(const QString& projectId) const {
  return values<LayoutTemplate>(ops_.getTemplatesForProject(text(projectId)));
}

// An id that is already stored comes back as duplicateId when the database reports one of the two
// constraint codes, as for pages and elements.
LayoutResult<void> LayoutRepository::createTemplate(const LayoutTemplate& t) const { return done(ops_.createTemplate(toRow(t))); }

LayoutResult<void> LayoutRepository::deleteTemplate(const QString& id) const { return done(ops_.deleteTemplate(text(id))); }

}  // namespace tellwick::page_layout
