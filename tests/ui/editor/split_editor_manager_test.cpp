/*
 * Exercises the split editor manager on a test database, with fake timers, in-memory preferences
 * and a temporary folder for research files. A test calls open() to build the manager, loads a
 * second document, lets settle() run the queued events, and then reads the pane's kind, badge,
 * title and state. The fixture records notices, active panes and the editor blocs it hands out, so
 * side effects can be checked as well. The last test leaves the manager aside and drives
 * whenEditorSaved() with cubits whose saving state it controls.
 */
#include "features/editor/presentation/panels/split_editor_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QToolButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/operations/document_operations.h"
#include "features/editor/presentation/panels/save_indicator.h"
#include "core/database/table_test_support.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/editor_test_support.h"
#include "features/research/data/research_file_storage.h"
#include "features/research/presentation/research_viewers.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/state/cubit.h"

namespace tellwick::editor {
namespace {

// The manager holds a raw pointer to the database and callbacks that write to this fixture, so it
// must be gone before either of them.
class SplitEditorManagerTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Tables have to exist before add() can insert the four documents below. The document
    // "primary" stands for the left pane; the others are candidates for the right one.
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    ASSERT_TRUE(documents.isValid());
    add("primary", "Opening", "scene", editing::storedParagraphDocument("first"));
    add("s2", "The Docks", "scene", editing::storedParagraphDocument("harbour"));
    add("beat", "Turn", "beat", editing::storedParagraphDocument("a beat"));
    add("kara", "Kara Voss", "character", editing::storedParagraphDocument("sheet"));
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    // The folder is looked up through the lambda, so storage depends on this fixture and its
    // temporary directory staying alive.
    storage = std::make_shared<research::ResearchFileStorage>([this] { return documents.path(); });
    aiEdits = std::make_shared<ai::AiEditCoordinator>();
  }
  void TearDown() override {
    // Destroying the manager here keeps it from outliving the database. It also matters for
    // notices and panes: they are declared after manager, so the implicit destructor would remove
    // them first.
    manager.reset();
    DatabaseTest::TearDown();
  }
  // Inserts one row into project "p1". The sort order counts up from 0 in the order of the calls,
  // which the picker test relies on for its rows. A failed insert ends only this helper, not the
  // calling test, though the test is still marked as failed.
  void add(const std::string& id, const std::string& title, const std::string& type, const std::string& content,
           std::optional<std::string> metadata = std::nullopt, bool folder = false) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = title;
    c.content = content;
    c.documentType = type;
    c.isFolder = folder;
    c.sortOrder = order++;
    if (metadata) c.metadata = *metadata;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  std::string stored(const std::string& id) { return editing::storedDocumentContent(db(), id); }
  // Builds the manager from the fixture's current members. The binder is passed as a raw pointer
  // at this moment, so a test that needs one must create it before calling open(); otherwise the
  // manager gets null.
  SplitEditorManager& open() {
    SplitEditorServices services;
    services.database = &db();
    services.createEditorBloc = [this] {
      auto bloc = std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers));
      // Keeping a reference lets a test count the blocs made and ask one whether it was closed
      // after the manager has let it go.
      blocs.push_back(bloc);
      return bloc;
    };
    services.aiEdits = aiEdits;
    services.researchFiles = storage;
    services.binderBloc = binder.get();
    services.notify = [this](const QString& message) { notices << message; };
    SplitEditorInputs inputs;
    inputs.projectId = "p1";
    inputs.primaryDocumentId = "primary";
    inputs.primaryView = new QLabel("primary editor");
    inputs.onActivePane = [this](ActivePane pane) { panes.push_back(pane); };
    manager = std::make_unique<SplitEditorManager>(std::move(inputs), std::move(services));
    manager->resize(1200, 700);
    manager->show();
    // Work queued by construction and show() runs here, so callers start from a pane at rest.
    settle();
    return *manager;
  }
  // Handling an event can post another one, so a single pass may not be enough; five passes let
  // short chains run out. It doesn't wait for time to pass, so work on other threads needs a wait
  // of its own.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Inserts text through an editor command at the end of the first paragraph, without key events
  // or focus. For "harbour" the offset is 7, so " ahoy" makes "harbour ahoy". The first node must
  // be a paragraph.
  void typeInSecondary(const QString& text) {
    BravaEditorWidget* view = manager->secondaryController().state();
    ASSERT_TRUE(view);
    const auto* paragraph = dynamic_cast<const ParagraphNode*>(view->document().getNodeAt(0).get());
    ASSERT_TRUE(paragraph);
    view->editor().execute(std::make_shared<InsertTextRequest>(
        DocumentPosition::text(paragraph->id(), int(paragraph->text().plainText().size())), text));
  }
  // Returns the path relative to the documents folder, which is the form the tests store as
  // localFilePath. The file is flushed and closed when the QFile goes out of scope, so its bytes
  // are on disk once the function returns.
  QString researchFile(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(documents.filePath("projects/p1/research"));
    const QString relative = "projects/p1/research/" + name;
    QFile file(documents.filePath(relative));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return relative;
  }
  QStringList shownTexts() const {
    QStringList texts;
    for (QLabel* label : manager->contentView()->findChildren<QLabel*>()) texts << label->text();
    // findChildren() looks only at descendants, so a content view that is itself a label has to be
    // added separately. The caller must make sure that a content view exists.
    if (auto* own = qobject_cast<QLabel*>(manager->contentView())) texts << own->text();
    return texts;
  }

  int order = 0;
  QTemporaryDir documents;
  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<research::ResearchFileStorage> storage;
  std::shared_ptr<ai::AiEditCoordinator> aiEdits;
  std::shared_ptr<binder::BinderBloc> binder;
  std::vector<std::shared_ptr<editing::EditorBloc>> blocs;
  std::unique_ptr<SplitEditorManager> manager;
  QStringList notices;
  std::vector<ActivePane> panes;
};

