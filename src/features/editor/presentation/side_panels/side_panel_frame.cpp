/*
 * Builds the shell that a side panel fills: a header row, a divider and an empty content column,
 * which callers reach through the accessors and populate themselves. The theme is read once at
 * construction, and the palettes, dividers and empty state all take their colours from that copy.
 * The free functions at the end work on a panel's content: one empties a layout so that it can be
 * refilled, the other adds a scrolling list and hands back the layout for its rows.
 */
#include "features/editor/presentation/side_panels/side_panel_frame.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include "core/theme/current_theme.h"
#include "core/widgets/elided_label.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

IconGlyph::IconGlyph(QString name, QColor color, int size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), color_(std::move(color)) {
  setFixedSize(size, size);
  // Clicks and hover pass through to the widget underneath, so a glyph laid over a control does
  // not swallow them.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconGlyph::setColor(const QColor& color) {
  color_ = color;
  update();
}

void IconGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(color_);
  fonts::paintIcon(p, QRectF(rect()), name_, false);
}

SidePanelFrame::SidePanelFrame(int width, const QString& icon, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), theme_(currentAppTheme()) {
  setFixedWidth(width);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme_.colorScheme.surface);
  palette.setColor(QPalette::WindowText, theme_.colorScheme.onSurface);
  setPalette(palette);

  auto* column = new QVBoxLayout(this);
  // The one-pixel left margin keeps the children off the strip that paintEvent fills; a child
  // there would be painted over the line.
  column->setContentsMargins(1, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  header->setFixedHeight(48);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 0, 4, 0);
  row->setSpacing(8);
  row->addWidget(new IconGlyph(icon, theme_.colorScheme.primary, 20, header));
  // Cut with an ellipsis in a narrowed panel, the whole title in its tooltip.
  title_ = new projects::ElidedLabel(QString(), 1, header);
  title_->setObjectName(QStringLiteral("panelTitle"));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  row->addWidget(title_, 1);
  close_ = new QToolButton(header);
  close_->setObjectName(QStringLiteral("panelClose"));
  close_->setToolTip(QStringLiteral("Close"));
  close_->setAccessibleName(QStringLiteral("Close"));
  close_->setAutoRaise(true);
  close_->setText(QStringLiteral("✕"));
  // The callback is moved into the connection, which then owns it; an empty one leaves a button
  // that does nothing.
  connect(close_, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
    if (onClose) onClose();
  });
  row->addWidget(close_);
  column->addWidget(header);
  column->addWidget(makeDivider());
  content_ = new QVBoxLayout();
  content_->setContentsMargins(0, 0, 0, 0);
  content_->setSpacing(0);
  column->addLayout(content_, 1);
}

// Finds the header row through the close button's parent and inserts at that button's index, so
// widgets added in turn stand in call order, with the close button still last.
void SidePanelFrame::addHeaderWidget(QWidget* widget) {
  auto* row = qobject_cast<QHBoxLayout*>(close_->parentWidget()->layout());
  widget->setParent(close_->parentWidget());
  row->insertWidget(row->indexOf(close_), widget);
}

QWidget* SidePanelFrame::makeEmptyState(const QString& icon, const QString& message) {
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("emptyState"));
  auto* column = new QVBoxLayout(box);
  // This stretch and the equal one after the text share the spare height, which centres the icon
  // and message vertically.
  column->addStretch(1);
  QColor faint = theme_.colorScheme.onSurface;
  faint.setAlphaF(0.3F);
  auto* glyph = new IconGlyph(icon, faint, 48, box);
  column->addWidget(glyph, 0, Qt::AlignHCenter);
  auto* text = new QLabel(message, box);
  text->setObjectName(QStringLiteral("emptyMessage"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, theme_.colorScheme.onSurfaceVariant);
  text->setPalette(palette);
  column->addWidget(text);
  column->addStretch(1);
  return box;
}

QWidget* SidePanelFrame::makeDivider(int indent) {
  auto* holder = new QWidget(this);
  holder->setFixedHeight(1);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(indent, 0, indent, 0);
  auto* line = new QWidget(holder);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, theme_.colorScheme.outlineVariant);
  line->setPalette(palette);
  row->addWidget(line);
  return holder;
}

void SidePanelFrame::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  p.fillRect(QRect(0, 0, 1, height()), theme_.colorScheme.outlineVariant);
}

// Takes items from the front until none is left, going into nested layouts before deleting them.
// The layout passed in survives and can be filled again.
void clearSidePanelLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Out of the tree at once; deleted later, since it may be the button being clicked.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    if (QLayout* l = item->layout()) clearSidePanelLayout(l);
    delete item;
  }
}

QVBoxLayout* addSidePanelScrollingList(QVBoxLayout* column, QWidget* body, int verticalMargin) {
  auto* scroll = new QScrollArea(body);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, verticalMargin, 0, verticalMargin);
  rows->setSpacing(0);
  // The list must have its layout before it is handed to the scroll area, otherwise it may not
  // show.
  scroll->setWidget(list);
  column->addWidget(scroll);
  return rows;
}

}  // namespace tellwick::editor
