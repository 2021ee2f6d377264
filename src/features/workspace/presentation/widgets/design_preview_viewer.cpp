/*
 * Shows the compiled book one page at a time and lets the user step, type or jump to another.
 * Input from the bar goes to the preview cubit, whose new state comes back through showState, and
 * that sets the controls and calls showPage when the page has changed. showPage takes a cached
 * picture or asks for one, with a request number that lets late answers be dropped. An overlay on
 * the frame carries progress, errors and the retry button while there is no picture. The theme
 * cubit is listened to separately, for the shape of the blank page.
 */
#include "features/workspace/presentation/widgets/design_preview_viewer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/widgets/form_controls.h"
#include "features/workspace/domain/usecases/design_page_geometry.h"

namespace tellwick::workspace {

double previewAspectRatio(const DesignTheme& theme, bool isTtrpg) {
  // The page the compile prints on, as the layout editor and promotion have it.
  const DesignPageGeometry page = designPageGeometry(theme, isTtrpg);
  // If either side is not positive, a 6 by 9 page stands in, which keeps zero out of the division
  // and out of the ratio handed to the frame.
  return page.width > 0 && page.height > 0 ? page.width / page.height : 6.0 / 9.0;
}

// ---- PageFrame ----

PageFrame::PageFrame(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(120, 160);
}

void PageFrame::setAspectRatio(double widthOverHeight) {
  // pageRect divides by this ratio, so a value of zero or less is dropped and the last one stays.
  if (widthOverHeight <= 0 || widthOverHeight == ratio_) return;
  ratio_ = widthOverHeight;
  update();
}

// A null image means no picture: the frame then paints a white page in the theme's shape, on which
// the overlay can lie.
void PageFrame::setImage(const QImage& image) {
  image_ = image;
  update();
}

QRect PageFrame::pageRect() const {
  const QRectF room = QRectF(rect()).adjusted(16, 16, -16, -16);
  if (room.width() <= 0 || room.height() <= 0) return {};
  // A page shown is drawn at its own shape, never stretched into the
  // theme's while a compile on another page size is under way.
  const double ratio =
      image_.isNull() || image_.height() <= 0 ? ratio_ : double(image_.width()) / double(image_.height());
  // Fits the width first and falls back to the height. In a frame 432 by 432 the room is 400 by
  // 400; at 6 to 9 the full width would need a height of 600, so the height becomes 400 and the
  // width about 267.
  double w = room.width();
  double h = w / ratio;
  if (h > room.height()) {
    h = room.height();
    w = h * ratio;
  }
  return QRectF(room.center().x() - w / 2, room.center().y() - h / 2, w, h).toRect();
}

void PageFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE));
  const QRect page = pageRect();
  if (page.isEmpty()) return;
  // A soft shadow: black at 30 %, 2 right and 2 down, spread over 8.
  for (int i = 8; i > 0; i -= 2) {
    // Four rectangles are laid over each other, largest first, reaching 4, 3, 2 and 1 pixels
    // beyond the shifted page. Integer division gives them alphas of 1, 5, 9 and 13 out of 255,
    // and as they overlap the shade deepens towards the page.
    QColor shade(0, 0, 0, 30 * (9 - i) / 8 / 2);
    painter.fillRect(page.translated(2, 2).adjusted(-i / 2, -i / 2, i / 2, i / 2), shade);
  }
  painter.fillRect(page, Qt::white);
  if (!image_.isNull()) painter.drawImage(page, image_);
}

// ---- DesignPreviewViewer ----

