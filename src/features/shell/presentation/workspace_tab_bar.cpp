/*
 * Draws a row of three workspace chips and turns clicks into navigation requests instead of moving
 * the selection itself. A click emits goRequested() with the tab's location; the checked chip
 * moves when setLocation() is called with the new one. The chips paint from the bar's own theme_,
 * so setTheme() assigns it once and schedules repaints.
 */
#include "features/shell/presentation/workspace_tab_bar.h"

#include "core/widgets/shell_style.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace tellwick::projects {

namespace {

const char* tabLabel(WorkspaceTab tab) {
  switch (tab) {
    case WorkspaceTab::write: return "Write";
    case WorkspaceTab::design: return "Design";
    case WorkspaceTab::compile: return "Export";
  }
  return "Write";
}

}  // namespace

// A compact chip: filled in the secondary container colour while active.
class WorkspaceTabBar::TabChip : public QAbstractButton {
 public:
  TabChip(WorkspaceTab tab, const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent), theme_(theme) {
    // Marked first: the accessible interface is made on the first change a reader hears of.
    markAccessiblePageTab(this);
    setObjectName(QStringLiteral("workspaceTab"));
    setText(QString::fromLatin1(tabLabel(tab)));
    setAccessibleName(text());
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
  }

  QSize sizeHint() const override {
    // The width does not depend on the checked state, so the row keeps its layout when the
    // selection moves. A label 50 pixels wide asks for 82, leaving 16 on either side.
    const QFontMetrics metrics(homeFont(theme_.textTheme.labelLarge));
    return {metrics.horizontalAdvance(text()) + 32, kHeight};
  }

 protected:
  // A click on a checkable button would flip its check here. Left empty, a click cannot uncheck
  // the active chip or mark another one before setLocation() does.
  void nextCheckState() override {}
  void paintEvent(QPaintEvent*) override {
    const ColorScheme s = resolvedScheme(theme_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shape is smaller than the widget: 100 by 48 pixels draws a chip of 99 by 35, while the
    // strips above and below it still take clicks.
    const QRectF chip = QRectF(rect()).adjusted(0.5, 6.5, -0.5, -6.5);
    const bool active = isChecked();
    QColor fg = active ? s.onSecondaryContainer : s.onSurfaceVariant;
    if (active) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(s.secondaryContainer);
      painter.drawRoundedRect(chip, 8, 8);
    }
    // Pressed wins over hovered, 0.12 against 0.08, and the tint uses the text colour so that it
    // shows on filled and unfilled chips. E-ink themes get no tint.
    if ((underMouse() || isDown()) && !theme_.extension.isEink) {
      QColor layer = fg;
      layer.setAlphaF(isDown() ? 0.12 : 0.08);
      painter.setPen(Qt::NoPen);
      painter.setBrush(layer);
      painter.drawRoundedRect(chip, 8, 8);
    }
    const bool focusRing = showsFocusRing(this);
    // On e-ink the active chip is outlined even without focus. The 2 pixel pen reaches 1 pixel to
    // each side of its path, so the inset of 1 keeps the stroke inside the chip.
    if (focusRing || (theme_.extension.isEink && active)) {
      painter.setPen(QPen(focusRing ? s.primary : s.onSurface, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(chip.adjusted(1, 1, -1, -1), 8, 8);
    }
    // On the active chip the outer ring may match its fill or its e-ink
    // edge; a second ring inside keeps the focus visible in every look.
    if (focusRing && active) {
      painter.setPen(QPen(s.onSecondaryContainer, 1.5));
      painter.drawRoundedRect(chip.adjusted(4, 4, -4, -4), 5, 5);
    }
    painter.setFont(homeFont(theme_.textTheme.labelLarge, active ? 600 : 500));
    painter.setPen(fg);
    painter.drawText(chip, Qt::AlignCenter | Qt::TextSingleLine, text());
  }

 private:
  // A reference to the bar's theme_, not a copy: an assignment in setTheme() reaches the chip
  // without a call. Do not construct a chip with a temporary theme.
  const ThemeData& theme_;
};

WorkspaceTabBar::WorkspaceTabBar(const QString& projectId, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), projectId_(projectId), theme_(theme) {
  setObjectName(QStringLiteral("workspaceTabBar"));
  setAccessibleName(QStringLiteral("Workspaces"));
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(4);
  for (WorkspaceTab tab : {WorkspaceTab::write, WorkspaceTab::design, WorkspaceTab::compile}) {
    auto* chip = new TabChip(tab, theme_, this);
    connect(chip, &QAbstractButton::clicked, this, [this, tab] { emit goRequested(locationFor(projectId_, tab)); });
    // The enum value is the index here and in tabButton(), and setLocation() walks 0 to 2, so the
    // three values must stay distinct and within that range.
    chips_[static_cast<int>(tab)] = chip;
    row->addWidget(chip);
  }
  row->addStretch(1);
  chips_[0]->setChecked(true);
}

QString WorkspaceTabBar::locationFor(const QString& projectId, WorkspaceTab tab) {
  const QString base = projectBasePath(projectId);
  switch (tab) {
    case WorkspaceTab::write: return base;
    case WorkspaceTab::design: return base + QStringLiteral("/design");
    case WorkspaceTab::compile: return base + QStringLiteral("/compile");
  }
  return base;
}

void WorkspaceTabBar::setLocation(const QString& location) {
  active_ = workspaceTabForLocation(location);
  for (int i = 0; i < 3; ++i) {
    const bool now = i == static_cast<int>(active_);
    // Unchanged chips are skipped: going from Write to Design announces two changes, and repeating
    // the same location announces none.
    if (chips_[i]->isChecked() == now) continue;
    chips_[i]->setChecked(now);
    // The flag names which state changed, not its new value, so it is true for the chip losing the
    // selection too. The check is set first so that a reader asking back gets the new state.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(chips_[i], changed);
    QAccessible::updateAccessibility(&event);
  }
}

void WorkspaceTabBar::setTheme(const ThemeData& theme) {
  theme_ = theme;
  update();
  for (auto* chip : chips_) chip->update();
}

QAbstractButton* WorkspaceTabBar::tabButton(WorkspaceTab tab) const { return chips_[static_cast<int>(tab)]; }

void WorkspaceTabBar::paintEvent(QPaintEvent*) {
  const ColorScheme s = resolvedScheme(theme_);
  QPainter painter(this);
  painter.fillRect(rect(), s.surface);
  // Half a pixel up from the edge is the middle of the last pixel row: 47.5 for a height of 48.
  paintHairline(painter, QLineF(0, height() - 0.5, width(), height() - 0.5), s.outlineVariant);
}

}  // namespace tellwick::projects
