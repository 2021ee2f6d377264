/*
 * Previews an export page by page: simulated pages show at once, and for a PDF a compile into
 * memory replaces them when it succeeds. pdf_ decides the mode: while it is null, pages and
 * position come from state_, afterwards from the document and compiledPage_. Buttons, arrow keys
 * and swipes change the position and end in refresh(), which brings the page, label, buttons and
 * frame up to date. DeviceFrame fits and shadows the page, and PageRenderer, its child, paints it.
 * push() lays the screen over a window; closePage() hides it again and gives the focus back.
 */
#include "features/export/presentation/export_preview_screen.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/current_theme.h"
#include "core/utils/responsive.h"
#include "core/widgets/covering_focus.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/export/presentation/compile_preset_step.h"
#include "core/widgets/home_style.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::exporting {

namespace {

// Only the last moves of a drag tell how fast it ended.
constexpr qint64 kSwipeWindowMs = 100;
// In pixels per second, compared without its sign: 40 px in 100 ms is 400 and turns a page, 5 px
// in 100 ms is 50 and does not.
constexpr double kSwipeMinVelocity = 100;

QColor devicePageInk() { return QColor(0, 0, 0, int(std::lround(0.87 * 255))); }

QFont devicePageFont(double pixels, bool bold = false, bool italic = false) {
  QFont font = QApplication::font();
  // Sized in pixels, not points, so the text keeps its proportion to the pixel margins and line
  // heights used in paintEvent().
  font.setPixelSize(int(std::lround(pixels)));
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QFrame* devicePageDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  QPalette pal = line->palette();
  // A plain HLine frame is drawn in the WindowText colour, so the palette sets the line's colour.
  pal.setColor(QPalette::WindowText, currentAppTheme().colorScheme.outlineVariant);
  line->setPalette(pal);
  return line;
}

// Lays `text` out in `width` and draws at most `maxLines` lines from `top`,
// the last one cut with an ellipsis when more text follows; returns the height used.
double devicePageDrawLines(QPainter& painter, const QString& text, const QFont& font, double left, double top,
                        double width, double lineHeight, int maxLines) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  std::vector<std::pair<int, int>> lines;
  bool more = false;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // One line past the limit is laid out but not stored: its existence is the proof that text was
    // left over. With maxLines 6, a seventh line sets `more`, while a text of exactly six lines
    // ends at the invalid line above.
    if (int(lines.size()) == maxLines) {
      more = true;
      break;
    }
    lines.emplace_back(line.textStart(), line.textLength());
  }
  layout.endLayout();
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  double y = top;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    QString part = text.mid(lines[i].first, lines[i].second);
    // The last line is elided from its start to the end of the whole text, not just its own part.
    // Its own part already fits the width, so eliding that alone would add no ellipsis.
    if (more && i + 1 == lines.size()) part = metrics.elidedText(text.mid(lines[i].first), Qt::ElideRight, width);
    // Centres the font in the line: with lineHeight 16.5, a font height of 13 and an ascent of 10,
    // the baseline lies 1.75 + 10 = 11.75 px below y.
    const double baseline = y + (lineHeight - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(left, baseline), part.trimmed());
    y += lineHeight;
  }
  return y - top;
}

}  // namespace

// Speed in pixels per second at the end of a drag, negative to the left. For samples (time, x) of
// (0, 300), (50, 280), (120, 240) and (150, 210), the window reaches back to time 50, giving (210
// - 280) * 1000 / 100 = -700.
std::optional<double> horizontalDragVelocity(const std::vector<DragSample>& samples) {
  if (samples.size() < 2) return std::nullopt;
  const DragSample& last = samples.back();
  std::size_t first = samples.size() - 1;
  while (first > 0 && last.time - samples[first - 1].time <= kSwipeWindowMs) --first;
  // When the sample before the last is older than the window, it is used all the same. A pointer
  // held still before its release thus gives 0, since both samples have the same x.
  if (first == samples.size() - 1) first = samples.size() - 2;
  const qint64 dt = last.time - samples[first].time;
  // Samples with equal or reversed times give no speed, which also avoids a division by zero.
  if (dt <= 0) return std::nullopt;
  return (last.x - samples[first].x) * 1000.0 / double(dt);
}

