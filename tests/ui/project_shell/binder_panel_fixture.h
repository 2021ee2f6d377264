/*
 * Sets up a binder tree beside a plain text editor in one host window, so that tests can send keys
 * and see which part of the window reacts. SetUp seeds five documents, connects the panel's
 * callbacks to members of the fixture, loads the project through the bloc and leaves the keyboard
 * focus on the panel. Tests then drive it with focusItem and press, which settle before they
 * return, and read the result from the loaded state, the database or the recorded calls. The with
 * flags are read inside SetUp, so they must be set before it runs.
 */
#pragma once

#include <QApplication>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTemporaryDir>

#include "core/database/operations/document_operations.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/research/data/research_repository.h"
#include "features/research/presentation/research_import_dialog.h"
#include "features/research/presentation/web_clip_import_dialog.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/data/tag_repository.h"
#include "shell_test_support.h"

namespace tellwick::projects::testing {

using binder::BinderLoaded;

// The panel beside an editor stand-in, in a window that has its own Ctrl+Z
// as the editor screen does.
class BinderPanelFixture : public ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    project = addProject("Keys");
    //   f (folder, expanded)
    //     g (folder, collapsed)
    //       g1
    //   d1, d2
    add("f", std::nullopt, 0, true, true);
    add("g", std::string("f"), 0, true, false);
    add("g1", std::string("g"), 0, false, true);
    add("d1", std::nullopt, 1, false, true);
    add("d2", std::nullopt, 2, false, true);

    bloc = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                std::make_shared<binder::BinderHistory>(),
                                                std::make_shared<WorldbuildingSyncService>(db()));
    host = std::make_unique<QWidget>();
    host->resize(800, 600);
    binder::BinderTreeInputs inputs;
    inputs.projectId = project;
    inputs.onDocumentSelected = [this](const std::string& id) { opened.push_back(id); };
    // Reads the editor member when Escape is handled, not here: the editor is created further
    // down, after the panel.
    inputs.onEscape = [this] { editor->setFocus(); };
    inputs.onHeadingTap = [this](const std::string& doc, const QString&, const QString& text) {
      headingTaps.push_back(doc + "/" + text.toStdString());
    };
    inputs.activeHeadingNotifier = activeHeading;
    if (withResearch) {
      auto storage = std::make_shared<research::ResearchFileStorage>([this] { return documents.path(); });
      // The empty deleter makes this a borrowed pointer: dropping the last copy must not delete
      // the database that db() returns by reference.
      inputs.research = std::make_shared<research::ResearchRepository>(
          std::shared_ptr<database::AppDatabase>(&db(), [](database::AppDatabase*) {}), storage);
      // Answers at once with nextPick in place of a file dialog. Left unset, it returns nullopt,
      // and picks still counts the request.
      inputs.pickResearchFile = [this](QWidget*) {
        ++picks;
        return nextPick;
      };
      inputs.clipWebPage = [this](QWidget*) {
        ++clips;
        return nextClip;
      };
    }
    if (withTrash) inputs.trashQueries = std::make_shared<binder::BinderDocumentQueries>(db());
    if (withTags) {
      tagRepository = std::make_shared<tags::TagRepository>(db());
      tagsBloc = std::make_shared<tags::TagsBloc>(tagRepository);
      inputs.tagsBloc = tagsBloc;
    }
    if (withReadThrough) inputs.onReadThrough = [this](const std::string& id) { readThrough.push_back(id); };
    // The host owns the panel and the editor as their parent widget, so both raw pointers are dead
    // once TearDown resets it.
    panel = new binder::BinderTree(*bloc, nullptr, panelTheme, std::move(inputs), host.get());
    panel->setGeometry(0, 0, 280, 600);
    editor = new QPlainTextEdit(host.get());
    editor->setGeometry(300, 0, 480, 600);
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), host.get());
    QObject::connect(undo, &QShortcut::activated, [this] { ++windowUndos; });
    host->show();
    // Window shortcuts and keyboard focus work only in the active window, so this has to come
    // before the focus is set.
    QApplication::setActiveWindow(host.get());
    bloc->add(binder::LoadBinderEvent(project));
    // Loading ends some time after the event is added. A fatal failure in SetUp makes the test
    // framework skip the test body, so tests can count on a loaded state.
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() != nullptr; }));
    panel->setFocus();
    settle();
  }

  void TearDown() override {
    // The panel goes while the bloc it was built on is still open; only then are the blocs closed.
    host.reset();
    bloc->close();
    if (tagsBloc) tagsBloc->close();
    ShellUiTest::TearDown();
  }

  // The id doubles as the title, so title("d1") gives "d1" until something renames the document.
  void add(const std::string& id, std::optional<std::string> parent, std::int64_t order, bool folder, bool expanded) {
    auto c = database::DocumentsTableCompanion::insert(id, project, id);
    c.parentId = parent;
    c.sortOrder = order;
    c.isFolder = folder;
    c.isExpanded = expanded;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }

  // Null in any state but BinderLoaded. The pointer goes into the bloc's current state, so fetch
  // it again after an event instead of keeping it.
  const BinderLoaded* loaded() const { return std::get_if<BinderLoaded>(&bloc->state()); }
  std::optional<std::string> focused() const { return loaded() ? loaded()->focusedDocumentId : std::nullopt; }
  bool expanded(const std::string& id) const { return loaded()->findDocument(id)->isExpanded; }
  // Reads the stored title, not the bloc's copy, so a rename shows here once it has been written.
  // The id must exist.
  std::string title(const std::string& id) {
    return database::DocumentOperations(db()).getDocumentById(id).value()->title;
  }

  void focusItem(const std::string& id) {
    bloc->add(binder::FocusDocumentEvent(id));
    settle();
  }
  // To the focused widget through the window's key path, shortcuts included.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // With no focused widget the key goes to the panel.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : panel;
    QTest::keyClick(target, key, modifiers);
    settle();
  }

  std::string project;
  std::shared_ptr<binder::BinderBloc> bloc;
  std::unique_ptr<QWidget> host;
  binder::BinderTree* panel = nullptr;
  QPlainTextEdit* editor = nullptr;
  std::vector<std::string> opened;
  ThemeData panelTheme = AppTheme::sepiaTheme();
  bool withReadThrough = false;  // set before SetUp to give the panel a read-through
  bool withTrash = false;        // and a trash section
  bool withResearch = false;     // and research imports into `documents`
  bool withTags = false;         // and the project's tags
  std::shared_ptr<tags::TagRepository> tagRepository;
  std::shared_ptr<tags::TagsBloc> tagsBloc;
  QTemporaryDir documents;
  std::optional<research::ResearchImportResult> nextPick;  // what the file picker answers
  int picks = 0;
  std::optional<research::WebClipImportResult> nextClip;  // what the web-clip dialog answers
  int clips = 0;
  std::vector<std::string> readThrough;
  std::vector<std::string> headingTaps;
  std::shared_ptr<editor::ValueNotifier<std::optional<QString>>> activeHeading =
      std::make_shared<editor::ValueNotifier<std::optional<QString>>>();
  int windowUndos = 0;
};

}  // namespace tellwick::projects::testing
