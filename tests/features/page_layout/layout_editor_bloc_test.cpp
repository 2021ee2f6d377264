/*
 * Drives the layout editor bloc with events and checks three results against each other: the state
 * it shows, the rows in the database and the undo history. HeldStore stands between the bloc and
 * the repository and can refuse writes or queue them. The fixture builds the bloc on that store
 * and on its own history, selection and clipboard, and collects the emitted states in seen. While
 * nothing is held, a write is finished before its call returns, so tests check right after add().
 * With hold set, they have to alternate settle() and releaseOne().
 */
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QPromise>
#include <QUuid>
#include <deque>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/page_layout/domain/usecases/built_in_templates.h"
#include "features/page_layout/presentation/bloc/layout_editor_bloc.h"
#include "support/outside_programs.h"

namespace tellwick::page_layout {
namespace {

// The real store, with writes that can fail or wait until the test lets
// them finish (then they are made, in order).
class HeldStore final : public LayoutEditorStore {
 public:
  explicit HeldStore(database::AppDatabase& db) : real_(db), repository_(db) {}

  // Looked at when a write is asked for, so clearing it does not release the writes already
  // queued; those still need releaseOne().
  bool hold = false;
  // The three fail flags are tested before hold: a refused write is never queued and comes back
  // failed at once, even while other writes wait.
  bool failCreateElement = false;
  bool failCreatePage = false;
  bool failCreateTemplate = false;

  // Finishes the oldest held write; false when none waits.
  bool releaseOne() {
    if (held_.empty()) return false;
    auto next = std::move(held_.front());
    // The write leaves the queue before it runs, so a new write asked for while this one finishes
    // joins a queue that no longer contains it.
    held_.pop_front();
    next();
    return true;
  }
  std::size_t heldCount() const { return held_.size(); }

  // Reads are neither held nor refused, so while a write waits they still give the rows as they
  // were before it.
  LayoutResult<bool> documentInProject(const QString& d, const QString& p) const override {
    return real_.documentInProject(d, p);
  }
  LayoutResult<std::vector<LayoutPage>> getPagesForDocument(const QString& d) const override {
    return real_.getPagesForDocument(d);
  }
  LayoutResult<std::vector<LayoutElement>> getElementsForPage(const QString& p) const override {
    return real_.getElementsForPage(p);
  }
  // The page is captured by value because a held write runs after this call has returned, when the
  // caller's reference may be gone.
  QFuture<void> createPage(const LayoutPage& page) override {
    if (failCreatePage) return refused();
    return later([this, page] { return repository_.createPage(page); });
  }
  // Deletes and updates have no fail flag; they can be held but not refused.
  QFuture<void> deletePage(const QString& id) override {
    return later([this, id] { return repository_.deletePage(id); });
  }
  QFuture<void> createElement(const LayoutElement& e) override {
    if (failCreateElement) return refused();
    return later([this, e] { return repository_.createElement(e); });
  }
  QFuture<void> updateElement(const LayoutElement& e) override {
    return later([this, e] { return repository_.updateElement(e); });
  }
  QFuture<void> deleteElement(const QString& id) override {
    return later([this, id] { return repository_.deleteElement(id); });
  }
  QFuture<void> createTemplate(const LayoutTemplate& t) override {
    if (failCreateTemplate) return refused();
    return later([this, t] { return repository_.createTemplate(t); });
  }
  QFuture<void> deleteTemplate(const QString& id) override {
    return later([this, id] { return repository_.deleteTemplate(id); });
  }

 private:
  // Gives an already finished future that carries a database error, without touching the database.
  static QFuture<void> refused() {
    return finishedWrite(fail(LayoutError{LayoutErrorKind::database, {}}));
  }
  // With hold off the write runs right here and the returned future is already finished. With hold
  // on nothing is written yet: the write and its promise go to the back of the queue, and the
  // future finishes when releaseOne() reaches them.
  QFuture<void> later(std::function<LayoutResult<void>()> write) {
    if (!hold) return finishedWrite(write());
    // Shared because std::function needs a callable that can be copied, and a QPromise can only be
    // moved.
    auto promise = std::make_shared<QPromise<void>>();
    // Started before the future is handed out, so the bloc sees a write that is under way but not
    // finished.
    promise->start();
    QFuture<void> future = promise->future();
    held_.push_back([promise, write] {
      const auto result = write();
      // The error must be set before finish(), since a finished promise accepts nothing more. The
      // waiting side then meets it as a thrown LayoutStoreError.
      if (!result) promise->setException(std::make_exception_ptr(LayoutStoreError(result.error())));
      promise->finish();
    });
    return future;
  }

