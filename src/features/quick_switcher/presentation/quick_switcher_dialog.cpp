/*
 * Builds and drives the switcher's pop-up. Text typed in the field goes to the cubit, and the
 * states that come back pass through apply, which stores them and rebuilds the tiles. The
 * highlighted index lives here and not in the cubit: arrow keys move it, and a change in the field
 * sets it back to the first row. Event filters on the field, the dialog and the parent window
 * bring in keys and size changes. A choice or a dismissal only calls the host's callback; nothing
 * here closes the dialog itself.
 */
#include "features/quick_switcher/presentation/quick_switcher_dialog.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/router/back_navigation.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/home_style.h"
#include "core/widgets/shell_style.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"

namespace tellwick::quick_switcher {

namespace {

QString resultGlyph(QuickSwitcherResultType type) {
  switch (type) {
    case QuickSwitcherResultType::document: return QStringLiteral("description");
    case QuickSwitcherResultType::character: return QStringLiteral("person");
    case QuickSwitcherResultType::location: return QStringLiteral("place");
    case QuickSwitcherResultType::board: return QStringLiteral("dashboard");
  }
  return {};
}

QColor resultColor(QuickSwitcherResultType type, const ColorScheme& scheme) {
  switch (type) {
    case QuickSwitcherResultType::document: return scheme.primary;
    case QuickSwitcherResultType::character: return scheme.tertiary;
    case QuickSwitcherResultType::location: return scheme.secondary;
    case QuickSwitcherResultType::board: return scheme.error;
  }
  return scheme.primary;
}

QLabel* switcherGlyph(const QString& name, const QColor& color, int size, QWidget* parent, bool outlined = true) {
  auto* label = formIconLabel(name, size, parent, outlined);
  // HexArgb writes the alpha channel too, which the plain name() would drop.
  label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
  return label;
}

QLabel* switcherText(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Keeps Qt from guessing that a text holding tags is rich text.
  label->setTextFormat(Qt::PlainText);
  projects::styleLabel(label, style, color);
  return label;
}

QFrame* switcherRule(const ColorScheme& scheme, QWidget* parent) {
  auto* rule = new QFrame(parent);
  rule->setFrameShape(QFrame::HLine);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(scheme.outlineVariant.name()));
  return rule;
}

// The card paints its own rounded surface over the backdrop.
class SwitcherCard : public QWidget {
 public:
  SwitcherCard(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme scheme = projects::schemeOf(theme_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the middle of the one-pixel outline on pixel centres, so the
    // stroke stays inside the widget and is not cut at its edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(path, scheme.surfaceContainerHigh);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.drawPath(path);
  }

 private:
  ThemeData theme_;
};

}  // namespace

// ---- QuickSwitcherResultTile ----

QuickSwitcherResultTile::QuickSwitcherResultTile(const QuickSwitcherResult& result, bool selected,
                                                 const ThemeData& theme, QWidget* parent)
    : QWidget(parent), result_(result), selected_(selected), theme_(theme) {
  const ColorScheme scheme = projects::schemeOf(theme);
  // ensureVisible works out a row's scroll position as index times kHeight, so the height must
  // stay fixed and the rows column must keep its zero spacing.
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(result.title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 6, 16, 6);
  row->setSpacing(12);
  row->addWidget(switcherGlyph(resultGlyph(result.type), resultColor(result.type, scheme), 22, this));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new projects::ElidedLabel(result.title, 1, this);
  title->setFont(projects::homeFont(theme.textTheme.bodyMedium, QFont::Medium));
  title->setTextColor(scheme.onSurface);
  texts->addWidget(title);
  auto* subtitle = new projects::ElidedLabel(result.subtitle, 1, this);
  subtitle->setFont(projects::homeFont(theme.textTheme.bodySmall));
  subtitle->setTextColor(scheme.onSurfaceVariant);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  badge_ = switcherText(quickSwitcherBadge(result.type), theme.textTheme.labelSmall, resultColor(result.type, scheme),
                        this);
  // The badge's ground is its text colour at 12% opacity; the style sheet below therefore needs
  // the HexArgb form.
  QColor chip = resultColor(result.type, scheme);
  chip.setAlphaF(0.12);
  badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 4px; padding: 2px 6px; }")
                            .arg(chip.name(QColor::HexArgb)));
  row->addWidget(badge_);
}

