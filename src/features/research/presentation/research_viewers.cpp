/*
 * Builds the widget that shows one research file, chosen by media type: a zoomable image, PDF
 * pages or plain text. Image and text files are read, and PDFs opened, on a worker that touches no
 * widget; a QFutureWatcher brings the result back to the UI thread, where the widget is filled. A
 * failure becomes text shown in place of the content. Each viewer can say whether it has settled,
 * shown or failed. Long text goes in over several turns of the event loop, so it is visible before
 * it is complete.
 */
#include "features/research/presentation/research_viewers.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

#include "core/widgets/form_controls.h"
#include "features/research/domain/research_text.h"
#include "features/research/presentation/scaled_png_reader.h"

namespace tellwick::research {

namespace {

QLabel* centredMessage(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("researchMessage"));
  // QLabel would otherwise guess the format, and a file name or media type containing tags would
  // be drawn as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

QToolButton* zoomButton(const QString& icon, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(formIcon(icon, parent->palette().color(QPalette::WindowText), 20));
  button->setIconSize(QSize(20, 20));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  return button;
}

// A large file without the end marker in its last kilobyte is damaged: the
// PDF library would scan all of it for objects, for seconds, before failing.
bool hasPdfEnd(const QString& path) {
  constexpr qint64 kRepairableSize = 32LL * 1024 * 1024;
  constexpr qint64 kTail = 1024;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Smaller files go to the PDF library unchecked, marker or not, as scanning them for objects is
  // affordable. Past this line the file is longer than the tail, so the seek below cannot go
  // negative.
  if (file.size() <= kRepairableSize) return true;
  if (!file.seek(file.size() - kTail)) return false;
  return file.read(kTail).contains("%%EOF");
}

}  // namespace

DecodedImage decodeResearchImage(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return {QImage(), QStringLiteral("Image file not found")};
  QImageReader reader(path);
  // In Qt 6 this is a static setting: it holds for the image readers of the whole process, not for
  // this one alone.
  reader.setAllocationLimit(kImageAllocationLimitMb);
  reader.setAutoTransform(true);
  // Taken without decoding the pixels. A format that reports no size leaves oversize false, and
  // the check after the decode brings the image down instead.
  const QSize size = reader.size();
  const bool oversize = size.isValid() && (size.width() > kMaxImageSide || size.height() > kMaxImageSide);
  // The pixel count is multiplied in 64 bits because two int sides can pass the int range: 50000
  // by 50000 is 2,500,000,000.
  if (oversize && isPngFile(path)) {
    // Qt's PNG reader decodes the whole picture before it scales, past the limit: the rows are averaged down as read.
    if (qint64(size.width()) * size.height() > kMaxScaledPngPixels) return {QImage(), QStringLiteral("Failed to load image")};
    QImage image = readScaledPng(path, QSize(kMaxImageSide, kMaxImageSide), kImageAllocationLimitMb);
    if (image.isNull()) return {QImage(), QStringLiteral("Failed to load image")};
    return {std::move(image), QString()};
  }
  // Keeps the proportions: 12000 by 6000 becomes 8192 by 4096. The box is square, so a quarter
  // turn from the image's orientation data still leaves both sides within the limit.
  if (oversize) reader.setScaledSize(size.scaled(kMaxImageSide, kMaxImageSide, Qt::KeepAspectRatio));
  QImage image = reader.read();
  // A scaled size is set only for an oversize image, so a failed read of a normal one is not tried
  // again.
  if (image.isNull() && reader.scaledSize().isValid()) {
    // Some readers scale through a full-size 32-bit copy, which the limit refuses; the image's
    // own format may still fit (a large scan in one bit per pixel), and is scaled afterwards.
    QImageReader plain(path);
    plain.setAllocationLimit(kImageAllocationLimitMb);
    plain.setAutoTransform(true);
    image = plain.read();
  }
  if (image.isNull()) return {QImage(), QStringLiteral("Failed to load image")};
  // Catches the images not scaled while decoding: those that reported no size and those read by
  // the second reader.
  if (image.width() > kMaxImageSide || image.height() > kMaxImageSide) {
    image = image.scaled(kMaxImageSide, kMaxImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return {std::move(image), QString()};
}

// ---- Images ----

ResearchImageViewer::ResearchImageViewer(const QString& path, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("researchImageViewer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 4, 8, 4);
  bar->addStretch();
  zoomOut_ = zoomButton(QStringLiteral("zoom_out"), QStringLiteral("Zoom out"), this);
  reset_ = zoomButton(QStringLiteral("fit_screen"), QStringLiteral("Reset zoom"), this);
  zoomIn_ = zoomButton(QStringLiteral("zoom_in"), QStringLiteral("Zoom in"), this);
  for (QToolButton* b : {zoomOut_, reset_, zoomIn_}) {
    // Zooming by button waits until onDecoded has an image to scale.
    b->setEnabled(false);
    bar->addWidget(b);
  }
  column->addLayout(bar);
  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  view_ = new QGraphicsView(body);
  view_->setObjectName(QStringLiteral("researchImageView"));
  view_->setScene(new QGraphicsScene(view_));
  view_->setDragMode(QGraphicsView::ScrollHandDrag);
  view_->setTransformationAnchor(QGraphicsView::AnchorViewCenter);
  view_->setFrameShape(QFrame::NoFrame);
  // The wheel arrives at the viewport, not at the view, so the filter has to sit there.
  view_->viewport()->installEventFilter(this);
  message_ = centredMessage(QStringLiteral("Loading image"), body);
  stack_->addWidget(message_);
  stack_->addWidget(view_);
  column->addWidget(body, 1);
  connect(zoomIn_, &QToolButton::clicked, this, &ResearchImageViewer::zoomIn);
  connect(zoomOut_, &QToolButton::clicked, this, &ResearchImageViewer::zoomOut);
  connect(reset_, &QToolButton::clicked, this, &ResearchImageViewer::resetZoom);
  // Connected before the future is set, so that a decode which ends at once is not missed. The
  // worker gets its own copy of the path.
  connect(&watcher_, &QFutureWatcherBase::finished, this, &ResearchImageViewer::onDecoded);
  watcher_.setFuture(QtConcurrent::run([path] { return decodeResearchImage(path); }));
}

ResearchImageViewer::~ResearchImageViewer() {
  // The link is cut first so that onDecoded cannot run on a viewer being destroyed; then the
  // destructor blocks until the decode ends.
  watcher_.disconnect();
  watcher_.waitForFinished();
}

// Also returns "Loading image" while the decode runs, as the message is the stack's first page and
// so the current one.
QString ResearchImageViewer::message() const { return stack_->currentWidget() == message_ ? message_->text() : QString(); }

void ResearchImageViewer::showMessage(const QString& text) {
  message_->setText(text);
  stack_->setCurrentWidget(message_);
}

void ResearchImageViewer::onDecoded() {
  const DecodedImage decoded = watcher_.future().result();
  if (!decoded.error.isEmpty()) {
    showMessage(decoded.error);
  } else {
    imageSize_ = decoded.image.size();
    // The worker hands over a QImage and the pixmap is made here, since QPixmap belongs to the UI
    // thread.
    item_ = view_->scene()->addPixmap(QPixmap::fromImage(decoded.image));
    item_->setTransformationMode(Qt::SmoothTransformation);
    view_->scene()->setSceneRect(item_->boundingRect());
    stack_->setCurrentWidget(view_);
    loaded_ = true;
    for (QToolButton* b : {zoomOut_, reset_, zoomIn_}) b->setEnabled(true);
    applyScale();
  }
  finished_ = true;
  emit finished();
}

void ResearchImageViewer::applyScale() {
  // scale_ may already have changed: a zoom asked for before the image is there takes effect when
  // onDecoded calls this.
  if (!item_) return;
  const QSizeF room = view_->viewport()->size();
  const QSizeF image = item_->boundingRect().size();
  // Scale 1 fits the whole image inside the view (never enlarged).
  double fit = 1.0;
  if (room.width() > 0 && room.height() > 0 && image.width() > 0 && image.height() > 0) {
    // An image of 4000 by 3000 in a view of 1000 by 600 gives min(1, 0.25, 0.2) = 0.2, and at
    // scale 1.5 it is drawn at 0.3. One of 200 by 100 keeps 1.0. The transform is replaced, not
    // multiplied, so repeated calls do not add up.
    fit = std::min({1.0, room.width() / image.width(), room.height() / image.height()});
  }
  view_->setTransform(QTransform::fromScale(fit * scale_, fit * scale_));
}

void ResearchImageViewer::zoomIn() {
  // Steps of 0.5 are exact in binary, so the scale lands on the limits: 4.5 goes to 5.0 and stays
  // there.
  scale_ = std::min(kMaxImageScale, scale_ + kImageScaleStep);
  applyScale();
}

void ResearchImageViewer::zoomOut() {
  scale_ = std::max(kMinImageScale, scale_ - kImageScaleStep);
  applyScale();
}

void ResearchImageViewer::resetZoom() {
  scale_ = 1.0;
  applyScale();
  if (item_) view_->centerOn(item_);
}

bool ResearchImageViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport() && event->type() == QEvent::Wheel && loaded_) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->angleDelta().y() > 0) zoomIn();
    if (wheel->angleDelta().y() < 0) zoomOut();
    // Taken even when the wheel moved only sideways; otherwise the view would scroll as well as
    // zoom. Before the image is loaded the event passes on.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ResearchImageViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The fit depends on the viewport, so it is worked out again at the same zoom.
  applyScale();
}

// ---- PDF ----

namespace {

// The file as the writer knows it: its item's name with the stored file's
// extension, never the stored file's own name (an id).
QString shownFileName(const QString& title, const QString& path) {
  const QString suffix = QFileInfo(path).suffix();
  // With a blank title the stored file's name is the only one left to show.
  if (title.trimmed().isEmpty()) return QFileInfo(path).fileName();
  // For a stored "17.pdf", the title "Tax report" becomes "Tax report.pdf", while "Scan.PDF" is
  // kept as it is.
  if (suffix.isEmpty() || title.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive)) return title;
  return title + QLatin1Char('.') + suffix;
}

}  // namespace

