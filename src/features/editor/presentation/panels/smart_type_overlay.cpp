/*
 * Builds the suggestion card and drives it from keys claimed out of the editor's view, since the
 * card itself takes no focus. setContext() fills the list and starts at the first row; Up and Down
 * go through highlight(), which also scrolls, while Enter, Tab and clicks go through accept(),
 * which hands the chosen text to a callback. The card neither changes the document nor hides
 * itself: that is left to the callbacks. highlighted_ is the row the keys act on, and context_
 * must match the list's rows for it to be valid.
 */
#include "features/editor/presentation/panels/smart_type_overlay.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#include "core/utils/eink_helpers.h"
#include "core/widgets/form_controls.h"
#include "features/editor/presentation/panels/editor_key_claim.h"

namespace tellwick::editor {

namespace {

QString smartTypeKindIcon(SmartTypeContextType type) {
  switch (type) {
    case SmartTypeContextType::characterName: return QStringLiteral("person");
    case SmartTypeContextType::location: return QStringLiteral("place");
    case SmartTypeContextType::timeOfDay: return QStringLiteral("schedule");
  }
  return {};
}

QFrame* smartTypeRule(QWidget* parent, const ThemeData& theme) {
  auto* rule = new QFrame(parent);
  rule->setFixedHeight(1);
  // A plain widget does not paint its palette's Window colour unless auto-fill is on.
  rule->setAutoFillBackground(true);
  QPalette palette = rule->palette();
  palette.setColor(QPalette::Window, theme.colorScheme.outlineVariant);
  rule->setPalette(palette);
  return rule;
}

// The word label is created after the key label, and the constructor relies on that order to find
// it again.
QWidget* smartTypeKeyHint(const QString& key, const QString& word, const ThemeData& theme, QWidget* parent) {
  auto* hint = new QWidget(parent);
  auto* row = new QHBoxLayout(hint);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  auto* keyLabel = new QLabel(key, hint);
  keyLabel->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 3px; padding: 0 3px; "
                                         "font-size: 10px; }")
                              .arg(theme.colorScheme.surfaceContainerHighest.name(),
                                   theme.colorScheme.onSurfaceVariant.name()));
  auto* wordLabel = new QLabel(word, hint);
  wordLabel->setStyleSheet(
      QStringLiteral("QLabel { color: %1; font-size: 10px; }").arg(theme.colorScheme.onSurfaceVariant.name()));
  row->addWidget(keyLabel);
  row->addWidget(wordLabel);
  return hint;
}

}  // namespace

QString SmartTypeOverlay::kindText(SmartTypeContextType type) {
  switch (type) {
    case SmartTypeContextType::characterName: return QStringLiteral("Character");
    case SmartTypeContextType::location: return QStringLiteral("Location");
    case SmartTypeContextType::timeOfDay: return QStringLiteral("Time of Day");
  }
  return {};
}

