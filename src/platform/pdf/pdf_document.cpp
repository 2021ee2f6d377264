/*
 * Turns a list of single pages and flows into the bytes of a PDF. Saving goes one of two ways: a
 * small document is laid out and painted on the calling thread, while a large one is cut into runs
 * of sources that threads paint into separate files, joined at the end. Both ways use the same
 * page loop, which lays out and paints through a page painter; given no writer, that painter just
 * counts pages. Threads pass page counts and first pages to each other through promises, so each
 * promise must be fulfilled on failure too.
 */
#include "platform/pdf/pdf_document.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>
#include <algorithm>
#include <future>
#include <thread>

#include "platform/log/debug_log.h"
#include "platform/pdf/pdf_canvas.h"
#include "platform/pdf/pdf_join.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_stream_compression.h"

namespace tellwick::pdf {

namespace {

// One copy per thread: the workers of a threaded save add to their own copies, and the calling
// thread fills in its copy from the clock of the whole save.
thread_local PdfSaveTimes pdfSaveTimes;

// Adds the time since the last call to one phase of pdfSaveTimes.
class PdfPhaseClock {
 public:
  PdfPhaseClock() { clock_.start(); }
  // `last_` moves on at each call, so no stretch of time is counted twice: calls at 5 ms and 12 ms
  // add 5 to the first phase and 7 to the second.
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

// XML forbids most control characters even when escaped, so they are dropped, carriage returns
// with them; tab and newline stay. The rest is escaped for use as element text.
QString pdfDocumentXmlText(const QString& text) {
  QString clean;
  clean.reserve(text.size());
  for (QChar c : text) {
    if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n')) continue;
    clean += c;
  }
  return clean.toHtmlEscaped();
}

// The author has no entry in the writer's document information: title and
// author go into the XMP metadata, and the author joins the information after.
QByteArray pdfDocumentXmp(const PdfDocumentInfo& info) {
  QString xmp = QStringLiteral("<?xpacket begin=\"") + QChar(0xFEFF) + QStringLiteral(
      "\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
      " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n");
  // Title and author are each put into a literal of their own, so a "%1" inside the title is never
  // taken for the author's place.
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

// QPageSize is given the upright size and the orientation turns it: 842 x 595 goes in as 595 x 842
// with Landscape. ExactMatch keeps a size close to a standard one from being snapped to it, and
// the margins are zero because the layout applies its own.
QPageLayout pdfDocumentPageLayout(const PdfPageFormat& f) {
  const bool landscape = f.width > f.height;
  const QSizeF portrait = landscape ? QSizeF(f.height, f.width) : QSizeF(f.width, f.height);
  return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Point);
}

// Paints the pages one after the other into one writer; without a writer it
// only counts them (a layout pass).
class PdfPagePainter {
 public:
  PdfPagePainter(QPdfWriter* writer, PdfLayoutReport& report, int firstPage = 1)
      : writer_(writer), report_(report), firstPage_(firstPage) {}
  // Covers the early returns of a save. The painter must end while its writer still exists, so
  // declare this object after the writer.
  ~PdfPagePainter() {
    if (painter_.isActive()) painter_.end();
  }

  // The time up to this call went into painting the page before, so it is booked there before the
  // new page is opened.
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

  bool painting() const { return writer_ != nullptr; }
  QPainter& painter() { return painter_; }
  // In the whole document, from 0.
  int pageIndex() const { return firstPage_ + pageIndex_ - 2; }
  // Counts just the pages this painter made, without `firstPage_`; the parts of a threaded save
  // work out each other's start from it.
  int pagesSoFar() const { return pageIndex_; }

 private:
  bool openPage(const PdfPageFormat& format, int flowIndex) {
    if (writer_) {
      // Undoes the save made when the page before was opened, so that no transform or clip of it
      // reaches the next page.
      if (began_) painter_.restore();
      // Set before begin() and newPage(), because a layout applies to the page opened after it.
      writer_->setPageLayout(pdfDocumentPageLayout(format));
      if (!began_) {
        // begin() opens the first page itself; newPage() is needed from the second on.
        if (!painter_.begin(writer_)) return false;
        began_ = true;
      } else if (!writer_->newPage()) {
        return false;
      }
      painter_.save();
      painter_.setRenderHint(QPainter::TextAntialiasing, true);
    }
    // With `firstPage_` 5, the first page is reported as 5. After the increment below, pageIndex()
    // gives 5 + 1 - 2 = 4, the same page counted from 0.
    report_.addPage({firstPage_ + pageIndex_, flowIndex, QSizeF(format.width, format.height)});
    ++pageIndex_;
    return true;
  }