DesignPreviewViewer::DesignPreviewViewer(DesignPreviewCubit& preview, DesignThemeCubit& theme, const ThemeData& look,
                                         QWidget* parent)
    : QWidget(parent), preview_(preview), theme_(theme), look_(look) {
  setAccessibleName(QStringLiteral("Book preview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  frame_ = new PageFrame(this);
  column->addWidget(frame_, 1);

  // What stands on the page while there is no picture.
  overlay_ = new QWidget(frame_);
  // The layout belongs to the frame itself, so the overlay is centred on top of the painted page
  // and not placed beside it.
  auto* centre = new QVBoxLayout(frame_);
  centre->addStretch(1);
  centre->addWidget(overlay_, 0, Qt::AlignCenter);
  centre->addStretch(1);
  auto* items = new QVBoxLayout(overlay_);
  items->setSpacing(8);
  errorIcon_ = formIconLabel(QStringLiteral("error_outline"), 32, overlay_);
  errorIcon_->setStyleSheet(QStringLiteral("color:%1;").arg(look.colorScheme.error.name()));
  items->addWidget(errorIcon_, 0, Qt::AlignCenter);
  progress_ = new QProgressBar(overlay_);
  progress_->setTextVisible(false);
  progress_->setFixedWidth(140);
  items->addWidget(progress_, 0, Qt::AlignCenter);
  status_ = new QLabel(overlay_);
  status_->setTextFormat(Qt::PlainText);
  status_->setAlignment(Qt::AlignCenter);
  status_->setWordWrap(true);
  status_->setMaximumWidth(260);
  status_->setStyleSheet(QStringLiteral("color:#757575;"));
  items->addWidget(status_, 0, Qt::AlignCenter);
  retry_ = new QPushButton(formIcon(QStringLiteral("refresh"), look.colorScheme.onPrimary, 18), QStringLiteral("Retry"),
                           overlay_);
  items->addWidget(retry_, 0, Qt::AlignCenter);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), overlay_);
  cancel_->setFlat(true);
  items->addWidget(cancel_, 0, Qt::AlignCenter);
  connect(cancel_, &QPushButton::clicked, this, [this] { preview_.cancelCompile(); });
  // The button serves two failures. In the ready state it is a page that could not be drawn, and
  // shownPage_ still holds its index, so that page is asked for again; otherwise the compile
  // itself is started anew.
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (std::holds_alternative<DesignPreviewReady>(preview_.state())) {
      showPage(shownPage_);
    } else {
      preview_.compileNow();
    }
  });

  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("pageNavigationBar"));
  bar_->setFocusPolicy(Qt::ClickFocus);
  // The bar and the page field pass their events through eventFilter, which handles the arrow
  // keys, Escape and the loss of focus.
  bar_->installEventFilter(this);
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(8, 4, 8, 8);
  row->addStretch(1);
  previous_ = new QToolButton(bar_);
  previous_->setIcon(formIcon(QStringLiteral("chevron_left"), look.colorScheme.onSurface, 22));
  previous_->setAccessibleName(QStringLiteral("Previous page"));
  previous_->setToolTip(QStringLiteral("Previous page"));
  previous_->setAutoRaise(true);
  indicator_ = new QPushButton(bar_);
  indicator_->setFlat(true);
  indicator_->setCursor(Qt::PointingHandCursor);
  field_ = new QLineEdit(bar_);
  field_->setFixedWidth(60);
  field_->setAlignment(Qt::AlignCenter);
  field_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field_));
  field_->setAccessibleName(QStringLiteral("Page number"));
  field_->hide();
  field_->installEventFilter(this);
  next_ = new QToolButton(bar_);
  next_->setIcon(formIcon(QStringLiteral("chevron_right"), look.colorScheme.onSurface, 22));
  next_->setAccessibleName(QStringLiteral("Next page"));
  next_->setToolTip(QStringLiteral("Next page"));
  next_->setAutoRaise(true);
  chapters_ = new QToolButton(bar_);
  chapters_->setIcon(formIcon(QStringLiteral("menu_book"), look.colorScheme.onSurface, 20));
  chapters_->setToolTip(QStringLiteral("Jump to chapter"));
  chapters_->setAccessibleName(QStringLiteral("Jump to chapter"));
  chapters_->setPopupMode(QToolButton::InstantPopup);
  chapters_->setAutoRaise(true);
  chapters_->setMenu(new QMenu(chapters_));
  row->addWidget(previous_);
  row->addWidget(indicator_);
  row->addWidget(field_);
  row->addWidget(next_);
  row->addSpacing(8);
  row->addWidget(chapters_);
  row->addStretch(1);
  column->addWidget(bar_);
  connect(previous_, &QToolButton::clicked, this, [this] { preview_.previousPage(); });
  connect(next_, &QToolButton::clicked, this, [this] { preview_.nextPage(); });
  connect(indicator_, &QPushButton::clicked, this, &DesignPreviewViewer::startEditingPage);
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    const auto* ready = std::get_if<DesignPreviewReady>(&preview_.state());
    bool ok = false;
    const int page = field_->text().trimmed().toInt(&ok);
    // Users count pages from 1 and the cubit from 0, so 12 typed in a book of 30 goes to index 11.
    // An empty field, a number too large for an int or one outside the book changes nothing, and
    // editing ends all the same.
    if (ready && ok && page >= 1 && page <= ready->totalPages) preview_.goToPage(page - 1);
    endEditing();
  });

  frame_->setAspectRatio(previewAspectRatio(theme.state().activeTheme, theme.isTtrpg()));
  themeSubscription_ = theme.stream().listen([this](const DesignThemeState& state) {
    // The blank page takes the new shape as soon as the theme changes; a picture on show keeps its
    // own.
    frame_->setAspectRatio(previewAspectRatio(state.activeTheme, theme_.isTtrpg()));
  });
  showState(preview.state());
  previewSubscription_ = preview.stream().listen([this](const DesignPreviewState& state) { showState(state); });
}

