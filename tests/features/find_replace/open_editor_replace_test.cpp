// A replace-all over a document that an editor pane holds with unsaved
// typing: the pane's rule for changes made elsewhere keeps its text as a
// snapshot beside the replace-all's own backup.

#include <gmock/gmock.h>

#include "features/binder/data/snapshot_repository.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/data/document_copies.h"
#include "features/editor/fake_editor_timers.h"
#include "features/find_replace/data/repositories/document_search_repository_impl.h"
#include "find_replace_test_support.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::find_replace {
namespace {

using ::testing::UnorderedElementsAre;

class OpenEditorReplaceTest : public testing::SearchDatabaseTest {};

TEST_F(OpenEditorReplaceTest, UnsavedTypingAndTheReplacementAreBothKept) {
  addText("d1", {"a brave knight"});
  auto timers = std::make_shared<editing::FakeEditorTimers>();
  editing::EditorBlocServices services;
  services.database = &db();
  services.preferences = std::make_shared<InMemoryPreferenceStore>();
  services.timers = timers;
  // The callback uses the fixture's database, so the pane must be done with it before the fixture
  // closes.
  services.keepSnapshot = [this](const binder::DocumentEntity& d, const QString& name, const std::string& content) {
    return editing::keepDocumentCopy(db(), d, name, content);
  };
  editing::EditorBloc bloc(std::move(services));
  bloc.add(editing::LoadDocumentEvent("d1"));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return bloc.loaded() != nullptr; }));
  // The typed text is kept in a variable because the same string is looked for among the snapshots
  // at the end.
  const std::string typed = testing::paragraphsJson({"a brave knight rides"});
  bloc.add(editing::UpdateContentEvent(typed));
  // The pane must hold the typing as unsaved before the replace-all starts, or there would be no
  // conflict to settle.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return bloc.loaded()->hasUnsavedChanges; }));

  DocumentSearchRepositoryImpl engine(db(), std::make_shared<binder::SnapshotRepository>(db()));
  auto outcome = testing::awaitResult(engine.replaceAllInProject("p1", "brave", "valiant", {}));
  ASSERT_TRUE(outcome.ok());
  // The engine's answer is not enough to go on: the pane hears of the change on the event loop,
  // and the cleared flag shows that it has dealt with it.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !bloc.loaded()->hasUnsavedChanges; }));

  // The pane now shows the stored text, not its own typing.
  EXPECT_EQ(bloc.loaded()->currentContent, entry("d1").content);
  std::vector<std::string> kept;
  auto rows = connection().select("SELECT content FROM document_snapshots");
  ASSERT_TRUE(rows.ok());
  for (const sql::Row& r : rows.value()) kept.push_back(r["content"].asText());
  // One snapshot is the stored text before the replacement, the other the typing. Their order is
  // left open because the SELECT has no ORDER BY.
  EXPECT_THAT(kept, UnorderedElementsAre(testing::paragraphsJson({"a brave knight"}), typed));
  bloc.close();
}

}  // namespace
}  // namespace tellwick::find_replace