SmartTypeOverlay::SmartTypeOverlay(const SmartTypeContext& context, std::function<void(const QString&)> onAccept,
                                   std::function<void()> onDismiss, const ThemeData& theme, QWidget* keyScope,
                                   QWidget* parent)
    : QWidget(parent), onAccept_(std::move(onAccept)), onDismiss_(std::move(onDismiss)), theme_(theme) {
  setObjectName(QStringLiteral("smartTypeOverlay"));
  // Never the focus: the writer keeps typing in the editor.
  setFocusPolicy(Qt::NoFocus);
  // A QWidget subclass paints a style sheet's background and border only with this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#smartTypeOverlay { background: %1; border: 1px solid %2; border-radius: 8px; }")
                    .arg(theme.colorScheme.surfaceContainerHigh.name(), theme.colorScheme.outlineVariant.name()));
  auto* column = new QVBoxLayout(this);
  // One pixel on each side keeps the children off the card's border.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  header->setFixedHeight(kHeaderHeight);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(10, 0, 10, 0);
  headerRow->setSpacing(6);
  kindIcon_ = new QLabel(header);
  kind_ = new QLabel(header);
  kind_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; font-weight: 600; }")
                           .arg(theme.colorScheme.primary.name()));
  headerRow->addWidget(kindIcon_);
  headerRow->addWidget(kind_, 1);
  column->addWidget(header);
  column->addWidget(smartTypeRule(this, theme));

  list_ = new QListWidget(this);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The scroll bar then counts in pixels, which the row arithmetic in ensureSelectedVisible()
  // depends on.
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Hidden bars keep their range and value, so the list can still be scrolled through them.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setTextElideMode(Qt::ElideRight);
  list_->setUniformItemSizes(true);
  QPalette palette = list_->palette();
  palette.setColor(QPalette::Base, theme.colorScheme.surfaceContainerHigh);
  palette.setColor(QPalette::Text, theme.colorScheme.onSurface);
  palette.setColor(QPalette::Highlight, theme.colorScheme.primaryContainer);
  palette.setColor(QPalette::HighlightedText, theme.colorScheme.onPrimaryContainer);
  list_->setPalette(palette);
  column->addWidget(list_, 1);
  column->addWidget(smartTypeRule(this, theme));

  hints_ = new QWidget(this);
  hints_->setFixedHeight(kHintsHeight);
  auto* hintRow = new QHBoxLayout(hints_);
  hintRow->setContentsMargins(10, 0, 10, 0);
  hintRow->setSpacing(10);
  hintRow->setSpacing(8);
  hintRow->addWidget(smartTypeKeyHint(QStringLiteral("↑↓"), QStringLiteral("Navigate"), theme, hints_));
  QWidget* enter = smartTypeKeyHint(QStringLiteral("Enter"), QString(), theme, hints_);
  // Children are listed in creation order, so the last label is the word, left blank here until
  // relabelHints() fills it.
  enterHint_ = enter->findChildren<QLabel*>().back();
  hintRow->addWidget(enter);
  QWidget* tab = smartTypeKeyHint(QStringLiteral("Tab"), QString(), theme, hints_);
  tabHint_ = tab->findChildren<QLabel*>().back();
  hintRow->addWidget(tab);
  hintRow->addWidget(smartTypeKeyHint(QStringLiteral("Esc"), QStringLiteral("Dismiss"), theme, hints_));
  // Needed once here because setEnterMovesOn() returns early when the mode stays the same.
  relabelHints();
  hintRow->addStretch();
  column->addWidget(hints_);

  scroll_ = new QVariantAnimation(this);
  scroll_->setEasingCurve(QEasingCurve::OutCubic);
  connect(scroll_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { list_->verticalScrollBar()->setValue(value.toInt()); });

  // A click accepts without moving on, whatever the Enter mode.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { accept(list_->row(item)); });
  // The claim asks with `dryRun` set whether a key would be taken; the answer must be the same as
  // for the real key, but nothing may change. Keys held with Ctrl, Alt or Meta are left to the
  // editor, so its shortcuts work while the card shows. Shift is not checked.
  new EditorKeyClaim(this, keyScope, [this](const QKeyEvent& key, bool dryRun) {
    if (!isVisible() || key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (key.key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
        // Claimed even when the list is empty, where highlight() does nothing.
        if (!dryRun) highlight(highlighted_ + (key.key() == Qt::Key_Up ? -1 : 1));
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Tab:
        // With nothing to offer, Enter and Tab stay the editor's.
        if (context_.suggestions.isEmpty()) return false;
        // Only Enter can move on; Tab accepts and stays in either mode.
        if (!dryRun) accept(highlighted_, key.key() != Qt::Key_Tab && enterMovesOn_);
        return true;
      case Qt::Key_Escape:
        if (!dryRun && onDismiss_) onDismiss_();
        return true;
      default: return false;
    }
  });
  // Comes last, since it fills the labels and list and resets the scroll animation made above.
  setContext(context);
}

