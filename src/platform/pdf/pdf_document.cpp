#include "platform/pdf/pdf_document.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "platform/log/debug_log.h"
#include "platform/pdf/pdf_canvas.h"
#include "platform/pdf/pdf_layout_elements.h"

namespace tellwick::pdf {

namespace {

thread_local PdfSaveTimes pdfSaveTimes;

// Adds the time since the last call to one phase of pdfSaveTimes.
class PdfPhaseClock {
 public:
  PdfPhaseClock() { clock_.start(); }
  void add(double& phase) {
    const qint64 now = clock_.nsecsElapsed();
    phase += double(now - last_) / 1e6;
    last_ = now;
  }

 private:
  QElapsedTimer clock_;
  qint64 last_ = 0;
};

// Consecutive pages on which a flow's context did not change before the
// flow gives up on the rest (logged): no input makes a flow loop.
constexpr int kPdfDocumentMaxStalledPages = 2;

QString pdfDocumentXmlText(const QString& text) {
  QString clean;
  clean.reserve(text.size());
  for (QChar c : text) {
    if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n')) continue;
    clean += c;
  }
  return clean.toHtmlEscaped();
}

// The author has no entry in the writer's document information, so title and
// author go into the XMP metadata.
QByteArray pdfDocumentXmp(const PdfDocumentInfo& info) {
  QString xmp = QStringLiteral("<?xpacket begin=\"") + QChar(0xFEFF) + QStringLiteral(
      "\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
      " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n");
  xmp += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
             .arg(pdfDocumentXmlText(info.title));
  if (info.author) {
    xmp += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
               .arg(pdfDocumentXmlText(*info.author));
  }
  xmp += QStringLiteral(
      "<xmp:CreatorTool>Tellwick</xmp:CreatorTool>\n"
      "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
  return xmp.toUtf8();
}

QPageLayout pdfDocumentPageLayout(const PdfPageFormat& f) {
  const bool landscape = f.width > f.height;
  const QSizeF portrait = landscape ? QSizeF(f.height, f.width) : QSizeF(f.width, f.height);
  return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Point);
}

// Paints the pages one after the other into one writer.
class PdfPagePainter {
 public:
  PdfPagePainter(QPdfWriter& writer, PdfLayoutReport& report) : writer_(writer), report_(report) {}
  ~PdfPagePainter() {
    if (painter_.isActive()) painter_.end();
  }

  bool startPage(const PdfPageFormat& format, int flowIndex) {
    phases_.add(pdfSaveTimes.paint);
    const bool ok = openPage(format, flowIndex);
    phases_.add(pdfSaveTimes.pageStart);
    return ok;
  }

  bool finish() {
    phases_.add(pdfSaveTimes.paint);
    const bool ok = closeDocument();
    phases_.add(pdfSaveTimes.finish);
    return ok;
  }

  // Time since the last phase went to laying out.
  void laidOut() { phases_.add(pdfSaveTimes.layout); }

  QPainter& painter() { return painter_; }
  int pageIndex() const { return pageIndex_ - 1; }
  int pagesSoFar() const { return pageIndex_; }

 private:
  bool openPage(const PdfPageFormat& format, int flowIndex) {
    if (began_) painter_.restore();
    writer_.setPageLayout(pdfDocumentPageLayout(format));
    if (!began_) {
      if (!painter_.begin(&writer_)) return false;
      began_ = true;
    } else if (!writer_.newPage()) {
      return false;
    }
    painter_.save();
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    report_.addPage({pageIndex_ + 1, flowIndex, QSizeF(format.width, format.height)});
    ++pageIndex_;
    return true;
  }

  bool closeDocument() {
    if (!began_) return true;
    painter_.restore();
    return painter_.end();
  }