TEST_F(SplitEditorManagerTest, ThePrimaryDocumentIsRefused) {
  open();
  EXPECT_FALSE(manager->loadSecondaryDocument("primary"));
  EXPECT_EQ(notices, QStringList{"Document already open in the primary pane"});
  // A refusal leaves the pane as it was: no document id is set and the placeholder title stays.
  EXPECT_FALSE(manager->state().secondaryDocumentId);
  EXPECT_EQ(manager->contentKind(), "empty");
  EXPECT_EQ(manager->headerTitle()->text(), "Select a document");
}

TEST_F(SplitEditorManagerTest, KindsOpenEditableOrReadOnly) {
  struct Case {
    QString id;
    QString kind, badge;
    bool saveMark;
  };
  open();
  // The order matters: "s2" sits between two read-only documents, so the last load has to take
  // down an editable pane. The saveMark flag also tells whether a secondary editor should exist,
  // as the two go together.
  for (const Case& c : {Case{"beat", "readOnly", "Read-only", false}, Case{"s2", "editable", "Editing", true},
                        Case{"kara", "readOnly", "Read-only", false}}) {
    ASSERT_TRUE(manager->loadSecondaryDocument(c.id));
    settle();
    EXPECT_EQ(manager->contentKind(), c.kind) << c.id.toStdString();
    EXPECT_EQ(manager->headerBadge()->text(), c.badge) << c.id.toStdString();
    EXPECT_EQ(manager->showsSaveMark(), c.saveMark) << c.id.toStdString();
    EXPECT_EQ(bool(manager->secondaryEditor()), c.saveMark) << c.id.toStdString();
  }
  // The scene's holder was registered for the assistant and let go again.
  ASSERT_EQ(blocs.size(), 1u);
  EXPECT_TRUE(blocs[0]->isClosed());
  EXPECT_FALSE(aiEdits->editorFor("s2"));
}

