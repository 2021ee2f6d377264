/*
 * Finds the look on screen by turning each built-in look into a palette and comparing it with the
 * application's, and puts off a screen's refresh until Qt has delivered a palette change.
 */
#include "core/theme/current_theme.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_theme_mode.h"
#include "core/theme/apply_theme.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QTimer>
#include <optional>

namespace tellwick {

namespace {

// Compares seven roles of the active group only; two looks that agree on all seven count as the
// same, and the first in kAppThemeModes order wins.
bool sameAppliedPalette(const QPalette& a, const QPalette& b) {
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                   QPalette::Highlight, QPalette::Button, QPalette::ToolTipBase}) {
    if (a.color(QPalette::Active, role) != b.color(QPalette::Active, role)) return false;
  }
  return true;
}

}  // namespace

ThemeData currentAppTheme(const std::function<ThemeData()>& provider) {
  if (provider) return provider();
  const QPalette applied = QApplication::palette();
  const QString family = QApplication::font().family();
  // Matching builds every look's palette: a form of a few hundred inputs asks
  // once per input, so the answer is kept while palette and font stay.
  struct Answer {
    qint64 paletteKey = -1;
    QString family;
    ThemeData theme;
  };
  thread_local std::optional<Answer> last;
  // Both keys must match: a new font leaves the palette's key alone but changes the family in the
  // answer. Each thread keeps its own answer.
  if (last && last->paletteKey == applied.cacheKey() && last->family == family) return last->theme;
  ThemeData found = AppTheme::sepiaTheme();
  for (AppThemeMode mode : kAppThemeModes) {
    if (mode == AppThemeMode::system) continue;
    ThemeData theme = AppTheme::getTheme(mode);
    if (sameAppliedPalette(toPalette(theme), applied)) {
      found = theme.withFontFamily(family);
      break;
    }
  }
  last = Answer{applied.cacheKey(), family, found};
  return found;
}

void refreshAfterPaletteChange(const QEvent* event, QObject* context, bool& pending, std::function<void()> refresh) {
  if (pending) return;
  if (event->type() != QEvent::ApplicationPaletteChange && event->type() != QEvent::PaletteChange) return;
  pending = true;
  // The timer writes to `pending` by reference, so the flag must live as long as `context`.
  QTimer::singleShot(0, context, [&pending, refresh = std::move(refresh)] {
    // Cleared before the refresh, so a palette change that the refresh itself causes can schedule
    // another.
    pending = false;
    refresh();
  });
}

}  // namespace tellwick