// ---- DeviceFrame ----

DeviceFrame::DeviceFrame(DevicePreset device, QWidget* content, QWidget* parent)
    : QWidget(parent), device_(device), content_(content) {
  // The frame becomes the content's parent, so it owns it and can place it in its own coordinates.
  content_->setParent(this);
}

void DeviceFrame::setDevice(DevicePreset device) {
  device_ = device;
  content_->setGeometry(pageRect());
  update();
}

void DeviceFrame::setPageShape(std::optional<QSizeF> shape) {
  // An empty or negative shape counts as none, so pageRect() never divides by a zero height and
  // falls back to the device's ratio.
  if (shape && !(shape->width() > 0 && shape->height() > 0)) shape.reset();
  shape_ = shape;
  content_->setGeometry(pageRect());
  update();
}

// The largest rectangle of the wanted ratio that fits, centred and moved up 2 px. In a 416 x 616
// widget with ratio 0.5, the full width of 400 would need a height of 800, so the height is capped
// at 600 and the width becomes 300, placed at (58, 6).
QRect DeviceFrame::pageRect() const {
  const DevicePresetInfo& info = devicePresetInfo(device_);
  const double ratio = shape_ ? shape_->width() / shape_->height() : info.width / info.height;
  const double room = 16;  // for the shadow
  // At least 1, so a widget smaller than the shadow's room still gives a positive size.
  const double w = std::max(1.0, width() - room);
  const double h = std::max(1.0, height() - room);
  double fw = w;
  double fh = fw / ratio;
  if (fh > h) {
    fh = h;
    fw = fh * ratio;
  }
  return QRectF((width() - fw) / 2, (height() - fh) / 2 - 2, fw, fh).toAlignedRect();
}

void DeviceFrame::resizeEvent(QResizeEvent*) { content_->setGeometry(pageRect()); }

void DeviceFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF page = pageRect();
  QColor shadow = currentAppTheme().colorScheme.shadow;
  // A blurred shadow of 12 px, 4 px down, at a quarter of the shadow colour.
  for (int i = 6; i >= 1; --i) {
    // Six stacked layers share the quarter: near the page all of them overlap, while at the rim
    // only the widest is left, which makes the soft edge. The lowest reaches 4 + 6 = 10 px below
    // the page, the space pageRect() leaves there when the page fills the height.
    shadow.setAlphaF(0.25 / 6.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawRoundedRect(page.translated(0, 4).adjusted(-i, -i, i, i), 4 + i, 4 + i);
  }
  // The white sheet is painted here, since PageRenderer fills a background only for a compiled
  // page.
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(page, 4, 4);
}

// ---- PageRenderer ----

