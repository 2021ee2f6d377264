#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/widgets/icon_button.h"
#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/editor/presentation/dialogs/toolbar_customization_dialog.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

using editing::PinnedToolbarCubit;
using editing::ToolbarCustomizationDialog;

std::shared_ptr<PinnedToolbarCubit> pinnedHolder() {
  return std::make_shared<PinnedToolbarCubit>(std::make_shared<InMemoryPreferenceStore>());
}

QStringList pinnedTooltips(const EditorAppBar& bar) {
  QStringList out;
  for (IconButton* button : bar.pinnedButtons()) out << button->toolTip();
  return out;
}

TEST(PinnedActionsTest, TheBarDrawsKnownIdsAsButtonsThatRunTheMenuAction) {
  QStringList reported;
  EditorAppBarInputs in;
  in.onMenuAction = [&reported](const QString& id) { reported << id; };
  in.pinnedActionIds = {QStringLiteral("focus_mode"), QStringLiteral("no_such_action"), QStringLiteral("comments"),
                        QStringLiteral("scene_nav"), QStringLiteral("bookmarks")};
  const ThemeData theme = AppTheme::lightTheme();
  EditorAppBar bar(theme, in);
  EXPECT_EQ(pinnedTooltips(bar), QStringList({"Focus Mode", "Comments", "Scene Navigator", "Bookmarks"}));

  // A toggle that is on: its active icon in the primary colour.
  IconButton* focus = bar.pinnedButtons().front();
  EXPECT_EQ(focus->iconName(), "center_focus_weak");
  bar.setDocument(EditorAppBarDocument{.title = "Ch 1", .focusModeEnabled = true});
  EXPECT_EQ(focus->iconName(), "center_focus_strong");
  EXPECT_FALSE(focus->isOutlined());
  in.showComments = false;
  bar.setInputs(in);
  EXPECT_EQ(bar.pinnedButtons().front(), focus) << "unchanged ids keep their buttons";

  focus->click();
  bar.pinnedButtons()[2]->click();
  EXPECT_EQ(reported, QStringList({"focus_mode", "scene_nav"}));

  in.pinnedActionIds = {};
  bar.setInputs(in);
  EXPECT_TRUE(bar.pinnedButtons().empty());
}

TEST(PinnedActionsTest, TheDialogRefusesASeventhTickResetsAndStoresOnDone) {
  auto pinned = pinnedHolder();
  ToolbarCustomizationDialog dialog(pinned, std::nullopt, exporting::WritingLayoutType::prose);
  EXPECT_EQ(dialog.checkBoxFor("scene_numbers"), nullptr) << "a script action in prose";
  ASSERT_NE(dialog.checkBoxFor("focus_mode"), nullptr);
  EXPECT_TRUE(dialog.checkBoxFor("focus_mode")->isChecked());

  for (const char* id : {"split_view", "read_through"}) dialog.checkBoxFor(id)->click();
  EXPECT_EQ(dialog.selection().size(), 6u);
  QCheckBox* seventh = dialog.checkBoxFor("reading_guide");
  seventh->click();
  EXPECT_FALSE(seventh->isChecked());
  EXPECT_EQ(dialog.selection().size(), 6u);

  dialog.checkBoxFor("comments")->click();
  seventh->click();
  EXPECT_EQ(dialog.selection(), std::vector<QString>({"focus_mode", "scene_nav", "bookmarks", "split_view",
                                                      "read_through", "reading_guide"}));
  EXPECT_EQ(pinned->state().pinnedActions.size(), 4u) << "nothing is stored before Done";

  dialog.resetButton()->click();
  EXPECT_EQ(dialog.selection(), std::vector<QString>({"focus_mode", "comments", "scene_nav", "bookmarks"}));
  EXPECT_FALSE(dialog.checkBoxFor("split_view")->isChecked());
  dialog.checkBoxFor("split_view")->click();
  dialog.doneButton()->click();
  EXPECT_EQ(pinned->state().pinnedActions,
            std::vector<QString>({"focus_mode", "comments", "scene_nav", "bookmarks", "split_view"}));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(PinnedActionsTest, TheBarOpensTheDialogForItsCustomizeEntry) {
  QStringList reported;
  EditorAppBarInputs in;
  in.onMenuAction = [&reported](const QString& id) { reported << id; };
  in.pinnedToolbar = pinnedHolder();
  EditorAppBar bar(AppTheme::lightTheme(), in);
  std::unique_ptr<QMenu> menu(bar.buildMenu(&bar));
  for (QAction* action : menu->actions()) {
    if (action->data().toString() == "customize_toolbar") action->trigger();
  }
  EXPECT_TRUE(reported.isEmpty());
  EXPECT_NE(bar.findChild<ToolbarCustomizationDialog*>(), nullptr);
}

}  // namespace
}  // namespace tellwick::editor
