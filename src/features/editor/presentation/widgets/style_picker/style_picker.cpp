/*
 * Paints a compact drop-down button and reports the user's pick through two callbacks. setStyles
 * supplies the paragraph styles and the selected id, and label, sizeHint, paintEvent and buildMenu
 * read that pair. A click builds a new menu whose actions pass their string value to choose.
 * Choosing only calls out: the shown selection changes when the owner calls setStyles again.
 */
#include "features/editor/presentation/widgets/style_picker/style_picker.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <algorithm>

#include "core/widgets/form_controls.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

constexpr int kStylePickerMinWidth = 80;
constexpr int kStylePickerMaxWidth = 160;
constexpr int kStylePickerHeight = 32;

// A missing key or a value that is not a JSON boolean counts as off; the type is tested before the
// value is taken.
bool stylePickerFlag(const StyleDefinition& style, const char* key) {
  const auto it = style.formatting.find(key);
  return it != style.formatting.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

StylePicker::StylePicker(const ThemeData& theme, StylePickerCallbacks callbacks, QWidget* parent)
    : QToolButton(parent), theme_(theme), callbacks_(std::move(callbacks)) {
  setToolTip(QStringLiteral("Paragraph Style"));
  setAccessibleName(QStringLiteral("Paragraph Style"));
  // Tab reaches the button but a click does not focus it, so pressing it does not itself take the
  // keyboard focus from the text being edited.
  setFocusPolicy(Qt::TabFocus);
  setMinimumWidth(kStylePickerMinWidth);
  setMaximumWidth(kStylePickerMaxWidth);
  setFixedHeight(kStylePickerHeight);
  setFont(toFont(theme_.textTheme.bodySmall));
  connect(this, &QToolButton::clicked, this, [this] {
    QMenu* menu = buildMenu(this);
    // The menu is a child of the button, so without this each click would leave one more menu
    // alive until the button goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(rect().bottomLeft()));
  });
}

void StylePicker::setStyles(const std::vector<StyleDefinition>& styles, const std::optional<QString>& selectedId) {
  std::vector<StyleDefinition> paragraphs;
  for (const StyleDefinition& style : styles) {
    if (style.type == StyleType::paragraph) paragraphs.push_back(style);
  }
  // Compared after filtering, so a change that touches character styles alone causes no new layout
  // or repaint.
  if (paragraphs == styles_ && selectedId == selectedId_) return;
  styles_ = std::move(paragraphs);
  selectedId_ = selectedId;
  // The preferred width follows the label, so the layout has to ask for sizeHint again.
  updateGeometry();
  update();
}

QString StylePicker::label() const {
  if (!selectedId_) return QStringLiteral("No Style");
  for (const StyleDefinition& style : styles_) {
    if (style.id == *selectedId_) return style.name;
  }
  // Reached when the selected id is not among the paragraph styles, for instance because it names
  // a character style.
  return QStringLiteral("Unknown");
}

QFont StylePicker::previewFont(const StyleDefinition& style, QFont base) {
  // The flags replace those of the base font, so a style without the "bold" key is shown unbolded
  // even on a bold base.
  base.setBold(stylePickerFlag(style, "bold"));
  base.setItalic(stylePickerFlag(style, "italic"));
  base.setUnderline(stylePickerFlag(style, "underline"));
  return base;
}

QMenu* StylePicker::buildMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  const QFont base = toFont(theme_.textTheme.bodyMedium);
  menu->setFont(base);
  menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px 0 8px; }"));
  const auto add = [this, menu](const QString& text, const QString& value, bool checked, const QFont& font) {
    QAction* action = menu->addAction(text);
    action->setData(value);
    action->setCheckable(true);
    action->setChecked(checked);
    action->setFont(font);
    // The value is captured by copy because the action fires long after the loop that made it has
    // ended.
    connect(action, &QAction::triggered, this, [this, value] { choose(value); });
    return action;
  };
  QFont italic = base;
  italic.setItalic(true);
  add(QStringLiteral("No Style"), kNoneValue, !selectedId_, italic);
  if (!styles_.empty()) {
    menu->addSeparator();
    for (const StyleDefinition& style : styles_) {
      // An empty selectedId_ equals no id, so only "No Style" is checked then; an id that is not
      // in the list leaves every entry unchecked.
      add(style.name, style.id, selectedId_ == style.id, previewFont(style, base));
    }
  }
  menu->addSeparator();
  QColor muted = theme_.colorScheme.onSurface;
  muted.setAlphaF(0.7);
  QAction* manage = menu->addAction(formIcon(QStringLiteral("settings"), muted, 18), QStringLiteral("Manage Styles..."));
  manage->setData(kManageValue);
  connect(manage, &QAction::triggered, this, [this] { choose(kManageValue); });
  return menu;
}

// The two reserved values are tested before anything is taken as a style id, and a callback that
// was not set is skipped.
void StylePicker::choose(const QString& value) {
  if (value == kManageValue) {
    if (callbacks_.onManageStyles) callbacks_.onManageStyles();
  } else if (value == kNoneValue) {
    if (callbacks_.onStyleSelected) callbacks_.onStyleSelected(std::nullopt);
  } else if (callbacks_.onStyleSelected) {
    callbacks_.onStyleSelected(value);
  }
}

QSize StylePicker::sizeHint() const {
  QFont f = font();
  f.setItalic(labelIsItalic());
  const int text = QFontMetrics(f).horizontalAdvance(label());
  // A 70 pixel label asks for 108; one of 30 gives 68 and is raised to 80; one of 150 gives 188,
  // is cut to 160, and paintEvent then elides it.
  return {std::clamp(text + 12 + 8 + 18, kStylePickerMinWidth, kStylePickerMaxWidth), kStylePickerHeight};
}

void StylePicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& c = theme_.colorScheme;
  if (underMouse() || isDown()) {
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceContainerHighest);
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
  }
  p.setPen(QPen(hasFocus() ? c.primary : c.outlineVariant, hasFocus() ? 2 : 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 6, 6);
  QFont f = font();
  f.setItalic(labelIsItalic());
  p.setFont(f);
  p.setPen(c.onSurface);
  // The 24 pixels kept free at the right hold the 18 pixel arrow and a 6 pixel margin.
  const QRectF textRect(12, 0, width() - 12 - 24, height());
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(f).elidedText(label(), Qt::ElideRight, static_cast<int>(textRect.width())));
  p.setPen(c.onSurfaceVariant);
  fonts::paintIcon(p, QRectF(width() - 24, (height() - 18) / 2.0, 18, 18), QStringLiteral("arrow_drop_down"), false);
}

}  // namespace tellwick::editor