PageRenderer::PageRenderer(const CompileSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void PageRenderer::setPage(const SimulatedPage& page) {
  page_ = page;
  setAccessibleName(QStringLiteral("Page %1").arg(page.pageNumber));
  update();
}

// A non-null image switches the renderer to the compiled page; a null one brings back the
// simulated page, which is kept in page_.
void PageRenderer::setCompiledPage(const QImage& image, int pageNumber) {
  compiled_ = image;
  if (!image.isNull()) setAccessibleName(QStringLiteral("Page %1").arg(pageNumber));
  update();
}

QString PageRenderer::pageNumberText() const {
  if (!compiled_.isNull()) return {};
  return settings_.includePageNumbers ? QString::number(page_.pageNumber) : QString();
}

QString PageRenderer::runningHead() const {
  if (!compiled_.isNull()) return {};
  // The first page carries no running head, and neither does a book without a custom title.
  return page_.pageNumber > 1 && settings_.customTitle ? *settings_.customTitle : QString();
}

void PageRenderer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QPainterPath clip;
  // The same 4 px radius as the frame's sheet, so a compiled page does not paint over the rounded
  // corners.
  clip.addRoundedRect(QRectF(rect()), 4, 4);
  painter.setClipPath(clip);
  if (!compiled_.isNull()) {
    // The file's own page: its numbers and heads are in it already.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(QRectF(rect()), compiled_);
    return;
  }
  const double left = 24;
  const double width = std::max(1.0, double(this->width()) - 48);
  const double bottom = height() - 32;
  // The running position down the page: each case draws at y and then moves it past what it drew
  // plus its own spacing.
  double y = 32;
  for (const SimulatedElement& element : page_.elements) {
    switch (element.type) {
      case SimulatedElementType::title: {
        painter.setPen(devicePageInk());
        painter.setFont(devicePageFont(24, true));
        // A title is centred in all the height that is left, so y then jumps to the bottom margin.
        // The max() keeps the box from getting a negative height when earlier elements have used
        // up the page.
        painter.drawText(QRectF(left, y, width, std::max(0.0, bottom - y)), Qt::AlignCenter | Qt::TextWordWrap,
                         element.text);
        y = bottom;
        break;
      }
      case SimulatedElementType::chapterHeading: {
        y += 16;
        const QFont font = devicePageFont(18, true);
        painter.setPen(devicePageInk());
        // The limit of 1000 lines means in practice that a heading is never shortened.
        y += devicePageDrawLines(painter, element.text, font, left, y, width, QFontMetricsF(font).height(), 1000);
        y += 8;
        break;
      }
      case SimulatedElementType::body: {
        const QFont font = devicePageFont(11);
        painter.setPen(devicePageInk());
        // A paragraph is a sample, not its full text: at most six lines of 16.5 px, so 99 px plus
        // the gap of 4.
        y += devicePageDrawLines(painter, element.text, font, left, y, width, 11 * 1.5, 6);
        y += 4;
        break;
      }
      case SimulatedElementType::sceneBreak: {
        y += 8;
        QFont font = devicePageFont(12);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        painter.setFont(font);
        painter.setPen(QColor(0x9E, 0x9E, 0x9E));
        const double h = QFontMetricsF(font).height();
        painter.drawText(QRectF(left, y, width, h), Qt::AlignHCenter | Qt::AlignVCenter, element.text);
        y += h + 8;
        break;
      }
      case SimulatedElementType::tocEntry: {
        y += 2;
        const QFont font = devicePageFont(12);
        painter.setPen(QColor(0x61, 0x61, 0x61));
        // The indent is taken off the width too, so entries end at the same right edge as the
        // other text; a long one is cut to a single line.
        y += devicePageDrawLines(painter, element.text, font, left + 16, y, width - 16, QFontMetricsF(font).height(), 1);
        y += 2;
        break;
      }
    }
  }
  if (const QString number = pageNumberText(); !number.isEmpty()) {
    const QFont font = devicePageFont(10);
    painter.setFont(font);
    painter.setPen(QColor(0x75, 0x75, 0x75));
    const double h = QFontMetricsF(font).height();
    // Drawn inside the 32 px bottom margin, ending 12 px above the edge, so it does not depend on
    // where the elements stopped.
    painter.drawText(QRectF(0, height() - 12 - h, this->width(), h), Qt::AlignCenter, number);
  }
  if (const QString head = runningHead(); !head.isEmpty()) {
    const QFont font = devicePageFont(9, false, true);
    painter.setFont(font);
    painter.setPen(QColor(0x9E, 0x9E, 0x9E));
    painter.drawText(QRectF(0, 12, this->width(), QFontMetricsF(font).height()), Qt::AlignCenter,
                     QFontMetricsF(font).elidedText(head, Qt::ElideRight, width));
  }
}

// ---- ExportPreviewScreen ----

