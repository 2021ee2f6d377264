/*
 * Renders the editor's side panels with sample content and saves each picture as a PNG, once in
 * the light theme and once in the dark one. Each round first themes the application, then builds a
 * prose editor for the annotations picture and a screenplay editor for the scenes and dialogue
 * pictures. The panels read their content through the controller of a live editor, so the editor
 * has to exist before its panel and outlive it. The test checks only that the folder can be made
 * and the files saved, not what the pictures show.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/editor/presentation/side_panels/annotations_panel.h"
#include "features/editor/presentation/side_panels/dialogue_stats_panel.h"
#include "features/editor/presentation/side_panels/scene_navigator_panel.h"
#include "features/editor/presentation/view/scene_number_gutter_layer.h"
#include "platform/fonts/font_registry.h"
#include "side_panels_support.h"

namespace tellwick::editor {
namespace {

using side_panels_test::scriptNode;

// Callers count the end as part of the range: 4 to 7 in "The rain had" covers the four letters of
// "rain".
NodePtr screenshotAnnotated(const QString& id, const QString& text, const char* color, const char* group, int start,
                            int end) {
  SpannedText spanned(text);
  spanned.addAttribution(annotations::AnnotationAttribution::make(color, group), CharRange{start, end});
  return ParagraphNode::make(id, spanned);
}

std::vector<NodePtr> screenshotScript() {
  return {scriptNode("s1", "sceneHeading", "INT. HARBOUR OFFICE - NIGHT"),
          scriptNode("a1", "action", "Rain hammers the window. MARA sorts wet letters under a single lamp."),
          scriptNode("c1", "characterName", "MARA"),
          scriptNode("d1", "dialogue", "Three days and not one boat came in."),
          scriptNode("c2", "characterName", "TOM"),
          scriptNode("d2", "dialogue", "They will. The river always gives them back."),
          scriptNode("s2", "sceneHeading", "EXT. QUAY - CONTINUOUS"),
          scriptNode("a2", "action", "The water has climbed over the stones. A rope drags in the current."),
          scriptNode("c3", "characterName", "MARA (V.O.)"),
          scriptNode("d3", "dialogue", "He promised he would write."),
          scriptNode("s3", "sceneHeading", "INT. MARA'S FLAT - LATER"),
          scriptNode("c4", "characterName", "TOM"),
          scriptNode("d4", "dialogue", "Read it again. Slowly, this time.")};
}

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*SidePanelsScreenshots*'.
// Writes docs/screenshots/editor-{annotations,scenes,dialogue}-{light,dark}.png.
TEST(SidePanelsScreenshotsTest, DISABLED_SidePanelsScreenshots) {
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  const auto save = [&](QWidget& widget, const char* name, const char* look) {
    // Showing the widget and letting the event loop run for 150 ms gives pending layout and paint
    // work time to finish before the grab. A failed save is recorded, and the remaining pictures
    // are still taken.
    widget.show();
    QTest::qWait(150);
    EXPECT_TRUE(widget.grab().save(QDir(docs).filePath(QStringLiteral("editor-%1-%2.png").arg(name, look))));
  };
  for (const auto& [look, theme] :
       {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    applyTheme(*qApp, theme);
    {
      // Declared before the panel, which holds a pointer to its controller, so the panel is
      // destroyed first at the end of the block.
      side_panels_test::LiveEditor prose(
          {screenshotAnnotated("p1", "The rain had not stopped for three days.", "yellow", "g1", 4, 7),
           screenshotAnnotated("p2", "Check the tide tables for that week.", "blue", "g2", 0, 35),
           screenshotAnnotated("p3", "Cut this paragraph? It repeats chapter two.", "red", "g3", 0, 18),
           screenshotAnnotated("p4", "The boats knocked against the doors.", "green", "g4", 4, 34),
           screenshotAnnotated("p5", "Too many adverbs here, quietly, slowly.", "purple", "g5", 0, 20)});
      AnnotationsPanel panel(&prose.controller, {});
      // Takes the second entry by index, so the prose above must yield at least two annotations.
      panel.jumpTo(panel.state().entries[1]);
      panel.resize(AnnotationsPanel::kWidth, 520);
      save(panel, "annotations", look);
    }
    {
      auto gutter = std::make_shared<SceneNumberGutterData>();
      // The callback runs inside the LiveEditor constructor, before the view is created, so the
      // layer is already among its inputs. Theme is a structured binding, and the init capture
      // gives the lambda an ordinary reference to it.
      side_panels_test::LiveEditor script(screenshotScript(), true, [&, &theme = theme](BravaEditorWidgetInputs& inputs) {
        inputs.layoutType = exporting::WritingLayoutType::screenplay;
        inputs.extraLayers = {std::make_shared<SceneNumberGutterEditorLayer>(
            gutter, theme.brightness() == Brightness::dark ? GutterBrightness::dark : GutterBrightness::light)};
      });
      // The layer shares this gutter object, so the numbers can be filled in now that the script's
      // document exists to extract them from.
      gutter->update(editing::SceneNavigatorService::extractScreenplayEntries(script.document()), true);
      QWidget window;
      auto* row = new QHBoxLayout(&window);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(0);
      // The layout makes the window the view's parent, although script.view still owns it.
      row->addWidget(script.view.get(), 1);
      auto* panel = new SceneNavigatorPanel(&script.controller, true, {}, &window);
      panel->selectEntry(panel->entries()[1]);
      row->addWidget(panel);
      window.resize(980, 560);
      QTest::qWait(400);  // the tap's scroll, then back to the top for the picture
      script.view->scrollController().jumpTo(0);
      save(window, "scenes", look);
      // Takes the view back out of the window. The window is destroyed before script and deletes
      // its children, so without this the view would be deleted twice.
      script.view->setParent(nullptr);

      DialogueStatsPanel dialogue(&script.controller, exporting::WritingLayoutType::screenplay, {});
      dialogue.resize(DialogueStatsPanel::kWidth, 560);
      save(dialogue, "dialogue", look);
    }
  }
}

}  // namespace
}  // namespace tellwick::editor
