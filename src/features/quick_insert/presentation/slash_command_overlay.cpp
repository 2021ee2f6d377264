/*
 * Draws the quick insert menu as a panel with a filter field, a scrolling list and a bar of key
 * hints. The cubit owns the query, the selection and the items: typing and the arrow keys only
 * call it, and its stream brings each new state to applyState(), which lays out the list again.
 * Row widgets are kept and reused by item, and hidden when the state no longer lists them. The
 * keyboard stays in the filter field, where an event filter picks out the menu's keys, while rows
 * react to the pointer. Choosing and closing are passed to the callbacks given at construction.
 */
#include "features/quick_insert/presentation/slash_command_overlay.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/quick_insert/data/ttrpg_system_terminology.h"
#include "features/quick_insert/presentation/quick_insert_icons.h"

namespace tellwick::quick_insert {

namespace {

// The gap around the rows on all four sides. applyState() places rows with it and the rows' size
// hints subtract it, so they have to share the value.
constexpr int kListInset = 4;
constexpr int kFieldHeight = 32;
constexpr int kHintHeight = 30;
// Stands in for the list's height in sizeHint() while the "No results" page is shown.
constexpr int kEmptyHeight = 96;

// Starts from the system's fixed-width font and keeps its family as the second choice, so text
// stays monospaced where the preferred family isn't installed.
QFont monospaceFont(int pixelSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setFamilies({QStringLiteral("JetBrains Mono"), font.family()});
  font.setPixelSize(pixelSize);
  return font;
}

QWidget* hintBar(const ThemeData& theme, QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("quickInsertHints"));
  bar->setFixedHeight(kHintHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(6);
  // This stretch and the one after the loop share the spare width, which centres the hints.
  row->addStretch();
  const QString muted = theme.colorScheme.onSurfaceVariant.name();
  const std::pair<const char*, const char*> hints[] = {{"↑↓", "Navigate"}, {"⏎", "Insert"}, {"Esc", "Close"}};
  bool first = true;
  for (const auto& [key, meaning] : hints) {
    if (!first) row->addSpacing(8);
    first = false;
    // The key names hold arrows outside ASCII, so they must be read as UTF-8; Latin-1 would garble
    // them.
    auto* keyLabel = new QLabel(QString::fromUtf8(key), bar);
    keyLabel->setFont(monospaceFont(10));
    keyLabel->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %2; border-radius: 3px; padding: 0 3px;")
                                .arg(muted, theme.colorScheme.outlineVariant.name()));
    auto* text = new QLabel(QString::fromUtf8(meaning), bar);
    QFont small = text->font();
    small.setPixelSize(11);
    text->setFont(small);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(muted));
    row->addWidget(keyLabel);
    row->addWidget(text);
  }
  row->addStretch();
  return bar;
}

QFrame* divider(const ThemeData& theme, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme.colorScheme.outlineVariant.name()));
  return line;
}

}  // namespace

// label_ is resolved from item_, because the item parameter has been moved from by then. Members
// are initialised in the order of their declaration, so item_ must be declared before label_ in
// the class.
QuickInsertMenuItem::QuickInsertMenuItem(QuickInsertItemPtr item, std::optional<StatBlockSystem> statBlockSystem,
                                         const ThemeData& theme, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent),
      item_(std::move(item)),
      label_(resolveItemLabel(item_->id, item_->label, statBlockSystem)),
      theme_(theme) {
  setObjectName(QStringLiteral("quickInsertMenuItem"));
  // The filter keeps the keyboard; the rows take only the pointer.
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  // Makes the widget repaint when the pointer enters or leaves; the hover background in
  // paintEvent() depends on it.
  setAttribute(Qt::WA_Hover);
  setText(label_);
  setAccessibleName(label_ + QStringLiteral(", shortcut ") + item_->slashCommand);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

void QuickInsertMenuItem::setSelected(bool selected) {
  if (selected == isSelected_) return;
  isSelected_ = selected;
  update();
}

QSize QuickInsertMenuItem::sizeHint() const { return {SlashCommandOverlay::kMaxWidth - 2 * kListInset, kHeight}; }

// Paints the background, the icon, the command at the right and then the label in the space left
// over. Selection wins over hover, so a selected row looks the same with the pointer on it.
void QuickInsertMenuItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = theme_.colorScheme;
  QColor text = colors.onSurface;
  QColor muted = colors.onSurfaceVariant;
  if (isSelected_) {
    QColor tint = colors.primaryContainer;
    tint.setAlphaF(0.7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    text = colors.onPrimaryContainer;
    muted = colors.onPrimaryContainer;
  } else if (underMouse()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme_.hoverColor);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  // The icon takes the pen's colour, so the pen has to be set before it is drawn. The command
  // below uses the same muted pen.
  painter.setPen(muted);
  paintQuickInsertIcon(painter, QRectF(10, (kHeight - 18) / 2.0, 18, 18), item_->icon);

  painter.setFont(monospaceFont(11));
  const QFontMetrics commandMetrics(painter.font());
  const int commandWidth = commandMetrics.horizontalAdvance(item_->slashCommand);
  // The command is measured and placed first, 10 from the right edge, and the label gets the rest.
  // In a row 300 wide with a command of 50, the command starts at 240 and the label runs from 38
  // to 232, a width of 194.
  const QRect commandRect(width() - 10 - commandWidth, 0, commandWidth, kHeight);
  painter.drawText(commandRect, Qt::AlignVCenter | Qt::AlignRight, item_->slashCommand);

  QFont body = font();
  body.setPixelSize(14);
  painter.setFont(body);
  painter.setPen(text);
  // 38 is the icon's left edge of 10, its width of 18 and a gap of 10. The lower bound of 0 keeps
  // a narrow row from giving a negative width.
  const QRect labelRect(38, 8, std::max(0, commandRect.left() - 8 - 38), kHeight - 16);
  painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(body).elidedText(label_, Qt::ElideRight, labelRect.width()));
}

