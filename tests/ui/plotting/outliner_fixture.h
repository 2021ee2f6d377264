/*
 * Gives each test a fresh database, preference store, history and window, with helpers to insert
 * rows, open the screen, edit cells by mouse and keyboard, and read back what was stored. Helpers
 * that look at the table or its model go through the current screen, so openScreen must come
 * before them. Most waiting goes through settle, which runs queued events and pending deletions
 * before a test looks at the outcome.
 */
#pragma once

// The outliner screen over a real database and binder, in a shown window,
// with the preference store kept across screens so a "restart" is a new
// screen over the same store and rows.

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/plotting/presentation/screens/outliner_screen.h"
#include "features/plotting/presentation/widgets/outliner/outliner_table.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::plotting::testing {

// Defaults describe a plain draft scene at the top level, so a test names just the fields it cares
// about. Setting folder overrides type.
struct Doc {
  std::string id;
  std::optional<std::string> parent = std::nullopt;
  std::int64_t sortOrder = 0;
  std::string type = "scene";
  bool folder = false;
  std::optional<std::string> metadata = std::nullopt;
  std::optional<std::string> label = std::nullopt;
  std::optional<std::int64_t> target = std::nullopt;
  std::int64_t words = 0;
  std::string status = "draft";
  std::optional<DateTime> createdAt = std::nullopt;
  std::optional<std::string> synopsis = std::nullopt;
};

// Fails every row update while told to, as a locked database would.
class FailableQueries : public binder::BinderDocumentQueries {
 public:
  // Keeps the address of the flag, not its value, so a test can switch failures on or off after
  // the screen is open. The flag must outlive this object.
  FailableQueries(database::AppDatabase& db, const bool& fail) : BinderDocumentQueries(db), fail_(&fail) {}
  binder::DbResult<int> updateDocument(const std::string& id, const database::DocumentsTableCompanion& c) override {
    // Returns before the base class is called, so a failed update leaves the row as it was.
    if (*fail_) return tellwick::fail(database::FormatError{"database is locked"});
    return BinderDocumentQueries::updateDocument(id, c);
  }

 private:
  const bool* fail_;
};

class OutlinerTest : public tellwick::testing::DatabaseTest {
 protected:
  static constexpr const char* kProject = "p1";

  void SetUp() override {
    DatabaseTest::SetUp();
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    applyTheme(*qApp, AppTheme::sepiaTheme());
    // Held by the fixture rather than the screen, which lets settings survive a new openScreen
    // within a test but not reach the next test.
    preferences = std::make_shared<InMemoryPreferenceStore>();
    history = std::make_shared<binder::BinderHistory>();
    window = std::make_unique<QWidget>();
    window->resize(1000, 640);
  }

  void TearDown() override {
    // The order matters: the screen goes first, because deleting the window would delete it as a
    // child and leave the pointer dangling. Pending deletions then run before the base class tears
    // down the database.
    closeScreen();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseTest::TearDown();
  }

  void add(const Doc& d) {
    auto c = database::DocumentsTableCompanion::insert(d.id, kProject, d.id);
    c.parentId = d.parent;
    c.sortOrder = d.sortOrder;
    c.isFolder = d.folder;
    c.documentType = d.folder ? std::string("folder") : d.type;
    c.metadata = d.metadata;
    c.colorLabel = d.label;
    c.targetWordCount = d.target;
    c.wordCount = d.words;
    c.status = d.status;
    c.synopsis = d.synopsis;
    // Without a given time, whatever the insert companion set stays in place.
    if (d.createdAt) c.createdAt = *d.createdAt;
    auto done = database::DocumentOperations(db()).insertDocument(c);
    ASSERT_TRUE(done.ok()) << done.error().message();
  }

  // Each screen gets a new bloc, but all of a test's blocs share one history and the same failure
  // flag.
  std::shared_ptr<binder::BinderBloc> makeBloc() {
    return std::make_shared<binder::BinderBloc>(std::make_shared<FailableQueries>(db(), failUpdates), history,
                                                std::make_shared<WorldbuildingSyncService>(db()));
  }

