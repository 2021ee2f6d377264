#pragma once

// Where a compiled preview's pages fall in the manuscript: the pages spread
// over the compiled documents by word count, each page naming its document
// and the first and last document node it shows. It knows nothing of the
// PDF's layout; the design workspace uses it for chapter navigation.

#include <QString>
#include <optional>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/export/domain/preview_pdf_pipeline.h"

namespace tellwick::exporting {

inline const QString kTitlePageRangeId = QStringLiteral("__title_page__");

struct PageContentRange {
  int pageIndex = 0;  // from 0
  QString documentId;
  QString documentTitle;
  QString startNodeId;  // empty when the document has no node ids
  QString endNodeId;
  friend bool operator==(const PageContentRange&, const PageContentRange&) = default;
};

struct SnapshotChapter {
  QString documentId;
  int firstPage = 0;
  QString title;
  friend bool operator==(const SnapshotChapter&, const SnapshotChapter&) = default;
};

class ContentSnapshot {
 public:
  ContentSnapshot() = default;
  explicit ContentSnapshot(std::vector<PageContentRange> ranges) : ranges_(std::move(ranges)) {}

  const std::vector<PageContentRange>& ranges() const { return ranges_; }
  bool isEmpty() const { return ranges_.empty(); }
  // None outside the snapshot.
  std::optional<PageContentRange> getContentRange(int pageIndex) const;
  // Each distinct document in page order with its first page; the title page first.
  std::vector<SnapshotChapter> chapters() const;

 private:
  std::vector<PageContentRange> ranges_;
};

class ContentSnapshotService {
 public:
  // `documents` as compiled, in their compiled order. The title page's range
  // is made only when the compile rendered one.
  // With `pageNodes` (one per page, as the compile found them) each page
  // takes its own document and nodes; a page that shows no node keeps the
  // document before it. Otherwise the pages are shared out by words.
  static ContentSnapshot buildSnapshot(const std::vector<binder::DocumentEntity>& documents, int pageCount,
                                       bool titlePageRendered = true,
                                       const std::vector<PreviewPageNodes>& pageNodes = {});

  // One page count per document: one each while pages last, the rest by
  // share of the words (largest remainders first), evenly without words.
  static std::vector<int> distributePages(const std::vector<binder::DocumentEntity>& documents, int pages,
                                          std::int64_t totalWords);
  // The ids of the document's top-level nodes; none for text that is not document JSON.
  static std::vector<QString> extractNodeIds(const std::string& content);
  // The first and last id shown on page `page` of `pageCount`.
  static std::pair<QString, QString> nodeRangeForPage(const std::vector<QString>& ids, int page, int pageCount);
};

}  // namespace tellwick::exporting