ResearchPdfViewer::ResearchPdfViewer(const QString& path, const QString& title, QWidget* parent)
    : QWidget(parent), path_(path), fileName_(shownFileName(title, path)) {
  setObjectName(QStringLiteral("researchPdfViewer"));
  setAccessibleName(title);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  // Settled inside the constructor, before a caller could connect, so finished() is not emitted;
  // isFinished() is already true.
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    showCard(QStringLiteral("broken_image"), {QStringLiteral("PDF file not found")});
    shown_ = QStringLiteral("missing");
    return;
  }
  shown_ = QStringLiteral("loading");
  loading_ = centredMessage(QStringLiteral("Loading PDF"), this);
  fill->addWidget(loading_);
  connect(&watcher_, &QFutureWatcherBase::finished, this, &ResearchPdfViewer::onOpened);
  // Opened on a worker, then handed to the UI thread, where the view shows it.
  QThread* ui = thread();
  watcher_.setFuture(QtConcurrent::run([path, ui]() -> QPdfDocument* {
    // A null result stands for every failure: no end marker in a large file, a load error or no
    // pages.
    if (!hasPdfEnd(path)) return nullptr;
    auto* document = new QPdfDocument;
    if (document->load(path) != QPdfDocument::Error::None || document->pageCount() <= 0) {
      delete document;
      return nullptr;
    }
    // An object can be moved only from the thread it lives in and only without a parent, so the
    // worker does this last and onOpened sets the parent.
    document->moveToThread(ui);
    return document;
  }));
}