QuickInsertCategoryHeader::QuickInsertCategoryHeader(QuickInsertCategory category, const ThemeData& theme,
                                                     QWidget* parent)
    : QWidget(parent), category_(category), theme_(theme) {
  setObjectName(QStringLiteral("quickInsertCategoryHeader"));
  setFixedHeight(kHeight);
  setAccessibleName(quickInsertCategoryLabel(category));
}

QSize QuickInsertCategoryHeader::sizeHint() const { return {SlashCommandOverlay::kMaxWidth - 2 * kListInset, kHeight}; }

void QuickInsertCategoryHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(theme_.colorScheme.primary);
  // 10 above, 4 below, the line between.
  const QRectF line(8, 10, width() - 16, kHeight - 14);
  paintQuickInsertIcon(painter, QRectF(line.left(), line.top() + (line.height() - 14) / 2, 14, 14),
                       quickInsertCategoryIcon(category_));
  QFont bold = font();
  bold.setPixelSize(11);
  bold.setBold(true);
  painter.setFont(bold);
  // The text starts at 8 + 20 = 28, which is 6 past the right edge of the 14-wide icon.
  painter.drawText(line.adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, quickInsertCategoryLabel(category_));
}

SlashCommandOverlay::SlashCommandOverlay(std::shared_ptr<QuickInsertCubit> cubit,
                                         std::function<void(const QuickInsertItem&)> onItemSelected,
                                         std::function<void()> onClose,
                                         std::optional<StatBlockSystem> statBlockSystem, const ThemeData& theme,
                                         QWidget* parent)
    : QFrame(parent),
      cubit_(std::move(cubit)),
      onItemSelected_(std::move(onItemSelected)),
      onClose_(std::move(onClose)),
      statBlockSystem_(statBlockSystem),
      theme_(theme) {
  setObjectName(QStringLiteral("slashCommandOverlay"));
  setAccessibleName(QStringLiteral("Quick insert"));
  setAttribute(Qt::WA_StyledBackground);
  const ColorScheme& colors = theme.colorScheme;
  // The rule names this object, so the border and background don't spread to the child widgets.
  setStyleSheet(QStringLiteral("#slashCommandOverlay { background: %1; border: 1px solid %2; border-radius: 10px; }")
                    .arg(colors.surfaceContainerHigh.name(), colors.outlineVariant.name()));
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(24);
  shadow->setOffset(0, 6);
  QColor shade = colors.shadow;
  shade.setAlphaF(0.3);
  shadow->setColor(shade);
  setGraphicsEffect(shadow);

  auto* column = new QVBoxLayout(this);
  // Leaves the 1-pixel border uncovered. sizeHint() counts it as 2 in the height.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  auto* fieldRow = new QWidget(this);
  // The extra 8 are the top and bottom margins of 4 set below; sizeHint() adds the same 8, so they
  // must change together.
  fieldRow->setFixedHeight(kFieldHeight + 8);
  auto* fieldLayout = new QHBoxLayout(fieldRow);
  fieldLayout->setContentsMargins(10, 4, 10, 4);
  fieldLayout->setSpacing(6);
  auto* searchIcon = new QLabel(fieldRow);
  searchIcon->setFont(fonts::iconFont(false, 18));
  searchIcon->setText(QStringLiteral("search"));
  searchIcon->setFixedSize(18, 18);
  searchIcon->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
  filter_ = new QLineEdit(fieldRow);
  filter_->setObjectName(QStringLiteral("quickInsertFilter"));
  filter_->setAccessibleName(QStringLiteral("Filter quick insert"));
  filter_->setPlaceholderText(QStringLiteral("Type to filter..."));
  filter_->setFrame(false);
  filter_->setFixedHeight(kFieldHeight);
  filter_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }")
                             .arg(colors.onSurface.name()));
  fieldLayout->addWidget(searchIcon);
  fieldLayout->addWidget(filter_, 1);
  column->addWidget(fieldRow);
  column->addWidget(divider(theme, this));

  views_ = new QStackedWidget(this);
  scroll_ = new QScrollArea(views_);
  scroll_->setObjectName(QStringLiteral("quickInsertList"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // applyState() sets the size of rows_ and the place of each row itself; a resizable scroll area
  // would resize rows_ on its own.
  scroll_->setWidgetResizable(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll_->viewport()->setAutoFillBackground(false);
  rows_ = new QWidget;
  rows_->setAutoFillBackground(false);
  scroll_->setWidget(rows_);
  // Rows are placed by hand, so a change in the viewport's width has to trigger a new layout.
  scroll_->viewport()->installEventFilter(this);
  views_->addWidget(scroll_);

  empty_ = new QWidget(views_);
  empty_->setObjectName(QStringLiteral("quickInsertNoResults"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setAlignment(Qt::AlignCenter);
  auto* emptyIcon = new QLabel(empty_);
  emptyIcon->setFont(fonts::iconFont(false, 32));
  emptyIcon->setText(QStringLiteral("search_off"));
  emptyIcon->setAlignment(Qt::AlignCenter);
  auto* emptyText = new QLabel(QStringLiteral("No results"), empty_);
  emptyText->setAlignment(Qt::AlignCenter);
  for (QLabel* label : {emptyIcon, emptyText}) {
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
    emptyColumn->addWidget(label);
  }
  views_->addWidget(empty_);
  column->addWidget(views_, 1);
  column->addWidget(divider(theme, this));
  hints_ = hintBar(theme, this);
  column->addWidget(hints_);

  scrolling_ = new QVariantAnimation(this);
  scrolling_->setDuration(80);
  QEasingCurve easeOut(QEasingCurve::BezierSpline);
  // An ease-out curve: the list moves fast at first and slows down into its target.
  easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  scrolling_->setEasingCurve(easeOut);
  connect(scrolling_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { scroll_->verticalScrollBar()->setValue(value.toInt()); });

  // Every row and header of this opening, made once: a keystroke only
  // restyles and moves them.
  for (const auto& [category, items] : cubit_->state().groupedItems) {
    headers_.push_back(new QuickInsertCategoryHeader(category, theme, rows_));
    for (const QuickInsertItemPtr& item : items) rowFor(item);
  }

  filter_->installEventFilter(this);
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) { cubit_->updateQuery(text); });
  // The stream and the row callbacks hold a guarded pointer, so a call that arrives after the
  // panel is gone does nothing.
  QPointer<SlashCommandOverlay> self(this);
  subscription_ = cubit_->stream().listen([self](const QuickInsertState& state) {
    if (self) self->applyState(state);
  });
  // Gives the panel its rows and its height before the constructor returns, without waiting for
  // the cubit's next change. It takes effect only while the menu is open in that state.
  applyState(cubit_->state());
  // Asked once the panel has been drawn.
  QTimer::singleShot(0, filter_, [field = QPointer<QLineEdit>(filter_)] {
    if (field) field->setFocus(Qt::OtherFocusReason);
  });
}

// Ends the subscription before the members it would touch are destroyed.
SlashCommandOverlay::~SlashCommandOverlay() { subscription_.cancel(); }

// Returns the row of an item, making it on first use. Rows are keyed by the item's address, so an
// equal item at another address gets a row of its own, and one item can stand in only one place in
// the list. The callback keeps its own item pointer.
QuickInsertMenuItem* SlashCommandOverlay::rowFor(const QuickInsertItemPtr& item) {
  if (const auto found = entries_.find(item.get()); found != entries_.end()) return found->second;
  QPointer<SlashCommandOverlay> self(this);
  auto* row = new QuickInsertMenuItem(item, statBlockSystem_, theme_, [self, item] {
    if (self && self->onItemSelected_) self->onItemSelected_(*item);
  }, rows_);
  entries_.emplace(item.get(), row);
  return row;
}

// Rebuilds the visible list from a state: pick the page, collect the widgets in order, hide the
// old ones, stack the new ones and fit the panel's height. A closed menu's state is ignored, which
// leaves the last drawing in place.
void SlashCommandOverlay::applyState(const QuickInsertState& state) {
  if (!state.isMenuOpen) return;
  const bool none = state.filteredItems.empty();
  // The page is switched first because sizeHint(), called further down, reads it through
  // showsNoResults().
  views_->setCurrentWidget(none ? empty_ : static_cast<QWidget*>(scroll_));
  std::vector<QWidget*> order;
  std::vector<QuickInsertMenuItem*> selected;
  int index = 0;
  const auto addEntry = [&](const QuickInsertItemPtr& item) {
    QuickInsertMenuItem* row = rowFor(item);
    // index counts rows and skips headers, as selectedIndex does. With groups of 3 and 2 items,
    // selectedIndex 3 marks the first item of the second group, which is the sixth widget in the
    // list.
    row->setSelected(index == state.selectedIndex);
    order.push_back(row);
    ++index;
  };
  if (!none && !state.query.isEmpty()) {
    // With a query the matches are listed flat, in the order of filteredItems and without headers.
    for (const QuickInsertItemPtr& item : state.filteredItems) addEntry(item);
  } else if (!none) {
    std::size_t group = 0;
    for (const auto& [category, items] : state.groupedItems) {
      // The constructor made the headers in group order, so the group's position finds its header
      // as long as the groups keep that order. The category is compared as well, so a header is
      // never shown over another group's items.
      QuickInsertCategoryHeader* header = group < headers_.size() && headers_[group]->category() == category
                                              ? headers_[group]
                                              : nullptr;
      if (!header) {
        header = new QuickInsertCategoryHeader(category, theme_, rows_);
        headers_.push_back(header);
      }
      ++group;
      order.push_back(header);
      for (const QuickInsertItemPtr& item : items) addEntry(item);
    }
  }
  // Hiding comes before showing: many rows are in both the old and the new list, and the other
  // order would hide them again.
  for (QWidget* was : shown_) was->hide();
  const int width = scroll_->viewport()->width();
  int next = kListInset;
  for (QWidget* widget : order) {
    const int height = widget->height();
    widget->setGeometry(kListInset, next, std::max(0, width - 2 * kListInset), height);
    widget->show();
    next += height;
  }
  shown_ = std::move(order);
  // The last row's bottom plus the lower gap. sizeHint() reads this, so it has to be set before
  // the size is compared below.
  contentHeight_ = next + kListInset;
  rows_->resize(width, contentHeight_);
  const QSize size = sizeHint();
  // Resizing can change the viewport and bring control back here through eventFilter(). That
  // settles, because sizeHint() depends on the content and not on the panel's current size, so the
  // next pass finds them equal.
  if (size != this->size()) {
    // Shrinks to its content, staying centred where it was placed.
    const int centre = geometry().center().x();
    setGeometry(centre - size.width() / 2, y(), size.width(), size.height());
  }
}

// An unaccepted press would travel on to the parent widget; accepting it keeps clicks on the
// panel's bare parts inside the panel.
void SlashCommandOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }

bool SlashCommandOverlay::showsNoResults() const { return views_->currentWidget() == empty_; }

// Filters the headers out of shown_ and keeps the order, so a row's position here is the number
// selectedIndex uses.
std::vector<QuickInsertMenuItem*> SlashCommandOverlay::shownEntries() const {
  std::vector<QuickInsertMenuItem*> entries;
  if (showsNoResults()) return entries;
  for (QWidget* widget : shown_) {
    if (auto* row = dynamic_cast<QuickInsertMenuItem*>(widget)) entries.push_back(row);
  }
  return entries;
}

std::vector<QuickInsertCategoryHeader*> SlashCommandOverlay::shownHeaders() const {
  std::vector<QuickInsertCategoryHeader*> headers;
  if (showsNoResults()) return headers;
  for (QWidget* widget : shown_) {
    if (auto* header = dynamic_cast<QuickInsertCategoryHeader*>(widget)) headers.push_back(header);
  }
  return headers;
}

QSize SlashCommandOverlay::sizeHint() const {
  // The height of everything but the list: 2 for the border, 40 for the field row, 1 for each
  // divider and 30 for the hints, 74 in total. The "No results" page therefore asks for 74 + 96 =
  // 170, unless kMaxHeight is lower.
  const int chrome = 2 + kFieldHeight + 8 + 1 + 1 + kHintHeight;
  const int list = showsNoResults() ? kEmptyHeight : contentHeight_;
  return {kMaxWidth, std::min(kMaxHeight, chrome + list)};
}

// Computes the selected row's top from the fixed heights instead of asking the widget. With a
// query it is the index times the row height. Without one, the headers passed so far count too: in
// groups of 3 and 2 items, index 3 lies below two headers and three rows. An index beyond the last
// item gives the full height of the groups.
int SlashCommandOverlay::estimatedTop(const QuickInsertState& state) const {
  if (!state.query.isEmpty()) return state.selectedIndex * QuickInsertMenuItem::kHeight;
  int top = 0;
  int index = 0;
  for (const auto& [category, items] : state.groupedItems) {
    top += QuickInsertCategoryHeader::kHeight;
    for (std::size_t i = 0; i < items.size(); ++i, ++index) {
      if (index == state.selectedIndex) return top;
      top += QuickInsertMenuItem::kHeight;
    }
  }
  return top;
}

// Scrolls by the least amount that brings the selected row into view, and not at all if it already
// is. With rows 40 high, a viewport of 200 and an offset of 0, a row at 180 ends at 220, so the
// target is 20.
void SlashCommandOverlay::ensureSelectedVisible(const QuickInsertState& state) {
  QScrollBar* bar = scroll_->verticalScrollBar();
  const int viewport = scroll_->viewport()->height();
  if (!scroll_->isVisible() || viewport <= 0) return;
  const int top = estimatedTop(state);
  // While a scroll is running, the next step is measured from where the list is heading, so quick
  // key presses add up. Once it has stopped, the target may be stale, after a turn of the wheel
  // for example, and the bar's own value counts.
  const int offset = scrolling_->state() == QAbstractAnimation::Running && scrollTarget_ ? *scrollTarget_ : bar->value();
  int target = offset;
  if (top + QuickInsertMenuItem::kHeight > offset + viewport) {
    target = top + QuickInsertMenuItem::kHeight - viewport;
  } else if (top < offset) {
    target = top;
  } else {
    return;
  }
  target = std::clamp(target, bar->minimum(), bar->maximum());
  scrollTarget_ = target;
  // Starting an animation that is already running does nothing, so it is stopped first and then
  // restarted from the current position.
  scrolling_->stop();
  scrolling_->setStartValue(bar->value());
  scrolling_->setEndValue(target);
  scrolling_->start();
}

bool SlashCommandOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
    applyState(cubit_->state());
    // Not consumed: the scroll area needs the resize as well.
    return false;
  }
  if (watched != filter_) return QFrame::eventFilter(watched, event);
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  return handleFilterKey(*static_cast<QKeyEvent*>(event));
}