TEST_F(SplitEditorManagerTest, TypedTextIsSavedBeforeAnotherDocumentOpens) {
  open();
  ASSERT_TRUE(manager->loadSecondaryDocument("s2"));
  settle();
  ASSERT_EQ(manager->contentKind(), "editable");
  // The assistant must reach the same holder the pane edits with, not a second one for the same
  // document.
  EXPECT_EQ(aiEdits->editorFor("s2"), manager->secondaryEditor());
  EXPECT_EQ(manager->saveMarkState(), "saved");
  typeInSecondary(" ahoy");
  // The typed text is first pushed out of the editor widget to its holder; the mark is read after
  // that.
  manager->secondaryController().flushContent();
  EXPECT_EQ(manager->saveMarkState(), "unsaved");
  // The pane's mark is the main pane's indicator, with its words.
  auto* mark = manager->findChild<SaveIndicator*>();
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->text(), "Unsaved");
  // No autosave has run: the fake timers never fire by themselves.
  EXPECT_EQ(stored("s2").find("ahoy"), std::string::npos);
  // Loading "beat" is what triggers the save of "s2". The row had no "ahoy" just before, and no
  // timer fires in between, so the text found below must have been written by the switch.
  ASSERT_TRUE(manager->loadSecondaryDocument("beat"));
  settle();
  EXPECT_NE(stored("s2").find("harbour ahoy"), std::string::npos);
  EXPECT_EQ(manager->headerTitle()->text(), "Turn");
}

TEST_F(SplitEditorManagerTest, TheSecondaryPaneFollowsItsRow) {
  open();
  ASSERT_TRUE(manager->loadSecondaryDocument("kara"));
  settle();
  // The row is changed directly in the database, not through the manager, so the new content can
  // only arrive by the pane watching its row.
  ASSERT_TRUE(database::DocumentOperations(db()).updateDocumentContent("kara", editing::storedParagraphDocument("rewritten")).ok());
  settle();
  EXPECT_EQ(manager->state().content, editing::storedParagraphDocument("rewritten"));
  // Deleted: the last content stays, read-only.
  ASSERT_TRUE(database::DocumentOperations(db()).deleteDocument("kara").ok());
  settle();
  EXPECT_EQ(manager->contentKind(), "readOnly");
  EXPECT_EQ(manager->headerTitle()->text(), "Kara Voss");
  // A deleted row doesn't empty the pane; only this explicit call drops the content and the title.
  manager->clearSecondaryDocument();
  settle();
  EXPECT_EQ(manager->contentKind(), "empty");
  EXPECT_FALSE(manager->state().title);
}

// Moved to the trash: like a deleted one, it stays to be read and takes no more typing.
TEST_F(SplitEditorManagerTest, ATrashedSecondaryDocumentIsReadOnly) {
  open();
  ASSERT_TRUE(manager->loadSecondaryDocument("s2"));
  settle();
  ASSERT_EQ(manager->contentKind(), "editable");
  // A soft delete keeps the row in the database, so this takes a different route from the hard
  // delete in the previous test, and it starts from a pane that was editable.
  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("s2").ok());
  settle();
  EXPECT_EQ(manager->contentKind(), "readOnly");
  EXPECT_EQ(manager->headerTitle()->text(), "The Docks");
}