ResearchPdfViewer::~ResearchPdfViewer() {
  watcher_.disconnect();
  // While the worker runs, the document it will return has no owner, since onOpened is cut off. It
  // is waited for and deleted here; a null result is harmless.
  if (watcher_.isRunning()) {
    watcher_.waitForFinished();
    delete watcher_.future().result();
  }
}

void ResearchPdfViewer::onOpened() {
  document_ = watcher_.future().result();
  // Deleting the label also takes it out of the layout, leaving the room to the card or the pages.
  delete loading_;
  loading_ = nullptr;
  if (!document_) {
    showCard(QStringLiteral("picture_as_pdf"),
             {QStringLiteral("PDF Document"), fileName_, QStringLiteral("This PDF could not be opened.")});
    shown_ = QStringLiteral("failed");
    emit finished();
    return;
  }
  // The document goes before the view that shows it: the view still hears the document close.
  document_->setParent(this);
  view_ = new QPdfView(this);
  view_->setObjectName(QStringLiteral("researchPdfView"));
  view_->setDocument(document_);
  view_->setPageMode(QPdfView::PageMode::MultiPage);
  view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  layout()->addWidget(view_);
  shown_ = QStringLiteral("pages");
  emit finished();
}

int ResearchPdfViewer::pageCount() const { return document_ && view_ ? document_->pageCount() : 0; }

