#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPromise>
#include <QTest>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/operations/document_operations.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/modal_layer.h"
#include "features/ai/presentation/editor_ai_views.h"
#include "features/ai/presentation/widgets/consistency_check_loading_dialog.h"
#include "features/ai/presentation/widgets/consistency_results_dialog.h"
#include "core/database/table_test_support.h"
#include "features/binder/data/auto_snapshot_service.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/revision_mode_cubit.h"
#include "features/editor/bloc/solo_review_cubit.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/screens/controllers/review_controller.h"
#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/screens/controllers/writing_checks_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/screens/editor_quick_insert.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "features/editor/presentation/widgets/revision_toolbar.h"
#include "features/editor/presentation/widgets/solo_review_overlay.h"
#include "features/editor/presentation/view/bionic_views.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

// The catalogue's holder, recording what the screen asks of it.
class StandInQuickInsert : public QuickInsertHolder {
 public:
  bool isMenuOpen() const override { return menuOpen; }
  bool isFabExpanded() const override { return expanded; }
  // Logs its three arguments as one space-separated line, with "none" for an absent system, so a
  // test can compare the whole call with a single string.
  void openMenu(projects::ProjectType projectType, projects::WritingLayoutType layoutType,
                std::optional<quick_insert::StatBlockSystem> system) override {
    calls << "open " + quick_insert::projectTypeMemberName(projectType) + " " +
                 quick_insert::layoutTypeMemberName(layoutType) + " " +
                 (system ? quick_insert::statBlockSystemName(*system) : QStringLiteral("none"));
    set(menuOpen, true);
  }
  // Logs even when the menu is already closed, which lets a test tell that a needless close was
  // not requested.
  void closeMenu() override {
    calls << "close";
    set(menuOpen, false);
  }
  // Leaves no entry in the call log, unlike collapseFab, so a test can expand the button itself
  // without disturbing the calls it compares.
  void toggleFab() override { set(expanded, !expanded); }
  void collapseFab() override {
    calls << "collapse";
    set(expanded, false);
  }
  void setListener(std::function<void()> changed) override { listener = std::move(changed); }
  // The flag is written before the listener runs, so a listener that reads isMenuOpen or
  // isFabExpanded back sees the new value. It notifies even when the value is unchanged.
  void set(bool& flag, bool value) {
    flag = value;
    if (listener) listener();
  }
  bool menuOpen = false;
  bool expanded = false;
  QStringList calls;
  std::function<void()> listener;
};

