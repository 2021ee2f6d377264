// The character profile's stat-block seam over the real dialog: it opens on
// the stored block in its order and answers the saved data.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include "app/stat_block_routes.h"
#include "core/theme/app_theme.h"
#include "features/quick_insert/presentation/stat_block_dialog.h"

namespace tellwick {
namespace {

// Lets queued work run, including work that an earlier round queued. processEvents leaves deferred
// deletions pending when no event loop is running, so they are sent by hand; otherwise a dialog
// closed through deleteLater could still be found by the next findChild.
void settleRoutes() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(StatBlockRoutesTest, TheProfilesDialogEditsTheStoredBlockAndAnswersItsData) {
  QWidget window;
  window.resize(1000, 700);
  window.show();
  const characters::StatBlockDialog open =
      makeProfileStatBlockDialog([] { return AppTheme::themeFor(AppThemeMode::light, false); });
  characters::StatBlockDialogRequest request;
  request.system = "dnd5e";
  request.values = editor::BlockFields{{"_system", "dnd5e"}, {"keep", "k"},      {"name", "Mara"},
                                       {"ac", "15"},         {"hp", "9"},        {"actions", "Bite."}};
  request.initialLinkedCharacterId = "c1";
  bool answered = false;
  std::optional<characters::StatBlockDialogResult> answer;
  open(&window, request, [&](std::optional<characters::StatBlockDialogResult> result) {
    answered = true;
    answer = std::move(result);
  });
  settleRoutes();
  auto* dialog = window.findChild<quick_insert::StatBlockDialog*>();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isEditMode());
  EXPECT_EQ(dialog->lineField("ac")->text(), "15");
  // Without the selection, the typed 17 would join the stored 15 instead of replacing it.
  dialog->lineField("ac")->selectAll();
  QTest::keyClicks(dialog->lineField("ac"), "17");
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  settleRoutes();
  ASSERT_TRUE(answered);
  ASSERT_TRUE(answer);
  const Json& data = answer->statBlockData;
  ASSERT_TRUE(data.is_object());
  // The first three keys are enough to show that the stored order survives. Sorted keys would
  // begin _system, ac, actions, whereas the block was given as _system, keep, name.
  std::vector<std::string> firstKeys;
  for (auto it = data.begin(); it != data.end() && firstKeys.size() < 3; ++it) firstKeys.push_back(it.key());
  EXPECT_THAT(firstKeys, ::testing::ElementsAre("_system", "keep", "name"));
  EXPECT_EQ(data["ac"], "17");
  EXPECT_EQ(data["keep"], "k");
  EXPECT_FALSE(answer->createNew);

  // Cancel answers none.
  answered = false;
  open(&window, request, [&](std::optional<characters::StatBlockDialogResult> result) {
    answered = true;
    answer = std::move(result);
  });
  settleRoutes();
  dialog = window.findChild<quick_insert::StatBlockDialog*>();
  ASSERT_TRUE(dialog);
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  settleRoutes();
  // The answer still holds the first round's result at this point, so an empty one proves that
  // cancelling called back with nullopt and did not merely stay silent.
  EXPECT_TRUE(answered);
  EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace tellwick