  // Reads go through real_ and writes through repository_. Both work on the same database, so a
  // read finds a write as soon as it has been made.
  RepositoryLayoutStore real_;
  LayoutRepository repository_;
  // Oldest write at the front. Writes still queued when the store is destroyed are never made.
  std::deque<std::function<void()>> held_;
};

// Owns everything the bloc borrows through raw pointers, so the order in which members are
// replaced, reset and declared matters here.
class LayoutEditorBlocTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    // The base goes first because the tables below are created in the database that db() gives.
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().layoutPages());
    createTable(db().layoutElements());
    createTable(db().layoutTemplates());
    // Four documents belong to p1 and one to p2. Tests that loop over cases can give each case an
    // untouched document, and d2 serves as the one from a foreign project.
    for (const char* id : {"d1", "d3", "d4", "d5"}) addDocument(id, "p1");
    addDocument("d2", "p2");
    fresh();
  }
  void TearDown() override {
    // The listener goes before the bloc it listens to, and the bloc goes before the base teardown,
    // as its store still refers to the database.
    subscription = {};
    bloc.reset();
    DatabaseTest::TearDown();
  }
  // A new editor with its own history, selection and clipboard().
  void fresh() {
    // The old bloc is dropped before its store, history, selection and clipboard are replaced,
    // since it points to them. The database is left alone: pages stored earlier in the test are
    // still there after fresh().
    subscription = {};
    bloc.reset();
    history_ = std::make_unique<LayoutHistoryCubit>();
    selection_ = std::make_unique<LayoutSelectionCubit>();
    clipboard_ = std::make_unique<LayoutClipboardCubit>();
    store = std::make_unique<HeldStore>(db());
    // The last two services, an id maker and a clock, stay empty here; new ids are then random
    // UUIDs, which several tests check.
    bloc = std::make_unique<LayoutEditorBloc>(
        LayoutEditorServices{store.get(), history_.get(), selection_.get(), clipboard_.get(), {}, {}});
    // Emptied before listening, so seen holds just the states of the new bloc, in the order they
    // were emitted.
    seen.clear();
    subscription = bloc->stream().listen([this](const LayoutEditorState& s) { seen.push_back(s); });
  }

  // Returns void because ASSERT_TRUE needs that. A failed insert leaves this helper only, and the
  // calling test goes on with the failure recorded.
  void addDocument(const std::string& id, const std::string& projectId) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = projectId;
    c.title = "Chapter";
    c.content = "";
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // A repository that bypasses HeldStore, so a test can store and read rows whatever hold and the
  // fail flags say.
  LayoutRepository repo() { return LayoutRepository(db()); }
  const LayoutEditorState& state() const { return bloc->state(); }

  // Stores a page of d1 with elements at the given z-indices.
  LayoutPage storePage(const QString& id, std::int64_t number, const std::vector<std::int64_t>& zs,
                       const QString& documentId = QStringLiteral("d1"), std::optional<double> width = std::nullopt,
                       std::optional<double> height = std::nullopt) {
    LayoutPage p;
    p.id = id;
    p.documentId = documentId;
    p.pageWidthPt = width;
    p.pageHeightPt = height;
    p.projectId = QStringLiteral("p1");
    p.pageNumber = number;
    p.createdAt = p.updatedAt = DateTime::utc(2031, 3, 5);
    EXPECT_TRUE(repo().createPage(p).ok());
    for (std::size_t i = 0; i < zs.size(); ++i) {
      LayoutElement e;
      // Ids follow the order of zs, not the z-order: page "a" with {3, 1} gets a-e0 at z-index 3
      // and a-e1 at 1.
      e.id = QStringLiteral("%1-e%2").arg(id).arg(i);
      e.pageId = id;
      e.projectId = QStringLiteral("p1");
      e.type = LayoutElementType::shapeRect;
      // Tests repeat these four numbers, as the old values in move and resize events and as the
      // base of the paste offsets, so a change here has to be made there too.
      e.x = 10;
      e.y = 20;
      e.width = 30;
      e.height = 40;
      e.zIndex = zs[i];
      e.createdAt = e.updatedAt = DateTime::utc(2031, 3, 5);
      EXPECT_TRUE(repo().createElement(e).ok());
    }
    return p;
  }
  void load(const QString& documentId = QStringLiteral("d1"), const QString& projectId = QStringLiteral("p1")) {
    bloc->add(LoadLayout(documentId, projectId));
  }
  // Reads the rows past the bloc. Comparing the result with state().elements checks the order as
  // well as the contents.
  std::vector<LayoutElement> storedOn(const QString& pageId) { return repo().getElementsForPage(pageId).value(); }
  // Processes events until the bloc has no write in flight that is not held.
  void settle() {
    // A held write never finishes by itself, so this makes a fixed number of passes instead of
    // waiting for the bloc to become idle.
    for (int i = 0; i < 1000; ++i) QCoreApplication::processEvents();
  }
  void releaseAll() {
    while (true) {
      // Settling comes first in each round, because finishing one event's write can start a
      // waiting event that then queues a write of its own. The loop ends when nothing is queued
      // even after that.
      settle();
      if (!store->releaseOne()) break;
    }
    settle();
  }
  int countOutside(const QString& sql) {
    const auto run = testing::runOutsideProgram(
        "sqlcipher", {"-cmd", QString::fromStdString(keyPragma()), path("tables.db"), sql}, "sqlcipher");
    EXPECT_TRUE(run);
    // A count is never negative, so -1 cannot match an expected number.
    if (!run) return -1;
    EXPECT_EQ(run->exitCode, 0) << run->errors.toStdString();
    // toInt() turns output that is no number into 0, which is why the exit code is checked
    // separately above.
    return QString::fromUtf8(run->output).trimmed().toInt();
  }

  // Declared before the bloc, as is the store, so that all of them are destroyed after the bloc
  // that points to them.
  std::unique_ptr<LayoutHistoryCubit> history_;
  std::unique_ptr<LayoutSelectionCubit> selection_;
  std::unique_ptr<LayoutClipboardCubit> clipboard_;
  LayoutHistoryCubit& history() { return *history_; }
  LayoutSelectionCubit& selection() { return *selection_; }
  LayoutClipboardCubit& clipboard() { return *clipboard_; }
  std::unique_ptr<HeldStore> store;
  std::unique_ptr<LayoutEditorBloc> bloc;
  std::vector<LayoutEditorState> seen;
  Subscription subscription;
};

