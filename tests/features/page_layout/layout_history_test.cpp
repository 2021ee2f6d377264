/*
 * Checks the undo history and the descriptions of the commands it holds. The history tests push
 * commands that differ by element id, then undo and redo them, and compare both the returned
 * command and the published state: flags, last command, description and version. No command is
 * applied to a page here; the history is tested as a pair of lists.
 */
#include <gmock/gmock.h>

#include "features/page_layout/bloc/layout_history_cubit.h"

namespace tellwick::page_layout {
namespace {

// The coordinates are the same for each command, so the id is what tells them apart.
LayoutCommandPtr move(const QString& id) { return std::make_shared<MoveElementCommand>(id, 0, 0, 1, 1); }

// The cast is unchecked, so pass only commands made by move() or null, which undo and redo return
// when there is nothing to take.
QString idOf(const LayoutCommandPtr& command) {
  return command ? static_cast<const MoveElementCommand&>(*command).elementId : QStringLiteral("<none>");
}

TEST(LayoutHistory, UndoAndRedoMoveOneCommandBetweenTheListsAndAPushClearsRedo) {
  LayoutHistoryCubit history;
  EXPECT_FALSE(history.undo());
  EXPECT_FALSE(history.redo());
  // An undo or redo that finds nothing leaves the version alone.
  EXPECT_EQ(history.state().version, 0);

  const auto a = move(QStringLiteral("A"));
  const auto b = move(QStringLiteral("B"));
  history.push(a);
  history.push(b);
  struct Step {
    bool undo;
    const char* returned;
    bool canUndo, canRedo;
  };
  const std::vector<Step> steps = {{true, "B", true, true}, {true, "A", false, true}, {false, "A", true, true},
                                   {false, "B", true, false}};
  // Read after the two pushes, so the loop checks that each undo or redo adds exactly one,
  // whatever a push adds.
  std::int64_t version = history.state().version;
  for (const Step& s : steps) {
    const auto command = s.undo ? history.undo() : history.redo();
    EXPECT_EQ(idOf(command), QLatin1String(s.returned));
    EXPECT_EQ(history.state().canUndo, s.canUndo);
    EXPECT_EQ(history.state().canRedo, s.canRedo);
    EXPECT_EQ(history.state().lastCommand, command);
    EXPECT_EQ(history.state().version, ++version);
  }

  // The loop ended with A and B both undoable. This takes B off, and pushing C then drops it from
  // redo, which is why the undos below give C and A but not B.
  history.undo();
  EXPECT_EQ(history.state().lastCommand, b);            // the one just undone
  EXPECT_EQ(history.state().undoDescription, QStringLiteral("Move element"));  // what Undo reverses next: A
  history.push(move(QStringLiteral("C")));
  EXPECT_FALSE(history.state().canRedo);
  EXPECT_FALSE(history.redo());
  EXPECT_EQ(idOf(history.undo()), QStringLiteral("C"));
  EXPECT_EQ(idOf(history.undo()), QStringLiteral("A"));
  EXPECT_FALSE(history.state().undoDescription);
}

TEST(LayoutHistory, AtMostAHundredEditsCanBeUndone) {
  LayoutHistoryCubit history;
  // With 101 pushes, numbered 0 to 100, the oldest falls out: undo gives 100 down to 1 and then
  // nothing.
  for (int i = 0; i < 101; ++i) history.push(move(QString::number(i)));
  for (int i = 100; i >= 1; --i) EXPECT_EQ(idOf(history.undo()), QString::number(i));
  EXPECT_FALSE(history.undo());
  EXPECT_FALSE(history.state().canUndo);
}

TEST(LayoutHistory, EqualFlagsInANewVersionAreANewState) {
  LayoutHistoryState a{.canUndo = true, .version = 1};
  LayoutHistoryState b{.canUndo = true, .version = 2};
  EXPECT_NE(a, b);
  // With the versions equal again, the states compare equal although one has a last command:
  // equality leaves that field out, so a change must show in the version.
  b.version = 1;
  b.lastCommand = move(QStringLiteral("X"));
  EXPECT_EQ(a, b);
}

TEST(LayoutCommands, DescriptionsAndBatchCounts) {
  LayoutElement e;
  LayoutPage p;
  const std::vector<std::pair<LayoutCommandPtr, QString>> cases = {
      {move(QStringLiteral("e")), QStringLiteral("Move element")},
      {std::make_shared<ResizeElementCommand>(QStringLiteral("e"), 0, 0, 1, 1, 0, 0, 2, 2), QStringLiteral("Resize element")},
      {std::make_shared<RotateElementCommand>(QStringLiteral("e"), 0, 90), QStringLiteral("Rotate element")},
      {std::make_shared<AddElementCommand>(e), QStringLiteral("Add element")},
      {std::make_shared<DeleteElementCommand>(e), QStringLiteral("Delete element")},
      {std::make_shared<ChangePropertyCommand>(QStringLiteral("e"), e, e), QStringLiteral("Change property")},
      {std::make_shared<ChangeZIndexCommand>(QStringLiteral("e"), 1, 2), QStringLiteral("Change layer order")},
      {std::make_shared<AddPageCommand>(p), QStringLiteral("Add page")},
      {std::make_shared<DeletePageCommand>(p), QStringLiteral("Delete page")},
      {std::make_shared<BatchCommand>(std::vector<LayoutCommandPtr>{}), QStringLiteral("Batch (empty)")},
      {std::make_shared<BatchCommand>(std::vector<LayoutCommandPtr>{std::make_shared<AddPageCommand>(p)}),
       QStringLiteral("Add page")},
      {std::make_shared<BatchCommand>(std::vector<LayoutCommandPtr>(12, move(QStringLiteral("e")))),
       QStringLiteral("Batch (12 changes)")},
  };
  // An empty batch has its own text, a batch of one borrows its command's description, and larger
  // ones give a count. The batch of 12 holds the same pointer twelve times, so entries are
  // counted, not distinct commands.
  for (const auto& [command, text] : cases) EXPECT_EQ(command->description(), text);
}

}  // namespace
}  // namespace tellwick::page_layout