void QuickSwitcherResultTile::setSelected(bool selected) {
  // moveSelection calls this on the whole list of tiles; the early return leaves only those whose
  // state changed to be repainted.
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void QuickSwitcherResultTile::paintEvent(QPaintEvent*) {
  // An unselected tile paints nothing of its own, so the card's surface shows through. The fills
  // below land under the icon and labels, which are child widgets painted after their parent.
  if (!selected_) return;
  const ColorScheme scheme = projects::schemeOf(theme_);
  QPainter painter(this);
  painter.fillRect(rect(), scheme.surfaceContainerHighest);
  // The highest container lies close to the card's own colour in the light looks.
  QColor tint = scheme.primary;
  tint.setAlphaF(0.08);
  painter.fillRect(rect(), tint);
}

void QuickSwitcherResultTile::mouseReleaseEvent(QMouseEvent* event) {
  // The choice falls on release and only inside the tile, so a press can be called off by dragging
  // away before letting go.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit chosen();
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// ---- QuickSwitcherDialog ----

QuickSwitcherDialog::QuickSwitcherDialog(std::shared_ptr<QuickSwitcherCubit> cubit, const ThemeData& theme,
                                         std::function<void(const QuickSwitcherResult&)> onSelected,
                                         std::function<void()> onDismiss, QWidget* window)
    : QWidget(window),
      cubit_(std::move(cubit)),
      theme_(theme),
      onSelected_(std::move(onSelected)),
      onDismiss_(std::move(onDismiss)) {
  setObjectName(QStringLiteral("quickSwitcher"));
  setAccessibleName(QStringLiteral("Quick switcher"));
  // The window's back keys leave it alone while it is up.
  setProperty(kModalLayerProperty, true);
  const ColorScheme scheme = projects::schemeOf(theme_);

  card_ = new SwitcherCard(theme_, this);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* searchRow = new QWidget(card_);
  auto* searchLine = new QHBoxLayout(searchRow);
  searchLine->setContentsMargins(16, 12, 16, 12);
  searchLine->setSpacing(10);
  searchLine->addWidget(switcherGlyph(QStringLiteral("search"), scheme.onSurfaceVariant, 22, searchRow, false));
  search_ = new QLineEdit(searchRow);
  search_->setObjectName(QStringLiteral("quickSwitcherField"));
  search_->setPlaceholderText(QStringLiteral("Search documents, characters, locations, boards..."));
  search_->setAccessibleName(QStringLiteral("Search documents, characters, locations, boards"));
  search_->setFrame(false);
  search_->setFont(projects::homeFont(theme_.textTheme.bodyLarge));
  search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                             .arg(scheme.onSurface.name()));
  searchLine->addWidget(search_, 1);
  column->addWidget(searchRow);
  column->addWidget(switcherRule(scheme, card_));

  // Message, spinner and list take turns in the same stretch of the card; rebuildRows shows one
  // and hides the other two.
  message_ = switcherText({}, theme_.textTheme.bodyMedium, scheme.onSurfaceVariant, card_);
  message_->setAlignment(Qt::AlignCenter);
  column->addWidget(message_, 1);
  spinner_ = new LoadingSpinner(scheme.primary, card_, 24);
  column->addWidget(spinner_, 1, Qt::AlignCenter);
  list_ = new QScrollArea(card_);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows_ = new QWidget(list_);
  rowsColumn_ = new QVBoxLayout(rows_);
  rowsColumn_->setContentsMargins(0, 4, 0, 4);
  rowsColumn_->setSpacing(0);
  // The closing stretch takes up spare height, so a few rows stay at the top instead of spreading
  // out. rebuildRows inserts its tiles ahead of it.
  rowsColumn_->addStretch(1);
  list_->setWidget(rows_);
  // Without this the scroll area's own background could cover the surface that SwitcherCard
  // paints.
  for (QWidget* w : {static_cast<QWidget*>(list_), list_->viewport(), rows_}) w->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  column->addWidget(list_, 1);

  column->addWidget(switcherRule(scheme, card_));
  auto* footer = new QWidget(card_);
  auto* footerLine = new QHBoxLayout(footer);
  footerLine->setContentsMargins(16, 8, 16, 8);
  footerLine->setSpacing(8);
  footerLine->addWidget(switcherGlyph(QStringLiteral("keyboard"), scheme.onSurfaceVariant, 16, footer));
  footerLine->addWidget(switcherText(QStringLiteral("Arrow keys to navigate, Enter to open, Esc to close"),
                                     theme_.textTheme.labelSmall, scheme.onSurfaceVariant, footer),
                        1);
  column->addWidget(footer);

  // The field normally has the focus, so its keys must be caught before it uses them; the filter
  // on the dialog covers keys that reach the dialog itself.
  search_->installEventFilter(this);
  installEventFilter(this);
  connect(search_, &QLineEdit::textChanged, this, &QuickSwitcherDialog::onSearchChanged);
  // Moving the cursor counts as a change as well: it puts the highlight back on the first row and
  // sends the query again, even if the text is the same.
  connect(search_, &QLineEdit::cursorPositionChanged, this, &QuickSwitcherDialog::onSearchChanged);

  if (window) setGeometry(window->rect());
  // The parent does not resize its children by itself, so the dialog watches it for size changes.
  if (window) window->installEventFilter(this);
  if (cubit_) {
    subscription_ = cubit_->stream().listen([this](const QuickSwitcherState& state) { apply(state); });
    // Fills the rows from the present state at once, without waiting for the stream to bring the
    // next one.
    apply(cubit_->state());
  }
  // A hidden widget gets its resize event only when it is shown, so the card is placed by hand
  // before that.
  placeCard();
  raise();
  show();
  search_->setFocus(Qt::OtherFocusReason);
}

QuickSwitcherDialog::~QuickSwitcherDialog() {
  // The listener captures this, so it must be cut off before the members go.
  subscription_.cancel();
  if (scroll_) scroll_->stop();
}

void QuickSwitcherDialog::apply(const QuickSwitcherState& state) {
  // selected_ is left alone here, so the highlight keeps its index when new hits arrive. That
  // index can lie past the end of a shorter list: no tile is then marked, Return opens nothing,
  // and moveSelection pulls it back.
  results_ = state.results;
  query_ = state.query;
  loading_ = state.isLoading;
  rebuildRows();
}

void QuickSwitcherDialog::rebuildRows() {
  // Later, not now: a tile's own click may have led here.
  for (QuickSwitcherResultTile* tile : tiles_) {
    // Hidden at once because deletion waits for the event loop, and a hidden widget takes no room
    // in the layout.
    tile->hide();
    tile->deleteLater();
  }
  tiles_.clear();
  // The loading flag counts only when there are no hits; rows already there stay on screen while
  // loading goes on.
  if (results_.empty()) {
    list_->hide();
    spinner_->setVisible(loading_);
    message_->setVisible(!loading_);
    message_->setText(query_.isEmpty() ? QStringLiteral("No items in project") : QStringLiteral("No results found"));
    return;
  }
  spinner_->hide();
  message_->hide();
  list_->show();
  for (std::size_t i = 0; i < results_.size(); ++i) {
    auto* tile = new QuickSwitcherResultTile(results_[i], int(i) == selected_, theme_, rows_);
    // Captured by value, since apply overwrites results_ while an old tile may still be waiting
    // for its deletion.
    const QuickSwitcherResult result = results_[i];
    connect(tile, &QuickSwitcherResultTile::chosen, this, [this, result] {
      if (onSelected_) onSelected_(result);
    });
    // Old tiles may still sit in the layout at this point; inserting at i puts the new rows in
    // order ahead of them and of the closing stretch.
    rowsColumn_->insertWidget(int(i), tile);
    tiles_.push_back(tile);
  }
}

void QuickSwitcherDialog::onSearchChanged() {
  // Reset before the cubit is told, so rows built from a state it sends back already mark the
  // first one.
  selected_ = 0;
  if (cubit_) cubit_->updateQuery(search_->text());
  // Needed even if the cubit sends no new state, as the existing tiles would otherwise keep the
  // old highlight.
  rebuildRows();
}

void QuickSwitcherDialog::moveSelection(int by) {
  if (results_.empty()) return;
  // Held within the rows; an index left past the end of a shorter list comes back.
  const int next = std::clamp(selected_ + by, 0, int(results_.size()) - 1);
  if (next == selected_) return;
  selected_ = next;
  for (std::size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->setSelected(int(i) == selected_);
  ensureVisible();
}

void QuickSwitcherDialog::ensureVisible() {
  QScrollBar* bar = list_->verticalScrollBar();
  if (!bar || !list_->isVisible()) return;
  // Aims to bring the row to the top of the view, as far as the bar allows. Row 3 gives 168; row 5
  // gives 280, which becomes 208 if that is the bar's maximum.
  const int target = std::clamp(selected_ * QuickSwitcherResultTile::kHeight, 0, bar->maximum());
  // Stops a scroll still under way, so that two animations never pull at the same bar; the new one
  // starts from wherever the bar stands. A stopped animation deletes itself, which is why scroll_
  // is a QPointer.
  if (scroll_) scroll_->stop();
  auto* animation = new QPropertyAnimation(bar, "value", this);
  animation->setDuration(kScrollMs);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setStartValue(bar->value());
  animation->setEndValue(target);
  scroll_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The dialog's keys are reported as used even when they change nothing, such as Return with no
// hits, so they don't go on to the field. Others return false and edit the text as usual.
bool QuickSwitcherDialog::handleKey(QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Down: moveSelection(1); return true;
    case Qt::Key_Up: moveSelection(-1); return true;
    case Qt::Key_Return:
      // The keypad's Enter is not the dialog's.
      if (selected_ >= 0 && selected_ < int(results_.size()) && onSelected_) onSelected_(results_[std::size_t(selected_)]);
      return true;
    case Qt::Key_Escape:
      if (onDismiss_) onDismiss_();
      return true;
    default: return false;
  }
}

bool QuickSwitcherDialog::eventFilter(QObject* watched, QEvent* event) {
  // Window events are only observed: the base class's answer lets the window go on handling its
  // own resize.
  if (watched == parentWidget()) {
    if (event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
      placeCard();
    }
    return QWidget::eventFilter(watched, event);
  }
  // Qt asks with this event before it fires a shortcut. Accepting it makes the key arrive as an
  // ordinary KeyPress, so a shortcut on the same key does not take it first.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if (k == Qt::Key_Down || k == Qt::Key_Up || k == Qt::Key_Return || k == Qt::Key_Escape) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    // A callback run by handleKey may destroy the dialog. The guard is a local, so it can be
    // tested afterwards without touching a member, and the event then counts as used.
    QPointer<QuickSwitcherDialog> self(this);
    const bool handled = handleKey(static_cast<QKeyEvent*>(event));
    return handled || !self;
  }
  return QWidget::eventFilter(watched, event);
}

void QuickSwitcherDialog::placeCard() {
  // Leaves at least 16 pixels on each side while the window has room for them. A window of 1000 by
  // 860 gives a 600 by 460 card at left 200 and top 140: 35% of the free height lies above it and
  // the rest below. The inner max keeps the size from going negative in a tiny window.
  const int w = std::min(kMaxCardWidth, std::max(0, width() - 32));
  const int h = std::min(kMaxCardHeight, std::max(0, height() - 32));
  const int top = int(0.35 * (height() - h));
  card_->setGeometry((width() - w) / 2, top, w, h);
}

void QuickSwitcherDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCard();
}

void QuickSwitcherDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Black at an alpha of 68 out of 255, so the window stays visible, dimmed, behind the card.
  painter.fillRect(rect(), QColor(0, 0, 0, 0x44));
}

// A press that the card's child widgets ignore travels up to the dialog, so its position has to be
// checked before it is taken for one on the backdrop.
void QuickSwitcherDialog::mousePressEvent(QMouseEvent* event) {
  // The backdrop dismisses; presses on the card stay on it.
  if (!card_->geometry().contains(event->position().toPoint())) {
    event->accept();
    if (onDismiss_) onDismiss_();
    return;
  }
  QWidget::mousePressEvent(event);
}

}  // namespace tellwick::quick_switcher
