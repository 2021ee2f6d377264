/*
 * Shows the project's tags as a row of chips that switch filters on and off. Clicks on chips and
 * on "Clear" only add events to the bloc; what is drawn as active comes back with the next state
 * through render(). That method hides the bar when there is nothing to filter by, updates the
 * existing chips when the tags are the same, and builds new ones otherwise. Each chip measures and
 * paints itself with the same font and offsets, which have to stay in step.
 */
#include "features/tags/presentation/tag_filter_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/color_style.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/horizontal_scroll_hint.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_style.h"
#include "core/widgets/shell_style.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/presentation/tag_color_circle.h"

namespace tellwick::tags {

namespace {

constexpr int kChipHeight = 24;
constexpr int kChipDot = 8;

// Colours the border, tint and name of an active chip. The primary colour stands in for a missing
// or unreadable tag colour here, but such a chip gets no dot.
QColor filterChipAccent(const TagEntity& tag, const ColorScheme& scheme) {
  const auto value = tag.colorValue();
  return value ? tagQColor(*value) : scheme.primary;
}

}  // namespace

FilterTagChip::FilterTagChip(const TagEntity& tag, bool active, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), tag_(tag), active_(active), theme_(theme) {
  setCursor(Qt::PointingHandCursor);
  // The size depends on tag, theme and active state, all set by the initialiser list before this
  // runs.
  setFixedSize(sizeHint());
  setAccessibleName(QString::fromStdString(tag.name));
  setAccessibleDescription(active ? QStringLiteral("Filter on") : QStringLiteral("Filter off"));
}

// Does nothing when the state is unchanged, so render() can call it for every chip. active_ has to
// be set before sizeHint() is asked, because the font weight follows it.
void FilterTagChip::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  setAccessibleDescription(active ? QStringLiteral("Filter on") : QStringLiteral("Filter off"));
  setFixedSize(sizeHint());  // bold type is wider
  update();
}

QFont FilterTagChip::chipFont() const {
  // The `this->` is needed: the local variable of the same name hides the method from here on.
  QFont font = this->font();
  if (!theme_.fontFamily.isEmpty()) font.setFamily(theme_.fontFamily);
  font.setPointSizeF(11);
  font.setWeight(active_ ? QFont::Bold : QFont::Normal);
  return font;
}

QSize FilterTagChip::sizeHint() const {
  // Long names stay on one line, cut.
  // Measured on this widget, as it paints; a pixel of slack keeps the full name from being cut.
  const QFontMetrics metrics(chipFont(), this);
  // A name 50 wide on a tag with a colour gives 52 for the text and 10 + 12 + 52 + 10 = 84 in all.
  // The cap of 160 limits a chip to 192; paintEvent() then ends the name with an ellipsis.
  const int text = std::min(metrics.horizontalAdvance(QString::fromStdString(tag_.name)) + 2, 160);
  const int dot = tag_.colorValue() ? kChipDot + 4 : 0;
  return {10 + dot + text + 10, kChipHeight};
}

void FilterTagChip::paintEvent(QPaintEvent*) {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  const QColor accent = filterChipAccent(tag_, scheme);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half of the 1.5 wide border lies outside this rectangle; the inset of 1 keeps it from being
  // cut off at the widget's edge.
  const QRectF body = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (active_) {
    painter.setBrush(withOpacity(accent, 0.15));
    painter.setPen(QPen(accent, 1.5));
  } else {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(scheme.outline, 0.4), 1));
  }
  painter.drawRoundedRect(body, 10, 10);
  int x = 10;
  // Moves the text start from 10 to 22, the same 12 that sizeHint() adds for a dot. Changing only
  // one of the two would cut names or leave a gap.
  if (const auto value = tag_.colorValue()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(tagQColor(*value));
    painter.drawEllipse(QRectF(x, (height() - kChipDot) / 2.0, kChipDot, kChipDot));
    x += kChipDot + 4;
  }
  painter.setFont(chipFont());
  painter.setPen(active_ ? accent : withOpacity(scheme.onSurface, 0.6));
  const QRect text(x, 0, std::max(0, width() - x - 10), height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(QString::fromStdString(tag_.name), Qt::ElideRight, text.width()));
}

