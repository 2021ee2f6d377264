/*
 * Lets the user pick a theme from a grouped drop-down and keeps the row in step with the theme
 * cubit. The list is built once from themeOptions(), and its rows are tagged with a kind and, for
 * entries, a mode number; the delegate, the row lookup and the activation handler work from those
 * tags, not from the text. A pick goes to the cubit through setTheme(), and the subtitle follows
 * when render() receives a state, first in the constructor and later from the stream.
 */
#include "features/settings/presentation/theme_selector_tile.h"
#include "core/theme/color_style.h"

#include "features/settings/bloc/theme_cubit.h"
#include "features/settings/domain/theme_option.h"
#include "platform/fonts/icon_font.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tellwick {

namespace {

constexpr int kEntryIndent = 24;
// Also the right margin of headers and entries, so entry text starts 12 px further in than its
// header but ends at the same edge.
constexpr int kHeaderIndent = 12;

// Paints the three kinds of rows: small primary-coloured headers, thin
// dividers, and indented entries.
class ThemeRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Draws the whole row without calling the base class, so hover and selection look only as drawn
  // here. The save and restore pair keeps one row's font and pen from leaking into the next.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto kind = static_cast<ThemeRowKind>(index.data(ThemeDropDown::kKindRole).toInt());
    const QPalette& pal = option.palette;
    painter->save();
    switch (kind) {
      case ThemeRowKind::divider: {
        const int y = option.rect.center().y();
        // In a row 9 px high, as sizeHint() asks, the line leaves 4 px free above and below.
        painter->fillRect(QRect(option.rect.left(), y, option.rect.width(), 1), pal.color(QPalette::Midlight));
        break;
      }
      case ThemeRowKind::header: {
        QFont font = option.font;
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        // Naming the Active group keeps the colour independent of the palette's current group,
        // since header rows have no enabled flag.
        painter->setPen(pal.color(QPalette::Active, QPalette::Highlight));
        painter->drawText(option.rect.adjusted(kHeaderIndent, 0, -kHeaderIndent, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        break;
      }
      case ThemeRowKind::entry: {
        const QColor text = pal.color(QPalette::Active, QPalette::Text);
        // The tint goes down before the text so that it lies behind it.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
          painter->fillRect(option.rect, withAlpha(text, 0x1F));
        }
        painter->setFont(option.font);
        painter->setPen(text);
        painter->drawText(option.rect.adjusted(kEntryIndent, 0, -kHeaderIndent, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        break;
      }
    }
    painter->restore();
  }

  // The width is the text in the view's font plus 24 + 12 = 36 px, just what the margins of a
  // painted entry take up.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto kind = static_cast<ThemeRowKind>(index.data(ThemeDropDown::kKindRole).toInt());
    const int width = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) +
                      kEntryIndent + kHeaderIndent;
    switch (kind) {
      case ThemeRowKind::divider: return {width, 9};
      case ThemeRowKind::header: return {width, 28};
      case ThemeRowKind::entry: return {width, 36};
    }
    // Reached only when the stored number matches no enumerator; such a row gets the height of an
    // entry.
    return {width, 36};
  }
};

// The new item has no owner until the caller appends it to a model.
QStandardItem* row(const QString& text, ThemeRowKind kind) {
  auto* item = new QStandardItem(text);
  item->setData(static_cast<int>(kind), ThemeDropDown::kKindRole);
  // Headers and dividers take no part in choosing.
  if (kind != ThemeRowKind::entry) item->setFlags(Qt::NoItemFlags);
  return item;
}

}  // namespace

