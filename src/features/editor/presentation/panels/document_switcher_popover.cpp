/*
 * Lets the writer jump to another document from a searchable list that drops below the title.
 * documentSwitcherMatches filters and orders the binder's documents; DocumentSwitcherPopover
 * rebuilds its rows from it at each change of the search text and keeps ids_ in step with them, so
 * a row number is enough to select by click or key. The highlight is the popover's own index,
 * drawn by the delegate, while the focus stays in the search field. DocumentSwitcherHost lays a
 * press-catching layer under the popover, follows the title as it moves, and closes both before
 * reporting a choice.
 */
#include "features/editor/presentation/panels/document_switcher_popover.h"

#include <QEasingCurve>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "core/utils/eink_helpers.h"
#include "features/binder/presentation/binder_glyph.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

constexpr int kSwitcherScrollMs = 100;

// Rows: the type icon, the title (bold and primary for the open document,
// which also has a check and a selected background), the highlight behind.
class SwitcherRowDelegate : public QStyledItemDelegate {
 public:
  // The reference stays good because the delegate is owned by the list, itself a child of the
  // popover.
  SwitcherRowDelegate(const DocumentSwitcherPopover& popover, QObject* parent)
      : QStyledItemDelegate(parent), popover_(popover) {}

  // fitHeight() and ensureVisible() multiply by kRowHeight, so rows of another height would break
  // both.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {0, DocumentSwitcherPopover::kRowHeight};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ColorScheme& c = popover_.theme().colorScheme;
    const bool current = index.data(Qt::UserRole + 1).toBool();
    const bool highlighted = index.row() == popover_.highlightedIndex();
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (highlighted) {
      p->fillRect(r, c.surfaceContainerHighest);
    } else if (current) {
      QColor selected = c.primaryContainer;
      selected.setAlpha(100);
      p->fillRect(r, selected);
    }
    p->setPen(current ? c.primary : c.onSurfaceVariant);
    fonts::paintIcon(*p, QRectF(r.left() + 16, r.center().y() - 10, 20, 20), index.data(Qt::UserRole + 2).toString(),
                     false);
    // In a row 320 wide starting at 0, right begins at 319 - 12 = 307. The check takes 287 to 307
    // and right drops to 279, so the open document's title has 279 - 52 = 227 pixels, while other
    // titles have 255.
    int right = r.right() - 12;
    if (current) {
      p->setPen(c.primary);
      fonts::paintIcon(*p, QRectF(right - 20, r.center().y() - 10, 20, 20), QStringLiteral("check"), false);
      right -= 28;
    }
    QFont font = option.font;
    font.setBold(current);
    p->setFont(font);
    p->setPen(current ? c.primary : c.onSurface);
    const QRect text(r.left() + 52, r.top(), right - r.left() - 52, r.height());
    p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    p->restore();
  }

 private:
  const DocumentSwitcherPopover& popover_;
};

}  // namespace

// Gives nothing until the binder has loaded. The pointers refer to the binder's entities, so use
// them before its state changes.
std::vector<const binder::DocumentEntity*> documentSwitcherMatches(const binder::BinderState& binder,
                                                                   const QString& query) {
  std::vector<const binder::DocumentEntity*> out;
  const auto* loaded = std::get_if<binder::BinderLoaded>(&binder);
  if (!loaded) return out;
  for (const binder::DocumentEntity& document : loaded->documents()) {
    if (!document.isFolder) out.push_back(&document);
  }
  // Stable, so documents with equal sortOrder keep the binder's order.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto* a, const auto* b) { return a->sortOrder < b->sortOrder; });
  // " ch " is trimmed and matches both "Chapter 1" and "Archive"; blank text filters nothing out.
  const QString needle = query.trimmed().toLower();
  if (!needle.isEmpty()) {
    std::erase_if(out, [&](const auto* d) { return !QString::fromStdString(d->title).toLower().contains(needle); });
  }
  return out;
}

