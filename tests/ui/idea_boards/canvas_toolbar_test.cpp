// The canvas toolbar: tools, the shapes button and its menu, the colour,
// fill and width popups, the custom colour dialog, folding and orientation.

#include "features/idea_boards/presentation/widgets/canvas_toolbar.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"

namespace tellwick::idea_boards {
namespace {

// Keeps what the toolbar reports, one vector per callback, so a test can check the values and also
// how often a callback ran. The callbacks hold references to it, so it must outlive the toolbar;
// the tests declare it first.
struct ToolbarReports {
  std::vector<CanvasTool> tools;
  std::vector<QColor> drawing;
  std::vector<double> widths;
  std::vector<std::optional<QColor>> fills;
};

// The toolbar is shown before it is returned because isVisible() stays false for a child of a
// hidden window, and the swatch, fill button and folding checks depend on it.
std::unique_ptr<CanvasToolbar> makeToolbar(ToolbarReports& r) {
  CanvasToolbarCallbacks c;
  c.onToolChanged = [&r](CanvasTool t) { r.tools.push_back(t); };
  c.onDrawingColorChanged = [&r](QColor q) { r.drawing.push_back(q); };
  c.onStrokeWidthChanged = [&r](double w) { r.widths.push_back(w); };
  c.onFillColorChanged = [&r](std::optional<QColor> q) { r.fills.push_back(q); };
  auto toolbar = std::make_unique<CanvasToolbar>(std::move(c), AppTheme::lightTheme());
  toolbar->show();
  return toolbar;
}

// Searches the whole tree below parent, not just its direct children, and drops hidden widgets.
// The parent must be on screen itself, or the result is empty.
template <class W>
std::vector<W*> visibleChildren(QWidget* parent) {
  std::vector<W*> out;
  for (W* w : parent->findChildren<W*>())
    if (w->isVisible()) out.push_back(w);
  return out;
}

TEST(CanvasToolbarTest, RecentColoursKeepSixNewestFirstAndFillsStayOut) {
  std::vector<QColor> recent;
  // Seven different colours go into a list that holds six, so palette colour 0 falls out and
  // colour 6 ends up in front.
  for (int i = 0; i < 7; ++i) recent = trackRecentColor(recent, paletteColors()[size_t(i)]);
  ASSERT_EQ(recent.size(), 6u);
  EXPECT_EQ(recent.front(), paletteColors()[6]);
  // The list now runs 6, 5, 4, 3, 2, 1, so this is palette colour 4. Adding it again moves it to
  // the front instead of storing it twice, and the size stays 6.
  const QColor third = recent[2];
  recent = trackRecentColor(recent, third);
  EXPECT_EQ(recent.size(), 6u);
  EXPECT_EQ(recent.front(), third);

  ToolbarReports r;
  auto toolbar = makeToolbar(r);
  QFrame* popup = toolbar->openColorPopup(false);
  auto swatches = visibleChildren<ColorSwatchButton>(popup);
  ASSERT_EQ(swatches.size(), 12u);
  EXPECT_EQ(swatches[0]->accessibleName(), "Select black");
  EXPECT_EQ(swatches[3]->accessibleName(), "Select color");
  EXPECT_TRUE(swatches[0]->isSelected());  // black is the current colour
  swatches[2]->click();
  ASSERT_EQ(r.drawing.size(), 1u);
  EXPECT_EQ(r.drawing[0].rgba(), 0xFFF44336u);
  EXPECT_EQ(toolbar->recentColors().size(), 1u);
  QApplication::processEvents();

  // A shape tool is set before the fill popup opens, since the fill button shows under shape
  // tools.
  toolbar->setInputs({.activeTool = CanvasTool::rectangle});
  QFrame* fill = toolbar->openFillPopup();
  const auto fillSwatches = visibleChildren<ColorSwatchButton>(fill);
  const auto red = std::find_if(fillSwatches.begin(), fillSwatches.end(),
                                [](auto* s) { return s->accessibleName() == "Select fill red"; });
  ASSERT_NE(red, fillSwatches.end());
  (*red)->click();
  ASSERT_EQ(r.fills.size(), 1u);
  EXPECT_EQ(toolbar->recentColors().size(), 1u);  // fills leave the recent colours alone
}

TEST(CanvasToolbarTest, TheFillButtonShowsOnlyUnderShapeTools) {
  ToolbarReports r;
  auto toolbar = makeToolbar(r);
  for (CanvasTool t : {CanvasTool::select, CanvasTool::freehand, CanvasTool::rectangle, CanvasTool::circle,
                       CanvasTool::line, CanvasTool::arrow, CanvasTool::text, CanvasTool::eraser}) {
    SCOPED_TRACE(toString(t).toStdString());
    toolbar->setInputs({.activeTool = t});
    EXPECT_EQ(toolbar->fillButton()->isVisible(), isShapeTool(t));
  }
}

TEST(CanvasToolbarTest, WidthTooltipAndSlider) {
  ToolbarReports r;
  auto toolbar = makeToolbar(r);
  // The tooltip rounds to whole pixels with halves going up: 2.5 reads 3px and 2.4 reads 2px.
  for (auto [width, text] : {std::pair{2.5, "Stroke width: 3px"}, {2.4, "Stroke width: 2px"}}) {
    toolbar->setInputs({.strokeWidth = width});
    EXPECT_EQ(toolbar->strokeWidthButton()->toolTip(), text);
  }
  toolbar->setInputs({.strokeWidth = 2});
  QFrame* popup = toolbar->openWidthPopup();
  auto* slider = popup->findChild<QSlider*>("strokeWidthSlider");
  ASSERT_NE(slider, nullptr);
  // Setting the value in code sends the same change signal as a drag, so both the label and the
  // callback have to follow.
  slider->setValue(8);
  EXPECT_EQ(popup->findChild<QLabel*>("strokeWidthLabel")->text(), "8px");
  EXPECT_EQ(r.widths.back(), 8);
}

TEST(CanvasToolbarTest, ShapesButtonFoldingAndOrientation) {
  ToolbarReports r;
  auto toolbar = makeToolbar(r);
  toolbar->toolButton(CanvasTool::rectangle)->click();
  EXPECT_EQ(r.tools.back(), CanvasTool::rectangle);
  QMenu* menu = toolbar->openShapeMenu();
  ASSERT_EQ(menu->actions().size(), 4);
  EXPECT_EQ(menu->actions()[3]->text(), "Arrow");
  menu->actions()[3]->trigger();
  EXPECT_EQ(r.tools.back(), CanvasTool::arrow);
  menu->close();
  // The shapes button took over the arrow from the menu, so asking for the rectangle's button and
  // clicking it reports the arrow again.
  toolbar->toolButton(CanvasTool::rectangle)->click();
  EXPECT_EQ(r.tools.back(), CanvasTool::arrow);
  EXPECT_EQ(toolbar->toolButton(CanvasTool::arrow)->iconName(), "arrow_forward");

  EXPECT_EQ(toolbar->collapseButton()->iconName(), "chevron_left");
  toolbar->setHorizontal(true);
  EXPECT_EQ(toolbar->collapseButton()->iconName(), "expand_more");
  toolbar->collapseButton()->click();
  EXPECT_EQ(visibleChildren<QAbstractButton>(toolbar.get()).size(), 1u);
  toolbar->expandButton()->click();
  EXPECT_FALSE(toolbar->isCollapsed());

  toolbar->setInputs({.canUndo = false, .canRedo = true});
  EXPECT_FALSE(toolbar->undoButton()->isEnabled());
  EXPECT_TRUE(toolbar->redoButton()->isEnabled());
  // A popup 220 wide placed at 900 would end at 1120, past the limit of 1000, so it moves left to
  // 1000 - 220 = 780.
  EXPECT_EQ(popupLeft(900, 220, 1000), 780);
}

TEST(CanvasToolbarTest, CancellingTheCustomColourReportsNothing) {
  ToolbarReports r;
  auto toolbar = makeToolbar(r);
  HsvColorPickerDialog* dialog = toolbar->openCustomColor(false);
  dialog->hueSlider()->setValue(120);
  dialog->saturationSlider()->setValue(1000);
  dialog->brightnessSlider()->setValue(1000);
  // Hue is in degrees and 1000 stands for full saturation or brightness, so hue 120 gives pure
  // green in AARRGGBB order.
  EXPECT_EQ(dialog->currentColor().rgba(), 0xFF00FF00u);
  dialog->reject();
  EXPECT_TRUE(r.drawing.empty());
  EXPECT_TRUE(toolbar->recentColors().empty());
  HsvColorPickerDialog* again = toolbar->openCustomColor(false);
  // All three sliders are set again so that the result does not depend on the values the second
  // dialog opens with.
  again->hueSlider()->setValue(240);
  again->saturationSlider()->setValue(1000);
  again->brightnessSlider()->setValue(1000);
  again->accept();
  ASSERT_EQ(r.drawing.size(), 1u);
  EXPECT_EQ(r.drawing[0].rgba(), 0xFF0000FFu);
  EXPECT_EQ(toolbar->recentColors().size(), 1u);
}

}  // namespace
}  // namespace tellwick::idea_boards