ExportPreviewScreen::ExportPreviewScreen(ExportPreviewArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), state_(args_.settings, args_.documents) {
  const ThemeData theme = currentAppTheme();
  setAccessibleName(QStringLiteral("Export Preview"));
  // Lets the page hold the keyboard focus itself, which the arrow keys and Escape need to reach
  // keyPressEvent().
  setFocusPolicy(Qt::StrongFocus);
  // An opaque background, so the window's content does not show through when push() lays the page
  // over it.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, theme.colorScheme.surface);
  setPalette(pal);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // App bar.
  auto* bar = new QWidget(this);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 8, 8, 8);
  auto* back = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
  barRow->addWidget(back);
  auto* heading = new QLabel(QStringLiteral("Export Preview"), bar);
  projects::markAccessibleHeading(heading);
  heading->setFont(toFont(theme.textTheme.titleLarge));
  barRow->addWidget(heading);
  barRow->addStretch(1);
  auto* help = new IconButton(QStringLiteral("help_outline"), QStringLiteral("Help"), bar);
  barRow->addWidget(help);
  barRow->addSpacing(8);
  export_ = studioFilledButton(QStringLiteral("Export"), QStringLiteral("download"), bar);
  barRow->addWidget(export_);
  barRow->addSpacing(8);
  column->addWidget(bar);
  connect(back, &QAbstractButton::clicked, this, &ExportPreviewScreen::closePage);
  connect(help, &QAbstractButton::clicked, this,
          [this] { tutorials::showTutorial(this, tutorials::TutorialId::exportPreview); });
  connect(export_, &QPushButton::clicked, this, [this] {
    // Passes on the settings the preview was opened with; choosing a device here does not change
    // them. Without a callback the button does nothing.
    if (args_.onExport) args_.onExport(args_.settings);
  });

  // Device selector.
  auto* devices = new QWidget(this);
  devices_ = devices;
  auto* deviceRow = new QHBoxLayout(devices);
  deviceRow->setContentsMargins(16, 8, 16, 8);
  deviceRow->setSpacing(0);
  deviceRow->addWidget(styledLabel(QStringLiteral("Device:"), theme.textTheme.titleSmall, devices));
  deviceRow->addSpacing(12);
  std::vector<SegmentedButton::Segment> segments;
  deviceList_ = new QComboBox(devices);
  // Both selectors are filled in the order of allDevicePresets(), so an index from either one
  // leads back to its preset. refresh() also uses the preset's enum value as that index, so the
  // enum and the list must keep the same order.
  for (DevicePreset device : allDevicePresets()) {
    segments.push_back({devicePresetInfo(device).label, {}});
    deviceList_->addItem(devicePresetInfo(device).label);
  }
  deviceList_->setAccessibleName(QStringLiteral("Device"));
  deviceButtons_ = new SegmentedButton(segments, 0, devices);
  deviceRow->addWidget(deviceButtons_, 1);
  deviceRow->addWidget(deviceList_, 1);
  deviceList_->hide();
  column->addWidget(devices);
  connect(deviceButtons_, &SegmentedButton::selectionChanged, this,
          [this](int index) { selectDevice(allDevicePresets().at(index)); });
  // activated fires only when the user chooses, so the setCurrentIndex() in refresh() does not
  // come back here.
  connect(deviceList_, &QComboBox::activated, this, [this](int index) { selectDevice(allDevicePresets().at(index)); });
  column->addWidget(devicePageDivider(this));

  // Page area.
  area_ = new QWidget(this);
  area_->setObjectName(QStringLiteral("previewPageArea"));
  area_->setAttribute(Qt::WA_StyledBackground);
  area_->setStyleSheet(QStringLiteral("#previewPageArea{background:%1;}").arg(theme.colorScheme.surfaceContainerLow.name()));
  auto* areaLayout = new QVBoxLayout(area_);
  areaLayout->setContentsMargins(24, 24, 24, 24);
  // Made without a parent because DeviceFrame adopts it on the next line.
  renderer_ = new PageRenderer(args_.settings);
  frame_ = new DeviceFrame(state_.device(), renderer_, area_);
  areaLayout->addWidget(frame_);
  // Presses on the page reach the area too: the frame and the page ignore them.
  area_->installEventFilter(this);
  column->addWidget(area_, 1);
  column->addWidget(devicePageDivider(this));

  // Navigation.
  auto* nav = new QWidget(this);
  auto* navRow = new QHBoxLayout(nav);
  navRow->setContentsMargins(16, 8, 16, 8);
  navRow->setSpacing(0);
  navRow->addStretch(1);
  first_ = new IconButton(QStringLiteral("first_page"), QStringLiteral("First page"), nav);
  previous_ = new IconButton(QStringLiteral("chevron_left"), QStringLiteral("Previous page"), nav);
  next_ = new IconButton(QStringLiteral("chevron_right"), QStringLiteral("Next page"), nav);
  last_ = new IconButton(QStringLiteral("last_page"), QStringLiteral("Last page"), nav);
  pageLabel_ = styledLabel({}, theme.textTheme.titleSmall, nav);
  pageLabel_->setContentsMargins(16, 0, 16, 0);
  navRow->addWidget(first_);
  navRow->addWidget(previous_);
  navRow->addWidget(pageLabel_);
  navRow->addWidget(next_);
  navRow->addWidget(last_);
  navRow->addStretch(1);
  column->addWidget(nav);
  connect(first_, &QAbstractButton::clicked, this, [this] { goToPage(0); });
  connect(previous_, &QAbstractButton::clicked, this, &ExportPreviewScreen::previousPage);
  connect(next_, &QAbstractButton::clicked, this, &ExportPreviewScreen::nextPage);
  connect(last_, &QAbstractButton::clicked, this, [this] { goToPage(pageCount() - 1); });
  compileStatus_ = styledLabel({}, theme.textTheme.bodySmall, this);
  compileStatus_->setAlignment(Qt::AlignCenter);
  compileStatus_->setContentsMargins(16, 0, 16, 8);
  compileStatus_->setTextFormat(Qt::PlainText);
  compileStatus_->hide();
  column->addWidget(compileStatus_);
  // Fills in the simulated pages before the compile starts, so there is something to read while it
  // runs and if it fails.
  refresh();
  if (args_.compilePdf && args_.settings.format == ExportFormat::pdf) startCompile();
}