DocumentSwitcherPopover::DocumentSwitcherPopover(std::function<const binder::BinderState*()> binder,
                                                 std::optional<std::string> currentDocumentId, const ThemeData& theme,
                                                 std::function<void(const std::string&)> onSelect,
                                                 std::function<void()> onDismiss, QWidget* parent)
    : QFrame(parent), binder_(std::move(binder)), current_(std::move(currentDocumentId)), theme_(theme),
      onSelect_(std::move(onSelect)), onDismiss_(std::move(onDismiss)) {
  setObjectName(QStringLiteral("documentSwitcherPopover"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme.colorScheme.surfaceContainerLow);
  setPalette(palette);
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(0);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("documentSwitcherSearch"));
  search_->setPlaceholderText(QStringLiteral("Search documents..."));
  search_->addAction(binder::binderGlyphIcon(QStringLiteral("search"), theme.colorScheme.onSurfaceVariant, 20),
                     QLineEdit::LeadingPosition);
  search_->setFrame(false);
  search_->installEventFilter(this);
  column->addWidget(search_);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  column->addWidget(divider);
  list_ = new QListWidget(this);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setItemDelegate(new SwitcherRowDelegate(*this, list_));
  // Clicking a row must not take the focus from the search field, where typing goes.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->installEventFilter(this);
  column->addWidget(list_);
  empty_ = new QLabel(QStringLiteral("No documents found"), this);
  empty_->setAlignment(Qt::AlignCenter);
  QFont small = empty_->font();
  small.setPixelSize(12);
  empty_->setFont(small);
  empty_->setStyleSheet(QStringLiteral("color: %1").arg(theme.colorScheme.outline.name()));
  empty_->setContentsMargins(0, 16, 0, 16);
  column->addWidget(empty_);
  scroll_ = new QPropertyAnimation(list_->verticalScrollBar(), "value", this);
  scroll_->setEasingCurve(QEasingCurve::OutCubic);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { updateFilteredDocs(text); });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { select(list_->row(item)); });
  // Filled by hand, since the empty field has sent no textChanged; search_, list_ and empty_ must
  // exist by now.
  updateFilteredDocs(QString());
  setFocusProxy(search_);
}

QStringList DocumentSwitcherPopover::titles() const {
  QStringList out;
  for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
  return out;
}

void DocumentSwitcherPopover::updateFilteredDocs(const QString& query) {
  // Asked anew each time, so the list follows the binder's state as it is at this keystroke; no
  // state means no rows.
  const binder::BinderState* state = binder_ ? binder_() : nullptr;
  std::vector<const binder::DocumentEntity*> matches;
  if (state) matches = documentSwitcherMatches(*state, query);
  list_->clear();
  ids_.clear();
  for (const auto* document : matches) {
    auto* item = new QListWidgetItem(QString::fromStdString(document->title), list_);
    // The delegate reads these two roles back in paint(), so their numbers must agree with it.
    item->setData(Qt::UserRole + 1, current_ && document->id == *current_);
    item->setData(Qt::UserRole + 2, editorDocumentTypeIcon(document->documentType));
    ids_.push_back(document->id);
  }
  // No row starts highlighted, so Enter does nothing until an arrow key has been pressed.
  highlighted_ = -1;
  list_->setVisible(!ids_.empty());
  empty_->setVisible(ids_.empty());
  fitHeight();
}

void DocumentSwitcherPopover::fitHeight() {
  // The 1 is the divider and the 8 the layout's margins, 4 above and 4 below: a field 24 high
  // gives 33. The body then gets at most what kMaxHeight leaves, and the list scrolls beyond that.
  const int chrome = search_->sizeHint().height() + 1 + 8;
  const int body = ids_.empty() ? empty_->sizeHint().height() : int(ids_.size()) * kRowHeight;
  const int height = std::min(kMaxHeight, chrome + body);
  list_->setFixedHeight(std::max(0, height - chrome));
  setFixedHeight(height);
}

void DocumentSwitcherPopover::moveHighlight(int step) {
  const int rows = int(ids_.size());
  if (rows == 0) return;
  // Stops at the ends instead of wrapping. From -1 either arrow lands on row 0, and with three
  // rows Down on row 2 stays there. The early return keeps the upper bound from being -1, below
  // the lower one, which clamp does not allow.
  highlighted_ = std::clamp(highlighted_ + step, 0, rows - 1);
  // The list does not know about highlighted_, so it has to be told to repaint.
  list_->viewport()->update();
  ensureVisible();
}

void DocumentSwitcherPopover::ensureVisible() {
  if (highlighted_ < 0 || !list_->isVisible()) return;
  QScrollBar* bar = list_->verticalScrollBar();
  // Scroll per pixel so the row's offset is exact.
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Aims to put the row at the top of the list; near the end the bar's maximum is the smaller
  // value and the row sits lower.
  const int target = std::clamp(highlighted_ * kRowHeight, 0, bar->maximum());
  const auto duration = einkSafeDuration(this, std::chrono::milliseconds(kSwitcherScrollMs));
  // An animation still running would overwrite the value set below.
  scroll_->stop();
  if (duration.count() == 0) {
    bar->setValue(target);
    return;
  }
  scroll_->setDuration(int(duration.count()));
  scroll_->setStartValue(bar->value());
  scroll_->setEndValue(target);
  scroll_->start();
}

