#pragma once

// A PDF document: metadata, a default text theme, and pages added in order
// (single pages and multi-page flows), saved to bytes in memory. Saving lays
// every page out and paints it; it may be called on any thread, and a large
// document spreads its runs of pages over threads of its own.

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/pdf/pdf_element.h"
#include "platform/pdf/pdf_error.h"
#include "platform/pdf/pdf_layout_report.h"
#include "platform/pdf/pdf_text_style.h"
#include "platform/result/result.h"
#include "platform/state/cancel_token.h"

namespace tellwick::pdf {

class PdfCanvas;

// Paints the full page, ignoring the margins, before the page's content.
using PdfBackgroundPainter = std::function<void(PdfCanvas& canvas, QSizeF pageSize)>;

struct PdfPageTheme {
  PdfPageFormat format;
  std::optional<PdfTextTheme> textTheme;  // unset: the document's
  PdfBackgroundPainter background;        // may be empty
};

// What a head or foot builder knows of its page.
struct PdfPageContext {
  int pageNumber = 1;  // in the whole document, from 1, earlier pages counted
  int flowIndex = 0;   // within its own flow, from 0
  PdfPageFormat format;
};

using PdfPageElementBuilder = std::function<PdfElementPtr(const PdfPageContext&)>;

// One page; its content is laid out within the margins (loosely: it may
// take less) and is not clipped.
struct PdfPage {
  std::variant<PdfPageFormat, PdfPageTheme> format = PdfPageFormat::letter();
  PdfElementPtr content;
};

// Pages made as the content overflows: the head at the top of the text area,
// the foot at its bottom, the content in between; the content continues on
// the next page as described for columns (see PdfColumn).
struct PdfMultiPage {
  std::variant<PdfPageFormat, PdfPageTheme> format = PdfPageFormat::letter();
  PdfPageElementBuilder header;
  PdfPageElementBuilder footer;
  // When set, the head stands in the top margin this far below the page's
  // top edge and the body keeps the whole text area.
  std::optional<double> headerInMargin;
  // When set, the first page's content stays within this box (points from
  // the page's top left, as on a right-hand page; a mirrored left-hand page
  // mirrors it), inside the room the head and foot leave: a hand-laid frame
  // on a page of the flow. The head and foot keep their places.
  std::optional<QRectF> firstPageBody;
  std::vector<PdfElementPtr> children;
};

struct PdfDocumentInfo {
  QString title;
  std::optional<QString> author;
  // Pages printed before this document's first (a title page a preview
  // leaves out): counted in its page numbers and in which side a page is on.
  int pagesBefore = 0;
};

// Where the last save() on this thread spent its time (ms), for the
// compile's benchmark: laying out, painting, starting pages (the writer
// compresses the previous page's stream then) and the end (fonts, xref).
struct PdfSaveTimes {
  double layout = 0;
  double paint = 0;
  double pageStart = 0;
  double finish = 0;
};
PdfSaveTimes lastPdfSaveTimes();

class PdfDocument {
 public:
  explicit PdfDocument(PdfDocumentInfo info = {}, std::optional<PdfTextTheme> theme = std::nullopt);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  const PdfDocumentInfo& info() const { return info_; }
  const PdfTextTheme& theme() const { return theme_; }

  void addPage(PdfPage page);
  void addMultiPage(PdfMultiPage flow);

  // Lays out and writes every page; a document without pages gets one blank
  // Letter page. Elements keep their continuation state, so a document is
  // saved once. The token is looked at before each page: once cancelled the
  // save ends with a Cancelled error and no bytes.
  Result<QByteArray, PdfError> save(const CancelToken& cancel = CancelToken());
  // The layout of the last save().
  const PdfLayoutReport& report() const { return report_; }

  // How many threads a save may use: 0 (the default) as many as the machine
  // has cores (at most four) for a document of some size, 1 the calling
  // thread alone. On threads each run of pages is laid out and painted on a
  // thread of its own, which lets go of its elements when it is done; the
  // parts are joined into one file, the same pages as on one thread.
  void setThreads(int threads) { threads_ = std::max(0, threads); }

 private:
  Result<QByteArray, PdfError> saveOnThreads(const std::vector<std::pair<size_t, size_t>>& groups,
                                             const CancelToken& cancel);

  PdfDocumentInfo info_;
  PdfTextTheme theme_;
  std::vector<std::variant<PdfPage, PdfMultiPage>> pages_;
  PdfLayoutReport report_;
  int threads_ = 0;
};

}  // namespace tellwick::pdf
