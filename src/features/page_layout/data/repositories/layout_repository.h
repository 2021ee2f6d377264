#pragma once

// The only road of the page-layout feature to its three tables: rows to the
// layout values and back. Ordering comes from the queries, ids and times
// from the callers; the tables stay on this device.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/database/operations/layout_operations.h"
#include "core/database/tables/database_error.h"
#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/entities/layout_page.h"
#include "features/page_layout/domain/entities/layout_template.h"
#include "features/page_layout/data/repositories/layout_page_reader.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::page_layout {

class LayoutRepository final : public LayoutPageReader {
 public:
  explicit LayoutRepository(database::AppDatabase& db) : ops_(db) {}

  // By page number. A stored anchor that cannot be read is left off its
  // page (and logged with the page id); the other pages read whole.
  [[nodiscard]] LayoutResult<std::vector<LayoutPage>> getPagesForDocument(const QString& documentId) const override;
  [[nodiscard]] LayoutResult<void> createPage(const LayoutPage& page) const;
  // The page's elements, then the page, in one transaction.
  [[nodiscard]] LayoutResult<void> deletePage(const QString& pageId) const;

  // By stacking order, lowest first. Template links are not stored: every
  // element reads back as an ordinary one.
  [[nodiscard]] LayoutResult<std::vector<LayoutElement>> getElementsForPage(const QString& pageId) const override;
  [[nodiscard]] LayoutResult<void> createElement(const LayoutElement& element) const;
  // Every column of the row with the element's id, its times as the element
  // carries them; no row is made when none matches.
  [[nodiscard]] LayoutResult<void> updateElement(const LayoutElement& element) const;
  // No error when there is no such element.
  [[nodiscard]] LayoutResult<void> deleteElement(const QString& elementId) const;

  // By name.
  [[nodiscard]] LayoutResult<std::vector<LayoutTemplate>> getTemplatesForProject(const QString& projectId) const;
  [[nodiscard]] LayoutResult<void> createTemplate(const LayoutTemplate& layoutTemplate) const;
  [[nodiscard]] LayoutResult<void> deleteTemplate(const QString& templateId) const;

  // The mapping, shared with the sample writers.
  static database::LayoutPageRow toRow(const LayoutPage& page);
  static database::LayoutElementRow toRow(const LayoutElement& element);
  static database::LayoutTemplateRow toRow(const LayoutTemplate& layoutTemplate);
  static LayoutPage fromRow(const database::LayoutPageRow& row);
  static LayoutElement fromRow(const database::LayoutElementRow& row);
  static LayoutTemplate fromRow(const database::LayoutTemplateRow& row);

 private:
  database::LayoutOperations ops_;
};

}  // namespace tellwick::page_layout