void DesignPreviewViewer::showState(const DesignPreviewState& state) {
  const auto* ready = std::get_if<DesignPreviewReady>(&state);
  bar_->setVisible(ready != nullptr);
  errorIcon_->setVisible(std::holds_alternative<DesignPreviewError>(state));
  retry_->setVisible(std::holds_alternative<DesignPreviewError>(state));
  cancel_->setVisible(std::holds_alternative<DesignPreviewCompiling>(state));
  progress_->setVisible(!ready && !std::holds_alternative<DesignPreviewError>(state));
  if (!ready) {
    // No page has the index -1, so the next ready state loads its picture even if it is on the
    // same page as before. Raising the request number makes answers still under way for the old
    // pages stale.
    shownPage_ = -1;
    ++pageRequest_;
    frame_->setImage(QImage());
    overlay_->show();
  }
  if (std::holds_alternative<DesignPreviewInitial>(state)) {
    progress_->setRange(0, 0);
    status_->setText(QStringLiteral("Preparing preview..."));
  } else if (const auto* compiling = std::get_if<DesignPreviewCompiling>(&state)) {
    // A share of 0.456 shows as 46. Until there is progress to show, the range 0 to 0 turns the
    // bar into a busy indicator.
    if (compiling->progress > 0) {
      progress_->setRange(0, 100);
      progress_->setValue(static_cast<int>(std::lround(compiling->progress * 100)));
    } else {
      progress_->setRange(0, 0);
    }
    status_->setText(QStringLiteral("Compiling..."));
  } else if (const auto* error = std::get_if<DesignPreviewError>(&state)) {
    status_->setText(error->message);
  } else if (ready) {
    indicator_->setText(QStringLiteral("Page %1 of %2").arg(ready->currentPage + 1).arg(ready->totalPages));
    indicator_->setAccessibleName(indicator_->text());
    // The index starts at 0, so in a book of 10 pages the back button is off at 0 and the forward
    // button at 9.
    previous_->setEnabled(ready->currentPage > 0);
    next_->setEnabled(ready->currentPage < ready->totalPages - 1);
    fillChapterMenu(*ready);
    // A ready state for the page already on show leaves the picture alone.
    if (ready->currentPage != shownPage_) showPage(ready->currentPage);
  }
}

