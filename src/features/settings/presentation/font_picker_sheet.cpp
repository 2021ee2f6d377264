/*
 * Lays out a bottom sheet with a drag handle, a title, category chips and a scrolling list of font
 * previews. A chip sets category_ and rebuilds the list from the built-in and extra fonts; a click
 * on a row dismisses the sheet and then hands the family to the callback. Dragging the handle
 * turns the pointer's position in the parent into the sheet's height. showFontPickerSheet() also
 * opens the sheet and focuses the first chip.
 */
#include "features/settings/presentation/font_picker_sheet.h"
#include "core/theme/color_style.h"
#include "core/theme/current_theme.h"

#include "core/widgets/horizontal_scroll_hint.h"
#include "features/settings/presentation/font_preview_tile.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tellwick {

namespace {

class SheetDragHandle : public QWidget {
 public:
  using QWidget::QWidget;
  // The bar is 4 pixels high with 8 above and 8 below, which makes the 20; the whole area can be
  // grabbed.
  QSize sizeHint() const override { return {32, 20}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette().color(QPalette::WindowText), 0x66));
    painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 8, 32, 4), 2, 2);
  }
};

QString chipLabel(const std::optional<FontCategory>& category) {
  return category ? fontCategoryLabel(*category) : QStringLiteral("All");
}

}  // namespace

// The empty entry means "All" and must stay first, because the sheet starts with chip 0 checked
// and no category set. The custom chip appears only when there are extra fonts to list.
std::vector<std::optional<FontCategory>> fontPickerChips(bool hasExtraFonts) {
  std::vector<std::optional<FontCategory>> chips{std::nullopt};
  for (const FontCategory category : kFontCategories) {
    if (category == FontCategory::custom && !hasExtraFonts) continue;
    chips.emplace_back(category);
  }
  return chips;
}

// Built-in fonts come first, then the extra ones, and filtering keeps that order. A family present
// in both is listed twice.
std::vector<AppFont> fontsInPicker(const std::vector<AppFont>& extra, std::optional<FontCategory> category) {
  std::vector<AppFont> all = builtInFonts();
  all.insert(all.end(), extra.begin(), extra.end());
  if (!category) return all;
  std::vector<AppFont> kept;
  for (const AppFont& font : all) {
    if (font.category == *category) kept.push_back(font);
  }
  return kept;
}

