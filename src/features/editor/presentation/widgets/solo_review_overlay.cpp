/*
 * Shows the state of a review cubit as one of three stacked pages and turns the writer's gestures
 * into cubit calls. A streamed state enters through onState; an active review goes on to
 * showActive, which rebuilds the list of open changes and the toolbar, and then to renderDiff,
 * which writes the whole text as HTML. Chips and their actions are links whose href carries an
 * index into the review's change list, so clicks, hovers, long presses and scrolling all find a
 * change by that index. The widgets keep only the navigation position and the hovered chip; the
 * decisions live in the cubit.
 */
#include "features/editor/presentation/widgets/solo_review_overlay.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"

namespace tellwick::editing {

namespace {

const QColor kSoloReviewGreen700(0x38, 0x8E, 0x3C);
const QColor kSoloReviewRed700(0xD3, 0x2F, 0x2F);

// Alpha runs from 0 to 255, not from 0 to 1: the green above with alpha 30 gives
// "rgba(56,142,60,30)", a tint of about 12 %.
QString soloReviewRgba(QColor color, int alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// Chip text in the diff's rich text; a line break of its own would be
// invisible, so a changed break shows a return mark before it.
QString soloReviewChipText(const QString& text) {
  // Escaping comes first so that document text such as "<b>" is shown as typed and cannot open a
  // tag in the diff's HTML.
  QString escaped = text.toHtmlEscaped();
  // Only a chip made of nothing but blanks and breaks gets the mark; "end\n" stays as it is. The
  // break is kept after the mark, so the line still ends there, and "\n\n" shows two marks.
  if (text.trimmed().isEmpty() && text.contains(u'\n')) escaped.replace(u'\n', QStringLiteral("\u21B5\n"));
  return escaped;
}

QString soloReviewCountChip(const QColor& color) {
  return QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; font-size: 12pt; "
                        "font-weight: bold; }")
      .arg(color.name(), soloReviewRgba(color, 30));
}

// The result holds indexes into the full change list, in ascending order, which the search in
// showActive relies on. For an unchanged part, an open insertion, a resolved deletion and an open
// insertion it is {1, 3}.
std::vector<int> soloReviewActionable(const SoloReviewActive& review) {
  std::vector<int> out;
  for (std::size_t i = 0; i < review.changes.size(); ++i) {
    const DiffChange& change = review.changes[i];
    if (change.type != DiffChangeType::unchanged && !change.isResolved) out.push_back(static_cast<int>(i));
  }
  return out;
}

}  // namespace

// The pages are built once and onState only switches between them. The widget pointers have no
// value until this body sets them, so the subscription and the first onState call have to come
// last.
SoloReviewOverlay::SoloReviewOverlay(std::shared_ptr<SoloReviewCubit> cubit, ApplyAction apply, NoticeAction notice,
                                     QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), applyAction_(std::move(apply)), notice_(std::move(notice)) {
  pages_ = new QStackedLayout(this);

  loading_ = new QWidget(this);
  auto* spinnerColumn = new QVBoxLayout(loading_);
  auto* spinner = new QProgressBar(loading_);
  // An empty range makes the bar a busy indicator without a percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setMaximumWidth(160);
  spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
  pages_->addWidget(loading_);

  error_ = new QWidget(this);
  auto* errorColumn = new QVBoxLayout(error_);
  errorColumn->addStretch(1);
  errorColumn->addWidget(formIconLabel(QStringLiteral("info_outline"), 48, error_), 0, Qt::AlignHCenter);
  message_ = new QLabel(error_);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  errorColumn->addWidget(message_);
  close_ = new QPushButton(tr("Close"), error_);
  errorColumn->addWidget(close_, 0, Qt::AlignHCenter);
  errorColumn->addStretch(1);
  pages_->addWidget(error_);

  active_ = new QWidget(this);
  auto* column = new QVBoxLayout(active_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* toolbar = new QFrame(active_);
  toolbar->setObjectName(QStringLiteral("soloReviewToolbar"));
  const QColor bar = palette().color(QPalette::Mid);
  // The object name in the selector keeps the background on the frame itself; a bare rule would
  // also reach the labels and buttons inside it.
  toolbar->setStyleSheet(QStringLiteral("#soloReviewToolbar { background: %1; }").arg(soloReviewRgba(bar, 80)));
  auto* items = new FlowLayout(toolbar, 8, 8);
  items->setContentsMargins(12, 8, 12, 8);
  auto* title = new QWidget(toolbar);
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->addWidget(formIconLabel(QStringLiteral("compare_arrows"), 20, title));
  auto* titleText = new QLabel(tr("Review Changes"), title);
  titleText->setStyleSheet(QStringLiteral("font-weight: bold;"));
  titleRow->addWidget(titleText);
  items->addWidget(title);
  insertions_ = new QLabel(toolbar);
  insertions_->setStyleSheet(soloReviewCountChip(kSoloReviewGreen700));
  items->addWidget(insertions_);
  deletions_ = new QLabel(toolbar);
  deletions_->setStyleSheet(soloReviewCountChip(kSoloReviewRed700));
  items->addWidget(deletions_);
  const QColor onSurface = palette().color(QPalette::WindowText);
  previous_ = new QToolButton(toolbar);
  previous_->setIcon(formIcon(QStringLiteral("keyboard_arrow_up"), onSurface, 20));
  previous_->setToolTip(tr("Previous change"));
  previous_->setAccessibleName(tr("Previous change"));
  items->addWidget(previous_);
  positionLabel_ = new QLabel(toolbar);
  items->addWidget(positionLabel_);
  next_ = new QToolButton(toolbar);
  next_->setIcon(formIcon(QStringLiteral("keyboard_arrow_down"), onSurface, 20));
  next_->setToolTip(tr("Next change"));
  next_->setAccessibleName(tr("Next change"));
  items->addWidget(next_);
  acceptAll_ = new QPushButton(tr("Accept All"), toolbar);
  items->addWidget(acceptAll_);
  rejectAll_ = new QPushButton(tr("Reject All"), toolbar);
  rejectAll_->setFlat(true);
  items->addWidget(rejectAll_);
  exit_ = new QPushButton(toolbar);
  items->addWidget(exit_);
  column->addWidget(toolbar);
  auto* divider = new QFrame(active_);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  column->addWidget(divider);
  diff_ = new QTextBrowser(active_);
  // With link opening on, the browser would try to load "chip:3" as a document in place of the
  // diff. The anchorClicked signal is still sent.
  diff_->setOpenLinks(false);
  diff_->setOpenExternalLinks(false);
  diff_->setFrameShape(QFrame::NoFrame);
  // The link flag is what makes the browser report hovered and clicked links; the other two let
  // the writer select and copy text without editing it.
  diff_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
  column->addWidget(diff_, 1);
  pages_->addWidget(active_);
  longPress_ = new QTimer(this);
  longPress_->setSingleShot(true);
  longPress_->setInterval(500);
  // A scroll area's mouse events go to its viewport, so a filter on diff_ itself would miss the
  // presses.
  diff_->viewport()->installEventFilter(this);
  connect(longPress_, &QTimer::timeout, this, [this] {
    // The link is looked up when the timer fires, at the point where the press began. Only "chip:"
    // links count: "chip:3" gives 3, while a press on plain text or on an action link leaves ok
    // false and opens nothing.
    const QString target = diff_->anchorAt(pressedAt_);
    bool ok = false;
    const int index = target.startsWith(QStringLiteral("chip:")) ? target.mid(5).toInt(&ok) : -1;
    if (ok) openChipMenu(index);
  });

  connect(close_, &QPushButton::clicked, this, [this] { cubit_->exitReview(); });
  connect(acceptAll_, &QPushButton::clicked, this, [this] { cubit_->acceptAll(); });
  connect(rejectAll_, &QPushButton::clicked, this, [this] { cubit_->rejectAll(); });
  connect(previous_, &QToolButton::clicked, this, &SoloReviewOverlay::previousChange);
  connect(next_, &QToolButton::clicked, this, &SoloReviewOverlay::nextChange);
  connect(exit_, &QPushButton::clicked, this, [this] {
    // The choice follows the cubit's state at the moment of the click, not the button's text.
    const auto* review = std::get_if<SoloReviewActive>(&cubit_->state());
    if (review && review->allResolved()) {
      applyAndExit();
    } else {
      discardAndExit();
    }
  });
  // A link's own click is still being delivered: act once it has returned.
  connect(diff_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    QPointer<SoloReviewOverlay> self(this);
    // A decision that brings a new state ends in setHtml, which replaces the document the browser
    // is still handling the click in.
    QTimer::singleShot(0, this, [self, link] {
      if (self) self->activateLink(link);
    });
  });
  connect(diff_, qOverload<const QUrl&>(&QTextBrowser::highlighted), this, [this](const QUrl& link) {
    const QString target = link.toString();
    // The part after the colon is the index for all three link kinds: in "accept:3" the colon is
    // at 6 and the rest is "3". When the pointer leaves a link the signal carries an empty URL,
    // which has no colon.
    const int colon = static_cast<int>(target.indexOf(u':'));
    bool ok = false;
    const int index = colon > 0 ? target.mid(colon + 1).toInt(&ok) : -1;
    // Moving from a chip onto its own actions keeps it hovered.
    if (!ok && link.isEmpty()) {
      hoverChip(-1);
    } else if (ok) {
      hoverChip(index);
    }
  });

  QPointer<SoloReviewOverlay> self(this);
  // The callback holds a QPointer instead of a bare this, so a state delivered after the overlay
  // is destroyed is dropped.
  subscription_ = cubit_->stream().listen([self](const SoloReviewState& state) {
    if (self) self->onState(state);
  });
  // The cubit may already have a state from before the subscription; without this call the spinner
  // page, added first, would stay up until the next one.
  onState(cubit_->state());
}

SoloReviewOverlay::~SoloReviewOverlay() = default;

// Reads the cubit, not the visible page. The two can differ: onState has no page for the idle
// state and leaves the last one showing.
QString SoloReviewOverlay::view() const {
  const SoloReviewState& state = cubit_->state();
  if (std::holds_alternative<SoloReviewLoading>(state)) return QStringLiteral("loading");
  if (std::holds_alternative<SoloReviewError>(state)) return QStringLiteral("error");
  if (std::holds_alternative<SoloReviewActive>(state)) return QStringLiteral("active");
  return QStringLiteral("idle");
}

void SoloReviewOverlay::onState(const SoloReviewState& state) {
  if (std::holds_alternative<SoloReviewLoading>(state)) pages_->setCurrentWidget(loading_);
  if (const auto* error = std::get_if<SoloReviewError>(&state)) {
    message_->setText(error->message);
    pages_->setCurrentWidget(error_);
  }
  if (const auto* review = std::get_if<SoloReviewActive>(&state)) {
    // The page is filled before it is switched to, so the previous review's text does not appear.
    showActive(*review);
    pages_->setCurrentWidget(active_);
  } else {
    // Outside an active review the navigation is forgotten, so the next review starts at its first
    // open change with no chip hovered.
    actionable_.clear();
    position_ = 0;
    hovered_ = -1;
  }
}

void SoloReviewOverlay::showActive(const SoloReviewActive& review) {
  // The change the position stood on; a decision that takes it (or others)
  // off the list moves the position to the next one still open.
  const int before = position_ >= 0 && position_ < static_cast<int>(actionable_.size())
                         ? actionable_[static_cast<std::size_t>(position_)]
                         : -1;
  // With open changes {1, 3, 5} and the position on 3, accepting 3 leaves {1, 5}. The first entry
  // not below 3 is 5, so the label reads "2/2".
  actionable_ = soloReviewActionable(review);
  if (before >= 0) {
    // The last entry is the fallback when nothing open follows: accepting 5 in {1, 5} leaves {1}
    // and position 0. An empty list gives -1 here, which is set back to 0 after the loop.
    position_ = static_cast<int>(actionable_.size()) - 1;
    for (std::size_t i = 0; i < actionable_.size(); ++i) {
      if (actionable_[i] >= before) {
        position_ = static_cast<int>(i);
        break;
      }
    }
  }
  if (position_ < 0 || actionable_.empty()) position_ = 0;

  const int inserts = review.insertionCount();
  const int deletes = review.deletionCount();
  insertions_->setText(QStringLiteral("+%1").arg(inserts));
  insertions_->setVisible(inserts > 0);
  deletions_->setText(QStringLiteral("-%1").arg(deletes));
  deletions_->setVisible(deletes > 0);
  const bool navigable = !actionable_.empty();
  previous_->setVisible(navigable);
  next_->setVisible(navigable);
  positionLabel_->setVisible(navigable);
  // The position counts from 0 and the label from 1. For an empty list the text makes no sense,
  // but the label is hidden then.
  positionLabel_->setText(QStringLiteral("%1/%2").arg(position_ + 1).arg(actionable_.size()));
  const bool allResolved = review.allResolved();
  acceptAll_->setVisible(!allResolved);
  rejectAll_->setVisible(!allResolved);
  // A lone & would mark a mnemonic and show as "Apply _Exit".
  exit_->setText(allResolved ? tr("Apply && Exit") : tr("Exit Review"));
  exit_->setIcon(formIcon(allResolved ? QStringLiteral("check") : QStringLiteral("close"),
                          palette().color(QPalette::ButtonText), 18));
  exit_->setDefault(allResolved);
  // An index still in range is kept, so the hovered chip does not lose its actions when a new
  // state is drawn.
  if (hovered_ >= static_cast<int>(review.changes.size())) hovered_ = -1;
  renderDiff(review);
}

bool SoloReviewOverlay::alwaysShowActions() const { return breakpointOf(this) == Breakpoint::mobile; }

void SoloReviewOverlay::renderDiff(const SoloReviewActive& review) {
  const QColor onSurface = palette().color(QPalette::Text);
  const QColor resolved = palette().color(QPalette::Mid);
  const bool always = alwaysShowActions();
  // Pre-wrap keeps the text's own blanks and line breaks; plain HTML would fold them into single
  // spaces.
  QString html = QStringLiteral("<p style=\"white-space: pre-wrap; font-size: 15pt; line-height: 160%; color: %1;\">")
                     .arg(onSurface.name());
  for (std::size_t i = 0; i < review.changes.size(); ++i) {
    const DiffChange& change = review.changes[i];
    const int index = static_cast<int>(i);
    if (change.type == DiffChangeType::unchanged) {
      html += change.text.toHtmlEscaped();
      continue;
    }
    QString style;
    // Resolved is tested before the type, so a decided insertion and a decided deletion look
    // alike: grey behind dimmed text.
    if (change.isResolved) {
      style = QStringLiteral("background-color: %1; color: %2; text-decoration: none;")
                  .arg(soloReviewRgba(resolved, 50), soloReviewRgba(onSurface, 120));
    } else if (change.type == DiffChangeType::insert) {
      style = QStringLiteral("background-color: %1; color: %2; text-decoration: none;")
                  .arg(soloReviewRgba(QColor(0x4C, 0xAF, 0x50), 40), onSurface.name());
    } else {
      // Rich text strikes through in the text's own colour: the deleted
      // text is drawn in the strike's red.
      style = QStringLiteral("background-color: %1; color: %2; text-decoration: line-through;")
                  .arg(soloReviewRgba(QColor(0xF4, 0x43, 0x36), 40), kSoloReviewRed700.name());
    }
    // Style and text go into one arg call, which fills both places in a single pass. Passed one
    // after the other, a "%3" inside the text could be taken for a placeholder.
    html += QStringLiteral("<a href=\"chip:%1\" style=\"%2\">%3</a>").arg(index).arg(style, soloReviewChipText(change.text));
    // The actions carry the same index as their chip, so moving the pointer onto them calls
    // hoverChip with an unchanged index and they stay.
    if (!change.isResolved && (always || hovered_ == index)) {
      html += QStringLiteral(
                  "<a href=\"accept:%1\" title=\"%2\" style=\"color: %3; background-color: %4; text-decoration: none;\">"
                  "&nbsp;\u2714&nbsp;</a>"
                  "<a href=\"reject:%1\" title=\"%5\" style=\"color: %6; background-color: %7; text-decoration: none;\">"
                  "&nbsp;\u2716&nbsp;</a>")
                  .arg(index)
                  .arg(tr("Accept"), kSoloReviewGreen700.name(), soloReviewRgba(kSoloReviewGreen700, 30), tr("Reject"),
                       kSoloReviewRed700.name(), soloReviewRgba(kSoloReviewRed700, 30));
    }
  }
  html += QStringLiteral("</p>");
  // Setting new HTML sends the view back to the top. Without saving and restoring the value, each
  // hover would make the text jump.
  const int scroll = diff_->verticalScrollBar()->value();
  diff_->setHtml(html);
  diff_->verticalScrollBar()->setValue(scroll);
}

void SoloReviewOverlay::hoverChip(int index) {
  // Drawing the actions anew would drop a selection the writer is making.
  if (index == hovered_ || diff_->textCursor().hasSelection()) return;
  // Stored before drawing, because renderDiff reads hovered_ to decide which chip gets its
  // actions.
  hovered_ = index;
  if (const auto* review = std::get_if<SoloReviewActive>(&cubit_->state())) renderDiff(*review);
}

bool SoloReviewOverlay::chipShowsActions(int index) const {
  // Asks the rendered document rather than hovered_. The closing quote in the pattern keeps index
  // 1 from matching "accept:12".
  return diff_->toHtml().contains(QStringLiteral("accept:%1\"").arg(index));
}

void SoloReviewOverlay::activateLink(const QUrl& link) {
  // Both prefixes are 7 characters long, so the index starts at 7 in either case. A click on the
  // chip itself ("chip:3") matches neither and does nothing.
  const QString target = link.toString();
  bool ok = false;
  if (target.startsWith(QStringLiteral("accept:"))) {
    const int index = target.mid(7).toInt(&ok);
    if (ok) cubit_->acceptChange(index);
  } else if (target.startsWith(QStringLiteral("reject:"))) {
    const int index = target.mid(7).toInt(&ok);
    if (ok) cubit_->rejectChange(index);
  }
}

bool SoloReviewOverlay::eventFilter(QObject* watched, QEvent* event) {
  // Presses are timed only where the actions are always shown. A release, or a drag of more than 8
  // pixels counted as x plus y, ends the wait: a move by (4, 4) keeps it, (5, 4) stops it. The
  // event is passed on in every case, so selecting and clicking go on working.
  if (watched == diff_->viewport() && alwaysShowActions()) {
    if (event->type() == QEvent::MouseButtonPress) {
      // The position is relative to the viewport, the coordinates that anchorAt expects when the
      // timer fires.
      pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
      longPress_->start();
    } else if (event->type() == QEvent::MouseButtonRelease ||
               (event->type() == QEvent::MouseMove &&
                (static_cast<QMouseEvent*>(event)->position().toPoint() - pressedAt_).manhattanLength() > 8)) {
      longPress_->stop();
    }
  }
  return QWidget::eventFilter(watched, event);
}

QRect SoloReviewOverlay::chipRect(int index) const {
  const QString href = QStringLiteral("chip:%1").arg(index);
  for (QTextBlock block = diff_->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      // The whole href is compared, so "chip:1" does not find "chip:12". The first matching
      // fragment wins, and for a chip that spans several lines the rectangle is the cursor's at
      // its start.
      if (!fragment.isValid() || fragment.charFormat().anchorHref() != href) continue;
      QTextCursor cursor(diff_->document());
      cursor.setPosition(fragment.position());
      return diff_->cursorRect(cursor);
    }
  }
  return {};
}

