/*
 * Builds the bar, icon and text labels of the Locations pages as ordinary child widgets of the
 * parent passed in. Colours and fonts are applied once, at the call, so a later theme switch
 * reaches these widgets only if the caller restyles or rebuilds them.
 */
#include "features/locations/presentation/widgets/location_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/widgets/form_controls.h"
#include "core/widgets/dialog_parts.h"

namespace tellwick::locations {

QWidget* locationAppBar(const QString& title, const ThemeData& theme, QWidget* parent, QLabel** titleOut,
                        QHBoxLayout** barOut) {
  auto* appBar = new QWidget(parent);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(8, 0, 8, 0);
  bar->setSpacing(8);
  auto* label = new QLabel(title, appBar);
  // A title may be a name the user typed; QLabel's default would render text that looks like
  // markup as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setContentsMargins(8, 0, 0, 0);
  projects::styleLabel(label, theme.textTheme.titleLarge, theme.colorScheme.onSurface);
  // The stretch gives the title the spare width, so widgets added later through barOut end up at
  // the right edge.
  bar->addWidget(label, 1);
  if (titleOut) *titleOut = label;
  if (barOut) *barOut = bar;
  return appBar;
}

QLabel* locationIconLabel(const QString& name, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(formIcon(name, color, size).pixmap(size, size));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLabel* locationTextLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent,
                          Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment);
  label->setWordWrap(true);
  projects::styleLabel(label, style, color);
  return label;
}

QColor withAlpha(QColor color, double alpha) {
  // Replaces the colour's alpha rather than scaling it: 0.7 gives 70% opacity even if the colour
  // came in half transparent.
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

}  // namespace tellwick::locations