// Owns everything the screen depends on, so a test can reach the same objects the screen was
// given. Tests seed rows first, then open, act, settle and assert. The shared services outlive any
// one screen, which lets a test close and reopen it with their state intact.
class EditorScreenReviewTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the tables and the snapshot repository below are
    // built on db().
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    timers = std::make_shared<editing::FakeEditorTimers>();
    snapshots = std::make_shared<binder::SnapshotRepository>(db());
  }
  void TearDown() override {
    // The screen goes before the database is torn down, because the editor bloc it creates works
    // on db().
    screen.reset();
    DatabaseTest::TearDown();
  }
  // The row has the fixed id "d1", the one open() uses by default and the tests store snapshots
  // under. A second call in one test would insert the same id again. The assertion inside returns
  // from this helper only, not from the calling test.
  void addDocument(const std::string& content) {
    database::DocumentsTableCompanion c;
    c.id = "d1";
    c.projectId = "p1";
    c.title = "Ch 1";
    c.content = content;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // Builds and shows the screen with the fixture's services. Passing std::nullopt opens it without
  // a document. Callbacks such as aiConfigured are copied here, so assigning the fixture field
  // afterwards does not reach a screen already open.
  void open(std::optional<QString> documentId = QStringLiteral("d1")) {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      // Each bloc gets a new preference store, so editor preferences do not carry over from one
      // opened screen to the next. The database and the timers are shared.
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(
          db(), std::make_shared<InMemoryPreferenceStore>(), timers, nullptr, true));
    };
    services.timers = timers;
    services.snapshots = snapshots;
    services.dyslexia = dyslexia;
    services.writingChecks = checks;
    services.isAiConfigured = aiConfigured;
    services.preferences = prefs;
    quick->holder = holder;
    services.quickInsert = quick;
    // The new screen is fully built before the assignment destroys the old one. Tests that reopen
    // therefore call screen.reset() first, so that two screens do not exist together on the same
    // services.
    screen = std::make_unique<EditorScreen>("p1", std::move(documentId), std::nullopt, std::move(services));
    screen->resize(1280, 800);
    screen->show();
    settle();
  }
  // Runs several passes because work handled in one pass can queue more for the next. A test that
  // must look at a state in between calls processEvents once instead.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Dereferences the screen's view, so it needs an open screen with an editor view.
  BravaEditorWidget& view() { return *screen->editorView(); }
  std::string json() { return DocumentSerializer::toJson(view().document()); }
  // Places the caret and inserts in a single execute call, going through the editor's request
  // pipeline rather than key events. The offset counts within the node's text: in "The dog
  // slept.", offset 3 with " old" gives "The old dog slept."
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
  std::shared_ptr<EditorWritingChecks> checks = std::make_shared<EditorWritingChecks>();
  // Empty unless a test assigns it, in which case the assignment must precede open().
  std::function<QFuture<bool>()> aiConfigured;
  std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<StandInQuickInsert> holder = std::make_shared<StandInQuickInsert>();
  std::shared_ptr<EditorQuickInsert> quick = std::make_shared<EditorQuickInsert>();
  // Declared last, so it is also the first member destroyed, ahead of the services it uses.
  std::unique_ptr<EditorScreen> screen;
};

// Builds a header "h" and a paragraph "p" whose first characters are bold and which already
// carries revision index 1. The bold span and the metadata let JSON comparisons notice lost
// formatting as well as lost text. The arguments are pasted in unescaped, so a quote or backslash
// in them would break the JSON.
std::string reviewDocument(const std::string& heading, const std::string& line) {
  return R"({"version":1,"nodes":[{"type":"header1","id":"h","text":")" + heading +
         R"("},{"type":"paragraph","id":"p","text":{"text":")" + line +
         R"(","spans":[{"start":0,"end":2,"attribution":{"type":"bold"}}]},"extraMetadata":{"revisionIndex":1}}]})";
}

TEST_F(EditorScreenReviewTest, RevisionModeStampsTheCaretParagraphOnce) {
  addDocument(reviewDocument("Title", "The dog slept."));
  open();
  EXPECT_TRUE(screen->review().revisionToolbar()->isHidden());
  screen->menu().handleMenuAction("revision_mode");
  // The paragraph was seeded with index 1, so a new revision gives typing a different index to
  // stamp, which the JSON check below expects to be 2.
  screen->review().revisionModeCubit().createNewRevision();
  EXPECT_FALSE(screen->review().revisionToolbar()->isHidden());
  EXPECT_EQ(screen->review().revisionToolbar()->dotColor(), editing::revisionColor("#FDCFE8"));

  typeAt("p", 3, " old");
  // Offset 7 is the end of "The old" after the first insert, so the paragraph becomes "The old
  // black dog slept." This second edit in the same paragraph is the one that must not stamp again.
  typeAt("p", 7, " black");
  EXPECT_NE(json().find(R"("extraMetadata":{"revisionIndex":2})"), std::string::npos) << json();
  int stamps = 0;
  // Counts metadata commands across the whole edit history, each match adding one. The JSON alone
  // could not show a repeated stamp, because writing index 2 twice leaves the same text.
  for (const auto& entry : view().editor().history()) {
    for (const auto& command : entry->commands) stamps += command->typeName() == "SetParagraphMetadataCommand";
  }
  EXPECT_EQ(stamps, 1);

  // Off, nothing is stamped; the heading is no paragraph and never is.
  screen->menu().handleMenuAction("revision_mode");
  EXPECT_TRUE(screen->review().revisionToolbar()->isHidden());
}

