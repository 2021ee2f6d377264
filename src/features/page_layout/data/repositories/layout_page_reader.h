#pragma once

// The hand-laid pages of a document and their elements, read: what the
// compile's preview needs of the page-layout tables. LayoutRepository
// implements it.

#include <QString>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/entities/layout_page.h"
#include "platform/result/result.h"

namespace tellwick::page_layout {

enum class LayoutErrorKind {
  duplicateId,  // an insert met a stored row with the same id
  invalidData,  // the typed layer refused the values; nothing was written
  database,     // any other failure of the database
};

struct LayoutError {
  LayoutErrorKind kind = LayoutErrorKind::database;
  database::DatabaseError databaseError;

  // For the log and the caller's message: never a record's values.
  QString message() const;
};

template <class T>
using LayoutResult = Result<T, LayoutError>;

class LayoutPageReader {
 public:
  virtual ~LayoutPageReader() = default;

  // By page number. A stored anchor that cannot be read is left off its
  // page (and logged with the page id); the other pages read whole.
  [[nodiscard]] virtual LayoutResult<std::vector<LayoutPage>> getPagesForDocument(const QString& documentId) const = 0;
  // By stacking order, lowest first; every element reads back as an ordinary one.
  [[nodiscard]] virtual LayoutResult<std::vector<LayoutElement>> getElementsForPage(const QString& pageId) const = 0;
};

}  // namespace tellwick::page_layout