void DocumentSwitcherPopover::select(int row) {
  if (row < 0 || row >= int(ids_.size())) return;
  // Copied, so the callback may rebuild or close the popover without invalidating the id.
  const std::string id = ids_[std::size_t(row)];
  if (onSelect_) onSelect_(id);
}

// Returns whether the key was used up. Enter is used up even with no highlight; letters are not,
// so they still reach the field.
bool DocumentSwitcherPopover::handleKey(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down: moveHighlight(+1); return true;
    case Qt::Key_Up: moveHighlight(-1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (highlighted_ >= 0 && highlighted_ < int(ids_.size())) select(highlighted_);
      return true;
    case Qt::Key_Escape:
      if (onDismiss_) onDismiss_();
      return true;
    default: return false;
  }
}

bool DocumentSwitcherPopover::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == search_ || watched == list_) && event->type() == QEvent::KeyPress) {
    if (handleKey(static_cast<QKeyEvent*>(event))) return true;
  }
  // Escape reaches the field first as a shortcut override; keep it here.
  if (watched == search_ && event->type() == QEvent::ShortcutOverride) {
    // Accepting the override makes Qt send the key as an ordinary KeyPress, which the branch above
    // handles, instead of triggering a shortcut.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Up || key == Qt::Key_Down) {
      event->accept();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void DocumentSwitcherPopover::keyPressEvent(QKeyEvent* event) {
  if (!handleKey(event)) QFrame::keyPressEvent(event);
}

// ---- The host ----

namespace {

// Covers the window and closes the switcher on a press; the press goes no further.
class SwitcherDismissLayer : public QWidget {
 public:
  SwitcherDismissLayer(QWidget* window, std::function<void()> dismiss) : QWidget(window), dismiss_(std::move(dismiss)) {
    setObjectName(QStringLiteral("documentSwitcherLayer"));
    setGeometry(window->rect());
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (dismiss_) dismiss_();
  }

 private:
  std::function<void()> dismiss_;
};

}  // namespace

DocumentSwitcherHost::DocumentSwitcherHost(QObject* parent) : QObject(parent) {}

DocumentSwitcherHost::~DocumentSwitcherHost() { dismiss(); }

void DocumentSwitcherHost::show(QWidget* window, QWidget* titleArea, std::function<const binder::BinderState*()> binder,
                                std::optional<std::string> currentDocumentId, const ThemeData& theme,
                                std::function<void(const std::string&)> onSelected) {
  // Closes the earlier switcher first, so a null window or title leaves nothing open.
  dismiss();
  if (!window || !titleArea) return;
  window_ = window;
  title_ = titleArea;
  layer_ = new SwitcherDismissLayer(window, [this] { dismiss(); });
  layer_->show();
  layer_->raise();
  popover_ = new DocumentSwitcherPopover(
      std::move(binder), std::move(currentDocumentId), theme,
      [this, onSelected = std::move(onSelected)](const std::string& id) {
        // Closing first works because dismiss() deletes later: this lambda belongs to the popover
        // and still has to call onSelected.
        dismiss();
        if (onSelected) onSelected(id);
      },
      [this] { dismiss(); }, window);
  titleArea->installEventFilter(this);
  window->installEventFilter(this);
  follow();
  popover_->searchField()->setFocus(Qt::PopupFocusReason);
}

// Hides at once but deletes later, as it can run inside key and mouse handlers of the very widgets
// it removes. A second call does no harm: both widget pointers are null by then, and removing a
// filter that is not installed does nothing.
void DocumentSwitcherHost::dismiss() {
  if (title_) title_->removeEventFilter(this);
  if (window_) window_->removeEventFilter(this);
  if (layer_) {
    layer_->hide();
    layer_->deleteLater();
  }
  if (popover_) {
    popover_->hide();
    popover_->deleteLater();
  }
  layer_ = nullptr;
  popover_ = nullptr;
}

void DocumentSwitcherHost::follow() {
  if (!popover_ || !window_) return;
  if (layer_) layer_->setGeometry(window_->rect());
  // With the title out of sight the popover is hidden, not closed, so a later event from the title
  // or window can bring it back.
  if (!title_ || !title_->isVisible()) {
    popover_->hide();
    return;
  }
  // A title at (100, 8) in the window gives (100, 48). mapTo() needs the title to lie inside
  // window_.
  popover_->move(title_->mapTo(window_, QPoint(0, 40)));
  popover_->show();
  // Has to end above the dismiss layer, which covers the whole window and would otherwise take its
  // presses.
  popover_->raise();
}

bool DocumentSwitcherHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == title_ || watched == window_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        follow();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tellwick::editor