// The bloc must not be null, as it is used without a check here and in the click handlers.
TagFilterBar::TagFilterBar(std::shared_ptr<TagsBloc> bloc, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), theme_(theme) {
  setObjectName(QStringLiteral("tagFilterBar"));
  setAccessibleName(QStringLiteral("Tag filter"));
  const ColorScheme scheme = theme.colorScheme.resolved();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 6, 8, 7);
  column->setSpacing(4);
  auto* header = new QHBoxLayout;
  header->setSpacing(4);
  icon_ = formIconLabel(QStringLiteral("filter_list"), 14, this);
  caption_ = new QLabel(QStringLiteral("Tags"), this);
  header->addWidget(icon_);
  header->addWidget(caption_);
  header->addStretch();
  auto* clear = new QPushButton(QStringLiteral("Clear"), this);
  clear->setFlat(true);
  clear->setCursor(Qt::PointingHandCursor);
  // Keeps Enter from triggering "Clear" if the bar ever stands inside a dialog.
  clear->setAutoDefault(false);
  clear->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 4px; color: %1; }")
                           .arg(cssColor(scheme.primary)));
  clear_ = clear;
  connect(clear, &QAbstractButton::clicked, this, [this] { bloc_->add(ClearTagFiltersEvent{}); });
  header->addWidget(clear);
  column->addLayout(header);
  chipRow_ = new QWidget;
  chipLayout_ = new QHBoxLayout(chipRow_);
  chipLayout_->setContentsMargins(0, 0, 0, 0);
  chipLayout_->setSpacing(6);
  // Pushes the chips to the left when they do not fill the row; render() inserts them before it.
  chipLayout_->addStretch();
  scroller_ = new HorizontalScrollHint(chipRow_, 24, false, std::nullopt, this);
  scroller_->setFixedHeight(kChipHeight + 2);
  column->addWidget(scroller_);
  // Has to stay at the end, since render() uses the caption, icon, button and chip layout made
  // above. The direct call shows the current state at once, or hides the bar.
  subscription_ = bloc_->stream().listen([this](const TagsState& state) { render(state); });
  render(bloc_->state());
}

void TagFilterBar::render(const TagsState& state) {
  const auto* loaded = std::get_if<TagsLoaded>(&state);
  if (!loaded || loaded->tags.empty()) {
    // The chips are kept while hidden, so the same tags coming back can use them again.
    hide();
    return;
  }
  const ColorScheme scheme = theme_.colorScheme.resolved();
  const bool filtering = loaded->isFiltering();
  const QColor captionColor = filtering ? scheme.primary : scheme.onSurfaceVariant;
  projects::styleLabel(caption_, theme_.textTheme.labelMedium, captionColor, QFont::Bold);
  // The colour is part of the pixmap, so the icon is drawn anew for every state instead of being
  // restyled like the caption.
  icon_->setPixmap(formIcon(QStringLiteral("filter_list"), filtering ? scheme.primary
                                                                     : withOpacity(scheme.onSurfaceVariant, 0.6), 14)
                       .pixmap(14, 14));
  clear_->setVisible(filtering);
  // A filter turned on or off keeps the chips; only new tags make new ones.
  const bool sameTags = std::equal(chips_.begin(), chips_.end(), loaded->tags.begin(), loaded->tags.end(),
                                   [](const FilterTagChip* chip, const TagEntity& tag) { return chip->tag() == tag; });
  // Entities are compared in full, so a changed name, colour or order also makes new chips, and so
  // does a different number of tags. Reusing the chips keeps the one just clicked alive while its
  // filter is switched.
  if (sameTags) {
    for (FilterTagChip* chip : chips_) chip->setActive(loaded->activeFilterTagIds->contains(chip->tag().id));
    show();
    return;
  }
  // Deletion waits for the event loop because a new state may arrive during a chip's own click.
  for (FilterTagChip* chip : chips_) chip->deleteLater();
  chips_.clear();
  int at = 0;
  for (const TagEntity& tag : loaded->tags) {
    auto* chip = new FilterTagChip(tag, loaded->activeFilterTagIds->contains(tag.id), theme_, chipRow_);
    chipLayout_->insertWidget(at++, chip);
    chips_.push_back(chip);
    // Copied because `tag` belongs to the state, which may be replaced before the click comes.
    const std::string id = tag.id;
    connect(chip, &QAbstractButton::clicked, this, [this, id] { bloc_->add(ToggleTagFilterEvent(id)); });
  }
  // The row has to take on the width of its new chips, as the scroller shows it at a fixed height
  // of its own.
  chipRow_->adjustSize();
  show();
}

// Draws only the dividing line along the bottom edge; the bottom margin of 7 set in the
// constructor keeps the chips clear of it.
void TagFilterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(0, height() - 1, width(), 1), theme_.colorScheme.resolved().outlineVariant);
}

}  // namespace tellwick::tags