TEST_F(EditorScreenReviewTest, SoloReviewReplacesTheAreaAndAppliesAsOneUndoableEdit) {
  addDocument(reviewDocument("Title", "The young dog slept."));
  // The stored snapshot says "old" where the document says "young". It is the base the review
  // compares with, so rejecting every change should bring "old" back.
  ASSERT_TRUE(snapshots->createSnapshot(reviewDocument("Title", "The old dog slept."), "d1", "auto", true).ok());
  open();
  const std::string before = json();

  screen->menu().handleMenuAction("solo_review");
  EXPECT_EQ(static_cast<QStackedWidget*>(screen->editorArea())->currentWidget(), screen->review().soloReviewOverlay());
  screen->review().soloReviewCubit().rejectAll();
  screen->review().soloReviewOverlay()->applyAndExit();
  settle();

  EXPECT_EQ(screen->lastNotice(), "Changes applied");
  EXPECT_NE(static_cast<QStackedWidget*>(screen->editorArea())->currentWidget(), screen->review().soloReviewOverlay());
  // Rejecting the change from "old" to "young" restores the snapshot's word while the heading
  // stays as it was.
  EXPECT_EQ(DocumentSerializer::documentToPlainText(view().document()), "Title\nThe old dog slept.");
  view().flushContent();  // the holder's text is the view's as last handed over
  EXPECT_EQ(screen->editorBloc().loaded()->currentContent, json());
  const auto stored = snapshots->getSnapshots("d1").value();
  // One row is the snapshot seeded above and the other was stored by applying the review. The
  // newest comes first, so front() is the one taken before the text was replaced.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored.front().name, "Before review applied");

  // A single undo must restore the full JSON, bold span and revision metadata included. If
  // applying were split into several history entries, one undo would stop partway.
  view().undo();
  settle();
  EXPECT_EQ(json(), before);
}

