#pragma once

// The queries over a document's hand-laid pages, their elements and a
// project's saved page templates. The three tables stay on this device (the
// sync service does not carry them). Every value is bound; rows are written
// whole through the typed tables.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/layout_elements_table.h"
#include "core/database/tables/layout_pages_table.h"
#include "core/database/tables/layout_templates_table.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

class LayoutOperations {
 public:
  explicit LayoutOperations(AppDatabase& db) : db_(&db) {}

  // By page number (then creation time and id, so equal numbers read the same way each time).
  Result<std::vector<LayoutPageRow>, DatabaseError> getPagesForDocument(const std::string& documentId) const;
  // A plain insert: an existing id fails with the constraint error.
  Result<void, DatabaseError> createPage(const LayoutPageRow& row) const;
  // Inserts the page, or replaces the stored page with the same id.
  Result<void, DatabaseError> upsertPage(const LayoutPageRow& row) const;
  // The page's elements, then the page, in one transaction.
  Result<void, DatabaseError> deletePage(const std::string& pageId) const;

  // Lowest z index first (then creation time and id).
  Result<std::vector<LayoutElementRow>, DatabaseError> getElementsForPage(const std::string& pageId) const;
  Result<void, DatabaseError> createElement(const LayoutElementRow& row) const;
  // Inserts the element, or replaces the stored element with the same id.
  Result<void, DatabaseError> upsertElement(const LayoutElementRow& row) const;
  // Every column of the row with the same id, nulls included (so a cleared
  // content or style is stored as cleared); no row is made when none matches.
  // The number of rows changed (0 or 1).
  Result<int, DatabaseError> updateElement(const LayoutElementRow& row) const;
  Result<void, DatabaseError> deleteElement(const std::string& elementId) const;

  // By name (then id).
  Result<std::vector<LayoutTemplateRow>, DatabaseError> getTemplatesForProject(const std::string& projectId) const;
  Result<void, DatabaseError> createTemplate(const LayoutTemplateRow& row) const;
  Result<void, DatabaseError> deleteTemplate(const std::string& templateId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
