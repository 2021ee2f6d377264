#pragma once

// The hand-laid pages a PDF compile places in the book: per document its
// pages in page order with each page's elements, and the images they name.
// Read on the UI thread before the compile; plain values.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/entities/layout_page.h"

namespace tellwick::exporting {

struct LaidOutDocument {
  QString documentId;
  std::vector<page_layout::LayoutPage> pages;
  std::vector<std::vector<page_layout::LayoutElement>> elements;  // one list per page, in page order
};

struct LaidOutBook {
  std::vector<LaidOutDocument> documents;
  QHash<QString, QByteArray> images;  // asset id to bytes

  bool empty() const { return documents.empty(); }
};

}  // namespace tellwick::exporting