// Opening chapters writes no snapshot (no row to sync, no write to fail on a
// full disk); the session's base stays in memory, so the first change is
// reviewed against it, and it is stored once the timer finds the text changed.
TEST_F(EditorScreenReviewTest, OpeningChaptersStoresNothingAndTheFirstChangeIsReviewedFromItsBase) {
  const std::string original = reviewDocument("Title", "The dog slept.");
  addDocument(original);
  // These rows are inserted by hand because addDocument writes only "d1".
  for (const char* id : {"d2", "d3"}) {
    database::DocumentsTableCompanion c;
    c.id = std::string(id);
    c.projectId = "p1";
    c.title = std::string("Ch ") + id;
    c.content = reviewDocument("Title", std::string("Other ") + id);
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // Created once and handed to every screen opened in this test, so what it remembers survives
  // closing a screen. That shared instance is what makes the later reopening part of the same
  // session. It runs on the fixture's fake timers.
  auto autoSnapshots = std::make_shared<binder::AutoSnapshotService>(
      snapshots, binder::AutoSnapshotSettings(std::make_shared<InMemoryPreferenceStore>()), timers);
  // Does what open() does, but adds the automatic snapshot service and activates the window.
  // Activation matters because the test sends real key events, and QApplication::focusWidget()
  // gives a widget only when the application has keyboard focus.
  const auto openWithSnapshots = [&] {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(
          db(), std::make_shared<InMemoryPreferenceStore>(), timers, nullptr, true));
    };
    services.timers = timers;
    services.snapshots = snapshots;
    services.autoSnapshots = autoSnapshots;
    screen = std::make_unique<EditorScreen>("p1", QStringLiteral("d1"), std::nullopt, std::move(services));
    screen->resize(1280, 800);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    settle();
  };
  // Counts rows for all documents, so a snapshot written for "d2" or "d3" would show up too.
  const auto storedRows = [&] { return rawRow("SELECT COUNT(*) AS n FROM document_snapshots")["n"].asInt(); };

  // Three chapters opened, the screen closed: not one row.
  openWithSnapshots();
  for (const char* id : {"d2", "d3"}) {
    screen->changeRoute("p1", QString::fromLatin1(id), std::nullopt);
    settle();
  }
  // Closing comes before the count so that a snapshot written on the way out would also be caught.
  screen.reset();
  EXPECT_EQ(storedRows(), 0);

  openWithSnapshots();
  // The writer's own keys: the caret to the end of the line, a word typed.
  screen->controller().requestFocus();
  settle();
  QWidget* focused = QApplication::focusWidget();
  // Confirms that focus landed inside the editor view. Otherwise the keys below would go to
  // another widget, or to none.
  ASSERT_TRUE(focused && view().isAncestorOf(focused));
  QTest::keyClick(focused, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(focused, QStringLiteral(" Soundly."));
  settle();
  screen->menu().handleMenuAction("solo_review");
  settle();
  EXPECT_EQ(static_cast<QStackedWidget*>(screen->editorArea())->currentWidget(), screen->review().soloReviewOverlay());
  // get_if yields null when the cubit is in any state other than an active review, hence the
  // assertion before the pointer is used.
  const auto* review = std::get_if<editing::SoloReviewActive>(&screen->review().soloReviewCubit().state());
  ASSERT_TRUE(review);
  EXPECT_EQ(review->snapshot.content, original) << "compared with the text as it was opened";
  screen->review().soloReviewOverlay()->discardAndExit();
  settle();
  // Still no rows, so the base used by the review above can't have come from the table.
  EXPECT_EQ(storedRows(), 0);

  // The timer finds the text changed: the base, then the changed text.
  timers->advance(30 * 60 * 1000);
  settle();
  const auto stored = snapshots->getSnapshots("d1").value();
  ASSERT_EQ(stored.size(), 2u);
  // With the newest first, back() is the text as it was opened and front() is the text after
  // typing.
  EXPECT_EQ(stored.back().content, original);
  EXPECT_NE(stored.front().content, original);
  EXPECT_TRUE(stored.front().isAuto && stored.back().isAuto);

  // Opened again in the same session: nothing more.
  screen.reset();
  openWithSnapshots();
  EXPECT_EQ(snapshots->getSnapshots("d1").value().size(), 2u);
}

// Two ways of leaving a review must give back identical JSON: accepting everything keeps the
// present text, and exiting applies nothing. The last part edits the document under an open
// review, where applying has to leave the newer text alone.
TEST_F(EditorScreenReviewTest, SoloReviewAcceptedOrExitedKeepsTheTextAndAChangeMeanwhileIsRefused) {
  addDocument(reviewDocument("Title", "The young dog slept."));
  ASSERT_TRUE(snapshots->createSnapshot(reviewDocument("Title", "The old dog slept."), "d1", "auto", true).ok());
  open();
  const std::string before = json();
  auto* area = static_cast<QStackedWidget*>(screen->editorArea());
  struct Case {
    const char* name;
    std::function<void()> decide;
    bool apply;
  };
  const std::vector<Case> cases = {
      {"accept all, then apply", [&] { screen->review().soloReviewCubit().acceptAll(); }, true},
      {"exit without deciding", [] {}, false},
  };
  // Both cases run on the same screen, so the second also shows that a review can start again once
  // the first has ended.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen->menu().handleMenuAction("solo_review");
    ASSERT_EQ(area->currentWidget(), screen->review().soloReviewOverlay());
    c.decide();
    c.apply ? screen->review().soloReviewOverlay()->applyAndExit() : screen->review().soloReviewOverlay()->discardAndExit();
    settle();
    EXPECT_NE(area->currentWidget(), screen->review().soloReviewOverlay());
    EXPECT_EQ(json(), before);
  }

  // Typing after the review started: applying changes nothing and says why.
  screen->menu().handleMenuAction("solo_review");
  screen->review().soloReviewCubit().rejectAll();
  // The paragraph now begins "AThe young", which no longer matches what the review was built from.
  // The JSON is captured after this edit, so the final comparison shows both that the letter
  // survived and that the rejected changes were not applied.
  typeAt("p", 0, "A");
  const std::string typed = json();
  screen->review().soloReviewOverlay()->applyAndExit();
  settle();
  EXPECT_EQ(screen->lastNotice(), "The document changed during the review. Start it again.");
  EXPECT_EQ(json(), typed);
}