TEST_F(SplitEditorManagerTest, ResearchFilesOnlyFromTheResearchFolder) {
  // The picture is encoded in memory and written as plain bytes, so the test needs no image file
  // of its own.
  const QString image = researchFile("pier.png", [] {
    QImage pixels(4, 4, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    return bytes;
  }());
  const QString notes = researchFile("notes.txt", "tide tables");
  const QString pdf = researchFile("chart.pdf", [] {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(100, 100, "Chart");
    // Ending the painter completes the PDF, so the bytes must not be returned before this call.
    painter.end();
    return bytes;
  }());
  QFile outside(documents.filePath("secret.txt"));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("not for the pane");
  outside.close();
  // The link lies inside the research folder while its target lies outside. A check of the path
  // text alone would accept it; only resolving the link shows where it leads.
  ASSERT_TRUE(QFile::link(documents.filePath("secret.txt"), documents.filePath("projects/p1/research/link.txt")));

  // The id serves as the title too. Every row but "img" gets some stored text, so a pane that
  // falls back to it, as "nopath" does, has something to show.
  const auto research = [this](const std::string& id, const std::string& metadata) {
    add(id, id, "research", id == "img" ? "" : "stored " + id, metadata);
  };
  // The metadata is joined together as text without escaping, so the paths must not contain quotes
  // or backslashes.
  research("img", R"({"mediaType":"image/png","localFilePath":")" + image.toStdString() + R"("})");
  research("txt", R"({"mediaType":"text/plain","localFilePath":")" + notes.toStdString() + R"("})");
  research("nopath", R"({"mediaType":"image/png"})");
  research("up", R"({"mediaType":"text/plain","localFilePath":"../x"})");
  research("abs", R"({"mediaType":"text/plain","localFilePath":")" + documents.filePath("secret.txt").toStdString() +
                      R"("})");
  research("linked", R"({"mediaType":"text/plain","localFilePath":"projects/p1/research/link.txt"})");
  research("pdf", R"({"mediaType":"application/pdf","localFilePath":")" + pdf.toStdString() + R"("})");
  // The file exists and is readable but holds plain text, so the failure comes from parsing it as
  // a PDF and not from finding it.
  research("badpdf", R"({"mediaType":"application/pdf","localFilePath":")" + notes.toStdString() + R"("})");
  // The same readable text file under a media type without a viewer: the type decides, whatever
  // the file contains.
  research("odd", R"({"mediaType":"audio/ogg","localFilePath":")" + notes.toStdString() + R"("})");
  // These bytes aren't valid UTF-8: 0xE9 would begin a three-byte sequence but a space follows,
  // and 0x93 and 0x94 are continuation bytes with no lead byte.
  const QString latin = researchFile("latin.txt", QByteArray("caf\xe9 \x93quoted\x94"));
  research("latin", R"({"mediaType":"text/plain","localFilePath":")" + latin.toStdString() + R"("})");

  struct Case {
    QString id, kind, badge, shows;
  };
  open();
  // An empty last field means that no text is compared. "nopath" is then checked by kind and badge
  // alone, while "img" and "pdf" get checks of their own below.
  for (const Case& c : {Case{"img", "research", "Research", ""}, Case{"txt", "research", "Research", "tide tables"},
                        Case{"nopath", "readOnly", "Research", ""}, Case{"up", "research", "Research", "File not found"},
                        Case{"abs", "research", "Research", "File not found"},
                        Case{"linked", "research", "Research", "File not found"},
                        Case{"pdf", "research", "Research", ""}, Case{"badpdf", "research", "Research", "This PDF could not be opened."},
                        Case{"odd", "research", "Research", "Unsupported media type: audio/ogg"},
                        Case{"latin", "research", "Research", "Error reading file: the file is not UTF-8 text"}}) {
    ASSERT_TRUE(manager->loadSecondaryDocument(c.id));
    settle();
    // The viewers read their files off the UI thread: wait for the one shown to finish.
    QWidget* shown = manager->contentView();
    // A cast to the wrong viewer type gives null and is skipped, so all three can be tried in
    // turn. A viewer that has already finished must return early: its signal won't come again, and
    // the spy would wait the full 10 seconds and fail.
    const auto waitFor = [](auto* viewer) {
      if (!viewer || viewer->isFinished()) return;
      QSignalSpy finished(viewer, &std::remove_pointer_t<decltype(viewer)>::finished);
      ASSERT_TRUE(finished.wait(10000));
    };
    if (shown) {
      waitFor(qobject_cast<research::ResearchImageViewer*>(shown));
      waitFor(qobject_cast<research::ResearchPdfViewer*>(shown));
      waitFor(qobject_cast<research::ResearchTextViewer*>(shown));
    }
    settle();
    EXPECT_EQ(manager->contentKind(), c.kind) << c.id.toStdString();
    EXPECT_EQ(manager->headerBadge()->text(), c.badge) << c.id.toStdString();
    if (c.id == "img") {
      EXPECT_TRUE(manager->contentView()->objectName() == "researchImageViewer");
    }
    if (c.id == "pdf") {
      // The PDF view may be the content view itself or sit somewhere inside it, and both are
      // accepted.
      EXPECT_TRUE(manager->contentView()->findChild<QPdfView*>() || qobject_cast<QPdfView*>(manager->contentView()));
    }
    if (c.shows.isEmpty()) continue;
    QStringList texts = shownTexts();
    // File text sits in a plain text edit, which shownTexts() doesn't collect. The comparison
    // below needs one entry equal to the whole expected text, so a partial match isn't enough.
    for (QPlainTextEdit* text : manager->contentView()->findChildren<QPlainTextEdit*>()) texts << text->toPlainText();
    EXPECT_TRUE(texts.contains(c.shows)) << c.id.toStdString() << ": " << texts.join(" | ").toStdString();
  }
}