// Each case gets a new editor but the same database, so each uses a different document. The
// failing cases expect 0 rows: the project must be checked before a first page is made.
TEST_F(LayoutEditorBlocTest, LoadChecksTheProjectAndMakesTheFirstPageOnce) {
  struct Case {
    const char* name;
    QString documentId;
    QString projectId;
    LayoutEditorStatus status;
    int pageRows;
  };
  const Case cases[] = {
      {"own document without pages", QStringLiteral("d1"), QStringLiteral("p1"), LayoutEditorStatus::ready, 1},
      {"document of another project", QStringLiteral("d2"), QStringLiteral("p1"), LayoutEditorStatus::error, 0},
      {"no such document", QStringLiteral("d9"), QStringLiteral("p1"), LayoutEditorStatus::error, 0},
      {"own document, route of another project", QStringLiteral("d3"), QStringLiteral("p2"), LayoutEditorStatus::error, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    load(c.documentId, c.projectId);
    // One load emits exactly two states, loading and then the result, and a new editor numbers
    // them 1 and 2.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].status, LayoutEditorStatus::loading);
    EXPECT_EQ(seen[0].version, 1);
    EXPECT_EQ(seen[1].version, 2);
    EXPECT_EQ(state().status, c.status);
    EXPECT_EQ(countOutside(QStringLiteral("SELECT COUNT(*) FROM layout_pages WHERE document_id = '%1';")
                               .arg(c.documentId)),
              c.pageRows);
    if (c.status == LayoutEditorStatus::ready) {
      ASSERT_EQ(state().pages.size(), 1u);
      EXPECT_EQ(state().pages[0].pageNumber, 1);
      EXPECT_EQ(state().currentPageId, state().pages[0].id);
      EXPECT_TRUE(state().elements.empty());
      // A string that is no UUID parses to a null one, whose version is not Random, so this checks
      // the form of the id as well as its kind.
      EXPECT_EQ(QUuid::fromString(state().pages[0].id).version(), QUuid::Random);
    } else {
      EXPECT_EQ(state().errorMessage, QStringLiteral("Failed to load layout"));
      EXPECT_TRUE(state().pages.empty());
    }
  }
  // Loading again finds the stored page and makes no second one.
  fresh();
  load();
  // Counts the whole table, not just d1, so it also shows that none of the three failing loads
  // left a page behind.
  EXPECT_EQ(countOutside(QStringLiteral("SELECT COUNT(*) FROM layout_pages;")), 1);
}

TEST_F(LayoutEditorBlocTest, LoadShowsTheLowestPageWithItsElements) {
  // Stored against the order of the page numbers, so opening on "a" cannot come from the order of
  // insertion.
  storePage(QStringLiteral("b"), 2, {});
  storePage(QStringLiteral("a"), 1, {3, 1});
  load();
  ASSERT_EQ(state().status, LayoutEditorStatus::ready);
  EXPECT_EQ(state().pageCount(), 2);
  EXPECT_EQ(state().currentPageId, QStringLiteral("a"));
  // Page indices count from 1.
  EXPECT_EQ(state().currentPageIndex(), 1);
  EXPECT_TRUE(state().hasNextPage());
  EXPECT_FALSE(state().hasPreviousPage());
  ASSERT_EQ(state().elements.size(), 2u);
  // The element at z-index 1 was stored second; the shown list is ordered by z-index.
  EXPECT_EQ(state().elements[0].zIndex, 1);

  // A selection is no change of the element list; a page switch is.
  const auto revision = state().elementsRevision;
  bloc->add(SelectElement(QStringLiteral("a-e0")));
  EXPECT_EQ(state().elementsRevision, revision);
  EXPECT_EQ(state().selectedElement()->id, QStringLiteral("a-e0"));
  bloc->add(SelectPage(QStringLiteral("b")));
  EXPECT_EQ(state().elementsRevision, revision + 1);
  EXPECT_EQ(state().currentPageIndex(), 2);
  EXPECT_TRUE(state().elements.empty());
  // The selection is kept twice, in the bloc's state and in the selection cubit, and a page switch
  // has to clear both.
  EXPECT_FALSE(state().selectedElementId);
  EXPECT_FALSE(selection().state().hasSelection());
}

TEST_F(LayoutEditorBlocTest, NewElementsTakeTheNextZIndexTheirSizeAndAChainForFlowFrames) {
  struct Case {
    QString documentId;
    std::vector<std::int64_t> zs;
    LayoutElementType type;
    std::int64_t z;
    double width, height;
  };
  // The expected z is one above the highest on the page, or 1 on an empty page: {3, 7} gives 8.
  // Every case has its own document because fresh() keeps the stored pages.
  const Case cases[] = {
      {QStringLiteral("d3"), {}, LayoutElementType::ruleLine, 1, 288, 2},
      {QStringLiteral("d4"), {3, 7}, LayoutElementType::imageFrame, 8, 216, 216},
      {QStringLiteral("d5"), {}, LayoutElementType::flowContent, 1, 288, 216},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.documentId.toStdString());
    fresh();
    const QString pageId = c.documentId + QStringLiteral("-page");
    storePage(pageId, 1, c.zs, c.documentId);
    load(c.documentId);
    const auto revision = state().elementsRevision;
    bloc->add(AddElement(c.type));
    ASSERT_EQ(state().elements.size(), c.zs.size() + 1);
    const LayoutElement added = state().elements.back();
    EXPECT_EQ(added.zIndex, c.z);
    EXPECT_EQ(added.x, 72);
    EXPECT_EQ(added.y, 72);
    EXPECT_EQ(added.width, c.width);
    EXPECT_EQ(added.height, c.height);
    EXPECT_EQ(state().selectedElementId, added.id);
    EXPECT_EQ(selection().state().selectedIds, QStringList{added.id});
    // Adding the element and selecting it count as a single change of the list.
    EXPECT_EQ(state().elementsRevision, revision + 1);
    // Written before it was recorded.
    EXPECT_THAT(storedOn(pageId), ::testing::Contains(added));
    ASSERT_TRUE(history().state().lastCommand);
    EXPECT_EQ(history().state().lastCommand->kind(), LayoutCommandKind::addElement);
    if (c.type == LayoutElementType::flowContent) {
      const Json style = added.styleMap();
      // Exactly two keys, the new chain's id and the order 0. The order is also held in the
      // element's own flowOrder field.
      ASSERT_EQ(style.size(), 2u);
      EXPECT_EQ(QUuid::fromString(QString::fromStdString(style["flowChainId"].get<std::string>())).version(),
                QUuid::Random);
      EXPECT_EQ(style["flowOrder"], 0);
      EXPECT_EQ(added.flowOrder, 0);
    } else {
      // Other types get no style and no place in a chain.
      EXPECT_FALSE(added.styleJson);
      EXPECT_FALSE(added.flowOrder);
    }
  }
}