void DesignPreviewViewer::showPage(int pageIndex) {
  shownPage_ = pageIndex;
  // Each call takes a new number, cached or not. If page 3 is asked for as request 1 and page 4 as
  // request 2, the late picture of page 3 finds 1 against 2 and is dropped, so it cannot cover
  // page 4.
  const int request = ++pageRequest_;
  if (ProofImagePtr cached = preview_.getCachedPageImage(pageIndex)) {
    frame_->setImage(cached->image);
    overlay_->hide();
    return;
  }
  frame_->setImage(QImage());
  overlay_->show();
  errorIcon_->hide();
  retry_->hide();
  progress_->show();
  progress_->setRange(0, 0);
  status_->clear();
  std::weak_ptr<bool> alive = alive_;
  preview_.getPageImage(pageIndex, [this, alive, request](const ProofImagePtr& image) {
    // The viewer may be gone when the answer comes, so alive is tested first: reading pageRequest_
    // already needs the object.
    if (alive.expired() || request != pageRequest_) return;
    // A disposed image is treated like a missing one and leads to the message and the retry
    // button.
    if (image && !image->disposed) {
      frame_->setImage(image->image);
      overlay_->hide();
      return;
    }
    // Drawing failed or ran out of time: say so instead of loading for ever.
    progress_->hide();
    status_->setText(QStringLiteral("This page could not be shown."));
    retry_->show();
  });
}

// Rebuilt for each ready state, as a new compile can move the chapters. With no chapters, a
// disabled entry says so in place of an empty menu.
void DesignPreviewViewer::fillChapterMenu(const DesignPreviewReady& ready) {
  QMenu* menu = chapters_->menu();
  menu->clear();
  const auto chapters = ready.snapshot.chapters();
  if (chapters.empty()) {
    menu->addAction(QStringLiteral("No chapters available"))->setEnabled(false);
    return;
  }
  for (const exporting::SnapshotChapter& chapter : chapters) {
    // Copied for the lambda, which outlives this loop. A first page of 4 is labelled "(p. 5)",
    // while the jump uses the 4.
    const int page = chapter.firstPage;
    menu->addAction(chapter.title + QStringLiteral("  (p. %1)").arg(page + 1), this,
                    [this, page] { preview_.goToPage(page); });
  }
}

// Swaps the indicator for the field, filled with the current number and selected so that typing
// replaces it. The field takes the focus, so a click elsewhere that moves it ends the editing
// through eventFilter.
void DesignPreviewViewer::startEditingPage() {
  const auto* ready = std::get_if<DesignPreviewReady>(&preview_.state());
  if (!ready) return;
  editing_ = true;
  indicator_->hide();
  field_->setText(QString::number(ready->currentPage + 1));
  field_->show();
  field_->setFocus();
  field_->selectAll();
}

void DesignPreviewViewer::endEditing() {
  if (!editing_) return;
  // Cleared before the field is hidden, because hiding it takes its focus away and the FocusOut
  // would otherwise call this method again.
  editing_ = false;
  field_->hide();
  indicator_->show();
  // With the focus back on the bar, the arrow keys turn pages at once.
  bar_->setFocus();
}

bool DesignPreviewViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_) {
    // Escape leaves the page as it was. Returning true keeps the key from going on to the parents,
    // where a surrounding dialog could take it as a wish to close.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      endEditing();
      return true;
    }
    if (event->type() == QEvent::FocusOut && editing_) endEditing();
  } else if (watched == bar_ && event->type() == QEvent::KeyPress && !editing_) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A held key turns a single page, since repeats are passed over. The arrows are left alone
    // while a number is being edited.
    if (!key->isAutoRepeat() && key->key() == Qt::Key_Left) {
      preview_.previousPage();
      return true;
    }
    if (!key->isAutoRepeat() && key->key() == Qt::Key_Right) {
      preview_.nextPage();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tellwick::workspace