int ExportPreviewScreen::pageCount() const { return pdf_ ? pdf_->pageCount() : int(state_.pages().size()); }

void ExportPreviewScreen::startCompile() {
  // The status is set before the call, so a callback that runs at once can still replace or hide
  // it.
  compileStatus_->setText(QStringLiteral("Compiling the preview\u2026"));
  compileStatus_->show();
  std::weak_ptr<bool> alive = alive_;
  args_.compilePdf(args_.settings, [this, alive](std::optional<QByteArray> pdf) {
    // The compile may finish after the page is gone; the token is checked before anything touches
    // `this`.
    if (alive.expired()) return;
    showCompiled(std::move(pdf));
  });
}

void ExportPreviewScreen::showCompiled(std::optional<QByteArray> pdf) {
  // No bytes and empty bytes both count as a failed compile: pdf_ stays null and the simulated
  // pages remain.
  if (!pdf || pdf->isEmpty()) {
    compileStatus_->setText(QStringLiteral("The preview could not be compiled: the pages shown are an estimate."));
    return;
  }
  // Read from memory: the book's pages never go to a file of their own.
  pdfBytes_ = new QBuffer(this);
  // The data must be set before open(), as QBuffer ignores setData() while it is open. The
  // document reads from this buffer, so it belongs to the page rather than to this call.
  pdfBytes_->setData(*pdf);
  pdfBytes_->open(QIODevice::ReadOnly);
  auto* document = new QPdfDocument(this);
  // Returns false while the document is still loading and true once the outcome is dealt with,
  // good or bad. It is tried right after load() and, if that was too early, again on each status
  // change.
  const auto settle = [this, document] {
    const QPdfDocument::Status status = document->status();
    if (status != QPdfDocument::Status::Ready && status != QPdfDocument::Status::Error) return false;
    // A file without pages is treated as an error, since the code below asks for the shape of page
    // 0 and goToPage() clamps to pageCount() - 1.
    if (status == QPdfDocument::Status::Error || document->pageCount() < 1) {
      // Deleted later, because this may be running inside the document's own statusChanged signal.
      document->deleteLater();
      compileStatus_->setText(QStringLiteral("The preview could not be compiled: the pages shown are an estimate."));
      return true;
    }
    pdf_ = document;
    compileStatus_->hide();
    // The file's pages have one shape, whatever the device.
    devices_->hide();
    // Set before refresh(), because the page image is drawn at the size the renderer has after
    // this.
    frame_->setPageShape(pdf_->pagePointSize(0));
    compiledPage_ = 0;
    refresh();
    return true;
  };
  document->load(pdfBytes_);
  if (settle()) return;
  connect(document, &QPdfDocument::statusChanged, this, [settle, document, this] {
    // Once settled, the connection is dropped so that later status changes cannot handle the same
    // document twice.
    if (pdf_ != document && settle()) disconnect(document, &QPdfDocument::statusChanged, this, nullptr);
  });
}

