/*
 * Drives the annotation toolbar button with real mouse clicks and rendered pixels. The button is
 * given its state from outside through setState and answers through two callbacks, one for
 * toggling and one for a colour picked from the menu, which the fixture records in order as text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "core/theme/current_theme.h"
#include "features/editor/presentation/side_panels/annotation_toolbar_button.h"

namespace tellwick::editor {
namespace {

// The list is declared before the button, so it exists before the callbacks that write to it and
// is destroyed after them.
struct AnnotationButtonFixture {
  QStringList calls;
  AnnotationToolbarButton button{currentAppTheme(),
                                 {.onToggle = [this](const QString& key) { calls << "toggle " + key; },
                                  .onColorChosen = [this](const QString& key) { calls << "colour " + key; }}};
};

TEST(AnnotationToolbarButtonTest, TogglesInTheCurrentColourAndShowsItWhileActive) {
  AnnotationButtonFixture f;
  f.button.setState(false, "red");
  QTest::mouseClick(f.button.toggleButton(), Qt::LeftButton);
  EXPECT_EQ(f.calls, QStringList{"toggle red"});
  EXPECT_EQ(f.button.toolTip(), "Annotate (Ctrl+Shift+H)");

  struct Case {
    const char* key;
    QRgb drawn;
  };
  // Green is drawn in its own colour; teal has none and falls back to FFC107.
  for (const Case& c : {Case{"green", 0xFF43A047}, Case{"teal", 0xFFFFC107}}) {
    f.button.setState(false, c.key);
    // The inactive pixel is taken first as the base of the blend. Over a red value of 255, green's
    // 67 would give 255 * 0.8 + 67 * 0.2 = 217.4; the tolerance of 3 absorbs rounding.
    const QColor below = f.button.toggleButton()->grab().toImage().pixelColor(16, 4);
    f.button.setState(true, c.key);
    EXPECT_EQ(f.button.drawnColor().rgba(), c.drawn) << c.key;
    // Above the icon: the colour at 0.2 over what is below.
    const QColor shown = f.button.toggleButton()->grab().toImage().pixelColor(16, 4);
    const QColor colour = QColor::fromRgba(c.drawn);
    EXPECT_NEAR(shown.red(), below.red() * 0.8 + colour.red() * 0.2, 3) << c.key;
    EXPECT_NEAR(shown.green(), below.green() * 0.8 + colour.green() * 0.2, 3) << c.key;
    EXPECT_NEAR(shown.blue(), below.blue() * 0.8 + colour.blue() * 0.2, 3) << c.key;
  }
}

TEST(AnnotationToolbarButtonTest, ThePaletteMenuMarksTheCurrentColourAndReportsTheChoice) {
  AnnotationButtonFixture f;
  f.button.setState(false, "blue");
  QMenu* menu = f.button.buildMenu();
  QStringList items;
  QStringList bold;
  for (QAction* action : menu->actions()) {
    items << action->text();
    if (action->font().bold()) bold << action->data().toString();
  }
  EXPECT_EQ(items, (QStringList{"General", "Flag", "Keep", "Research  ✓", "Style"}));
  EXPECT_EQ(bold, QStringList{"blue"});
  // The fifth item, Style, reports its key purple rather than its visible text.
  menu->actions().at(4)->trigger();
  EXPECT_EQ(f.calls, QStringList{"colour purple"});
  // The test deletes the menu it asked for, before the search for a QMenu below.
  delete menu;

  // Not laid out: no menu opens.
  f.button.openMenu();
  EXPECT_EQ(f.button.findChild<QMenu*>(), nullptr);
}

}  // namespace
}  // namespace tellwick::editor