QMenu* SoloReviewOverlay::openChipMenu(int index) {
  const auto* review = std::get_if<SoloReviewActive>(&cubit_->state());
  // The review can end or the change be resolved during the half second of a long press, so the
  // state is read again here and every miss returns null.
  if (!review || index < 0 || index >= static_cast<int>(review->changes.size())) return nullptr;
  const DiffChange& change = review->changes[static_cast<std::size_t>(index)];
  if (change.type == DiffChangeType::unchanged || change.isResolved) return nullptr;
  auto* menu = new QMenu(this);
  // The menu deletes itself once closed, so a caller must not keep the returned pointer beyond
  // that. Otherwise each long press would leave a menu behind until the overlay goes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The data string tells the two actions apart, since their labels are translated.
  menu->addAction(tr("Accept"))->setData(QStringLiteral("accept"));
  menu->addAction(tr("Reject"))->setData(QStringLiteral("reject"));
  connect(menu, &QMenu::triggered, this, [this, index](QAction* action) {
    if (action->data() == QStringLiteral("accept")) {
      cubit_->acceptChange(index);
    } else {
      cubit_->rejectChange(index);
    }
  });
  // At the chip, just under its line.
  menu->popup(diff_->viewport()->mapToGlobal(chipRect(index).bottomLeft()));
  return menu;
}