TEST_F(LayoutEditorBlocTest, AFailedWriteRecordsNothingAndChangesNothing) {
  storePage(QStringLiteral("a"), 1, {2});
  load();
  // Adding a page and undoing it leaves one command to redo, which the second half of the test
  // needs.
  bloc->add(AddPage());
  ASSERT_TRUE(history().state().canUndo);
  bloc->add(Undo());
  // Both are copies. A reference from state() would follow the bloc and always compare equal to
  // itself.
  const LayoutEditorState before = state();
  const auto historyBefore = history().state();

  // Set only now, since the setup above needs its own page write to succeed.
  store->failCreateElement = true;
  store->failCreatePage = true;
  bloc->add(AddElement(LayoutElementType::textFrame));
  EXPECT_EQ(state(), before);
  EXPECT_EQ(history().state(), historyBefore);
  EXPECT_EQ(storedOn(QStringLiteral("a")).size(), 1u);

  // A redo whose write fails leaves the shown state; the command stays where
  // the history moved it.
  bloc->add(Redo());
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(history().state().canUndo);
  EXPECT_FALSE(history().state().canRedo);
  // Only page "a" is stored: the undo removed the added page and the refused redo did not bring it
  // back.
  EXPECT_EQ(countOutside(QStringLiteral("SELECT COUNT(*) FROM layout_pages;")), 1);
}

TEST_F(LayoutEditorBlocTest, EventsWaitForTheWritesOfTheOneBefore) {
  storePage(QStringLiteral("a"), 1, {});
  load();
  store->hold = true;
  bloc->add(AddElement(LayoutElementType::textFrame));
  bloc->add(Undo());
  settle();
  // The new element is not shown before its write is finished.
  EXPECT_TRUE(state().elements.empty());
  EXPECT_FALSE(history().state().canUndo);  // the Undo waits: nothing recorded yet to undo
  // Only the add has asked for a write; the Undo has not started, or its delete would be queued as
  // well.
  ASSERT_EQ(store->heldCount(), 1u);
  store->releaseOne();
  settle();
  // The add is recorded, then the waiting Undo reverses exactly it.
  ASSERT_EQ(store->heldCount(), 1u);
  // This is the delete that the Undo asked for.
  store->releaseOne();
  settle();
  EXPECT_TRUE(state().elements.empty());
  EXPECT_TRUE(storedOn(QStringLiteral("a")).empty());
  EXPECT_TRUE(history().state().canRedo);
  EXPECT_EQ(history().state().lastCommand->kind(), LayoutCommandKind::addElement);

  // hold is still set, so both adds are pending together. The second may pick its z-index only
  // once the first is stored; had it looked earlier, both would have taken 1 instead of 1 and 2.
  bloc->add(AddElement(LayoutElementType::textFrame));
  bloc->add(AddElement(LayoutElementType::shapeRect));
  releaseAll();
  ASSERT_EQ(state().elements.size(), 2u);
  EXPECT_EQ(state().elements[0].zIndex, 1);
  EXPECT_EQ(state().elements[1].zIndex, 2);
}

// Each edit, undone and redone, leaves the stored element as before each step.
TEST_F(LayoutEditorBlocTest, EditsUndoAndRedoThroughTheStore) {
  storePage(QStringLiteral("a"), 1, {1});
  storePage(QStringLiteral("b"), 2, {});
  load();
  const LayoutElement original = state().elements[0];
  const QString id = original.id;
  LayoutElement changed = original;
  changed.opacity = 0.25;
  changed.locked = true;
  struct Case {
    const char* name;
    std::function<void()> send;
    // Has to be false for the untouched element and true after the edit, as both answers are
    // checked.
    std::function<bool(const LayoutElement&)> isEdited;
  };
  // The events carry old and new values, in differing order. Move and resize take the new ones
  // first: a move to 100, 110 from 10, 20. Rotate and layer take the old one first: from 0 to 45,
  // from 1 to 9.
  const std::vector<Case> cases = {
      {"move", [&] { bloc->add(MoveElement(id, 100, 110, 10, 20)); },
       [](const LayoutElement& e) { return e.x == 100 && e.y == 110; }},
      {"resize", [&] { bloc->add(ResizeElement(id, 1, 2, 3, 4, 10, 20, 30, 40)); },
       [](const LayoutElement& e) { return e.x == 1 && e.y == 2 && e.width == 3 && e.height == 4; }},
      {"rotate", [&] { bloc->add(RotateElement(id, 0, 45)); }, [](const LayoutElement& e) { return e.rotation == 45; }},
      {"layer", [&] { bloc->add(ChangeZIndex(id, 1, 9)); }, [](const LayoutElement& e) { return e.zIndex == 9; }},
      {"property", [&] { bloc->add(ChangeElementProperty(original, changed)); },
       [](const LayoutElement& e) { return e.opacity == 0.25 && e.locked; }},
  };
  // The row and the shown element are checked separately, so an edit that reaches only one of them
  // fails.
  const auto stored = [&] { return storedOn(QStringLiteral("a")).at(0); };
  const auto shown = [&] { return state().elements.at(0); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.send();
    EXPECT_TRUE(c.isEdited(stored()));
    EXPECT_TRUE(c.isEdited(shown()));
    bloc->add(Undo());
    EXPECT_FALSE(c.isEdited(stored()));
    EXPECT_FALSE(c.isEdited(shown()));
    // A false isEdited() would also pass for an element put back to wrong values, so some fields
    // are compared with the original.
    EXPECT_EQ(stored().x, original.x);
    EXPECT_EQ(stored().width, original.width);
    EXPECT_EQ(stored().zIndex, original.zIndex);
    bloc->add(Redo());
    EXPECT_TRUE(c.isEdited(stored()));
    // Ends on an undo so that the next case starts from the original element again.
    bloc->add(Undo());
  }
  // Undo and redo of an edit on another page show that page, then apply.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("on another page: ") + c.name);
    c.send();
    // Page "b" is empty, so the undo has no such element in the shown list and must bring back
    // page "a" first.
    bloc->add(SelectPage(QStringLiteral("b")));
    bloc->add(Undo());
    EXPECT_EQ(state().currentPageId, QStringLiteral("a"));
    EXPECT_FALSE(c.isEdited(stored()));
    EXPECT_FALSE(c.isEdited(shown()));
    // The undo has just switched to "a", so "b" is shown again to make the redo switch too.
    bloc->add(SelectPage(QStringLiteral("b")));
    bloc->add(Redo());
    EXPECT_EQ(state().currentPageId, QStringLiteral("a"));
    EXPECT_TRUE(c.isEdited(stored()));
    EXPECT_TRUE(c.isEdited(shown()));
    bloc->add(Undo());
  }
  // An edit of an element not on the shown page changes and records nothing.
  const auto before = history().state();
  // No element has this id. Both events must be dropped before a write or a history entry is made.
  bloc->add(MoveElement(QStringLiteral("elsewhere"), 1, 1, 0, 0));
  bloc->add(DeleteElement(QStringLiteral("elsewhere")));
  EXPECT_EQ(history().state(), before);
}

