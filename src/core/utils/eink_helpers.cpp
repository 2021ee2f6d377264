/*
 * Keeps the theme's two flags as dynamic properties on any QObject and answers motion questions
 * from them. A lookup climbs from the asking widget through its parents and ends at the
 * application; the widget-based queries all rest on it. Nothing is cached, so changed flags count
 * from the next question on.
 */
#include "core/utils/eink_helpers.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include "core/accessibility/accessibility_utils.h"

namespace tellwick {

namespace {

constexpr char kReduceMotionProperty[] = "tellwickReduceMotion";
constexpr char kIsEinkProperty[] = "tellwickIsEink";

// A scope counts only when both properties are set, since an unset one reads as an invalid
// QVariant. That keeps "not set" apart from a stored false.
std::optional<TellwickThemeExtension> extensionOn(const QObject* scope) {
  const QVariant reduceMotion = scope->property(kReduceMotionProperty);
  const QVariant isEink = scope->property(kIsEinkProperty);
  if (!reduceMotion.isValid() || !isEink.isValid()) return std::nullopt;
  return TellwickThemeExtension{.reduceMotion = reduceMotion.toBool(), .isEink = isEink.toBool()};
}

}  // namespace

void setThemeExtension(QObject* scope, const TellwickThemeExtension& extension) {
  scope->setProperty(kReduceMotionProperty, extension.reduceMotion);
  scope->setProperty(kIsEinkProperty, extension.isEink);
}

// The nearest scope wins whole: its flags are not merged with those further up. A null context
// goes straight to the application.
std::optional<TellwickThemeExtension> themeExtensionOf(const QWidget* context) {
  for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
    if (auto found = extensionOn(w)) return found;
  }
  if (const QCoreApplication* app = QCoreApplication::instance()) return extensionOn(app);
  return std::nullopt;
}

bool shouldDisableAnimations(const std::optional<TellwickThemeExtension>& extension, bool platformReducesMotion) {
  // A false reduceMotion does not overrule the platform; either side alone can switch animations
  // off.
  if (extension && extension->reduceMotion) return true;
  return platformReducesMotion;
}

bool shouldDisableAnimations(const QWidget* context) {
  return shouldDisableAnimations(themeExtensionOf(context), AccessibilityUtils::isReduceMotionEnabled(context));
}

bool isEinkTheme(const QWidget* context) {
  const auto extension = themeExtensionOf(context);
  return extension && extension->isEink;
}

std::chrono::milliseconds einkSafeDuration(const QWidget* context, std::chrono::milliseconds duration) {
  return shouldDisableAnimations(context) ? std::chrono::milliseconds(0) : duration;
}

}  // namespace tellwick
