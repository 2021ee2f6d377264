#include <QAbstractButton>
#include <QApplication>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/revision_mode_cubit.h"
#include "features/editor/bloc/solo_review_cubit.h"
#include "features/editor/data/document_copies.h"
#include "features/editor/domain/usecases/document_serialization.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/widgets/revision_toolbar.h"
#include "features/editor/presentation/widgets/solo_review_overlay.h"
#include "features/editor/presentation/view/bionic_views.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

class EditorScreenReviewTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    timers = std::make_shared<editing::FakeEditorTimers>();
    snapshots = std::make_shared<binder::SnapshotRepository>(db());
  }
  void TearDown() override {
    screen.reset();
    DatabaseTest::TearDown();
  }
  void addDocument(const std::string& content) {
    database::DocumentsTableCompanion c;
    c.id = "d1";
    c.projectId = "p1";
    c.title = "Ch 1";
    c.content = content;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  void open() {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      editing::EditorBlocServices s;
      s.database = &db();
      s.preferences = std::make_shared<InMemoryPreferenceStore>();
      s.timers = timers;
      s.keepSnapshot = [this](const binder::DocumentEntity& d, const QString& name, const std::string& content) {
        return editing::keepDocumentCopy(db(), d, name, content);
      };
      return std::make_shared<editing::EditorBloc>(std::move(s));
    };
    services.timers = timers;
    services.snapshots = snapshots;
    services.dyslexia = dyslexia;
    screen = std::make_unique<EditorScreen>("p1", QStringLiteral("d1"), std::nullopt, std::move(services));
    screen->resize(1280, 800);
    screen->show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  BravaEditorWidget& view() { return *screen->editorView(); }
  std::string json() { return DocumentSerializer::toJson(view().document()); }
  void typeAt(const QString& nodeId, int offset, const QString& text) {
    view().editor().execute({std::make_shared<ChangeSelectionRequest>(
                                 DocumentSelection::collapsed(DocumentPosition::text(nodeId, offset)),
                                 SelectionChangeType::placeCaret, QStringLiteral("test")),
                             std::make_shared<InsertTextRequest>(DocumentPosition::text(nodeId, offset), text)});
    settle();
  }

  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<binder::SnapshotRepository> snapshots;
  std::shared_ptr<settings::DyslexiaSettingsCubit> dyslexia =
      std::make_shared<settings::DyslexiaSettingsCubit>(std::make_shared<InMemoryPreferenceStore>());
  std::unique_ptr<EditorScreen> screen;
};

std::string reviewDocument(const std::string& heading, const std::string& line) {
  return R"({"version":1,"nodes":[{"type":"header1","id":"h","text":")" + heading +
         R"("},{"type":"paragraph","id":"p","text":{"text":")" + line +
         R"(","spans":[{"start":0,"end":2,"attribution":{"type":"bold"}}]},"extraMetadata":{"revisionIndex":1}}]})";
}

TEST_F(EditorScreenReviewTest, RevisionModeStampsTheCaretParagraphOnce) {
  addDocument(reviewDocument("Title", "The dog slept."));
  open();
  EXPECT_TRUE(screen->revisionToolbar()->isHidden());
  screen->handleReviewMenuAction("revision_mode");
  screen->revisionModeCubit().createNewRevision();
  EXPECT_FALSE(screen->revisionToolbar()->isHidden());
  EXPECT_EQ(screen->revisionToolbar()->dotColor(), editing::revisionColor("#FDCFE8"));

  typeAt("p", 3, " old");
  typeAt("p", 7, " black");
  EXPECT_NE(json().find(R"("extraMetadata":{"revisionIndex":2})"), std::string::npos) << json();
  int stamps = 0;
  for (const auto& entry : view().editor().history()) {
    for (const auto& command : entry->commands) stamps += command->typeName() == "SetParagraphMetadataCommand";
  }
  EXPECT_EQ(stamps, 1);

  // Off, nothing is stamped; the heading is no paragraph and never is.
  screen->handleReviewMenuAction("revision_mode");
  EXPECT_TRUE(screen->revisionToolbar()->isHidden());
}

TEST_F(EditorScreenReviewTest, SoloReviewReplacesTheAreaAndAppliesAsOneUndoableEdit) {
  addDocument(reviewDocument("Title", "The young dog slept."));
  ASSERT_TRUE(snapshots->createSnapshot(reviewDocument("Title", "The old dog slept."), "d1", "auto", true).ok());
  open();
  const std::string before = json();

  EXPECT_TRUE(screen->handleReviewMenuAction("solo_review"));
  EXPECT_EQ(static_cast<QStackedWidget*>(screen->editorArea())->currentWidget(), screen->soloReviewOverlay());
  screen->soloReviewCubit().rejectAll();
  screen->soloReviewOverlay()->applyAndExit();
  settle();

  EXPECT_EQ(screen->lastNotice(), "Changes applied");
  EXPECT_NE(static_cast<QStackedWidget*>(screen->editorArea())->currentWidget(), screen->soloReviewOverlay());
  EXPECT_EQ(DocumentSerializer::documentToPlainText(view().document()), "Title\nThe old dog slept.");
  EXPECT_EQ(screen->editorBloc().loaded()->currentContent, json());
  const auto stored = snapshots->getSnapshots("d1").value();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored.front().name, "Before review applied");

  view().undo();
  settle();
  EXPECT_EQ(json(), before);
  EXPECT_FALSE(screen->handleReviewMenuAction("focus_mode"));
}

TEST_F(EditorScreenReviewTest, BionicPreviewOnlyWithBionicReadingOnAndItsCloseReturns) {
  addDocument(reviewDocument("Title", "The dog slept."));
  open();
  auto* area = static_cast<QStackedWidget*>(screen->editorArea());
  QWidget* editor = area->currentWidget();
  EXPECT_TRUE(screen->handleReviewMenuAction("bionic_preview"));
  EXPECT_EQ(area->currentWidget(), editor);

  dyslexia->toggleEnabled(true);
  dyslexia->setBionicReading(settings::BionicReadingMode::strong);
  settle();
  screen->handleReviewMenuAction("bionic_preview");
  auto* preview = dynamic_cast<editing::BionicPreviewOverlay*>(screen->bionicPreview());
  ASSERT_TRUE(preview);
  EXPECT_EQ(area->currentWidget(), preview);
  EXPECT_EQ(preview->content()->entryCount(), 2);
  static_cast<QAbstractButton*>(preview->closeButton())->click();
  settle();
  EXPECT_EQ(area->currentWidget(), editor);
  EXPECT_FALSE(screen->bionicPreview());
}

}  // namespace
}  // namespace tellwick::editor
