/*
 * Draws PDF pages away from the calling thread and brings each answer back to it. A request is
 * queued to a worker object on its own thread, which reuses its open document while the same
 * buffer is asked for, and the picture returns through a queued call on a context object. Poppler
 * is plugged in as the opener, and the time limit wraps another renderer and lets the first of
 * picture or timer answer.
 */
#include "features/workspace/domain/usecases/page_rasterizer.h"

#include <QPointer>
#include <QThread>

#include "platform/log/debug_log.h"
#include "platform/pdf/pdf_rasterizer.h"

namespace tellwick::workspace {

namespace {
constexpr char kLogName[] = "PageRasterizer";
}

// Lives on the worker thread; keeps the open document of the last PDF.
class ThreadedPdfRasterizer::Worker : public QObject {
 public:
  explicit Worker(Opener opener) : opener_(std::move(opener)) {}

  ProofImagePtr render(int pageIndex, const PdfBytes& pdf) {
    if (!pdf || pdf->isEmpty()) return nullptr;
    // Compares the shared pointers, not the bytes, so an equal copy is opened again. Holding the
    // buffer keeps its address from being reused by a newer PDF, and storing it before the open
    // means a PDF that failed to open is not tried again for each page.
    if (pdf != openBytes_) {
      document_.reset();
      openBytes_ = pdf;
      document_ = opener_(*pdf);
      if (!document_) logDebug(kLogName, QStringLiteral("could not open a PDF of %1 bytes").arg(pdf->size()));
    }
    if (!document_ || pageIndex < 0 || pageIndex >= document_->pageCount()) return nullptr;
    QImage drawn = document_->render(pageIndex);
    if (drawn.isNull()) return nullptr;
    auto proof = std::make_shared<ProofImage>();
    proof->image = std::move(drawn);
    return proof;
  }

 private:
  Opener opener_;
  PdfBytes openBytes_;
  std::unique_ptr<OpenPdf> document_;
};

struct ThreadedPdfRasterizer::Impl {
  QThread thread;
  Worker* worker = nullptr;
  QObject context;  // answers go through it, on the thread that made the rasterizer
};

ThreadedPdfRasterizer::ThreadedPdfRasterizer(Opener opener) : impl_(std::make_unique<Impl>()) {
  impl_->thread.setObjectName(QStringLiteral("PageRasterizer"));
  impl_->worker = new Worker(std::move(opener));
  impl_->worker->moveToThread(&impl_->thread);
  // The worker belongs to the thread, so its deletion is tied to the thread's end instead of being
  // done from the owner's side.
  QObject::connect(&impl_->thread, &QThread::finished, impl_->worker, &QObject::deleteLater);
  impl_->thread.start();
}

ThreadedPdfRasterizer::~ThreadedPdfRasterizer() {
  // A page being drawn is finished before wait() returns. Only then may impl_ go, since the
  // running call still uses the worker and looks at the context.
  impl_->thread.quit();
  impl_->thread.wait();
}

void ThreadedPdfRasterizer::renderPage(int pageIndex, const PdfBytes& pdf, Done done) {
  // Once the context is destroyed, Qt drops the answers still queued to it, so `done` is not
  // called after the rasterizer is gone.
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

namespace {

class PopplerPdf final : public ThreadedPdfRasterizer::OpenPdf {
 public:
  explicit PopplerPdf(std::unique_ptr<pdf::PdfRasterizer> document) : document_(std::move(document)) {}
  int pageCount() const override { return document_->pageCount(); }
  QImage render(int pageIndex) override { return document_->render(pageIndex, kProofDpi); }

 private:
  std::unique_ptr<pdf::PdfRasterizer> document_;
};

}  // namespace

PopplerRasterizer::PopplerRasterizer()
    : ThreadedPdfRasterizer([](const QByteArray& bytes) -> std::unique_ptr<OpenPdf> {
        std::unique_ptr<pdf::PdfRasterizer> document = pdf::PdfRasterizer::open(bytes);
        if (!document) return nullptr;
        return std::make_unique<PopplerPdf>(std::move(document));
      }) {}

TimeLimitedRasterizer::TimeLimitedRasterizer(std::shared_ptr<PageRasterizer> inner, std::shared_ptr<TimerSource> timers,
                                             int limitMs)
    : inner_(std::move(inner)), timers_(std::move(timers)), limitMs_(limitMs) {}

void TimeLimitedRasterizer::renderPage(int pageIndex, const PdfBytes& pdf, Done done) {
  struct Request {
    Done done;
    bool answered = false;
    std::unique_ptr<Timer> limit;
  };
  // The timer is stored before the inner renderer is asked, so an answer given at once still finds
  // it to reset. `answered` has no lock: the timer and the inner answer must arrive on the same
  // thread.
  auto request = std::make_shared<Request>();
  request->done = std::move(done);
  // The inner renderer's answer keeps the request alive; the limit only looks.
  std::weak_ptr<Request> weak = request;
  request->limit = timers_->startSingleShot(limitMs_, [weak, pageIndex, limit = limitMs_] {
    const std::shared_ptr<Request> request = weak.lock();
    if (!request || request->answered) return;
    request->answered = true;
    logDebug(kLogName, QStringLiteral("page %1 not drawn within %2 ms").arg(pageIndex).arg(limit));
    request->done(nullptr);
  });
  inner_->renderPage(pageIndex, pdf, [request](ProofImagePtr image) {
    if (request->answered) {
      if (image) image->dispose();
      return;
    }
    // Set before `done` runs, so whatever the callback sets off cannot lead to a second answer.
    request->answered = true;
    request->limit.reset();
    request->done(std::move(image));
  });
}

}  // namespace tellwick::workspace