TEST_F(EditorScreenReviewTest, BionicPreviewOnlyWithBionicReadingOnAndItsCloseReturns) {
  addDocument(reviewDocument("Title", "The dog slept."));
  open();
  // Bionic reading off: the flag flips, the editor stays.
  screen->menu().handleMenuAction("bionic_preview");
  EXPECT_TRUE(screen->menu().isBionicPreview());
  EXPECT_FALSE(screen->bionicPreviewOverlay());
  EXPECT_TRUE(view().editorView());
  screen->menu().handleMenuAction("bionic_preview");
  EXPECT_FALSE(screen->menu().isBionicPreview());

  // Both settings are needed: the feature switched on and a reading mode chosen. They are changed
  // while the screen is open, so the same cubit has to serve the next menu action.
  dyslexia->toggleEnabled(true);
  dyslexia->setBionicReading(settings::BionicReadingMode::strong);
  settle();
  screen->menu().handleMenuAction("bionic_preview");
  settle();
  auto* preview = dynamic_cast<editing::BionicPreviewOverlay*>(screen->bionicPreviewOverlay());
  ASSERT_TRUE(preview);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_TRUE(screen->appBar()->inputs().isBionicPreview);
  // One entry for the heading and one for the paragraph.
  EXPECT_EQ(preview->content()->entryCount(), 2);
  // Closing from inside the preview has to travel back to the menu flag and the app bar, not just
  // remove the overlay. The checks below cover all three, and that the editor is visible again.
  static_cast<QAbstractButton*>(preview->closeButton())->click();
  settle();
  EXPECT_FALSE(screen->menu().isBionicPreview());
  EXPECT_FALSE(screen->appBar()->inputs().isBionicPreview);
  EXPECT_FALSE(screen->bionicPreviewOverlay());
  ASSERT_TRUE(view().editorView());
  EXPECT_TRUE(view().editorView()->isVisible());
}

// Answers every chat with `reply`, or fails when `failing`, a moment later.
class StandInProvider : public ai::AiProvider {
 public:
  QString id() const override { return QStringLiteral("stand_in"); }
  QString displayName() const override { return QStringLiteral("Stand-in"); }
  // Records the request at once, but answers from a zero timer, so the caller gets the stream and
  // can listen before anything arrives. The reply and the failing flag are copied into the timer,
  // so changing the fields afterwards does not alter a pending answer. The shared controller stays
  // alive until the timer has run, and the stream is closed on success and on failure.
  Stream<QString> chat(const std::vector<ai::ChatMessage>& messages, const QString& systemPrompt,
                       const ai::AiChatOptions&) override {
    prompts << systemPrompt;
    questions += messages.size();
    auto controller = std::make_shared<StreamController<QString>>();
    QTimer::singleShot(0, [controller, reply = reply, failing = failing] {
      if (failing) {
        controller->addError(ai::AiProviderError::service(QStringLiteral("provider down")).toStreamError());
      } else {
        controller->add(reply);
      }
      controller->close();
    });
    return controller->stream();
  }
  ai::AiOutcome<QStringList> listModels() override {
    return QtFuture::makeReadyFuture(Result<QStringList, ai::AiProviderError>(QStringList{}));
  }
  ai::AiOutcome<void> testConnection() override {
    return QtFuture::makeReadyFuture(Result<void, ai::AiProviderError>());
  }
  QString reply;
  bool failing = false;
  QStringList prompts;
  // Adds up messages over all chats, not the number of chats.
  std::size_t questions = 0;
};