  PdfPhaseClock phases_;
  QPdfWriter& writer_;
  PdfLayoutReport& report_;
  QPainter painter_;
  bool began_ = false;
  int pageIndex_ = 0;
};

struct PdfResolvedPage {
  PdfPageFormat format;
  const PdfTextTheme* theme;
  const PdfBackgroundPainter* background;
};

PdfResolvedPage pdfDocumentResolve(const std::variant<PdfPageFormat, PdfPageTheme>& format,
                                   const PdfTextTheme& documentTheme) {
  if (const auto* theme = std::get_if<PdfPageTheme>(&format)) {
    return {theme->format.normalized(), theme->textTheme ? &*theme->textTheme : &documentTheme,
            theme->background ? &theme->background : nullptr};
  }
  return {std::get<PdfPageFormat>(format).normalized(), &documentTheme, nullptr};
}

void pdfDocumentPaintBackground(PdfPagePainter& pages, const PdfResolvedPage& page) {
  if (!page.background) return;
  QPainter& painter = pages.painter();
  painter.save();
  PdfCanvas canvas(painter);
  (*page.background)(canvas, QSizeF(page.format.width, page.format.height));
  painter.restore();
}

PdfError pdfDocumentWriteFailed() { return {PdfErrorCode::WriteFailed, QStringLiteral("the PDF writer stopped")}; }
PdfError pdfDocumentCancelled() { return {PdfErrorCode::Cancelled, QStringLiteral("the build was cancelled")}; }

}  // namespace

PdfDocument::PdfDocument(PdfDocumentInfo info, std::optional<PdfTextTheme> theme)
    : info_(std::move(info)), theme_(theme ? std::move(*theme) : PdfTextTheme::basic()) {}

PdfDocument::~PdfDocument() = default;

void PdfDocument::addPage(PdfPage page) { pages_.emplace_back(std::move(page)); }
void PdfDocument::addMultiPage(PdfMultiPage flow) { pages_.emplace_back(std::move(flow)); }

PdfSaveTimes lastPdfSaveTimes() { return pdfSaveTimes; }

Result<QByteArray, PdfError> PdfDocument::save(const CancelToken& cancel) {
  report_.clear();
  pdfSaveTimes = {};
  if (cancel.isCancelled()) return fail(pdfDocumentCancelled());
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setTitle(info_.title);
    writer.setCreator(QStringLiteral("Tellwick"));
    writer.setDocumentXmpMetadata(pdfDocumentXmp(info_));
    PdfPagePainter pages(writer, report_);

    for (auto& source : pages_) {
      if (auto* single = std::get_if<PdfPage>(&source)) {
        if (cancel.isCancelled()) return fail(pdfDocumentCancelled());
        const PdfResolvedPage page = pdfDocumentResolve(single->format, theme_);
        if (!pages.startPage(page.format, 0)) return fail(pdfDocumentWriteFailed());
        const PdfPageFormat f = page.format.onPage(pages.pageIndex() + 1);
        pdfDocumentPaintBackground(pages, page);
        if (single->content) {
          const PdfLayoutContext layout{page.theme, f.availableHeight(), true};
          single->content->layout(layout, PdfBoxConstraints::loose(f.availableWidth(), f.availableHeight()));
          single->content->setOffset(QPointF(f.marginLeft, f.marginTop));
          pages.laidOut();
          PdfCanvas canvas(pages.painter());
          PdfPaintContext paint{&pages.painter(), &canvas, page.theme, pages.pageIndex(), &report_};
          paintChild(paint, *single->content);
        }
        continue;
      }

      auto& flow = std::get<PdfMultiPage>(source);
      const PdfResolvedPage page = pdfDocumentResolve(flow.format, theme_);
      std::vector<PdfFlexChild> children;
      for (const PdfElementPtr& child : flow.children) {
        if (child) children.emplace_back(child);
      }
      PdfColumn body(std::move(children));
      std::shared_ptr<PdfWidgetContext> pending;
      QString lastContext;
      int stalled = 0;
      for (int flowIndex = 0;; ++flowIndex) {
        if (cancel.isCancelled()) return fail(pdfDocumentCancelled());
        if (!pages.startPage(page.format, flowIndex)) return fail(pdfDocumentWriteFailed());
        const PdfPageFormat f = page.format.onPage(pages.pageIndex() + 1);
        const PdfPageContext pageContext{pages.pageIndex() + 1, flowIndex, f};
        const PdfLayoutContext layout{page.theme, f.availableHeight(), true};
        const PdfBoxConstraints across{0, f.availableWidth(), 0, kPdfInfinity};
        PdfElementPtr head = flow.header ? flow.header(pageContext) : nullptr;
        PdfElementPtr foot = flow.footer ? flow.footer(pageContext) : nullptr;
        double headHeight = 0;
        double footHeight = 0;
        if (head) {
          head->layout(layout, across);
          if (!flow.headerInMargin) headHeight = head->box().height();
        }
        if (foot) {
          foot->layout(layout, across);
          footHeight = foot->box().height();
        }
        const double bodyHeight = std::max(0.0, f.availableHeight() - headHeight - footHeight);
        if (pending) body.restoreContext(*pending);
        const PdfLayoutContext bodyLayout{page.theme, bodyHeight, true};
        body.layout(bodyLayout, {0, f.availableWidth(), 0, bodyHeight});
        pages.laidOut();

        pdfDocumentPaintBackground(pages, page);
        PdfCanvas canvas(pages.painter());
        PdfPaintContext paint{&pages.painter(), &canvas, page.theme, pages.pageIndex(), &report_};
        if (head) {
          head->setOffset(QPointF(f.marginLeft, flow.headerInMargin ? *flow.headerInMargin : f.marginTop));
          paintChild(paint, *head);
        }
        body.setOffset(QPointF(f.marginLeft, f.marginTop + headHeight));
        paintChild(paint, body);
        if (foot) {
          foot->setOffset(QPointF(f.marginLeft, f.marginTop + f.availableHeight() - footHeight));
          paintChild(paint, *foot);
        }

        if (!body.hasMoreContent()) break;
        pending = body.saveContext()->clone();
        const QString now = pending->toString();
        stalled = now == lastContext ? stalled + 1 : 0;
        lastContext = now;
        if (stalled >= kPdfDocumentMaxStalledPages) {
          logDebug(QStringLiteral("PdfBuilder"),
                   QStringLiteral("a flow made no progress on %1 pages; the rest of it was left out")
                       .arg(stalled + 1));
          break;
        }
      }
    }
    if (pages.pagesSoFar() == 0 && !pages.startPage(PdfPageFormat::letter(), 0)) {
      return fail(pdfDocumentWriteFailed());
    }
    if (cancel.isCancelled()) return fail(pdfDocumentCancelled());
    if (!pages.finish()) return fail(pdfDocumentWriteFailed());
  }
  return buffer.data();
}

}  // namespace tellwick::pdf
