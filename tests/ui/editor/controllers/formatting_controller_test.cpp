// The formatting bridge without the screen: the layout a document's preset
// stands for, the scene-number margin turned off by prose, the annotation
// colour and formatting state told to the toolbar, and smart type idle
// without a document.

#include <gtest/gtest.h>

#include <QWidget>

#include "features/documents/domain/document_entity.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "platform/json/json.h"

namespace tellwick::editor {
namespace {

using L = exporting::WritingLayoutType;

// Runs a FormattingController on a bare EditorController and a plain widget that serves as keys,
// stack and owner at once. Input goes in through followDocument(), the setters, or the callbacks
// that toolbarCallbacks() returns; results are read from the getters and from two counters that
// the Inputs lambdas raise. The controller keeps the fixture's addresses, so the fixture has to
// outlive it, which it does as each test holds its controller in a local.
class FormattingControllerTest : public ::testing::Test {
 protected:
  std::unique_ptr<FormattingController> make() {
    return std::make_unique<FormattingController>(FormattingController::Inputs{
        .controller = &controller,
        .keys = [this] { return &stack; },
        .stack = [this] { return &stack; },
        .owner = &stack,
        .refreshToolbar = [this] { ++toolbarRefreshes; },
        .toggleDesignPreview = [this] { ++designToggles; },
    });
  }
  // Without a preset the metadata is still there as an empty object, so that case is a missing key
  // and not missing metadata.
  static binder::DocumentEntity withPreset(std::optional<const char*> presetId) {
    binder::DocumentEntity document;
    document.metadata = Json::object();
    if (presetId) (*document.metadata)["layoutPresetId"] = *presetId;
    return document;
  }

  EditorController controller;
  QWidget stack;
  int toolbarRefreshes = 0;
  int designToggles = 0;
};

TEST_F(FormattingControllerTest, EachPresetStandsForItsLayout) {
  EXPECT_EQ(FormattingController::layoutTypeForPreset(std::nullopt), L::prose);
  EXPECT_EQ(FormattingController::layoutTypeForPreset(QStringLiteral("screenplay")), L::screenplay);
  EXPECT_EQ(FormattingController::layoutTypeForPreset(QStringLiteral("stage_play")), L::stagePlay);
  // An id that is not known falls back to prose, the same as no id at all.
  EXPECT_EQ(FormattingController::layoutTypeForPreset(QStringLiteral("no such preset")), L::prose);
  // Walking the built-in list means a preset added there is checked against its own type without a
  // change here.
  for (const exporting::WritingLayoutPreset& preset : exporting::builtInLayoutPresets()) {
    SCOPED_TRACE(preset.id.toStdString());
    EXPECT_EQ(FormattingController::layoutTypeForPreset(preset.id), preset.type);
  }

  auto formatting = make();
  struct Step {
    std::optional<const char*> preset;
    bool changed;
    L type;
  };
  // Order matters, since one controller takes all four documents and followDocument() tells
  // whether the layout changed. The second screenplay returns false because the layout is already
  // that; no preset after the stage play returns true because it goes back to prose.
  for (const Step& step : {Step{"screenplay", true, L::screenplay}, Step{"screenplay", false, L::screenplay},
                           Step{"stage_play", true, L::stagePlay}, Step{std::nullopt, true, L::prose}}) {
    SCOPED_TRACE(step.preset.value_or("none"));
    EXPECT_EQ(formatting->followDocument(withPreset(step.preset)), step.changed);
    EXPECT_EQ(formatting->layoutType(), step.type);
  }
}

TEST_F(FormattingControllerTest, ProseTurnsTheSceneNumbersOffAndTheToolbarHearsEachChange) {
  auto formatting = make();
  formatting->setLayoutType(L::screenplay);
  formatting->toggleSceneNumbers();
  EXPECT_TRUE(formatting->showsSceneNumbers());
  // Going from one script layout to another keeps the numbers on; only the step to prose clears
  // them, both in the flag and in the data the layer draws from.
  formatting->setLayoutType(L::stagePlay);
  EXPECT_TRUE(formatting->showsSceneNumbers());
  formatting->setLayoutType(L::prose);
  EXPECT_FALSE(formatting->showsSceneNumbers());
  EXPECT_FALSE(formatting->sceneNumberData().enabled());
  // One layer for the views until the look changes.
  const BravaEditorLayerBuilderPtr layer = formatting->sceneNumberLayer();
  ASSERT_TRUE(layer);
  EXPECT_EQ(formatting->sceneNumberLayer(), layer);
  formatting->dropSceneNumberLayer();
  EXPECT_NE(formatting->sceneNumberLayer(), layer);

  EXPECT_EQ(formatting->annotationColorKey(), "yellow");
  EditorToolbarCallbacks callbacks = formatting->toolbarCallbacks();
  callbacks.onAnnotationColorChanged(QStringLiteral("green"));
  EXPECT_EQ(formatting->annotationColorKey(), "green");
  EXPECT_EQ(toolbarRefreshes, 1);
  callbacks.onToggleDesignPreview();
  EXPECT_EQ(designToggles, 1);
  FormattingState bold;
  bold.isBold = true;
  bold.blockType = QStringLiteral("header2");
  formatting->formattingChanged(bold);
  EXPECT_TRUE(formatting->state().isBold);
  // The count goes from 1 to 2 through formattingChanged() alone, so the design preview toggle in
  // between asked for no toolbar refresh.
  EXPECT_EQ(toolbarRefreshes, 2);
  callbacks.onHeading2();  // no view: nothing to turn, nothing breaks
}

TEST_F(FormattingControllerTest, SmartTypeStaysIdleWithoutADocument) {
  auto formatting = make();
  formatting->setLayoutType(L::screenplay);
  // With names loaded and a script layout set, an empty context below cannot be put down to prose
  // or to a lack of suggestions.
  formatting->smartTypeService().loadNames({"ALICE"}, {"KITCHEN"});
  formatting->updateSmartType();
  EXPECT_FALSE(formatting->smartTypeContext());
  EXPECT_FALSE(formatting->smartTypeOverlay());
  // Accepting or dismissing with no overlay up must do nothing and must not bring one up.
  formatting->acceptSmartTypeSuggestion(QStringLiteral("ALICE"));
  formatting->dismissSmartType();
  EXPECT_FALSE(formatting->smartTypeOverlay());
  formatting->setSmartTypeInProse(true);
  EXPECT_TRUE(formatting->isSmartTypeInProse());
}

}  // namespace
}  // namespace tellwick::editor
