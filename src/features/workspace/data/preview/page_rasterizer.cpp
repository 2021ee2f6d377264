/*
 * Turns single PDF pages into opaque pictures off the caller's thread and bounds how long a caller
 * waits for one. A request is queued to a worker object, which opens the PDF if it differs from
 * the last, draws the page and queues the answer back through an object on the rasterizer's own
 * thread. The time-limiting wrapper sits in front of another renderer and lets whichever comes
 * first, picture or timeout, give the single answer.
 */
#include "features/workspace/data/preview/page_rasterizer.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QThread>
#include <cmath>

#include "platform/log/debug_log.h"

namespace tellwick::workspace {

namespace {
constexpr char kLogName[] = "PageRasterizer";
}

// Lives on the worker thread; keeps the open document of the last PDF.
class QtPdfRasterizer::Worker : public QObject {
 public:
  ProofImagePtr render(int pageIndex, const PdfBytes& pdf) {
    if (!pdf || pdf->isEmpty()) return nullptr;
    // Compares the pointer, not the content. Holding openBytes_ keeps the old array alive, so a
    // new PDF cannot turn up at the same address.
    if (pdf != openBytes_) {
      // The document reads from the buffer, so it has to go first.
      document_.reset();
      buffer_.reset();
      openBytes_ = pdf;
      buffer_ = std::make_unique<QBuffer>();
      buffer_->setData(*pdf);
      buffer_->open(QIODevice::ReadOnly);
      document_ = std::make_unique<QPdfDocument>();
      document_->load(buffer_.get());
      if (document_->status() != QPdfDocument::Status::Ready) {
        logDebug(kLogName, QStringLiteral("could not open a PDF of %1 bytes").arg(pdf->size()));
        // openBytes_ stays set, so later pages of the same broken PDF get null without another
        // load.
        document_.reset();
      }
    }
    if (!document_ || pageIndex < 0 || pageIndex >= document_->pageCount()) return nullptr;
    const QSizeF points = document_->pagePointSize(pageIndex);
    // PDF points are 1/72 inch: a page of 595 x 842 points becomes 1240 x 1754 pixels.
    const QSize pixels(static_cast<int>(std::lround(points.width() * kProofDpi / 72.0)),
                       static_cast<int>(std::lround(points.height() * kProofDpi / 72.0)));
    const QImage drawn = document_->render(pageIndex, pixels);
    if (drawn.isNull()) return nullptr;
    // QtPdf leaves unpainted paper transparent: the preview shows it white.
    QImage paper(drawn.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
      QPainter painter(&paper);
      painter.drawImage(0, 0, drawn);
    }
    auto proof = std::make_shared<ProofImage>();
    proof->image = std::move(paper);
    return proof;
  }

 private:
  PdfBytes openBytes_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QPdfDocument> document_;
};

struct QtPdfRasterizer::Impl {
  QThread thread;
  Worker* worker = nullptr;
  QObject context;  // answers go through it, on the thread that made the rasterizer
};

QtPdfRasterizer::QtPdfRasterizer() : impl_(std::make_unique<Impl>()) {
  impl_->thread.setObjectName(QStringLiteral("PageRasterizer"));
  impl_->worker = new Worker;
  impl_->worker->moveToThread(&impl_->thread);
  // The worker belongs to the other thread, so it is deleted there as the thread finishes.
  QObject::connect(&impl_->thread, &QThread::finished, impl_->worker, &QObject::deleteLater);
  impl_->thread.start();
}

QtPdfRasterizer::~QtPdfRasterizer() {
  impl_->thread.quit();
  // Blocks until a drawing in progress ends, so the worker cannot run on after impl_ and its
  // context are gone.
  impl_->thread.wait();
}

void QtPdfRasterizer::renderPage(int pageIndex, const PdfBytes& pdf, Done done) {
  QPointer<QObject> context(&impl_->context);
  Worker* worker = impl_->worker;
  QMetaObject::invokeMethod(
      worker,
      [worker, pageIndex, pdf, context, done = std::move(done)]() mutable {
        ProofImagePtr image = worker->render(pageIndex, pdf);
        if (!context) return;
        QMetaObject::invokeMethod(
            context.data(), [image, done = std::move(done)] { done(image); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

TimeLimitedRasterizer::TimeLimitedRasterizer(std::shared_ptr<PageRasterizer> inner, std::shared_ptr<TimerSource> timers,
                                             int limitMs)
    : inner_(std::move(inner)), timers_(std::move(timers)), limitMs_(limitMs) {}

void TimeLimitedRasterizer::renderPage(int pageIndex, const PdfBytes& pdf, Done done) {
  struct Request {
    Done done;
    bool answered = false;
    std::unique_ptr<Timer> limit;
  };
  auto request = std::make_shared<Request>();
  request->done = std::move(done);
  // The inner renderer's answer keeps the request alive; the limit only looks.
  std::weak_ptr<Request> weak = request;
  // Started before the drawing is requested, so time spent queued behind other pages counts too. A
  // strong pointer here would form a cycle: request, timer, callback, request.
  request->limit = timers_->startSingleShot(limitMs_, [weak, pageIndex, limit = limitMs_] {
    const std::shared_ptr<Request> request = weak.lock();
    if (!request || request->answered) return;
    request->answered = true;
    logDebug(kLogName, QStringLiteral("page %1 not drawn within %2 ms").arg(pageIndex).arg(limit));
    request->done(nullptr);
  });
  inner_->renderPage(pageIndex, pdf, [request](ProofImagePtr image) {
    // The flag is a plain bool, so the timer and the inner renderer must answer on the same
    // thread.
    if (request->answered) {
      if (image) image->dispose();
      return;
    }
    request->answered = true;
    request->limit.reset();
    request->done(std::move(image));
  });
}

}  // namespace tellwick::workspace