void SmartTypeOverlay::setContext(const SmartTypeContext& context) {
  // The same context again leaves the writer's highlighted row alone. started_ lets the first call
  // through even if its context equals a default one.
  if (started_ && context == context_) return;
  started_ = true;
  context_ = context;
  list_->clear();
  for (const QString& suggestion : context.suggestions) {
    auto* item = new QListWidgetItem(suggestion, list_);
    // The height must stay kRowHeight, from which scrolling and sizeHint() work out positions. The
    // width is the card's less its two border pixels.
    item->setSizeHint(QSize(kMaxWidth - 2, kRowHeight));
  }
  kind_->setText(kindText(context.type));
  kindIcon_->setPixmap(formIcon(smartTypeKindIcon(context.type), theme_.colorScheme.primary, 16).pixmap(16, 16));
  list_->setAccessibleName(kindText(context.type));
  highlighted_ = 0;
  // Stopped before the bar is set to 0, or a slide still under way would go on scrolling the new
  // list.
  scroll_->stop();
  scrollTarget_ = 0;
  list_->verticalScrollBar()->setValue(0);
  highlight(0);
  updateGeometry();
  // The number of rows sets the height, so the card resizes itself to its new size hint.
  adjustSize();
}

void SmartTypeOverlay::highlight(int row) {
  const int count = int(context_.suggestions.size());
  if (count == 0) return;
  // The ends hold rather than wrap: with three rows, Up from row 0 stays at 0 and Down from row 2
  // stays at 2.
  highlighted_ = std::clamp(row, 0, count - 1);
  // Every row's font is set, which also takes the bold off the row highlighted before.
  for (int i = 0; i < count; ++i) {
    QFont font = list_->font();
    font.setBold(i == highlighted_);
    list_->item(i)->setFont(font);
  }
  list_->setCurrentRow(highlighted_);
  ensureSelectedVisible();
}

void SmartTypeOverlay::ensureSelectedVisible() {
  // The list's own scrolling to the current row is replaced by this one.
  const int top = highlighted_ * kRowHeight;
  const int bottom = top + kRowHeight;
  QScrollBar* bar = list_->verticalScrollBar();
  // During a slide the bar shows a passing value, so the goal is used instead and quick key
  // presses build on where the list is heading.
  const int offset = scroll_->state() == QAbstractAnimation::Running ? scrollTarget_ : bar->value();
  bar->setValue(offset);
  const int visible = list_->viewport()->height();
  int target = offset;
  // Moves just far enough to show the whole row. With 156 pixels visible and offset 0, row 4 spans
  // 128 to 160, so the target is 4; going back up to row 0 from there gives 0. A row already in
  // full view leaves the target at the offset.
  if (bottom > offset + visible) target = bottom - visible;
  else if (top < offset) target = top;
  if (target == offset) return;
  scrollTarget_ = target;
  scroll_->stop();
  scroll_->setDuration(int(einkSafeDuration(this, std::chrono::milliseconds(80)).count()));
  // No duration means no motion, so the bar jumps to the target.
  if (scroll_->duration() <= 0) {
    bar->setValue(target);
    return;
  }
  scroll_->setStartValue(offset);
  scroll_->setEndValue(target);
  scroll_->start();
}

void SmartTypeOverlay::accept(int row, bool moveOn) {
  // Covers an empty list, where highlighted_ is still 0, and the -1 a list gives for an item it
  // does not hold.
  if (row < 0 || row >= context_.suggestions.size()) return;
  // Without a move-on callback, Enter falls back to the plain accept and is not lost.
  if (moveOn && onAcceptAndMoveOn) {
    onAcceptAndMoveOn(context_.suggestions.at(row));
  } else if (onAccept_) {
    onAccept_(context_.suggestions.at(row));
  }
}

void SmartTypeOverlay::setEnterMovesOn(bool on) {
  if (on == enterMovesOn_) return;
  enterMovesOn_ = on;
  relabelHints();
}

void SmartTypeOverlay::relabelHints() {
  enterHint_->setText(enterMovesOn_ ? QStringLiteral("Accept, next line") : QStringLiteral("Accept"));
  tabHint_->setText(enterMovesOn_ ? QStringLiteral("Accept, stay") : QStringLiteral("Accept"));
}

QSize SmartTypeOverlay::sizeHint() const {
  // Header, two rules, key hints and the border.
  const int chrome = kHeaderHeight + kHintsHeight + 4;
  const int rows = int(context_.suggestions.size()) * kRowHeight;
  return {kMaxWidth, std::min(kMaxHeight, chrome + rows)};
}

}  // namespace tellwick::editor