TEST_F(LayoutEditorBlocTest, DeletingAndUndoingFollowTheSelectionAndThePage) {
  storePage(QStringLiteral("a"), 1, {1, 2});
  storePage(QStringLiteral("b"), 2, {});
  load();
  bloc->add(SelectElement(QStringLiteral("a-e1")));
  bloc->add(DeleteElement(QStringLiteral("a-e0")));
  // Deleting an element that is not selected leaves the selection as it was.
  EXPECT_EQ(state().selectedElementId, QStringLiteral("a-e1"));
  bloc->add(DeleteElement(QStringLiteral("a-e1")));
  EXPECT_FALSE(state().selectedElementId);
  EXPECT_FALSE(selection().state().hasSelection());

  // Undone while another page is shown, the element comes back on its own page.
  bloc->add(SelectPage(QStringLiteral("b")));
  bloc->add(Undo());
  EXPECT_EQ(state().currentPageId, QStringLiteral("a"));
  // One element, not two: the undo reverses the last delete only, and a-e0 stays deleted.
  ASSERT_EQ(state().elements.size(), 1u);
  EXPECT_EQ(state().elements[0].id, QStringLiteral("a-e1"));

  // Undoing the addition of the shown page moves to the first page; redo
  // puts it back in its place without switching.
  bloc->add(AddPage());
  // AddPage shows the page it makes, numbered one after the highest, here 3 after 1 and 2.
  EXPECT_EQ(state().currentPageIndex(), 3);
  EXPECT_EQ(state().pages.back().pageNumber, 3);
  bloc->add(Undo());
  EXPECT_EQ(state().currentPageId, QStringLiteral("a"));
  EXPECT_EQ(state().pageCount(), 2);
  bloc->add(Redo());
  EXPECT_EQ(state().pageCount(), 3);
  EXPECT_EQ(state().currentPageId, QStringLiteral("a"));
}

TEST_F(LayoutEditorBlocTest, APageIsDeletedUndoneAndRedoneWithItsElements) {
  storePage(QStringLiteral("a"), 1, {});
  storePage(QStringLiteral("b"), 2, {1, 2, 3});
  load();
  bloc->add(SelectPage(QStringLiteral("b")));
  // A copy taken before the delete, to compare with what the undo stores again.
  const auto elementsOfB = state().elements;
  // Page rows and element rows of "b", counted outside the program. A delete that left elements
  // behind would show as 0 and 3.
  const auto rows = [&] {
    return std::pair(countOutside(QStringLiteral("SELECT COUNT(*) FROM layout_pages WHERE id = 'b';")),
                     countOutside(QStringLiteral("SELECT COUNT(*) FROM layout_elements WHERE page_id = 'b';")));
  };
  EXPECT_EQ(rows(), std::pair(1, 3));

  bloc->add(DeletePage(QStringLiteral("a")));  // not current: b stays shown
  EXPECT_EQ(state().currentPageId, QStringLiteral("b"));
  bloc->add(Undo());
  EXPECT_EQ(state().pageCount(), 2);

  bloc->add(DeletePage(QStringLiteral("b")));
  EXPECT_EQ(rows(), std::pair(0, 0));
  EXPECT_EQ(state().currentPageId, QStringLiteral("a"));
  // Four changes: the three elements of "b" and the page itself.
  EXPECT_EQ(history().state().undoDescription, QStringLiteral("Batch (4 changes)"));
  bloc->add(Undo());
  EXPECT_EQ(rows(), std::pair(1, 3));
  EXPECT_EQ(storedOn(QStringLiteral("b")), elementsOfB);  // the same ids and values
  // Undoing the delete shows the restored page again, although "a" was shown in between.
  EXPECT_EQ(state().currentPageId, QStringLiteral("b"));
  EXPECT_EQ(state().elements.size(), 3u);
  bloc->add(Redo());
  EXPECT_EQ(rows(), std::pair(0, 0));
  EXPECT_EQ(state().currentPageId, QStringLiteral("a"));
  EXPECT_EQ(state().pageCount(), 1);

  // The last page is never deleted.
  bloc->add(DeletePage(QStringLiteral("a")));
  EXPECT_EQ(state().pageCount(), 1);
}

