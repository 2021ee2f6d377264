/*
 * Builds a design theme panel for choosing the page's trim size, with a button that calls a
 * supplied callback. The drop-down lists the entries of trimSizes() under group headings, and a
 * delegate paints two printer marks on each size row. Data runs both ways: a picked row sends its
 * width and height through change(), and apply() writes a theme's size back into the drop-down and
 * the line of text below it. The headings, the marks and the stored row values all rest on the
 * order of trimSizes().
 */
#include "features/workspace/presentation/widgets/page_layout_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/theme/text_theme.h"
#include "core/widgets/form_controls.h"
#include "features/workspace/domain/entities/trim_size.h"

namespace tellwick::workspace {

namespace {

// Qt::UserRole itself holds a row's position in trimSizes(), so the marks take the roles after it.
constexpr int kKdpRole = Qt::UserRole + 1;
constexpr int kIngramRole = Qt::UserRole + 2;

// Positions 0 to 4, 5 to 6, 7, and 8 onward form the groups, so inserting or reordering a size
// means adjusting these bounds.
QString groupOf(int position) {
  if (position < 5) return QStringLiteral("Trade Paperback");
  if (position < 7) return QStringLiteral("Large Format");
  if (position < 8) return QStringLiteral("International");
  return QStringLiteral("Manuscript");
}

// Draws a size row's two marks at its end.
class TrimSizeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    // Heading rows carry no mark data and get only the standard painting.
    if (!index.data(kKdpRole).isValid()) return;
    // Read on each paint, so the marks use the current theme, whereas the constructor's colours
    // are taken once.
    const ThemeData theme = currentAppTheme();
    const QColor muted = theme.colorScheme.onSurfaceVariant;
    const QColor tertiary = theme.colorScheme.tertiary.isValid() ? theme.colorScheme.tertiary : theme.colorScheme.secondary;
    const bool kdp = index.data(kKdpRole).toBool();
    const bool ingram = index.data(kIngramRole).toBool();
    const int y = option.rect.center().y() - 7;
    const int right = option.rect.right() - 8;
    // The marks stand 2 pixels apart: with option.rect.right() at 199, right is 191, this icon
    // starts at x 177 and the KDP one at 161, ending before 175.
    formIcon(ingram ? QStringLiteral("check_circle") : QStringLiteral("remove_circle_outline"), ingram ? tertiary : muted, 14)
        .paint(painter, QRect(right - 14, y, 14, 14));
    formIcon(kdp ? QStringLiteral("check_circle") : QStringLiteral("remove_circle_outline"),
             kdp ? theme.colorScheme.primary : muted, 14)
        .paint(painter, QRect(right - 30, y, 14, 14));
  }
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
};

}  // namespace

// A size needs both dimensions; with just one set the theme counts as having none. Unlisted sizes
// show two decimals, so 5.5 by 8.25 reads: Custom: 5.50" x 8.25".
QString trimSizeLine(const DesignTheme& theme) {
  if (!theme.pageWidth || !theme.pageHeight) return QStringLiteral("Using compile preset default");
  if (const auto size = trimSizeFromDimensions(*theme.pageWidth, *theme.pageHeight)) return trimSizeInfo(*size).label;
  return QStringLiteral("Custom: %1\" x %2\"")
      .arg(QString::number(*theme.pageWidth, 'f', 2), QString::number(*theme.pageHeight, 'f', 2));
}

