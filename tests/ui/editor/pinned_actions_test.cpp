/*
 * Tests the toolbar actions a user pins: which of them the app bar shows, how their buttons follow
 * the editor's state, and how the customization dialog changes the list. The bar takes its inputs
 * as one struct, drops ids that do not apply, then cuts the rest to what the window width allows.
 * The dialog edits a selection of its own, and Done passes it to the shared cubit, which writes it
 * to the preference store. Dialog tests start from a list already in that store.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/widgets/icon_button.h"
#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/editor/presentation/dialogs/toolbar_customization_dialog.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/prefs/preference_store.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

using editing::PinnedToolbarCubit;
using editing::ToolbarCustomizationDialog;
using exporting::WritingLayoutType;

// Looks for a single matching pixel, since smoothed icon edges blend into the background.
// QColor::rgb() reports full opacity, so alpha plays no part in the comparison.
bool pinnedImageHas(const QImage& image, const QColor& color) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).rgb() == color.rgb()) return true;
    }
  }
  return false;
}

// Reads the ids from a property on the buttons, in the order the bar returns them, so tests can
// compare order as well as content.
QStringList pinnedIds(const EditorAppBar& bar) {
  QStringList out;
  for (IconButton* button : bar.pinnedButtons()) out << button->property("actionId").toString();
  return out;
}

TEST(PinnedActionsTest, TheWindowWidthAndTheDocumentDecideWhichPinsShow) {
  struct Case {
    const char* name;
    int width;
    WritingLayoutType layout;
    std::optional<projects::ProjectType> type;
    QStringList shown;
  };
  // The list mixes an unknown id and two that depend on the document with seven that apply
  // everywhere here, so filtering and cutting can be told apart.
  const std::vector<QString> pins = {"dialogue_stats", "no_such_action", "export_ymra", "focus_mode", "comments",
                                     "scene_nav",      "bookmarks",      "grammar",     "tts",        "share"};
  // Ids that do not apply are dropped before counting. At 500 px in prose the first three pins
  // fall away and the two places go to focus_mode and comments. At 1000 px seven remain and the
  // limit of 6 drops share. A screenplay lets dialogue_stats in and a module export_ymra, each
  // taking a place from a later pin.
  const std::vector<Case> cases = {
      {"phone: the first 2 that apply", 500, WritingLayoutType::prose, std::nullopt, {"focus_mode", "comments"}},
      {"tablet: the first 3", 700, WritingLayoutType::prose, std::nullopt, {"focus_mode", "comments", "scene_nav"}},
      {"desktop: up to 6", 1000, WritingLayoutType::prose, std::nullopt,
       {"focus_mode", "comments", "scene_nav", "bookmarks", "grammar", "tts"}},
      {"a screenplay keeps the dialogue statistics", 700, WritingLayoutType::screenplay, std::nullopt,
       {"dialogue_stats", "focus_mode", "comments"}},
      {"a module keeps its export", 500, WritingLayoutType::prose, projects::ProjectType::ttrpgModule,
       {"export_ymra", "focus_mode"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorAppBarInputs in;
    in.pinnedActionIds = pins;
    in.writingLayoutType = c.layout;
    in.projectType = c.type;
    EditorAppBar bar(AppTheme::lightTheme(), in);
    bar.resize(c.width, EditorAppBar::kHeight);
    // A hidden widget gets its resize event when it is first shown, so the bar is shown before its
    // pins are read.
    bar.show();
    EXPECT_EQ(pinnedIds(bar), c.shown);
  }
}

TEST(PinnedActionsTest, TogglesThatAreOnWearTheirActiveIconAndRebuildsKeepTheButtons) {
  const ThemeData theme = AppTheme::lightTheme();
  QStringList reported;
  EditorAppBarInputs in;
  in.pinnedActionIds = {"comments", "add_comment", "style_analysis"};
  in.onMenuAction = [&reported](const QString& id) { reported << id; };
  EditorAppBar bar(theme, in);
  bar.resize(1000, EditorAppBar::kHeight);
  // These pointers are kept across setInputs() on purpose: with the same pins a rebuild must
  // update the existing buttons, not replace them.
  const std::vector<IconButton*> buttons = bar.pinnedButtons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0]->toolTip(), "Comments");
  EXPECT_EQ(buttons[0]->iconName(), "comment");
  EXPECT_TRUE(buttons[0]->isOutlined());

  in.showComments = true;
  in.showStyleAnalysis = true;  // no toggle: never on
  bar.setInputs(in);
  EXPECT_EQ(bar.pinnedButtons(), buttons) << "a rebuild updates the same buttons";
  // The icon name does not change when the toggle turns on; the button goes from outlined to
  // filled and takes the primary colour.
  EXPECT_EQ(buttons[0]->iconName(), "comment");
  EXPECT_FALSE(buttons[0]->isOutlined());
  QImage on = buttons[0]->grab().toImage();
  EXPECT_TRUE(pinnedImageHas(on, theme.colorScheme.primary)) << "the active icon is primary";
  // The analysis flag is on as well, but that action is no toggle, so its button must not contain
  // the primary colour.
  EXPECT_FALSE(pinnedImageHas(buttons[2]->grab().toImage(), theme.colorScheme.primary));

  buttons[1]->click();
  EXPECT_EQ(reported, QStringList{"add_comment"});
  // Clearing the pins takes the buttons out of the bar, so the pointers saved above are not used
  // after this.
  in.pinnedActionIds = {};
  bar.setInputs(in);
  EXPECT_TRUE(bar.pinnedButtons().empty());
}

// The list is written to the store before the cubit is created, because the cubit has it in its
// state straight after construction. The store holds std::string, so the ids are converted first.
struct CustomizationFixture {
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<PinnedToolbarCubit> pinned;
  explicit CustomizationFixture(const std::vector<QString>& stored) {
    std::vector<std::string> list;
    for (const QString& id : stored) list.push_back(id.toStdString());
    (void)store->setStringList(PinnedToolbarCubit::kPreferenceKey, list);
    pinned = std::make_shared<PinnedToolbarCubit>(store);
  }
  // The dialog is returned without being shown; tests click its child widgets directly. It shares
  // ownership of the cubit, so tests can read the cubit after Done or Close.
  std::unique_ptr<ToolbarCustomizationDialog> open(WritingLayoutType layout = WritingLayoutType::prose) {
    return std::make_unique<ToolbarCustomizationDialog>(pinned, std::nullopt, layout, AppTheme::lightTheme());
  }
};

TEST(PinnedActionsTest, TheDialogStopsAtSixCountingIdsThatDoNotApplyHere) {
  CustomizationFixture f({"focus_mode", "comments", "scene_nav", "bookmarks"});
  auto dialog = f.open();
  EXPECT_EQ(dialog->captions(), QStringList({"VIEWS & MODES", "PANELS", "ANALYSIS", "WRITING TOOLS", "ADVANCED"}));
  EXPECT_EQ(dialog->checkBoxFor("scene_numbers"), nullptr) << "a script action in prose";
  EXPECT_TRUE(dialog->checkBoxFor("focus_mode")->isChecked());

  // The four stored pins plus these two reach the limit of 6.
  for (const char* id : {"split_view", "read_through"}) dialog->checkBoxFor(id)->click();
  EXPECT_TRUE(dialog->atLimit());
  QCheckBox* seventh = dialog->checkBoxFor("reading_guide");
  EXPECT_FALSE(seventh->isEnabled());
  EXPECT_EQ(dialog->subtitleFor("reading_guide"), "Maximum reached");
  EXPECT_EQ(dialog->subtitleFor("split_view"), "") << "ticked rows stay free";
  // click() does nothing on a disabled button, so the selection stays at six.
  seventh->click();
  EXPECT_EQ(dialog->selection().size(), 6u);

  // Unticking leaves five, which frees the waiting row at once. The newly ticked id goes to the
  // end and the others keep their order.
  dialog->checkBoxFor("comments")->click();
  EXPECT_TRUE(seventh->isEnabled());
  EXPECT_EQ(dialog->subtitleFor("reading_guide"), "");
  seventh->click();
  EXPECT_EQ(dialog->selection(), std::vector<QString>({"focus_mode", "scene_nav", "bookmarks", "split_view",
                                                       "read_through", "reading_guide"}));

  // Two script-only pins are not listed in prose but still fill two places.
  CustomizationFixture script({"dialogue_stats", "scene_numbers", "focus_mode", "comments", "grammar", "tts"});
  auto prose = script.open();
  int ticked = 0;
  // checkBoxFor() returns null for ids not listed in prose, so the loop names listed ones only.
  // Four are ticked, and with the two unlisted pins that makes six, which is why split_view is
  // blocked.
  for (const char* id : {"focus_mode", "comments", "grammar", "tts", "split_view", "share"}) {
    if (prose->checkBoxFor(id)->isChecked()) ++ticked;
  }
  EXPECT_EQ(ticked, 4);
  EXPECT_EQ(prose->subtitleFor("split_view"), "Maximum reached");
}

TEST(PinnedActionsTest, OnlyDoneStoresTheList) {
  const std::vector<QString> stored = {"grammar", "tts"};
  struct Case {
    const char* name;
    bool done;
  };
  for (const Case& c : {Case{"reset, then close", false}, Case{"reset, then done", true}}) {
    SCOPED_TRACE(c.name);
    CustomizationFixture f(stored);
    auto dialog = f.open();
    dialog->resetButton()->click();
    EXPECT_EQ(dialog->selection(), std::vector<QString>({"focus_mode", "comments", "scene_nav", "bookmarks"}));
    EXPECT_FALSE(dialog->checkBoxFor("grammar")->isChecked());
    // Reset replaces the dialog's selection only; the cubit still holds the stored list until
    // Done.
    EXPECT_EQ(f.pinned->state().pinnedActions, stored);
    if (c.done) {
      dialog->checkBoxFor("split_view")->click();
      dialog->doneButton()->click();
    } else {
      dialog->closeButton()->click();
    }
    // Done stores the four defaults with split_view added at the end. Close discards the reset, so
    // grammar and tts remain.
    const std::vector<QString> expected =
        c.done ? std::vector<QString>({"focus_mode", "comments", "scene_nav", "bookmarks", "split_view"}) : stored;
    EXPECT_EQ(f.pinned->state().pinnedActions, expected);
    std::vector<std::string> written;
    for (const QString& id : expected) written.push_back(id.toStdString());
    // The list is also read back through the store itself, since a correct cubit state alone would
    // not show that it was saved.
    const auto read = f.store->getStringList(PinnedToolbarCubit::kPreferenceKey);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), std::optional(written));
    EXPECT_EQ(dialog->result(), c.done ? QDialog::Accepted : QDialog::Rejected);
  }
}

}  // namespace
}  // namespace tellwick::editor