TEST_F(LayoutEditorBlocTest, PasteDuplicateAndCutRecordTheirCopies) {
  storePage(QStringLiteral("a"), 1, {5, 1, 2});
  load();
  bloc->add(SelectElement(QStringLiteral("a-e0")));
  bloc->add(CopyElements());
  // Each paste of the same copy lands 10 further on: from 10, 20 the copies go to 20, 30, then 30,
  // 40, then 40, 50.
  for (int i = 0; i < 3; ++i) bloc->add(PasteElements());
  ASSERT_EQ(state().elements.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    const LayoutElement& copy = state().elements[3 + i];
    EXPECT_EQ(copy.x, 10 + 10.0 * (i + 1));
    EXPECT_EQ(copy.y, 20 + 10.0 * (i + 1));
    // The highest z-index on the page is 5, so the pastes take 6, 7 and 8.
    EXPECT_EQ(copy.zIndex, 6 + i);
    EXPECT_NE(copy.id, QStringLiteral("a-e0"));
  }
  EXPECT_EQ(state().selectedElementId, state().elements[5].id);
  EXPECT_EQ(storedOn(QStringLiteral("a")).size(), 6u);
  // A single pasted element is recorded as a plain add, not as a batch of one.
  EXPECT_EQ(history().state().undoDescription, QStringLiteral("Add element"));

  // Three elements on the clipboard paste as one batch over the top.
  clipboard().copy({state().elements[0], state().elements[1], state().elements[2]});
  bloc->add(PasteElements());
  ASSERT_EQ(state().elements.size(), 9u);
  // The page's highest is 8 by now, so the batch takes 9, 10 and 11, and its last element becomes
  // the selected one.
  EXPECT_EQ(state().elements[6].zIndex, 9);
  EXPECT_EQ(state().elements[8].zIndex, 11);
  EXPECT_EQ(state().selectedElementId, state().elements[8].id);
  EXPECT_EQ(history().state().undoDescription, QStringLiteral("Batch (3 changes)"));
  bloc->add(Undo());
  // One undo takes back all three copies, from the shown list and from the table.
  EXPECT_EQ(state().elements.size(), 6u);
  EXPECT_EQ(storedOn(QStringLiteral("a")).size(), 6u);

  bloc->add(SelectElement(QStringLiteral("a-e1")));
  bloc->add(DuplicateElements());
  EXPECT_EQ(state().elements.back().x, 20);
  // The undone batch no longer counts: the highest is 8 again, which gives 9.
  EXPECT_EQ(state().elements.back().zIndex, 9);

  bloc->add(SelectElement(QStringLiteral("a-e1")));
  bloc->add(CutElements());
  EXPECT_FALSE(state().selectedElementId);
  // The duplicate made it seven, and the cut takes one away.
  EXPECT_EQ(state().elements.size(), 6u);
  ASSERT_EQ(history().state().lastCommand->kind(), LayoutCommandKind::deleteElement);
  EXPECT_EQ(storedOn(QStringLiteral("a")).size(), 6u);
  // The cut element remains on the clipboard, ready to paste.
  EXPECT_TRUE(clipboard().hasCopiedElements());
}

TEST_F(LayoutEditorBlocTest, PastedAndDuplicatedCopiesTakeTheEditorsIdsAndTime) {
  storePage(QStringLiteral("a"), 1, {1});
  int made = 0;
  const DateTime at = DateTime::utc(2040, 1, 2, 3, 4, 5);
  // The fixture's listener is dropped with the old bloc and not set up again, so seen gets no
  // states in this test.
  subscription = {};
  bloc = std::make_unique<LayoutEditorBloc>(LayoutEditorServices{
      store.get(), history_.get(), selection_.get(), clipboard_.get(),
      [&made] { return QStringLiteral("made-%1").arg(++made); }, [at] { return at; }});
  load();
  bloc->add(SelectElement(QStringLiteral("a-e0")));
  bloc->add(CopyElements());
  bloc->add(PasteElements());
  bloc->add(DuplicateElements());
  ASSERT_EQ(state().elements.size(), 3u);
  for (std::size_t i = 1; i < 3; ++i) {
    // Loading, selecting and copying take no ids from the maker, so the paste gets made-1 and the
    // duplicate made-2.
    EXPECT_EQ(state().elements[i].id, QStringLiteral("made-%1").arg(i));
    EXPECT_EQ(state().elements[i].createdAt, at);
    EXPECT_EQ(state().elements[i].updatedAt, at);
  }
}

// A flow frame of chain `chain` at `order`, stored on `pageId`.
LayoutElement flowFrame(const QString& id, const QString& pageId, const QString& chain, std::int64_t order) {
  LayoutElement e;
  e.id = id;
  e.pageId = pageId;
  e.projectId = QStringLiteral("p1");
  e.type = LayoutElementType::flowContent;
  e.width = 100;
  e.height = 100;
  // Keeps the frames of a chain at different z-indices: orders 0, 1 and 4 lie at 1, 2 and 5.
  e.zIndex = order + 1;
  e.flowOrder = order;
  // The padding is there so that a change of the chain id can be seen to leave the other style
  // keys alone.
  e.styleJson = QStringLiteral(R"({"flowChainId":"%1","padding":4})").arg(chain);
  e.createdAt = e.updatedAt = DateTime::utc(2031, 3, 5);
  return e;
}

TEST_F(LayoutEditorBlocTest, APageFromATemplateFitsThePageAndUndoesAsOneBatch) {
  storePage(QStringLiteral("a"), 1, {}, QStringLiteral("d1"), 432, 648);
  load();
  const auto twoColumn = getBuiltInTemplate(QStringLiteral("builtin-two-column"));
  ASSERT_TRUE(twoColumn);
  bloc->add(AddPageFromTemplate(twoColumn->elements));
  ASSERT_EQ(state().pageCount(), 2);
  EXPECT_EQ(state().currentPageIndex(), 2);
  EXPECT_EQ(state().currentPage()->pageNumber, 2);
  // The new page holds elements of its own, stored as rows, and keeps no tie to the template.
  EXPECT_FALSE(state().currentPage()->templateId);
  ASSERT_EQ(state().elements.size(), 2u);
  // Page "a" measures 432 by 648, and the template's frames have to end within that size.
  for (const LayoutElement& e : state().elements) {
    EXPECT_GE(e.x, 0);
    EXPECT_LE(e.x + e.width, 432);
    EXPECT_LE(e.y + e.height, 648);
  }
  const QString pageId = *state().currentPageId;
  const auto frames = storedOn(pageId);
  EXPECT_EQ(frames, state().elements);
  // The page and its two frames.
  EXPECT_EQ(history().state().undoDescription, QStringLiteral("Batch (3 changes)"));

  // Emptied so that only the states emitted by the undo are counted below.
  seen.clear();
  bloc->add(Undo());
  // The frames go first, one emit each, and the page last.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].elements.size(), 1u);
  EXPECT_EQ(seen[0].pageCount(), 2);
  EXPECT_EQ(seen[1].elements.size(), 0u);
  EXPECT_EQ(seen[2].pageCount(), 1);
  EXPECT_EQ(state().currentPageId, QStringLiteral("a"));
  EXPECT_TRUE(storedOn(pageId).empty());

  bloc->add(Redo());
  EXPECT_EQ(repo().getPagesForDocument(QStringLiteral("d1")).value().size(), 2u);
  // Redo stores the recorded elements again instead of building new ones from the template.
  EXPECT_EQ(storedOn(pageId), frames);  // the same ids
}