TEST_F(EditorScreenReviewTest, ConsistencyCheckAsksTheChosenProviderAndShowsItsFindingsOrFailure) {
  QStringList calls;
  checks->openAiSettings = [&](QWidget*, std::function<void()> closed) {
    calls << "aiSettings";
    closed();
  };
  auto provider = std::make_shared<StandInProvider>();
  // Null at first. The callback below captures it by reference, so assigning it later changes the
  // answer without reopening the screen.
  std::shared_ptr<ai::AiProvider> chosen;
  checks->chooseProvider = [&] {
    return QtFuture::makeReadyFuture(Result<std::shared_ptr<ai::AiProvider>, QString>(chosen));
  };
  checks->consistencyViews = ai::makeConsistencyCheckDialogs();

  addDocument(reviewDocument("Title", "The dog slept."));
  // With no document open the action collapses the quick-insert button and stops there: the
  // settings are not opened.
  open(std::nullopt);
  screen->menu().handleMenuAction("consistency");
  settle();
  EXPECT_EQ(holder->calls, QStringList{"collapse"});
  EXPECT_TRUE(calls.isEmpty());
  screen.reset();

  // No provider: the AI settings, and the readiness read again once they close.
  aiConfigured = [&] {
    calls << "readiness";
    return QtFuture::makeReadyFuture(false);
  };
  open();
  // Drops whatever opening the screen logged, so that the list below holds just the calls caused
  // by the menu action.
  calls.clear();
  screen->menu().handleMenuAction("consistency");
  settle();
  EXPECT_EQ(calls, (QStringList{"aiSettings", "readiness"}));

  // A failing stream: the loading dialog goes and the reportable bar says so.
  chosen = provider;
  provider->failing = true;
  screen->menu().handleMenuAction("consistency");
  // One pass instead of settle(), because the provider answers from a zero timer and further
  // passes would finish the check and take the loading dialog away before it could be inspected.
  QCoreApplication::processEvents();
  ModalLayer* running = ModalLayer::openOver(screen.get());
  ASSERT_TRUE(running);
  EXPECT_TRUE(qobject_cast<ai::ConsistencyCheckLoadingDialog*>(running->content()));
  // Neither Escape nor a press beside it closes it while the check runs.
  QTest::keyClick(running, Qt::Key_Escape);
  // The point (2, 2) lies in the corner of the layer, beside the dialog it holds.
  QTest::mouseClick(running, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(running->isFinished());
  settle();
  EXPECT_FALSE(ModalLayer::openOver(screen.get()));
  EXPECT_EQ(screen->lastNotice(), "Consistency check failed. Please try again.");
  const auto bars = screen->window()->findChildren<AppSnackBar*>();
  // The same text is already checked through lastNotice. This search adds that a bar showing it
  // offers a "Report" button.
  const bool reportable = std::any_of(bars.begin(), bars.end(), [](AppSnackBar* bar) {
    return bar->text() == "Consistency check failed. Please try again." && bar->actionButton() &&
           bar->actionButton()->text() == "Report";
  });
  EXPECT_TRUE(reportable);
  // Only the open document's text and title went out: one message, no stored JSON.
  ASSERT_EQ(provider->prompts.size(), 1);
  EXPECT_EQ(provider->questions, 1u);
  EXPECT_EQ(provider->prompts[0],
            QStringLiteral("You are a meticulous editorial consistency checker for the project \"Ch 1\".\n\n"
                           "## Current Document\nTitle\nThe dog slept.\n"));

  // An answer: the results over the editor, errors first.
  provider->failing = false;
  // The warning is listed before the error here, so finding "Eye colour" first below shows that
  // the dialog orders by severity and not by arrival.
  provider->reply = QStringLiteral(R"([{"severity":"warning","description":"Night and day"},)"
                                   R"({"severity":"error","description":"Eye colour","suggestion":"Pick one"}])");
  screen->menu().handleMenuAction("consistency");
  settle();
  ModalLayer* results = ModalLayer::openOver(screen.get());
  ASSERT_TRUE(results);
  auto* dialog = qobject_cast<ai::ConsistencyResultsDialog*>(results->content());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->summaryLabels(), (QStringList{"1 Errors", "1 Warnings"}));
  ASSERT_EQ(dialog->findings().size(), 2u);
  EXPECT_EQ(dialog->findings()[0].description, "Eye colour");
  dialog->closeButton()->click();
  settle();
  EXPECT_FALSE(ModalLayer::openOver(screen.get()));
}