// Needs the layout that the constructor installs first, as the card is added to it.
void ResearchPdfViewer::showCard(const QString& icon, const QStringList& lines) {
  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("researchPdfCard"));
  auto* column = new QVBoxLayout(card);
  column->addStretch();
  column->addWidget(formIconLabel(icon, 64, card), 0, Qt::AlignHCenter);
  for (const QString& line : lines) column->addWidget(centredMessage(line, card));
  column->addStretch();
  layout()->addWidget(card);
}

// ---- Text ----

ResearchTextViewer::ResearchTextViewer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("researchTextViewer"));
  stack_ = new QStackedLayout(this);
  message_ = centredMessage(QStringLiteral("Loading research file"), this);
  editor_ = new QPlainTextEdit(this);
  editor_->setObjectName(QStringLiteral("researchText"));
  editor_->setReadOnly(true);
  // Set after setReadOnly, which puts in interaction flags of its own and would drop keyboard
  // selection.
  editor_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  editor_->setFrameShape(QFrame::NoFrame);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  mono.setStyleHint(QFont::Monospace);
  mono.setFixedPitch(true);
  editor_->setFont(mono);
  // The application's style sheet names a text font for its editors; this one stays monospaced.
  editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { font-family: \"JetBrains Mono\", \"DejaVu Sans Mono\", monospace; }"));
  editor_->document()->setDocumentMargin(24);
  stack_->addWidget(message_);
  stack_->addWidget(editor_);
}

ResearchTextViewer* ResearchTextViewer::forText(const QString& text, QWidget* parent) {
  auto* viewer = new ResearchTextViewer(parent);
  // textShown(), and finished() for a text that fits the first part, are emitted before the caller
  // holds the viewer. Callers should ask isLoaded() and isFinished() as well as connect.
  viewer->show(text);
  return viewer;
}

ResearchTextViewer* ResearchTextViewer::forFile(const QString& path, QWidget* parent) {
  auto* viewer = new ResearchTextViewer(parent);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    viewer->showError(QStringLiteral("File not found"));
    return viewer;
  }
  // Belongs to the viewer, so a viewer closed early takes the watcher along and the result is
  // dropped. The worker holds only a copy of the path and does not depend on either.
  auto* watcher = new QFutureWatcher<Result<QString, QString>>(viewer);
  connect(watcher, &QFutureWatcherBase::finished, viewer, [viewer, watcher] {
    const auto read = watcher->future().result();
    if (read.ok()) {
      viewer->show(read.value());
    } else {
      viewer->showError(read.error());
    }
  });
  watcher->setFuture(QtConcurrent::run([path] { return readResearchTextFile(path); }));
  return viewer;
}

QString ResearchTextViewer::message() const { return stack_->currentWidget() == message_ ? message_->text() : QString(); }