  // A new screen, as after a restart; waits for the rows.
  OutlinerScreen& openScreen() {
    // The old screen is gone before the new one is built, so two never work on the same rows at
    // once.
    closeScreen();
    OutlinerScreenServices services;
    services.createBinderBloc = [this] { return makeBloc(); };
    services.preferences = preferences;
    services.theme = [] { return AppTheme::sepiaTheme(); };
    screen = new OutlinerScreen(QString::fromLatin1(kProject), std::move(services), window.get());
    // The window has no layout, so the screen has to be sized by hand.
    screen->setGeometry(0, 0, window->width(), window->height());
    screen->show();
    window->show();
    // Keyboard focus needs an active window; startEditing finds its field through the focus
    // widget.
    QApplication::setActiveWindow(window.get());
    // An empty project counts as ready too. This is an expectation rather than an assertion
    // because the function returns a value, so it goes on after a timeout.
    EXPECT_TRUE(tellwick::testing::waitUntil([this] {
      return screen->view() == OutlinerScreen::View::loaded || screen->view() == OutlinerScreen::View::empty;
    }));
    settle();
    return *screen;
  }

  // Safe to call with no screen open, as deleting null does nothing; openScreen and TearDown both
  // rely on that.
  void closeScreen() {
    delete screen;
    screen = nullptr;
    settle();
  }

  // Handling one event may queue another, hence several passes. processEvents does not carry out
  // deleteLater requests, so those are sent separately at the end.
  void settle() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  OutlinerTable& table() const { return *screen->table(); }
  const OutlinerTableModel& model() const { return *table().model(); }

  std::vector<std::string> rowIds() const {
    std::vector<std::string> ids;
    for (const auto& row : model().rows()) ids.push_back(row.id);
    return ids;
  }
  // Gives the row as currently sorted, or -1 when the id is not among the model's rows.
  int rowOf(const std::string& id) const {
    const auto ids = rowIds();
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
  }
  QString cellText(const std::string& id, OutlinerColumn column) const {
    return model().index(rowOf(id), model().sectionOf(column)).data().toString();
  }

  // The edit field after a double click on the cell.
  QLineEdit* startEditing(const std::string& id, OutlinerColumn column) {
    QTableView* view = table().viewFor(column);
    const QRect rect = table().cellRect(rowOf(id), column);
    doubleClick(view->viewport(), rect.center());
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
  }

  // Press, release, double click, release, as a window system delivers them.
  static void doubleClick(QWidget* target, const QPoint& at) {
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
      const bool down = type != QEvent::MouseButtonRelease;
      // On release the left button is still the one that changed, but it no longer counts as held.
      QMouseEvent event(type, local, local, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(target, &event);
    }
    QCoreApplication::processEvents();
  }

  void typeAndEnter(QLineEdit* field, const QString& text) {
    field->selectAll();
    // Typing an empty text would press no key and leave the old text selected, so clearing needs
    // Delete.
    if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
    else QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
  }

  database::DocumentEntry stored(const std::string& id) {
    auto row = database::DocumentOperations(db()).getDocumentById(id);
    EXPECT_TRUE(row.ok() && row.value().has_value()) << id;
    // A missing row is recorded as a failure and answered with a blank entry, so the empty
    // optional is never read.
    return row.ok() && row.value() ? *row.value() : database::DocumentEntry{};
  }

  std::string storedConfig() const {
    // The key ends in the value of kProject, so the two must change together. An empty string
    // comes back when nothing is stored or the read fails.
    auto text = preferences->getString("outliner_columns_p1");
    return text.ok() && text.value() ? *text.value() : std::string();
  }

  std::shared_ptr<InMemoryPreferenceStore> preferences;
  std::shared_ptr<binder::BinderHistory> history;
  bool failUpdates = false;
  std::unique_ptr<QWidget> window;
  // A child of the window, but deleted and reset by closeScreen before the window goes.
  OutlinerScreen* screen = nullptr;
};

}  // namespace tellwick::plotting::testing