// A paragraph of two spaces counts as no content: the analyser is not called and the panel stays
// hidden. Once there are words, each use of the action analyses again.
TEST_F(EditorScreenReviewTest, StyleAnalysisSkipsAnEmptyPageAndKeepsItsPanel) {
  QStringList analysed;
  checks->analyzeStyle = [&](const std::string& content) { analysed << QString::fromStdString(content); };
  addDocument(R"({"version":1,"nodes":[{"type":"paragraph","id":"p","text":"  "}]})");
  open();
  screen->menu().handleMenuAction("style_analysis");
  EXPECT_EQ(screen->lastNotice(), "No content to analyze");
  EXPECT_TRUE(analysed.isEmpty());
  EXPECT_FALSE(screen->writingChecks().styleAnalysisShown());

  typeAt("p", 0, "Words");
  // Run twice because a plain toggle would hide the panel on the second use. Two analyses with the
  // panel still shown rule that out.
  for (int i = 0; i < 2; ++i) screen->menu().handleMenuAction("style_analysis");
  EXPECT_EQ(analysed.size(), 2);
  EXPECT_TRUE(screen->writingChecks().styleAnalysisShown());
}

TEST_F(EditorScreenReviewTest, GrammarAsksOnceBeforeTheFirstSwitchOn) {
  bool grammarOn = false;
  int toggles = 0;
  checks->grammarEnabled = [&] { return grammarOn; };
  checks->toggleGrammar = [&] {
    ++toggles;
    grammarOn = !grammarOn;
  };
  addDocument(reviewDocument("Title", "The dog slept."));
  open();
  // Presses the named button on the visible privacy notice and reports whether there was one. A
  // false result is meaningful: it is how the last part of the test shows that nothing was asked.
  const auto answer = [this](const QString& button) {
    QMessageBox* notice = nullptr;
    for (auto* shown : screen->findChildren<QMessageBox*>("grammarPrivacyNotice")) {
      // A notice already answered may still be a child of the screen, so only a visible one
      // counts.
      if (shown->isVisible()) notice = shown;
    }
    if (!notice) return false;
    EXPECT_EQ(notice->windowTitle(), "Grammar Check \u2014 Privacy Notice");
    EXPECT_TRUE(notice->text().contains("api.languagetool.org"));
    for (QAbstractButton* b : notice->buttons()) {
      if (b->text() == button) b->click();
    }
    settle();
    return true;
  };

  screen->menu().handleMenuAction("grammar");
  ASSERT_TRUE(answer("Cancel"));
  EXPECT_EQ(toggles, 0);
  // Cancelling must leave the disclosure unrecorded, otherwise the next attempt would switch
  // grammar on without asking. An absent key reads as false.
  EXPECT_FALSE(prefs->getBool(kGrammarDisclosureShownKey).value().value_or(false));
  screen->menu().handleMenuAction("grammar");
  ASSERT_TRUE(answer("Enable"));
  EXPECT_TRUE(grammarOn);
  EXPECT_TRUE(prefs->getBool(kGrammarDisclosureShownKey).value().value_or(false));

  // Off without asking; on again without asking.
  for (bool expected : {false, true}) {
    screen->menu().handleMenuAction("grammar");
    EXPECT_FALSE(answer("Enable"));
    EXPECT_EQ(grammarOn, expected);
  }
}