QImage ExportPreviewScreen::renderCompiledPage(int index) const {
  // Drawn at the pixels the page takes on screen, sharp on a dense one.
  const qreal ratio = devicePixelRatioF();
  QSize size = renderer_->size();
  // Before the layout has placed the renderer its size says nothing useful, so the page is drawn
  // 600 px wide in its own proportion: 432 x 648 points give 600 x 900.
  if (size.width() < 50 || size.height() < 50) {
    const QSizeF points = pdf_->pagePointSize(index);
    size = QSize(600, int(std::lround(600 * points.height() / std::max(1.0, points.width()))));
  }
  // Rendered in device pixels and then marked with the ratio: a 400 x 600 page on a screen of
  // ratio 2 becomes an 800 x 1200 image that still counts as 400 x 600.
  QImage image = pdf_->render(index, size * ratio);
  image.setDevicePixelRatio(ratio);
  return image;
}

ExportPreviewScreen::~ExportPreviewScreen() {
  if (window_) window_->removeEventFilter(this);
}

ExportPreviewScreen* ExportPreviewScreen::push(QWidget* context, ExportPreviewArgs args) {
  QWidget* window = context->window();
  auto* page = new ExportPreviewScreen(std::move(args), window);
  page->window_ = window;
  // Noted before the page is shown and takes the focus, so closePage() can hand it back.
  page->previousFocus_ = QApplication::focusWidget();
  // The page is in no layout of the window, so it watches the window's resizes and follows them in
  // eventFilter().
  window->installEventFilter(page);
  page->setGeometry(window->rect());
  page->raise();
  page->cover_ = new CoveringFocus(page);
  page->show();
  return page;
}

bool ExportPreviewScreen::focusNextPrevChild(bool next) {
  // Tab goes round the page's own controls, never into the studio under it.
  if (cover_ && cover_->moveFocus(next)) return true;
  return QWidget::focusNextPrevChild(next);
}

void ExportPreviewScreen::closePage() {
  if (!isVisible() && !window_) return;
  hide();
  if (previousFocus_) previousFocus_->setFocus(Qt::OtherFocusReason);
  // Emitted while the page still exists, so a listener can use it.
  emit closed();
  // Only a page opened by push() deletes itself; an embedded one is just hidden and stays with its
  // parent. It is put off because the call can come from the page's own button or key handler.
  if (window_) deleteLater();
}

void ExportPreviewScreen::refresh() {
  const int count = pageCount();
  const int current = pdf_ ? compiledPage_ : state_.currentPage();
  if (pdf_) {
    renderer_->setCompiledPage(renderCompiledPage(current), current + 1);
  } else {
    renderer_->setPage(state_.pages().at(current));
  }
  pageLabel_->setText(QStringLiteral("Page %1 of %2").arg(current + 1).arg(count));
  // With a single page, current is 0 and count - 1 is 0, so all four buttons are disabled.
  first_->setEnabled(current > 0);
  previous_->setEnabled(current > 0);
  next_->setEnabled(current < count - 1);
  last_->setEnabled(current < count - 1);
  const int deviceIndex = int(state_.device());
  deviceButtons_->setSelectedIndex(deviceIndex);
  deviceList_->setCurrentIndex(deviceIndex);
  frame_->setDevice(state_.device());
}

void ExportPreviewScreen::goToPage(int index) {
  if (pdf_) {
    // The range is valid because pdf_ is set only for a document with at least one page.
    compiledPage_ = std::clamp(index, 0, pageCount() - 1);
  } else {
    state_.setCurrentPage(index);
  }
  refresh();
}

