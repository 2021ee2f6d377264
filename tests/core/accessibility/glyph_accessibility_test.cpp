#include "core/accessibility/glyph_accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QWidget>

#include "platform/fonts/icon_font.h"

namespace tellwick {
namespace {

QString nameOf(QWidget* w) {
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(w);
  return made ? made->text(QAccessible::Name) : QStringLiteral("(none)");
}

// An icon glyph is a picture without a name, however its label was made; a
// name its code gave it stays, and plain labels read their text.
TEST(GlyphAccessibilityTest, IconGlyphsHaveNoNameAndWordsKeepTheirs) {
  installGlyphAccessibility();
  const bool wasActive = QAccessible::isActive();
  QAccessible::setActive(true);  // as with a reader listening: interfaces are made on the first change
  QWidget window;
  auto* fontFirst = new QLabel(&window);
  fontFirst->setFont(fonts::iconFont(false, 18));
  fontFirst->setText(QStringLiteral("edit_note"));
  auto* textFirst = new QLabel(QStringLiteral("folder"), &window);
  textFirst->setFont(fonts::iconFont(true, 18));
  auto* named = new QLabel(QStringLiteral("warning"), &window);
  named->setFont(fonts::iconFont(false, 18));
  named->setAccessibleName(QStringLiteral("Unsaved changes"));
  auto* words = new QLabel(QStringLiteral("Write"), &window);
  window.show();

  EXPECT_EQ(nameOf(fontFirst), QString());
  EXPECT_EQ(nameOf(textFirst), QString()) << "the font came after the text";
  EXPECT_EQ(nameOf(named), QStringLiteral("Unsaved changes"));
  EXPECT_EQ(nameOf(words), QStringLiteral("Write"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(textFirst)->role(), QAccessible::Graphic);
  QAccessible::setActive(wasActive);
}

}  // namespace
}  // namespace tellwick
