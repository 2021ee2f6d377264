/*
 * Stores and reads hand-laid pages, their elements and saved templates through three typed tables.
 * Reads are ordered selects with bound arguments, and writes take whole rows. Most writes report
 * plain success or failure by passing the table's result through done, while updateElement hands
 * back the number of rows changed. Deleting a page is the one operation that touches two tables,
 * so it runs in a transaction.
 */
#include "core/database/operations/layout_operations.h"

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"

namespace tellwick::database {

namespace {

// Keeps the error and drops the value, be it a rowid or a count. Through this, deleting an id that
// is not stored counts as success.
template <class T>
Result<void, DatabaseError> done(const Result<T, DatabaseError>& result) {
  if (!result) return fail(result.error());
  return {};
}

}  // namespace

Result<std::vector<LayoutPageRow>, DatabaseError> LayoutOperations::getPagesForDocument(
    const std::string& documentId) const {
  return db_->layoutPages().select(
      Query{.where = "document_id = ?", .args = {documentId}, .orderBy = "page_number ASC, created_at ASC, id ASC"});
}

Result<void, DatabaseError> LayoutOperations::createPage(const LayoutPageRow& row) const {
  return done(db_->layoutPages().insert(row, InsertMode::insert));
}

// The stored page is replaced, not merged, so the caller has to pass a complete row; values it
// leaves out are not kept from the old one.
Result<void, DatabaseError> LayoutOperations::upsertPage(const LayoutPageRow& row) const {
  return done(db_->layoutPages().insert(row, InsertMode::insertOrReplace));
}

Result<void, DatabaseError> LayoutOperations::deletePage(const std::string& pageId) const {
  return runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // Elements refer to their page by page_id, so they go first; if either step fails, the error
    // leaves the lambda and the transaction does not commit half a deletion.
    if (auto elements = db_->layoutElements().deleteWhere(Where{"page_id = ?", {pageId}}); !elements) {
      return fail(elements.error());
    }
    return done(db_->layoutPages().deleteWhere(Where{"id = ?", {pageId}}));
  });
}

Result<std::vector<LayoutElementRow>, DatabaseError> LayoutOperations::getElementsForPage(
    const std::string& pageId) const {
  return db_->layoutElements().select(
      Query{.where = "page_id = ?", .args = {pageId}, .orderBy = "z_index ASC, created_at ASC, id ASC"});
}

Result<void, DatabaseError> LayoutOperations::createElement(const LayoutElementRow& row) const {
  return done(db_->layoutElements().insert(row, InsertMode::insert));
}

Result<void, DatabaseError> LayoutOperations::upsertElement(const LayoutElementRow& row) const {
  return done(db_->layoutElements().insert(row, InsertMode::insertOrReplace));
}

Result<int, DatabaseError> LayoutOperations::updateElement(const LayoutElementRow& row) const {
  // The row's own column map leaves nulls out; here they are written too.
  const auto& table = db_->layoutElements();
  const std::vector<FieldValue> values = row.fieldValues();
  ColumnMap columns;
  // Pairs values and columns by position: values[2] is stored under the name of column 2.
  // fieldValues() therefore has to list the fields in the table's column order, or values would
  // land in neighbouring columns.
  for (std::size_t i = 0; i < values.size(); ++i) columns.add(std::string(table.column(i).name()), values[i]);
  // The row's text is passed as a function, so it is built only if the table asks for it.
  return table.updateColumnsByKey(columns, [&] { return row.toString(); });
}

Result<void, DatabaseError> LayoutOperations::deleteElement(const std::string& elementId) const {
  return done(db_->layoutElements().deleteWhere(Where{"id = ?", {elementId}}));
}

Result<std::vector<LayoutTemplateRow>, DatabaseError> LayoutOperations::getTemplatesForProject(
    const std::string& projectId) const {
  return db_->layoutTemplates().select(
      Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "name ASC, id ASC"});
}

Result<void, DatabaseError> LayoutOperations::createTemplate(const LayoutTemplateRow& row) const {
  return done(db_->layoutTemplates().insert(row, InsertMode::insert));
}

Result<void, DatabaseError> LayoutOperations::deleteTemplate(const std::string& templateId) const {
  return done(db_->layoutTemplates().deleteWhere(Where{"id = ?", {templateId}}));
}

}  // namespace tellwick::database