void ExportPreviewScreen::nextPage() {
  const int current = pdf_ ? compiledPage_ : state_.currentPage();
  // The check is needed although the button is disabled on the last page, since the right arrow
  // and a swipe come here too. There is no wrapping round.
  if (current < pageCount() - 1) goToPage(current + 1);
}

void ExportPreviewScreen::previousPage() {
  const int current = pdf_ ? compiledPage_ : state_.currentPage();
  if (current > 0) goToPage(current - 1);
}

void ExportPreviewScreen::selectDevice(DevicePreset device) {
  state_.selectDevice(device);
  refresh();
}

bool ExportPreviewScreen::event(QEvent* event) {
  // The arrows are the page's before any window shortcut sees them.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Escape) {
      // Accepting the override makes Qt deliver the key as an ordinary press, which then reaches
      // keyPressEvent().
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void ExportPreviewScreen::keyPressEvent(QKeyEvent* event) {
  if (event->isAutoRepeat() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    event->accept();  // a held key turns one page
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      previousPage();
      break;
    case Qt::Key_Right:
      nextPage();
      break;
    case Qt::Key_Escape:
      // Escape closes only a page opened by push(). An embedded one falls through to the base
      // class, which leaves the key unaccepted for the widgets around it.
      if (window_) {
        closePage();
        break;
      }
      [[fallthrough]];
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void ExportPreviewScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first showing offers the tutorial and takes the focus; showing the page again does
  // neither.
  if (started_) return;
  started_ = true;
  // Waits for the event loop so the showing is complete; the page may have been hidden by then,
  // hence the check.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    if (args_.tutorials) {
      tutorials::showTutorialIfNeeded(this, args_.tutorials, tutorials::TutorialId::exportPreview);
    }
    setFocus(Qt::OtherFocusReason);
  });
}

void ExportPreviewScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool mobile = breakpointOf(this) == Breakpoint::mobile;
  // Narrow windows get the drop-down list instead of the buttons. Only these two are switched, so
  // when a compiled file has hidden devices_, both stay out of sight with it.
  deviceButtons_->setVisible(!mobile);
  deviceList_->setVisible(mobile);
  const int margin = width() >= 600 ? 24 : 8;  // the area spans the page's width
  area_->layout()->setContentsMargins(margin, margin, margin, margin);
  // The file's page drawn again at its new size, once the layout has placed it.
  if (pdf_) {
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, this, [this, alive] {
      if (!alive.expired() && pdf_) refresh();
    });
  }
}

bool ExportPreviewScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) {
    setGeometry(window_->rect());
    // Not consumed, so the window still handles its own resize.
    return false;
  }
  if (watched == area_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        // A left press starts a new list, so samples from an earlier drag cannot affect the speed.
        dragSamples_ = {{qint64(mouse->timestamp()), mouse->position().x()}};
        dragging_ = true;
        break;
      }
      case QEvent::MouseMove: {
        if (!dragging_) break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        dragSamples_.push_back({qint64(mouse->timestamp()), mouse->position().x()});
        // Keeps the newest 32 samples, enough as only the end of the drag is measured, so a long
        // drag does not grow the list.
        if (dragSamples_.size() > 32) dragSamples_.erase(dragSamples_.begin());
        break;
      }
      case QEvent::MouseButtonRelease: {
        if (!dragging_) break;
        dragging_ = false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        dragSamples_.push_back({qint64(mouse->timestamp()), mouse->position().x()});
        const auto velocity = horizontalDragVelocity(dragSamples_);
        dragSamples_.clear();
        // Moving left gives a negative speed and turns forward, as with a paper page: -700 goes to
        // the next page, +700 to the previous one. Without a speed neither test passes.
        if (velocity && *velocity < -kSwipeMinVelocity) nextPage();
        if (velocity && *velocity > kSwipeMinVelocity) previousPage();
        break;
      }
      default:
        break;
    }
  }
  // Mouse events are only watched, not consumed, so they go on to the area as usual.
  return QWidget::eventFilter(watched, event);
}

}  // namespace tellwick::exporting