FontPickerSheet::FontPickerSheet(QWidget* context, QString currentFamily,
                                 std::function<void(const QString&)> onSelected, const QString& title,
                                 std::vector<AppFont> extraFonts)
    : ModalLayer(context, nullptr, Placement::bottom, currentAppTheme()),
      current_(std::move(currentFamily)),
      onSelected_(std::move(onSelected)),
      extra_(std::move(extraFonts)) {
  setObjectName(QStringLiteral("fontPickerSheet"));
  panel_ = new QWidget;
  auto* layout = new QVBoxLayout(panel_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  handle_ = new SheetDragHandle(panel_);
  handle_->setCursor(Qt::SizeVerCursor);
  handle_->installEventFilter(this);
  layout->addWidget(handle_);

  title_ = new QLabel(title, panel_);
  title_->setTextFormat(Qt::PlainText);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(22);
  title_->setFont(titleFont);
  title_->setContentsMargins(24, 4, 24, 12);
  layout->addWidget(title_);

  const QPalette& pal = palette();
  // The focused chip trades padding for border so that it keeps its size: 1 + 6 equals 2 + 5
  // vertically, and 1 + 12 equals 2 + 11 horizontally.
  const QString chipStyle =
      QStringLiteral("QPushButton { background-color: transparent; color: %1; border: 1px solid %2; "
                     "border-radius: 8px; padding: 6px 12px; }"
                     "QPushButton:checked { background-color: %3; border-color: %3; }"
                     "QPushButton:focus { border: 2px solid %4; padding: 5px 11px; }")
          .arg(cssColor(pal.color(QPalette::WindowText)), cssColor(pal.color(QPalette::Mid)),
               cssColor(withAlpha(pal.color(QPalette::Highlight), 0x33)), cssColor(pal.color(QPalette::Highlight)));
  auto* chipRow = new QWidget;
  auto* chipLayout = new QHBoxLayout(chipRow);
  chipLayout->setContentsMargins(24, 0, 24, 8);
  chipLayout->setSpacing(8);
  chipGroup_ = new QButtonGroup(this);
  chipGroup_->setExclusive(true);
  const auto chips = fontPickerChips(!extra_.empty());
  for (std::size_t i = 0; i < chips.size(); ++i) {
    auto* chip = new QPushButton(chipLabel(chips[i]), chipRow);
    chip->setCheckable(true);
    chip->setStyleSheet(chipStyle);
    chip->setChecked(i == 0);
    chipGroup_->addButton(chip, int(i));
    chipLayout->addWidget(chip);
    const std::optional<FontCategory> category = chips[i];
    // Connected to clicked, which setChecked() does not emit, so checking the first chip above
    // does not call select() before the list exists.
    connect(chip, &QPushButton::clicked, this, [this, category] { select(category); });
  }
  chipLayout->addStretch();
  auto* chipScroller = new HorizontalScrollHint(chipRow, 24, false, pal.color(QPalette::Base), panel_);
  // Scroll areas fill their content with the page colour; the sheet's
  // surface shows through instead.
  chipScroller->setFrameShape(QFrame::NoFrame);
  chipScroller->viewport()->setAutoFillBackground(false);
  chipRow->setAutoFillBackground(false);
  chipScroller->setFixedHeight(chipRow->sizeHint().height());
  chipScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The chips are the Tab stops, not the nameless strip around them.
  chipScroller->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(chipScroller);

  auto* divider = new QFrame(panel_);
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette dividerPalette = divider->palette();
  dividerPalette.setColor(QPalette::Window, pal.color(QPalette::Midlight));
  divider->setPalette(dividerPalette);
  layout->addWidget(divider);

  scroll_ = new QScrollArea(panel_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Its rows are the Tab stops (Tab scrolls each into view), not the list around them.
  scroll_->setFocusPolicy(Qt::NoFocus);
  auto* list = new QWidget;
  rowsLayout_ = new QVBoxLayout(list);
  rowsLayout_->setContentsMargins(0, 4, 0, 16);
  rowsLayout_->setSpacing(0);
  // Keeps a short list at the top; rebuildRows() counts on this stretch being the last item.
  rowsLayout_->addStretch();
  scroll_->setWidget(list);
  // QScrollArea::setWidget() turns the background fill on for its widget, so this has to come
  // after it.
  list->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  layout->addWidget(scroll_, 1);

  rebuildRows();
  setContent(panel_);
  setSheetSize(kMaxWidth, heightFraction_);
  connect(this, &ModalLayer::finished, this, &FontPickerSheet::closed);
}

QList<QAbstractButton*> FontPickerSheet::chips() const { return chipGroup_->buttons(); }

void FontPickerSheet::select(std::optional<FontCategory> category) {
  // Clicking the chosen chip again keeps the present rows.
  if (category == category_) return;
  category_ = category;
  rebuildRows();
}

void FontPickerSheet::rebuildRows() {
  // Old rows may still be in the layout while the new ones go in. Inserting just before the
  // stretch puts the new ones after them, in font order.
  for (FontPreviewTile* row : rows_) row->deleteLater();
  rows_.clear();
  for (const AppFont& font : fontsInPicker(extra_, category_)) {
    auto* row = new FontPreviewTile(font, font.family == current_, scroll_->widget());
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
    rows_ << row;
    const QString family = font.family;
    connect(row, &QAbstractButton::clicked, this, [this, family] {
      // A further click on a sheet that is already closing must not report a second choice.
      if (isFinished()) return;
      // Copied first, so the call after dismiss() does not read the sheet's member.
      auto onSelected = onSelected_;
      dismiss();
      if (onSelected) onSelected(family);
    });
  }
}

void FontPickerSheet::setHeightFraction(double fraction) {
  heightFraction_ = qBound(kMinHeight, fraction, kMaxHeight);
  setSheetSize(kMaxWidth, heightFraction_);
}

bool FontPickerSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == handle_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        // Only the left button starts a drag; other presses go on to the base class.
        dragging_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        return dragging_;
      case QEvent::MouseMove:
        if (dragging_) {
          // Measured in the parent, since the handle moves along with the sheet. In a parent 800
          // high, a pointer at 200 gives 1 - 200 / 800 = 0.75, which setHeightFraction() then
          // keeps within its limits. qMax() avoids dividing by a zero height.
          const QPoint at = parentWidget()->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
          setHeightFraction(1.0 - double(at.y()) / qMax(1, parentWidget()->height()));
          return true;
        }
        break;
      case QEvent::MouseButtonRelease:
        if (dragging_) {
          dragging_ = false;
          return true;
        }
        break;
      default:
        break;
    }
  }
  return ModalLayer::eventFilter(watched, event);
}

FontPickerSheet* showFontPickerSheet(QWidget* context, const QString& currentFamily,
                                     std::function<void(const QString&)> onSelected, const QString& title,
                                     std::vector<AppFont> extraFonts) {
  auto* sheet = new FontPickerSheet(context, currentFamily, std::move(onSelected), title, std::move(extraFonts));
  sheet->open();
  if (!sheet->chips().isEmpty()) sheet->chips().constFirst()->setFocus();
  return sheet;
}

}  // namespace tellwick