namespace {
// The document takes about 80 ms per megabyte: the first screens go in at
// once, the rest in parts that each keep the window responsive.
constexpr qsizetype kFirstTextPart = 64 * 1024;
// At that rate, 128K characters of one byte each cost about 10 ms a turn, and a 10 MB text takes
// about 80 turns.
constexpr qsizetype kTextPart = 128 * 1024;
}  // namespace

void ResearchTextViewer::show(const QString& text) {
  // Line height 1.5, set before the text goes in so that every block takes it as it is made
  // (merging it afterwards walks every block of a 10 MB file once more).
  QTextDocument* document = editor_->document();
  // Otherwise each part put in would be recorded for an undo that a read-only view does not offer.
  document->setUndoRedoEnabled(false);
  document->clear();
  QTextCursor cursor(document);
  QTextBlockFormat spacing;
  spacing.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  cursor.setBlockFormat(spacing);
  pending_ = text;
  pendingAt_ = 0;
  appendPart(kFirstTextPart);
  // The first insertion happens where the editor's cursor stands in the empty document and pushes
  // it to the end, so it is brought back to the top.
  editor_->moveCursor(QTextCursor::Start);
  stack_->setCurrentWidget(editor_);
  loaded_ = true;
  emit textShown();
  // Adds the next part within this same call; the timers start after it. A text that ended with
  // the first part, or an empty one, is finished here at once.
  appendRest();
}

// Appends about `size` characters more, up to the end of a line where one is near.
void ResearchTextViewer::appendPart(qsizetype size) {
  qsizetype end = std::min(pending_.size(), pendingAt_ + size);
  if (end < pending_.size()) {
    // From 0 with a size of 65536, a line end at 65600 moves the cut to 65601. The search result
    // counts only within one more size, so a part ending at a line holds at most twice the size. A
    // longer line is cut in the middle, and the next part continues the same block.
    const qsizetype newline = pending_.indexOf(QLatin1Char('\n'), end);
    if (newline >= 0 && newline - end < size) end = newline + 1;
  }
  // A surrogate pair stays whole.
  if (end < pending_.size() && end > pendingAt_ && pending_.at(end - 1).isHighSurrogate()) ++end;
  // A cursor of its own, so that adding text leaves the editor's cursor and selection to the
  // reader.
  QTextCursor cursor(editor_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(pending_.mid(pendingAt_, end - pendingAt_));
  pendingAt_ = end;
}

// Each call adds one part and queues the next, until a call finds nothing left and reports the
// end. The timer is bound to this viewer, so destroying it ends the chain.
void ResearchTextViewer::appendRest() {
  if (pendingAt_ < pending_.size()) {
    appendPart(kTextPart);
    // After the events that came meanwhile, painting among them.
    QTimer::singleShot(0, this, &ResearchTextViewer::appendRest);
    return;
  }
  pending_.clear();
  finished_ = true;
  emit finished();
}

void ResearchTextViewer::showError(const QString& error) {
  message_->setText(error);
  stack_->setCurrentWidget(message_);
  // loaded_ stays false, which tells a failed viewer from one whose text is in.
  finished_ = true;
  emit finished();
}

QWidget* buildResearchViewer(const QString& mediaType, const QString& path, const QString& title,
                             const QString& content, QWidget* parent) {
  // The type is matched with regard to case, and the part after "image/" is not looked at: a
  // format that cannot be decoded still gets the image viewer, which reports the failure.
  if (mediaType.startsWith(QLatin1String("image/"))) return new ResearchImageViewer(path, parent);
  if (mediaType == QLatin1String("application/pdf")) return new ResearchPdfViewer(path, title, parent);
  if (mediaType.startsWith(QLatin1String("text/"))) {
    // A clipped page keeps its text in the document itself.
    if (path.isEmpty() && !content.isEmpty()) return ResearchTextViewer::forText(content, parent);
    // A named file wins over the stored text. With neither, the empty path leads to "File not
    // found".
    return ResearchTextViewer::forFile(path, parent);
  }
  return centredMessage(QStringLiteral("Unsupported media type: ") + mediaType, parent);
}

}  // namespace tellwick::research