TEST_F(SplitEditorManagerTest, ThePickerListsOtherDocumentsOnly) {
  add("folder", "Act One", "folder", "", std::nullopt, true);
  // The binder is loaded before open(), because open() copies its pointer and the picker takes its
  // rows from it.
  binder = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                std::make_shared<binder::BinderHistory>(),
                                                std::make_shared<WorldbuildingSyncService>(db()));
  binder->add(binder::LoadBinderEvent("p1"));
  settle();
  ASSERT_TRUE(std::holds_alternative<binder::BinderLoaded>(binder->state()));
  open();
  manager->changeDocumentButton()->click();
  ASSERT_TRUE(manager->picker());
  EXPECT_EQ(manager->picker()->windowTitle(), "Select Document");
  auto* list = manager->picker()->findChild<QListWidget*>("secondaryDocumentList");
  ASSERT_TRUE(list);
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->data(Qt::UserRole).toString();
  // The primary document and the folder are left out, and the rest keep the order in which they
  // were added.
  EXPECT_EQ(rows, QStringList({"s2", "beat", "kara"}));
  QStringList subtitles;
  for (QLabel* label : list->findChildren<QLabel*>("pickerSubtitle")) subtitles << label->text();
  EXPECT_EQ(subtitles.size(), 2);  // the beat and the character sheet are only read
  // Emits the list's signal directly in place of a mouse click. Row 1 is "beat", which becomes the
  // secondary document.
  list->itemClicked(list->item(1));
  settle();
  EXPECT_EQ(manager->state().secondaryDocumentId, "beat");

  // With nothing else in the binder: the notice.
  const binder::DocumentList onlyPrimary{binder::DocumentEntity{.id = "primary"}};
  EXPECT_TRUE(SplitEditorManager::pickerCandidates(onlyPrimary, "primary").empty());
}

TEST_F(SplitEditorManagerTest, NoOtherDocumentIsNoticed) {
  binder = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                std::make_shared<binder::BinderHistory>(),
                                                std::make_shared<WorldbuildingSyncService>(db()));
  // The rows go before the binder loads, so it sees nothing but the primary document and the
  // picker has no candidates.
  for (const char* id : {"s2", "beat", "kara"}) ASSERT_TRUE(database::DocumentOperations(db()).deleteDocument(id).ok());
  binder->add(binder::LoadBinderEvent("p1"));
  settle();
  open();
  manager->showSecondaryDocumentPicker();
  EXPECT_FALSE(manager->picker());
  EXPECT_EQ(notices, QStringList{"No other documents available"});
}

// A holder whose save the test finishes by hand.
class SlowSave : public Cubit<editing::EditorState> {
 public:
  SlowSave() : Cubit(editing::EditorState([] {
    editing::EditorLoaded saving;
    saving.isSaving = true;
    return saving;
  }())) {}
  void finish() { emitState(editing::EditorState(editing::EditorLoaded{})); }
};

TEST(WhenEditorSaved, WaitsForASlowSaveWithinItsBound) {
  auto slow = std::make_shared<SlowSave>();
  bool done = false;
  // The bound of 10 seconds is far longer than the 200 ms wait below, so the callback can't come
  // from the timeout; it has to follow finish().
  whenEditorSaved(slow, 10000, [&] { done = true; });
  QTest::qWait(200);
  EXPECT_FALSE(done);
  slow->finish();
  QTest::qWait(10);
  EXPECT_TRUE(done);

  auto stuck = std::make_shared<SlowSave>();
  bool given = false;
  // This save never ends. After the bound of 100 ms the callback runs anyway, so a stuck save
  // can't block the caller for good.
  whenEditorSaved(stuck, 100, [&] { given = true; });
  QTest::qWait(200);
  EXPECT_TRUE(given);

  auto idle = std::make_shared<Cubit<editing::EditorState>>(editing::EditorState(editing::EditorLoaded{}));
  bool atOnce = false;
  whenEditorSaved(idle, 100, [&] { atOnce = true; });
  // No event loop runs between the call and this check, so the callback must have been called
  // before whenEditorSaved() returned.
  EXPECT_TRUE(atOnce);
}

}  // namespace
}  // namespace tellwick::editor