TEST_F(LayoutEditorBlocTest, SavingAndDeletingATemplateCompleteAfterTheWrite) {
  storePage(QStringLiteral("a"), 1, {2}, QStringLiteral("d1"), 432, 648);
  load();
  // Kept in a variable because the result is read from the event's own completed() future after it
  // was sent.
  SavePageAsTemplate save(QStringLiteral("Mine"));
  bloc->add(save);
  ASSERT_TRUE(save.completed().isFinished());
  // waitForFinished() throws the exception stored in a future, so this call tells success from
  // failure, which isFinished() cannot.
  EXPECT_NO_THROW(save.completed().waitForFinished());
  const auto saved = repo().getTemplatesForProject(QStringLiteral("p1")).value();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, QStringLiteral("Mine"));
  EXPECT_EQ(saved[0].description, QStringLiteral("Custom template"));
  EXPECT_EQ(saved[0].pageWidthPt, 432);
  const auto definitions = readTemplateElements(saved[0].elementsJson);
  ASSERT_TRUE(definitions);
  ASSERT_EQ(definitions->size(), 1u);
  EXPECT_EQ(definitions->at(0).zIndex, 2);
  // Saving a template is no edit of the page and gives nothing to undo.
  EXPECT_FALSE(history().state().canUndo);

  store->failCreateTemplate = true;
  SavePageAsTemplate refused(QStringLiteral("Again"));
  bloc->add(refused);
  ASSERT_TRUE(refused.completed().isFinished());
  // The refusal reaches the sender through the event's future.
  EXPECT_THROW(refused.completed().waitForFinished(), LayoutStoreError);
  EXPECT_EQ(repo().getTemplatesForProject(QStringLiteral("p1")).value().size(), 1u);

  DeleteCustomTemplate remove(saved[0].id);
  bloc->add(remove);
  ASSERT_TRUE(remove.completed().isFinished());
  EXPECT_NO_THROW(remove.completed().waitForFinished());
  EXPECT_TRUE(repo().getTemplatesForProject(QStringLiteral("p1")).value().empty());
}

TEST_F(LayoutEditorBlocTest, AContinuationFrameTakesTheOrderAfterTheChainsHighest) {
  storePage(QStringLiteral("a"), 1, {});
  storePage(QStringLiteral("b"), 2, {});
  const QString chain = QStringLiteral("chain-1");
  ASSERT_TRUE(repo().createElement(flowFrame(QStringLiteral("f0"), QStringLiteral("a"), chain, 0)).ok());
  ASSERT_TRUE(repo().createElement(flowFrame(QStringLiteral("f1"), QStringLiteral("a"), chain, 1)).ok());
  ASSERT_TRUE(repo().createElement(flowFrame(QStringLiteral("f4"), QStringLiteral("b"), chain, 4)).ok());
  load();
  bloc->add(AddContinuationFrame(chain, std::nullopt, std::nullopt, false));
  ASSERT_EQ(state().elements.size(), 3u);
  // The highest order is sought over the whole chain: f4 on page "b" has 4, so the new frame gets
  // 5. Looking at the shown page alone would give 2, counting the frames 3.
  EXPECT_EQ(state().elements.back().flowOrder, 5);
  // The z-index, by contrast, goes by the shown page alone: f0 and f1 lie at 1 and 2, so the frame
  // gets 3.
  EXPECT_EQ(state().elements.back().zIndex, 3);
  EXPECT_EQ(state().elements.back().styleMap(), Json({{"flowChainId", "chain-1"}}));

  // On a new page: the page and the frame, recorded together.
  bloc->add(AddContinuationFrame(QStringLiteral("fresh"), QStringLiteral("d1"), QStringLiteral("One"), true));
  ASSERT_EQ(state().pageCount(), 3);
  EXPECT_EQ(state().currentPage()->pageNumber, 3);
  ASSERT_EQ(state().elements.size(), 1u);
  const LayoutElement frame = state().elements[0];
  EXPECT_EQ(frame.zIndex, 1);
  // No frame has the chain "fresh" yet, so its first one starts at 0.
  EXPECT_EQ(frame.flowOrder, 0);
  EXPECT_EQ(frame.sourceDocumentTitle(), QStringLiteral("One"));
  EXPECT_EQ(state().selectedElementId, frame.id);
  bloc->add(Undo());
  EXPECT_EQ(state().pageCount(), 2);
  EXPECT_EQ(repo().getPagesForDocument(QStringLiteral("d1")).value().size(), 2u);
  EXPECT_TRUE(storedOn(frame.pageId).empty());

  // A frame that cannot be stored takes its new page back with it.
  const auto historyBefore = history().state();
  // Only the element write is refused. The new page is stored first and must be deleted again once
  // its frame fails, and neither step may reach the history.
  store->failCreateElement = true;
  bloc->add(AddContinuationFrame(chain, std::nullopt, std::nullopt, true));
  EXPECT_EQ(repo().getPagesForDocument(QStringLiteral("d1")).value().size(), 2u);
  EXPECT_EQ(state().pageCount(), 2);
  EXPECT_EQ(history().state(), historyBefore);
}