  bool closeDocument() {
    // Nothing was begun when no page was started or there is no writer, and that counts as
    // success.
    if (!began_) return true;
    painter_.restore();
    return painter_.end();
  }

  PdfPhaseClock phases_;
  QPdfWriter* writer_;
  PdfLayoutReport& report_;
  QPainter painter_;
  int firstPage_;
  bool began_ = false;
  int pageIndex_ = 0;
};

// The pointers reach into the page's own format and the document's theme, so a resolved page must
// not outlive either.
struct PdfResolvedPage {
  PdfPageFormat format;
  const PdfTextTheme* theme;
  const PdfBackgroundPainter* background;
};

PdfResolvedPage pdfDocumentResolve(const std::variant<PdfPageFormat, PdfPageTheme>& format,
                                   const PdfTextTheme& documentTheme) {
  // A page theme without a text theme of its own falls back to the document's.
  if (const auto* theme = std::get_if<PdfPageTheme>(&format)) {
    return {theme->format.normalized(), theme->textTheme ? &*theme->textTheme : &documentTheme,
            theme->background ? &theme->background : nullptr};
  }
  return {std::get<PdfPageFormat>(format).normalized(), &documentTheme, nullptr};
}

void pdfDocumentPaintBackground(PdfPagePainter& pages, const PdfResolvedPage& page) {
  if (!page.background) return;
  QPainter& painter = pages.painter();
  // The background may set pens, clips or transforms on the painter; the save and restore keep
  // them off the page's content.
  painter.save();
  PdfCanvas canvas(painter);
  (*page.background)(canvas, QSizeF(page.format.width, page.format.height));
  painter.restore();
}

PdfError pdfDocumentWriteFailed() { return {PdfErrorCode::WriteFailed, QStringLiteral("the PDF writer stopped")}; }
PdfError pdfDocumentCancelled() { return {PdfErrorCode::Cancelled, QStringLiteral("the build was cancelled")}; }

using PdfSource = std::variant<PdfPage, PdfMultiPage>;

void pdfDocumentSetUpWriter(QPdfWriter& writer, const PdfDocumentInfo& info) {
  // At 72 dots per inch one painter unit is one point, the unit the layout counts in.
  writer.setResolution(72);
  writer.setTitle(info.title);
  writer.setCreator(QStringLiteral("Tellwick"));
  writer.setDocumentXmpMetadata(pdfDocumentXmp(info));
}

// Needed before a source is laid out again, since an element that spans pages remembers where the
// last pass left off. Null elements pass through harmlessly: dynamic_cast gives null for them.
// Headers and footers need no rewind, as they are built anew for each page.
void pdfDocumentRewind(std::vector<PdfSource>& sources, size_t first, size_t last) {
  const auto rewind = [](const PdfElementPtr& element) {
    if (auto* spanning = dynamic_cast<PdfSpanningElement*>(element.get())) spanning->rewind();
  };
  for (size_t s = first; s < last; ++s) {
    if (auto* single = std::get_if<PdfPage>(&sources[s])) {
      rewind(single->content);
    } else {
      for (const PdfElementPtr& child : std::get<PdfMultiPage>(sources[s]).children) rewind(child);
    }
  }
}

// Lays out sources [first, last) page after page and, when `pages` paints,
// paints them; nullopt when every page was made.
std::optional<PdfError> pdfDocumentRun(std::vector<PdfSource>& sources, size_t first, size_t last,
                                       const PdfTextTheme& theme, PdfPagePainter& pages, PdfLayoutReport* report,
                                       const CancelToken& cancel, int pagesBefore) {
  for (size_t s = first; s < last; ++s) {
    auto& source = sources[s];
    if (auto* single = std::get_if<PdfPage>(&source)) {
      // Cancelling is looked at once a page here and in the flow below, so a page already begun is
      // finished first.
      if (cancel.isCancelled()) return pdfDocumentCancelled();
      const PdfResolvedPage page = pdfDocumentResolve(single->format, theme);
      if (!pages.startPage(page.format, 0)) return pdfDocumentWriteFailed();
      // The page number counts from 1 and includes the pages before this document: with
      // `pagesBefore` 10, the first page is 11. The margins in `f` may differ from page to page,
      // so use `f` and not `page.format` for placing.
      const PdfPageFormat f = page.format.onPage(pagesBefore + pages.pageIndex() + 1);
      if (pages.painting()) pdfDocumentPaintBackground(pages, page);
      // A page without content still comes out, with its background.
      if (single->content) {
        const PdfLayoutContext layout{page.theme, f.availableHeight(), true};
        single->content->layout(layout, PdfBoxConstraints::loose(f.availableWidth(), f.availableHeight()));
        single->content->setOffset(QPointF(f.marginLeft, f.marginTop));
        pages.laidOut();
        if (pages.painting()) {
          PdfCanvas canvas(pages.painter());
          PdfPaintContext paint{&pages.painter(), &canvas, page.theme, pages.pageIndex(), report};
          paintChild(paint, *single->content);
        }
      }
      continue;
    }

    auto& flow = std::get<PdfMultiPage>(source);
    const PdfResolvedPage page = pdfDocumentResolve(flow.format, theme);
    std::vector<PdfFlexChild> children;
    for (const PdfElementPtr& child : flow.children) {
      if (child) children.emplace_back(child);
    }
    // One column serves the whole flow. Each turn of the loop lays it out again from where the
    // last page ended.
    PdfColumn body(std::move(children));
    std::shared_ptr<PdfWidgetContext> pending;
    QString lastContext;
    int stalled = 0;
    for (int flowIndex = 0;; ++flowIndex) {
      if (cancel.isCancelled()) return pdfDocumentCancelled();
      if (!pages.startPage(page.format, flowIndex)) return pdfDocumentWriteFailed();
      const PdfPageFormat f = page.format.onPage(pagesBefore + pages.pageIndex() + 1);
      const PdfPageContext pageContext{pagesBefore + pages.pageIndex() + 1, flowIndex, f};
      const PdfLayoutContext layout{page.theme, f.availableHeight(), true};
      // The height is unbounded, so header and footer take the height they need; the body gets
      // what is left.
      const PdfBoxConstraints across{0, f.availableWidth(), 0, kPdfInfinity};
      PdfElementPtr head = flow.header ? flow.header(pageContext) : nullptr;
      PdfElementPtr foot = flow.footer ? flow.footer(pageContext) : nullptr;
      double headHeight = 0;
      double footHeight = 0;
      if (head) {
        head->layout(layout, across);
        // A header set into the margin takes no room from the body.
        if (!flow.headerInMargin) headHeight = head->box().height();
      }
      if (foot) {
        foot->layout(layout, across);
        footHeight = foot->box().height();
      }
      double bodyTop = f.marginTop + headHeight;
      // With 700 points available, a header of 30 and a footer of 20 leave 650. Zero is the floor
      // when they need more than the page has.
      double bodyHeight = std::max(0.0, f.availableHeight() - headHeight - footHeight);
      double bodyLeft = f.marginLeft;
      double bodyWidth = f.availableWidth();
      if (flowIndex == 0 && flow.firstPageBody) {
        QRectF box = *flow.firstPageBody;
        // A left margin that differs from the format's means the page is mirrored, and the box is
        // mirrored with it: on a page 600 wide, a box from 50 to 400 moves to 200 to 550.
        if (f.marginLeft != page.format.marginLeft) box.moveLeft(f.width - box.right());
        // The box can shrink the body's height but not push it over header or footer. With a body
        // from 100 to 700 and a box from 250 to 800, the body runs from 250 to 700. Left edge and
        // width come from the box alone.
        const double bottom = std::min(bodyTop + bodyHeight, box.bottom());
        bodyTop = std::max(bodyTop, box.top());
        bodyHeight = std::max(0.0, bottom - bodyTop);
        bodyLeft = box.left();
        bodyWidth = std::max(1.0, box.width());
      }
      // Must come before the layout, which then continues after the last element of the page
      // before.
      if (pending) body.restoreContext(*pending);
      const PdfLayoutContext bodyLayout{page.theme, bodyHeight, true};
      body.layout(bodyLayout, {0, bodyWidth, 0, bodyHeight});
      pages.laidOut();

      if (pages.painting()) {
        pdfDocumentPaintBackground(pages, page);
        PdfCanvas canvas(pages.painter());
        PdfPaintContext paint{&pages.painter(), &canvas, page.theme, pages.pageIndex(), report};
        if (head) {
          // Inside the margin, the header's value is its distance from the top edge of the page.
          head->setOffset(QPointF(f.marginLeft, flow.headerInMargin ? *flow.headerInMargin : f.marginTop));
          paintChild(paint, *head);
        }
        body.setOffset(QPointF(bodyLeft, bodyTop));
        paintChild(paint, body);
        if (foot) {
          foot->setOffset(QPointF(f.marginLeft, f.marginTop + f.availableHeight() - footHeight));
          paintChild(paint, *foot);
        }
      }

      if (!body.hasMoreContent()) break;
      // A copy is kept, because the column goes on to change its own context with the next layout.
      pending = body.saveContext()->clone();
      const QString now = pending->toString();
      // Three pages in a row with the same context give 0, 1 and 2, and the flow stops at the
      // third; one page with progress sets the count back to 0.
      stalled = now == lastContext ? stalled + 1 : 0;
      lastContext = now;
      if (stalled >= kPdfDocumentMaxStalledPages) {
        // A counting pass ends the flow at the same point but stays silent, so it adds no second
        // message.
        if (pages.painting()) {
          logDebug(QStringLiteral("PdfBuilder"),
                   QStringLiteral("a flow made no progress on %1 pages; the rest of it was left out")
                       .arg(stalled + 1));
        }
        break;
      }
    }
  }
  return std::nullopt;
}

// Below this many elements a document is saved on the calling thread alone:
// starting threads and joining files would cost more than they save.
constexpr size_t kPdfDocumentThreadedElements = 400;
// The toolkit takes one process-wide lock for the font of every script item
// it shapes or draws (each word and space of a paragraph with formats), so
// more threads mostly wait on each other.
constexpr int kPdfDocumentMaxThreads = 4;

// Consecutive runs of sources of about equal weight (elements), one a thread;
// empty when one thread does.
std::vector<std::pair<size_t, size_t>> pdfDocumentGroups(const std::vector<PdfSource>& sources, int threads,
                                                         bool forced) {
  // A source weighs 1 plus its children if it is a flow, so even an empty one counts for
  // something.
  std::vector<size_t> weights;
  size_t total = 0;
  for (const PdfSource& source : sources) {
    const auto* flow = std::get_if<PdfMultiPage>(&source);
    weights.push_back(1 + (flow ? flow->children.size() : 0));
    total += weights.back();
  }
  // A source is never split, so there are no more groups than sources. `forced` lifts the minimum
  // weight, not this limit.
  const size_t n = std::min(sources.size(), size_t(std::max(threads, 1)));
  if (n < 2 || (!forced && total < kPdfDocumentThreadedElements)) return {};
  std::vector<std::pair<size_t, size_t>> groups;
  size_t begin = 0;
  size_t sum = 0;
  for (size_t s = 0; s < sources.size(); ++s) {
    sum += weights[s];
    const size_t left = sources.size() - s - 1;
    const size_t groupsLeft = n - groups.size() - 1;
    if (groupsLeft == 0) break;
    // A group closes once the running sum reaches its share of the total, provided enough sources
    // are left for the other groups. Weights 300, 100, 100 for two groups cut after the first, as
    // 300 * 2 >= 500. With 1, 1, 500 the share isn't reached in time, and the second condition
    // cuts after the second source, so the last group isn't empty.
    if ((sum * n >= total * (groups.size() + 1) && left >= groupsLeft) || left == groupsLeft) {
      groups.emplace_back(begin, s + 1);
      begin = s + 1;
    }
  }
  groups.emplace_back(begin, sources.size());
  return groups;
}

// One thread's share of a save.
struct PdfDocumentPart {
  std::promise<int> counted;         // pages of its layout pass; -1 after a failure
  std::shared_future<int> count;
  std::promise<int> nextStart;       // the first page of the part after it; -1 after a failure
  std::shared_future<int> start;     // its own first page (unset for the first part)
  // A complete PDF of this part alone, ready to be joined.
  QByteArray bytes;
  PdfLayoutReport report;
  // Set just in the part where the failure began; a part that stops because an earlier one failed
  // leaves it empty.
  std::optional<PdfError> error;
  double countedAfter = 0;           // ms from the save's start
};

// Lays the part out once to count its pages; when the counts of the parts
// before it are known, paints it from its first page into a writer of its own;
// when a part before it painted another count than it had counted, paints
// it again from its true first page. Its elements go on this thread, with the
// glyphs they shaped on it.
void pdfDocumentPaintPart(std::vector<PdfSource>& sources, std::pair<size_t, size_t> group, size_t index,
                          std::vector<PdfDocumentPart>& parts, const PdfDocumentInfo& info,
                          const PdfTextTheme& theme, const CancelToken& cancel, const QElapsedTimer& clock) {
  // Threads share `sources` and `parts` without a lock. That works because each one changes just
  // its own range and its own part, neither vector is resized meanwhile, and counts and starts are
  // read through futures.
  PdfDocumentPart& part = parts[index];
  bool countSet = false;
  // The elements' layouts hold this thread's font engines: they go here.
  const auto release = [&] {
    // The sources become empty pages, so after a save on threads the document no longer holds its
    // content.
    for (size_t s = group.first; s < group.second; ++s) sources[s] = PdfPage{};
  };
  const auto failed = [&](std::optional<PdfError> error) {
    // Both promises must be fulfilled on the way out, or the parts waiting for them would never
    // get a number. `countSet` guards the first one, since setting a promise twice throws.
    part.error = std::move(error);
    release();
    if (!countSet) part.counted.set_value(-1);
    part.nextStart.set_value(-1);
  };
  std::optional<PdfError> error;
  {
    PdfLayoutReport scratch;
    // This pass numbers its pages from 1, because the true start isn't known yet. Its report is
    // thrown away.
    PdfPagePainter counter(nullptr, scratch);
    error = pdfDocumentRun(sources, group.first, group.second, theme, counter, nullptr, cancel, info.pagesBefore);
    if (error) return failed(error);
    part.counted.set_value(counter.pagesSoFar());
    countSet = true;
  }
  part.countedAfter = double(clock.nsecsElapsed()) / 1e6;
  int first = 1;
  for (size_t j = 0; j < index; ++j) {
    // Waits for the part before it. If the parts before this one counted 3 and 4 pages, it starts
    // at 1 + 3 + 4 = 8.
    const int c = parts[j].count.get();
    // The part that failed holds the error; this one just passes the failure on.
    if (c < 0) return failed(std::nullopt);
    first += c;
  }
  const auto paint = [&](int from) -> int {
    // The function may run twice, so the report starts empty each time. The rewind is needed
    // already the first time, after the counting pass.
    part.report.clear();
    pdfDocumentRewind(sources, group.first, group.second);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    int painted = 0;
    {
      const PdfFastStreams fast;
      QPdfWriter writer(&buffer);
      pdfDocumentSetUpWriter(writer, info);
      PdfPagePainter pages(&writer, part.report, from);
      error = pdfDocumentRun(sources, group.first, group.second, theme, pages, &part.report, cancel, info.pagesBefore);
      if (!error && !pages.finish()) error = pdfDocumentWriteFailed();
      painted = pages.pagesSoFar();
    }
    // Read after the inner block, when painter and writer are gone and have written all they hold.
    part.bytes = buffer.data();
    return painted;
  };
  // Painting starts from the counted page without waiting for the earlier parts to finish
  // painting; this is what lets the parts run side by side.
  int painted = paint(first);
  if (error) return failed(error);
  // The first part has no `start` to wait for, and get() on an unset future is undefined.
  const int trueFirst = index == 0 ? 1 : part.start.get();
  if (trueFirst < 0) return failed(std::nullopt);
  // A count can change once elements see their real page numbers. If part 0 counted 3 pages but
  // painted 4, part 1 painted from 4 while its true start is 5, so it paints again.
  if (trueFirst != first) {
    painted = paint(trueFirst);
    if (error) return failed(error);
  }
  // Released on this thread before the last promise is set. The next part then learns its start: a
  // true first page of 5 and 6 painted pages give 11.
  release();
  part.nextStart.set_value(trueFirst + painted);
}

}  // namespace

PdfDocument::PdfDocument(PdfDocumentInfo info, std::optional<PdfTextTheme> theme)
    : info_(std::move(info)), theme_(theme ? std::move(*theme) : PdfTextTheme::basic()) {}

PdfDocument::~PdfDocument() = default;

void PdfDocument::addPage(PdfPage page) { pages_.emplace_back(std::move(page)); }
void PdfDocument::addMultiPage(PdfMultiPage flow) { pages_.emplace_back(std::move(flow)); }

// Gives the times of the last save made on the calling thread; another thread sees its own.
PdfSaveTimes lastPdfSaveTimes() { return pdfSaveTimes; }

Result<QByteArray, PdfError> PdfDocument::save(const CancelToken& cancel) {
  report_.clear();
  pdfSaveTimes = {};
  if (cancel.isCancelled()) return fail(pdfDocumentCancelled());
  // A thread count set on the document is taken as it is and also lifts the minimum size.
  // Otherwise 16 cores give 4 threads and 2 cores give 2.
  const int threads =
      threads_ > 0 ? threads_ : std::min(kPdfDocumentMaxThreads, std::max(1, QThread::idealThreadCount()));
  const std::vector<std::pair<size_t, size_t>> groups = pdfDocumentGroups(pages_, threads, threads_ > 0);
  // The grouping gives either no groups or at least two, so an empty result leads to the
  // single-threaded way below.
  if (groups.size() >= 2) return saveOnThreads(groups, cancel);

  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    const PdfFastStreams fast;
    QPdfWriter writer(&buffer);
    pdfDocumentSetUpWriter(writer, info_);
    PdfPagePainter pages(&writer, report_);
    if (std::optional<PdfError> error =
            pdfDocumentRun(pages_, 0, pages_.size(), theme_, pages, &report_, cancel, info_.pagesBefore)) {
      return fail(*error);
    }
    // A document without sources still gets one blank letter page, as the painter begins with its
    // first page and nothing would be written without one.
    if (pages.pagesSoFar() == 0 && !pages.startPage(PdfPageFormat::letter(), 0)) {
      return fail(pdfDocumentWriteFailed());
    }
    if (cancel.isCancelled()) return fail(pdfDocumentCancelled());
    if (!pages.finish()) return fail(pdfDocumentWriteFailed());
  }
  // Added to the finished bytes, after the block above has closed the writer.
  if (info_.author) return pdfWithAuthor(buffer.data(), *info_.author);
  return buffer.data();
}

Result<QByteArray, PdfError> PdfDocument::saveOnThreads(const std::vector<std::pair<size_t, size_t>>& groups,
                                                        const CancelToken& cancel) {
  QElapsedTimer clock;
  clock.start();
  // Sized once and never resized, because the threads hold references into it.
  std::vector<PdfDocumentPart> parts(groups.size());
  for (size_t k = 0; k < parts.size(); ++k) {
    // All futures are taken before the first thread starts: get_future() works once per promise,
    // and a part reads the counts of the parts before it.
    parts[k].count = parts[k].counted.get_future().share();
    if (k > 0) parts[k].start = parts[k - 1].nextStart.get_future().share();
  }
  // The last part's promise of a next start has no reader.
  std::shared_future<int> lastStart = parts.back().nextStart.get_future().share();
  {
    std::vector<std::thread> threads;
    threads.reserve(groups.size());
    for (size_t k = 0; k < groups.size(); ++k) {
      threads.emplace_back(pdfDocumentPaintPart, std::ref(pages_), groups[k], k, std::ref(parts), std::cref(info_),
                           std::cref(theme_), std::cref(cancel), std::cref(clock));
    }
    // The threads use locals of this function by reference, so they must end before it goes on.
    // Destroying a thread that was not joined would also end the program.
    for (std::thread& thread : threads) thread.join();
  }
  const double painted = double(clock.nsecsElapsed()) / 1e6;
  // When several parts failed, the earliest in document order gives the error.
  for (const PdfDocumentPart& part : parts) {
    if (part.error) return fail(*part.error);
  }
  // Each part hands a failed start on to the next, so -1 at the end stands for a failure in some
  // part before it.
  if (lastStart.get() < 0) return fail(pdfDocumentWriteFailed());
  if (cancel.isCancelled()) return fail(pdfDocumentCancelled());
  std::vector<QByteArray> files;
  files.reserve(parts.size());
  double counted = 0;
  for (PdfDocumentPart& part : parts) {
    // Merged in document order; the page numbers already count through the whole document, as each
    // part painted from its true first page.
    for (const PdfLayoutReport::Page& page : part.report.pages()) report_.addPage(page);
    for (const PdfLayoutReport::Placement& placement : part.report.placements()) report_.addPlacement(placement);
    for (const QSizeF& clipped : part.report.clipped()) report_.addClipped(clipped);
    files.push_back(std::move(part.bytes));
    counted = std::max(counted, part.countedAfter);
  }
  auto joined = joinPdfParts(files);
  // On threads the phases overlap: the layout is the time until every part
  // was counted, the painting (with the page starts) the rest until every
  // part was written, the end the join.
  pdfSaveTimes.layout = counted;
  // If the last count was ready at 120 ms, the threads were done at 500 and the join ended at 530,
  // this gives 120 for layout, 380 for painting and 30 for the end.
  pdfSaveTimes.paint = painted - counted;
  if (joined.ok() && info_.author) joined = pdfWithAuthor(*joined, *info_.author);
  pdfSaveTimes.finish = double(clock.nsecsElapsed()) / 1e6 - painted;
  return joined;
}


}  // namespace tellwick::pdf
