/*
 * Checks what AiEditCoordinator answers when an AI edit is about to change a document that may be
 * open with unsaved text. Tests open an editor pane on "d1", perhaps add an edit, then call
 * prepareForAiEdit and inspect the future it returns. The answer is true when nothing is unsaved
 * or the save succeeds, and false once the wait runs out. Time moves only through timers->advance,
 * so no test really waits.
 */
#include <gmock/gmock.h>

#include "features/ai/data/ai_tools_test_support.h"

namespace tellwick::ai {
namespace {

using editing::storedParagraphDocument;

class AiEditCoordinatorTest : public tooltest::AiToolsTest {
 protected:
  void SetUp() override {
    AiToolsTest::SetUp();
    addDocument("d1", storedParagraphDocument("stored text"));
  }
  // Counts the pane's states from now on.
  int statesSeen() const { return states_; }
  void countStates(editing::EditorBloc& editor) {
    watch_ = editor.stream().listen([this](const editing::EditorState&) { ++states_; });
  }

 private:
  int states_ = 0;
  // Declared after states_, so it is destroyed before the counter its listener writes to.
  Subscription watch_;
};

TEST_F(AiEditCoordinatorTest, WithoutAnUnsavedPaneTheAnswerIsTrueAtOnceAndNothingIsSaved) {
  QFuture<bool> none = coordinator->prepareForAiEdit("d1");
  ASSERT_TRUE(none.isFinished());
  EXPECT_TRUE(none.result());

  auto editor = openEditor("d1");
  ASSERT_TRUE(editor->loaded());
  // Counting has to start after loading, or the loading states could be counted as a save.
  countStates(*editor);
  QFuture<bool> clean = coordinator->prepareForAiEdit("d1");
  ASSERT_TRUE(clean.isFinished());
  EXPECT_TRUE(clean.result());
  EXPECT_EQ(statesSeen(), 0);  // no save was asked for
}

TEST_F(AiEditCoordinatorTest, UnsavedEditsAreStoredBeforeTheAnswer) {
  auto editor = openEditor("d1");
  editor->add(editing::UpdateContentEvent(storedParagraphDocument("the writer's edit")));
  ASSERT_TRUE(editor->loaded()->hasUnsavedChanges);
  QFuture<bool> ready = coordinator->prepareForAiEdit("d1");
  // Finished without advancing the timers: a save that succeeds doesn't use up the wait.
  ASSERT_TRUE(ready.isFinished());
  EXPECT_TRUE(ready.result());
  EXPECT_EQ(stored("d1"), storedParagraphDocument("the writer's edit"));
  EXPECT_FALSE(editor->loaded()->hasUnsavedChanges);
}

TEST_F(AiEditCoordinatorTest, APaneThatCannotStoreItsEditsGivesFalseAfterFiveSeconds) {
  auto editor = openEditor("d1");
  // The writer's saves fail, as on a locked or full disk.
  ASSERT_TRUE(connection().execute(
      "CREATE TRIGGER refuse_saves BEFORE UPDATE OF content ON documents BEGIN SELECT RAISE(ABORT, 'busy'); END"));
  editor->add(editing::UpdateContentEvent(storedParagraphDocument("the writer's edit")));
  QFuture<bool> ready = coordinator->prepareForAiEdit("d1");
  timers->advance(kAiEditSaveWaitMs - 1);  // the pane's own retries fail too
  EXPECT_FALSE(ready.isFinished());
  // This millisecond completes the wait, which pins the limit from both sides.
  timers->advance(1);
  ASSERT_TRUE(ready.isFinished());
  EXPECT_FALSE(ready.result());
  EXPECT_EQ(stored("d1"), storedParagraphDocument("stored text"));
}

TEST_F(AiEditCoordinatorTest, APaneThatNeverSettlesGivesFalse) {
  auto editor = openEditor("missing");  // loading failed: the pane shows an error
  ASSERT_FALSE(editor->loaded());
  QFuture<bool> ready = coordinator->prepareForAiEdit("missing");
  // A pane without a loaded document isn't taken as free of edits: the coordinator waits the full
  // time and then answers false.
  EXPECT_FALSE(ready.isFinished());
  timers->advance(kAiEditSaveWaitMs);
  ASSERT_TRUE(ready.isFinished());
  EXPECT_FALSE(ready.result());
}

TEST_F(AiEditCoordinatorTest, EachPaneLetsGoOfItsOwnPairOnly) {
  auto first = openEditor("d1");
  // Built directly, not through openEditor, so it must be registered by hand under "d2".
  auto second = std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers));
  coordinator->registerEditor(second, "d2");
  // Both the id and the editor must match. A pane that lets go late therefore can't remove another
  // pane registered for the same document.
  coordinator->unregisterDocument("d1", second.get());  // not its pair
  EXPECT_EQ(coordinator->editorFor("d1"), first);
  coordinator->unregisterDocument("d1", first.get());
  EXPECT_FALSE(coordinator->isDocumentOpen("d1"));
  EXPECT_TRUE(coordinator->isDocumentOpen("d2"));
  second->close();
  EXPECT_FALSE(coordinator->isDocumentOpen("d2"));  // a closed pane counts as gone
  coordinator->unregister();
  EXPECT_EQ(coordinator->editorFor("d2"), nullptr);
}

}  // namespace
}  // namespace tellwick::ai