TEST_F(LayoutEditorBlocTest, UnlinkingRenumbersTheRestAndOneUndoRestoresTheChain) {
  storePage(QStringLiteral("a"), 1, {});
  const QString chain = QStringLiteral("chain-1");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(
        repo().createElement(flowFrame(QStringLiteral("f%1").arg(i), QStringLiteral("a"), chain, i)).ok());
  }
  load();
  // The middle frame of orders 0, 1, 2 leaves: f0 keeps 0, f2 moves from 2 to 1, and f1 starts a
  // chain of its own at 0.
  bloc->add(UnlinkFlowFrame(QStringLiteral("f1")));
  // Reads the table anew on each call, so it serves both before and after the undo. An id that is
  // not stored gives a default element.
  const auto byId = [&](const QString& id) {
    for (const LayoutElement& e : storedOn(QStringLiteral("a"))) {
      if (e.id == id) return e;
    }
    return LayoutElement{};
  };
  const LayoutElement unlinked = byId(QStringLiteral("f1"));
  EXPECT_NE(unlinked.flowChainId(), chain);
  EXPECT_EQ(QUuid::fromString(*unlinked.flowChainId()).version(), QUuid::Random);
  // Only the chain id is replaced in the style; the other keys stay.
  EXPECT_EQ(unlinked.styleMap()["padding"], 4);
  EXPECT_EQ(unlinked.flowOrder, 0);
  EXPECT_EQ(byId(QStringLiteral("f0")).flowOrder, 0);
  EXPECT_EQ(byId(QStringLiteral("f2")).flowOrder, 1);
  EXPECT_EQ(state().elements, storedOn(QStringLiteral("a")));

  bloc->add(Undo());
  for (int i = 0; i < 3; ++i) {
    const LayoutElement e = byId(QStringLiteral("f%1").arg(i));
    EXPECT_EQ(e.flowChainId(), chain);
    EXPECT_EQ(e.flowOrder, i);
  }
  // The frames were stored past the bloc, so the unlink was the sole entry in the history,
  // renumbering included.
  EXPECT_FALSE(history().state().canUndo);
}

TEST_F(LayoutEditorBlocTest, AnOverriddenTemplateElementHidesUntilItsOverrideGoes) {
  // Built by hand because storePage() sets no templateId.
  LayoutPage p;
  p.id = QStringLiteral("a");
  p.documentId = QStringLiteral("d1");
  p.projectId = QStringLiteral("p1");
  p.templateId = QStringLiteral("builtin-two-column");
  p.createdAt = p.updatedAt = DateTime::utc(2031, 3, 5);
  ASSERT_TRUE(repo().createPage(p).ok());
  load();
  // No element row is stored yet; both shown elements come from the template the page names.
  ASSERT_EQ(state().elements.size(), 2u);
  // Template elements have ids made of a prefix, the template's id and the element's index in it.
  const QString first = QStringLiteral("tmpl::builtin-two-column::0");
  const LayoutElement shown = state().elements[0];
  ASSERT_EQ(shown.id, first);

  bloc->add(OverrideTemplateElement(first));
  // Still two: the copy takes the place of the template element it overrides, which is hidden.
  ASSERT_EQ(state().elements.size(), 2u);
  const LayoutElement copy = state().elements.back();
  EXPECT_NE(copy.id, first);
  EXPECT_EQ(copy.templateElementId, first);
  // The large step puts the copy behind the other elements in the list, so it is found at back().
  EXPECT_EQ(copy.zIndex, shown.zIndex + 1000);
  EXPECT_FALSE(copy.locked);
  EXPECT_FALSE(copy.isTemplateElement);
  EXPECT_EQ(state().selectedElementId, copy.id);
  EXPECT_EQ(state().elements[0].id, QStringLiteral("tmpl::builtin-two-column::1"));
  // Only the override is a row; the remaining template element is still not stored.
  EXPECT_EQ(storedOn(QStringLiteral("a")).size(), 1u);
  // The page shown again still knows the override.
  bloc->add(SelectPage(QStringLiteral("elsewhere")));
  bloc->add(SelectPage(QStringLiteral("a")));
  EXPECT_EQ(state().elements.size(), 2u);

  // Deletes the override's row, which lets the template element show again at the front.
  bloc->add(ResetToTemplate(copy.id));
  ASSERT_EQ(state().elements.size(), 2u);
  EXPECT_EQ(state().elements[0].id, first);
  EXPECT_TRUE(storedOn(QStringLiteral("a")).empty());
  bloc->add(Undo());
  EXPECT_EQ(state().elements.size(), 2u);
  // The undo stores the override again, and with that element 0 is hidden once more.
  EXPECT_EQ(state().elements[0].id, QStringLiteral("tmpl::builtin-two-column::1"));

  // Back on the page after undoing a new page, its template shows as before.
  bloc->add(AddPage());
  bloc->add(Undo());
  ASSERT_EQ(state().currentPageId, QStringLiteral("a"));
  // Template element 1 and the override, which is still stored from the undo before.
  EXPECT_EQ(state().elements.size(), 2u);
}

TEST_F(LayoutEditorBlocTest, AutoPopulateFillsOnlyAnEmptySinglePage) {
  AutoPopulateLayout populate;
  populate.pageWidth = 432;
  populate.pageHeight = 648;
  // With all margins equal, the expected left edge is 54 whether the page counts the inside or the
  // outside margin there.
  populate.marginTop = populate.marginBottom = populate.marginInside = populate.marginOutside = 54;
  populate.fontSize = 11;
  populate.lineHeight = 1.2;
  // A different document from the one loaded, so the check below shows that the frame takes its
  // source from the event.
  populate.sourceDocumentId = QStringLiteral("d3");

  storePage(QStringLiteral("a"), 1, {4});
  load();
  bloc->add(populate);
  // The page already has an element, so nothing is added and nothing recorded.
  EXPECT_EQ(storedOn(QStringLiteral("a")).size(), 1u);
  EXPECT_FALSE(history().state().canUndo);

  fresh();
  // d4 has no page yet; loading makes the empty one that is filled here.
  load(QStringLiteral("d4"));
  bloc->add(populate);
  bloc->add(populate);  // a second time finds the frame and does nothing
  const auto stored = storedOn(*state().currentPageId);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].type, LayoutElementType::flowContent);
  EXPECT_EQ(stored[0].flowOrder, 0);
  EXPECT_EQ(stored[0].x, 54);
  // The frame reaches to the right margin: 432 - 54 = 378, which makes it 324 wide.
  EXPECT_EQ(stored[0].x + stored[0].width, 432 - 54);
  EXPECT_EQ(stored[0].sourceDocumentId(), QStringLiteral("d3"));
  EXPECT_EQ(state().elements, stored);
  bloc->add(Undo());
  // One undo empties the page.
  EXPECT_TRUE(storedOn(*state().currentPageId).empty());
}

}  // namespace
}  // namespace tellwick::page_layout