// Opens a new group whenever the category differs from the one before: categories A, A, B give
// header A, two entries, a divider, header B and one entry. Options of one category must therefore
// be adjacent in themeOptions(), or its header appears twice.
ThemeDropDown::ThemeDropDown(QWidget* parent) : QComboBox(parent) {
  auto* model = new QStandardItemModel(this);
  QString previous;
  for (const ThemeOption& option : themeOptions()) {
    if (option.category != previous) {
      // Before the first group nothing precedes the header, so no divider is added.
      if (!previous.isEmpty()) model->appendRow(row(QString(), ThemeRowKind::divider));
      model->appendRow(row(option.category, ThemeRowKind::header));
      previous = option.category;
    }
    QStandardItem* entry = row(option.label, ThemeRowKind::entry);
    entry->setData(static_cast<int>(option.mode), kModeRole);
    model->appendRow(entry);
  }
  setModel(model);
  setItemDelegate(new ThemeRowDelegate(this));
  setFrame(false);
  setFocusPolicy(Qt::StrongFocus);
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// A row out of range has no data, which toInt() turns into 0, the header kind, so callers treat it
// as not choosable.
ThemeRowKind ThemeDropDown::kindAt(int row) const {
  return static_cast<ThemeRowKind>(itemData(row, kKindRole).toInt());
}

// The kind is checked first because headers and dividers carry no mode: theirs would read as 0 and
// could match a real mode 0.
int ThemeDropDown::rowOf(int mode) const {
  for (int i = 0; i < count(); ++i) {
    if (kindAt(i) == ThemeRowKind::entry && itemData(i, kModeRole).toInt() == mode) return i;
  }
  return -1;
}

// Measures all rows, not just the current one, so the closed form keeps its width when the choice
// changes. The 40 px cover the 26 px that paintEvent() reserves for margins, arrow and gap, with
// 14 to spare.
QSize ThemeDropDown::sizeHint() const {
  int widest = 0;
  for (int i = 0; i < count(); ++i) widest = qMax(widest, fontMetrics().horizontalAdvance(itemText(i)));
  return {widest + 40, qMax(36, fontMetrics().height() + 16)};
}

void ThemeDropDown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& pal = palette();
  constexpr int kArrow = 10;
  const QRect area = rect().adjusted(4, 0, -4, 0);
  // In a widget 200 px wide the area ends at x 195, the arrow starts at 185 and the text stops at
  // 177.
  const QRect arrow(area.right() - kArrow, area.center().y() - kArrow / 2, kArrow, kArrow);
  painter.setPen(pal.color(QPalette::WindowText));
  painter.setFont(font());
  painter.drawText(area.adjusted(0, 0, -(kArrow + 8), 0), Qt::AlignRight | Qt::AlignVCenter, currentText());
  QStyleOption option;
  option.initFrom(this);
  option.rect = arrow;
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
  if (hasFocus()) {
    // A 2 px pen straddles its path, so the inset of 1 keeps the full stroke inside the widget.
    painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  }
}

ThemeSelectorTile::ThemeSelectorTile(ThemeCubit& cubit, QWidget* parent) : QWidget(parent), cubit_(cubit) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->setSpacing(16);

  auto* icon = new QLabel(QStringLiteral("palette"), this);
  icon->setFont(fonts::iconFont(true, 24));
  icon->setFixedSize(24, 24);
  layout->addWidget(icon);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(QStringLiteral("Theme"), this);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(16);
  title_->setFont(titleFont);
  subtitle_ = new QLabel(this);
  subtitle_->setTextFormat(Qt::PlainText);
  QPalette muted = subtitle_->palette();
  // QLabel paints its text with the WindowText role, so the muted colour has to be stored there.
  muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
  subtitle_->setPalette(muted);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  layout->addLayout(texts, 1);

  progress_ = new QProgressBar(this);
  // An empty range from 0 to 0 turns the bar into a busy indicator without a percentage.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedSize(48, 4);
  layout->addWidget(progress_);

  dropDown_ = new ThemeDropDown(this);
  dropDown_->setAccessibleName(QStringLiteral("Theme"));
  layout->addWidget(dropDown_);
  // activated comes from the user's choice and not from setCurrentIndex(), so render() cannot
  // trigger another setTheme().
  connect(dropDown_, qOverload<int>(&QComboBox::activated), this, &ThemeSelectorTile::onActivated);

  // Needs all the widgets above, and fills the tile before any later state arrives.
  render(cubit_.state());
  subscription_ = cubit_.stream().listen([this](const ThemeState& state) { render(state); });
}

// While loading, the bar replaces the subtitle and drop-down, whose contents stay untouched until
// a loaded state comes.
void ThemeSelectorTile::render(const ThemeState& state) {
  progress_->setVisible(state.isLoading);
  subtitle_->setVisible(!state.isLoading);
  dropDown_->setVisible(!state.isLoading);
  if (state.isLoading) return;
  subtitle_->setText(themeOptionFor(state.themeMode).description);
  // Keeps listeners on the drop-down from taking a state update for a change of choice. A mode
  // without an entry gives row -1, which clears the selection.
  const QSignalBlocker quiet(dropDown_);
  dropDown_->setCurrentIndex(dropDown_->rowOf(static_cast<int>(state.themeMode)));
}

void ThemeSelectorTile::onActivated(int row) {
  if (dropDown_->kindAt(row) != ThemeRowKind::entry) return;
  cubit_.setTheme(static_cast<AppThemeMode>(dropDown_->itemData(row, ThemeDropDown::kModeRole).toInt()));
}

}  // namespace tellwick
