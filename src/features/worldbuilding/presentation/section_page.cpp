/*
 * Keeps a section's page in step with the look: event() passes refreshTheme() on for palette
 * changes, and that reads the theme source again, recolours the surface and then calls the
 * section's applyTheme().
 */
#include "features/worldbuilding/presentation/section_page.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"

namespace tellwick::worldbuilding {

// theme_ is declared before themeSource_, so the function is called before it is moved away.
SectionPage::SectionPage(const QString& objectName, const QString& accessibleName, std::function<ThemeData()> theme,
                         QWidget* parent)
    : QWidget(parent), theme_(currentAppTheme(theme)), themeSource_(std::move(theme)) {
  setObjectName(objectName);
  setAccessibleName(accessibleName);
  setAutoFillBackground(true);
  fillSurface();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  column->addWidget(pages_);
}

bool SectionPage::event(QEvent* event) {
  refreshAfterPaletteChange(event, this, themeRefreshPending_, [this] { refreshTheme(); });
  return QWidget::event(event);
}

void SectionPage::fillSurface() {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, theme_.colorScheme.surface);
  setPalette(pal);
}

void SectionPage::refreshTheme() {
  ThemeData next = currentAppTheme(themeSource_);
  // fillSurface() sets the palette, which itself sends a palette change; this comparison ends the
  // round once the theme is the same.
  if (next == theme_) return;
  theme_ = std::move(next);
  fillSurface();
  applyTheme();
}

}  // namespace tellwick::worldbuilding