void SoloReviewOverlay::nextChange() {
  if (actionable_.empty()) return;
  // Wraps round at the end: with three open changes, position 2 goes to (2 + 1) % 3 = 0.
  position_ = (position_ + 1) % static_cast<int>(actionable_.size());
  positionLabel_->setText(QStringLiteral("%1/%2").arg(position_ + 1).arg(actionable_.size()));
  scrollToCurrent();
}

void SoloReviewOverlay::previousChange() {
  if (actionable_.empty()) return;
  const int count = static_cast<int>(actionable_.size());
  // The count is added because % keeps the sign in C++: from 0 of three, (0 - 1 + 3) % 3 = 2,
  // where -1 % 3 would be -1.
  position_ = (position_ - 1 + count) % count;
  positionLabel_->setText(QStringLiteral("%1/%2").arg(position_ + 1).arg(actionable_.size()));
  scrollToCurrent();
}

void SoloReviewOverlay::scrollToCurrent() {
  if (position_ < 0 || position_ >= static_cast<int>(actionable_.size())) return;
  const QRect chip = chipRect(actionable_[static_cast<std::size_t>(position_)]);
  if (chip.isNull()) return;
  QScrollBar* bar = diff_->verticalScrollBar();
  // The chip's rectangle is relative to the viewport, so the scroll value turns it into a place in
  // the whole text. A chip at 120 with the bar at 400 is at 520; in a viewport 600 high the target
  // is 520 - 180 = 340.
  const int top = chip.top() + bar->value();
  // The chip lands at 30 % of the viewport's height.
  lastScrollTarget_ =
      std::clamp(top - static_cast<int>(diff_->viewport()->height() * 0.3), bar->minimum(), bar->maximum());
  // No start value is set, so the animation begins wherever the bar stands. lastScrollTarget_
  // already holds the end value while it runs.
  auto* animation = new QPropertyAnimation(bar, "value", this);
  animation->setDuration(300);
  animation->setEndValue(lastScrollTarget_);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SoloReviewOverlay::applyAndExit() {
  // The pointer leads into the cubit's own state, so it is used up before exitReview is called.
  const auto* review = std::get_if<SoloReviewActive>(&cubit_->state());
  if (!review) return;
  const SoloReviewApplyResult result =
      applyAction_ ? applyAction_(*review, cubit_->buildResolvedText()) : SoloReviewApplyResult{true, false, {}};
  // A refused apply shows its message as a warning. The review closes only if it is stale;
  // otherwise it stays open with its decisions kept.
  if (!result.applied) {
    if (notice_) notice_(result.message, true);
    if (result.reviewStale) cubit_->exitReview();
    return;
  }
  if (notice_) notice_(tr("Changes applied"), false);
  cubit_->exitReview();
}

// Leaves without calling applyAction_, so the resolved text is not written.
void SoloReviewOverlay::discardAndExit() { cubit_->exitReview(); }

}  // namespace tellwick::editing
