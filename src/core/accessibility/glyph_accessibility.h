#pragma once

// Icon glyphs are labels whose text is the icon's ligature name ("edit_note",
// "folder"): read out, they would put that name before every real label.
// Once installed, a label drawn in an icon font is a picture without a name
// for screen readers, unless its code gave it a name of its own. Header only,
// so the application and the test runner install the same thing.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLabel>

#include "platform/fonts/icon_font.h"

namespace tellwick {

inline bool isIconGlyphLabel(const QLabel* label) {
  const QString family = label->font().family();
  return family == QLatin1String(fonts::kMaterialIconsFamily) ||
         family == QLatin1String(fonts::kMaterialIconsOutlinedFamily);
}

class GlyphLabelAccessible : public QAccessibleWidget {
 public:
  explicit GlyphLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Graphic) {}

  QString text(QAccessible::Text t) const override {
    const auto* label = static_cast<const QLabel*>(widget());
    // A label that stopped being a glyph reads as text again.
    if (!isIconGlyphLabel(label)) return t == QAccessible::Name && label->accessibleName().isEmpty() ? label->text()
                                                                                                     : QAccessibleWidget::text(t);
    if (t == QAccessible::Name) return label->accessibleName();
    return QAccessibleWidget::text(t);
  }
};

inline QAccessibleInterface* glyphLabelAccessibleFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("QLabel") || !object || !object->isWidgetType()) return nullptr;
  auto* label = static_cast<QLabel*>(object);
  return isIconGlyphLabel(label) ? new GlyphLabelAccessible(label) : nullptr;
}

// A label usually gets its icon font after its text, and with a reader on
// the text alone already made its interface: a change of font makes it anew.
class GlyphFontWatcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FontChange) return false;
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label || label->metaObject() != &QLabel::staticMetaObject) return false;
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
    if (made && (dynamic_cast<GlyphLabelAccessible*>(made) != nullptr) != isIconGlyphLabel(label)) {
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    return false;
  }
};

// Once per process, after the application object exists.
inline void installGlyphAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(glyphLabelAccessibleFactory);
    qApp->installEventFilter(new GlyphFontWatcher(qApp));
    return true;
  }();
  (void)installed;
}

}  // namespace tellwick