PageLayoutPanel::PageLayoutPanel(DesignThemeCubit& cubit, QWidget* parent)
    : ThemePanelBase(cubit, parent) {
  const ThemeData theme = currentAppTheme();
  const QColor muted = theme.colorScheme.onSurfaceVariant;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  trim_ = new DropDownField(QStringLiteral("Trim Size"), {}, {}, this);
  // The combo box is the parent and so deletes the model; the delegate below is owned the same
  // way.
  auto* model = new QStandardItemModel(0, 1, trim_->comboBox());
  QString group;
  QFont bold = toFont(theme.textTheme.labelSmall);
  bold.setWeight(QFont::Bold);
  const auto& sizes = trimSizes();
  for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
    // group starts empty, so the first size also gets a heading. Sizes of one group must be
    // adjacent, or its heading would repeat.
    if (groupOf(i) != group) {
      group = groupOf(i);
      auto* heading = new QStandardItem(group);
      // Without flags the heading is neither enabled nor selectable, so it can't be picked as a
      // size.
      heading->setFlags(Qt::NoItemFlags);
      heading->setFont(bold);
      heading->setForeground(muted);
      model->appendRow(heading);
    }
    auto* item = new QStandardItem(sizes[static_cast<std::size_t>(i)].label);
    // apply() looks a size up by its TrimSize number, so the enum's values must match these
    // positions.
    item->setData(i, Qt::UserRole);
    // Marks also go by position: 6 has both, 7 only IngramSpark, 8 neither.
    const bool kdp = i < 7;
    const bool ingram = i < 8;
    item->setData(kdp, kKdpRole);
    item->setData(ingram, kIngramRole);
    item->setToolTip(QStringLiteral("%1, %2").arg(kdp ? QStringLiteral("KDP compatible") : QStringLiteral("Not KDP compatible"),
                                                 ingram ? QStringLiteral("IngramSpark compatible")
                                                        : QStringLiteral("Not IngramSpark compatible")));
    model->appendRow(item);
  }
  trim_->comboBox()->setModel(model);
  trim_->comboBox()->setItemDelegate(new TrimSizeDelegate(trim_->comboBox()));
  column->addWidget(trim_);
  connect(trim_, &DropDownField::chosen, this, [this](const QVariant& value) {
    // An invalid value would turn into 0 and pick the first size.
    if (!value.isValid()) return;
    const TrimSizeInfo& size = trimSizes()[static_cast<std::size_t>(value.toInt())];
    // Both dimensions go in one change, since trimSizeLine() and apply() ignore a lone one.
    change({.pageWidth = std::optional<double>(size.width), .pageHeight = std::optional<double>(size.height)});
  });

  line_ = styledLabel({}, theme.textTheme.bodySmall, this);
  // Keeps QLabel from guessing whether the text is rich text.
  line_->setTextFormat(Qt::PlainText);
  QPalette palette = line_->palette();
  palette.setColor(QPalette::WindowText, muted);
  line_->setPalette(palette);
  column->addWidget(line_);

  auto* legend = new QHBoxLayout;
  legend->setSpacing(4);
  const QColor tertiary = theme.colorScheme.tertiary.isValid() ? theme.colorScheme.tertiary : theme.colorScheme.secondary;
  const struct {
    QColor color;
    const char* text;
  } marks[] = {{theme.colorScheme.primary, "KDP"}, {tertiary, "IngramSpark"}};
  // KDP comes first, matching the left-to-right order of the marks in the rows.
  for (const auto& mark : marks) {
    auto* icon = new QLabel(this);
    icon->setPixmap(formIcon(QStringLiteral("check_circle"), mark.color, 12).pixmap(12, 12));
    legend->addWidget(icon);
    legend->addWidget(styledLabel(QString::fromLatin1(mark.text), theme.textTheme.labelSmall, this));
    legend->addSpacing(8);
  }
  legend->addStretch(1);
  column->addLayout(legend);

  auto* line = new QFrame(this);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:%1;").arg(theme.colorScheme.outlineVariant.name()));
  column->addWidget(line);
  auto* editor = new QPushButton(formIcon(QStringLiteral("dashboard_customize"), theme.colorScheme.primary, 18),
                                 QStringLiteral("Page Layout Editor"), this);
  editor->setObjectName(QStringLiteral("pageLayoutEditorButton"));
  editor->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %2;border-radius:20px;padding:8px 16px;"
                                       "background:transparent;}")
                            .arg(theme.colorScheme.primary.name(), theme.colorScheme.outline.name()));
  editor_ = editor;
  column->addWidget(editor_);
  connect(editor_, &QAbstractButton::clicked, this, [this] {
    // With no callback set, a click does nothing.
    if (open_) open_();
  });
  QLabel* note = styledLabel(QStringLiteral("Design fixed-size pages with positioned elements"), theme.textTheme.bodySmall, this);
  note->setPalette(palette);
  column->addWidget(note);
  // Comes last because apply() uses trim_ and line_, which must exist by then.
  follow();
}

void PageLayoutPanel::apply(const DesignTheme& theme) {
  std::optional<TrimSize> size;
  if (theme.pageWidth && theme.pageHeight) size = trimSizeFromDimensions(*theme.pageWidth, *theme.pageHeight);
  if (size) {
    trim_->setCurrentValue(static_cast<int>(*size));
  } else {
    // No size of the list: the field shows none.
    const QSignalBlocker blocker(trim_->comboBox());
    // Index -1 deselects. The blocked signals keep this clearing from being reported as a change
    // of choice.
    trim_->comboBox()->setCurrentIndex(-1);
  }
  line_->setText(trimSizeLine(theme));
}

}  // namespace tellwick::workspace