TEST_F(EditorScreenReviewTest, QuickInsertMenuClosesBeforeTheInsertAndTheScrimTakesThePress) {
  QStringList order;
  std::function<void(const QuickInsertItem&)> chooseFromMenu;
  // Keeps the choose callback so the test can pick an item directly. The plain widget it returns
  // merely gives the screen something to place and show.
  quick->buildMenu = [&](std::function<void(const QuickInsertItem&)> choose, std::function<void()>,
                         std::optional<quick_insert::StatBlockSystem>, QWidget* parent) {
    chooseFromMenu = choose;
    auto* menu = new QWidget(parent);
    menu->setFixedSize(200, 100);
    return menu;
  };
  // Captured by reference and empty for now, so the first screen has no button. It is filled
  // before the second screen opens.
  std::vector<QuickInsertItem> defaults;
  quick->fabDefaults = [&](projects::ProjectType, projects::WritingLayoutType) { return defaults; };
  quick->buildFab = [](const std::vector<QuickInsertItem>&, std::optional<quick_insert::StatBlockSystem>,
                       std::function<void(const QuickInsertItem&)>, QWidget* p) {
    auto* fab = new QWidget(p);
    fab->setFixedSize(56, 56);
    return fab;
  };
  addDocument(reviewDocument("Title", "The dog slept."));
  open();
  EXPECT_FALSE(screen->quickInsert().fab());

  // Closing a closed menu asks nothing.
  screen->quickInsert().closeMenu();
  EXPECT_TRUE(holder->calls.isEmpty());

  screen->quickInsert().openMenu();
  EXPECT_EQ(holder->calls, QStringList{"open general prose qob"});
  ASSERT_TRUE(screen->quickInsert().menu());
  EXPECT_EQ(screen->quickInsert().menu()->y(), 8);
  QuickInsertItem item;
  item.id = "scene";
  item.label = "Scene";
  item.onInsert = [&](const QuickInsertContext& context) {
    // Reads the holder at the moment of insertion, so the recorded word shows whether the menu had
    // been closed by then.
    order << (holder->menuOpen ? "insert while open" : "insert");
    EXPECT_EQ(context.editor, &view().editor());
    return QFuture<void>();
  };
  chooseFromMenu(item);
  EXPECT_EQ(order, QStringList{"insert"});
  settle();
  EXPECT_FALSE(screen->quickInsert().menu());

  // A registered default shows the button; expanded, a press on the scrim
  // collapses it and leaves the caret where it was.
  screen.reset();
  defaults = {item};
  open();
  ASSERT_TRUE(screen->quickInsert().fab());
  const auto caret = view().composer().selection();
  // Expanding goes through the holder, whose listener tells the screen. The scrim must exist
  // straight afterwards, with no event pass in between.
  holder->toggleFab();
  ASSERT_TRUE(screen->quickInsert().scrim());
  QTest::mouseClick(screen->quickInsert().scrim(), Qt::LeftButton, {}, QPoint(40, 40));
  settle();
  EXPECT_FALSE(holder->expanded);
  EXPECT_FALSE(screen->quickInsert().scrim());
  EXPECT_EQ(view().composer().selection(), caret);

  // Ctrl+/ in the editor opens the menu.
  holder->calls.clear();
  QTest::keyClick(view().editorView(), Qt::Key_Slash, Qt::ControlModifier);
  EXPECT_EQ(holder->calls, QStringList{"open general prose qob"});
  settle();
  ASSERT_TRUE(screen->quickInsert().menu());
  EXPECT_TRUE(screen->quickInsert().menu()->isVisible());

  // With the split view open neither the button nor the menu is drawn; closed, they are back.
  screen->menu().handleMenuAction("split_view");
  settle();
  ASSERT_TRUE(screen->split().isSplitView());
  // The button and the menu still exist while the split view is open, so visibility is what gets
  // tested. The menu opened by the shortcut is expected back without being opened again.
  EXPECT_FALSE(screen->quickInsert().fab()->isVisible());
  EXPECT_FALSE(screen->quickInsert().menu()->isVisible());
  screen->menu().handleMenuAction("split_view");
  settle();
  ASSERT_FALSE(screen->split().isSplitView());
  EXPECT_TRUE(screen->quickInsert().fab()->isVisible());
  EXPECT_TRUE(screen->quickInsert().menu()->isVisible());
}

}  // namespace
}  // namespace tellwick::editor