// Returns true when the key belongs to the menu and must not reach the field. Everything else,
// including letters and the left and right arrows, returns false and edits the filter as usual.
bool SlashCommandOverlay::handleFilterKey(QKeyEvent& key) {
  if (key.type() != QEvent::KeyPress && key.type() != QEvent::ShortcutOverride) return false;
  const int code = key.key();
  if (code != Qt::Key_Escape && code != Qt::Key_Up && code != Qt::Key_Down && code != Qt::Key_Return) return false;
  // Qt sends this event before it tries shortcuts. Accepting it makes the key arrive afterwards as
  // a normal key press, and the action is taken there, so one press acts once.
  if (key.type() == QEvent::ShortcutOverride) {
    // These keys are the menu's, before any shortcut of the window.
    key.accept();
    return true;
  }
  switch (code) {
    case Qt::Key_Escape:
      // When a close callback is set, closing is left entirely to it; the cubit is called directly
      // only without one.
      if (onClose_) {
        onClose_();
      } else {
        cubit_->closeMenu();
      }
      break;
    case Qt::Key_Down:
    case Qt::Key_Up:
      cubit_->moveSelection(code == Qt::Key_Down ? 1 : -1);
      // Runs after moveSelection(), with the state read afresh, so it scrolls to the new selection
      // and not the previous one.
      ensureSelectedVisible(cubit_->state());
      break;
    default:
      // With nothing selected, Return does nothing, yet it is still consumed below.
      if (const QuickInsertItemPtr item = cubit_->selectedItem(); item && onItemSelected_) onItemSelected_(*item);
      break;
  }
  return true;
}

}  // namespace tellwick::quick_insert
