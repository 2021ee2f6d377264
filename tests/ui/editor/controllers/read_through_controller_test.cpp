// Read-through without the screen: what each way in gathers and how it is
// titled, the stored content filled in, the view in the area and the area
// given back, and a document opened from the view.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStackedWidget>

#include "features/binder/bloc/binder_state.h"
#include "features/editor/bloc/editor_state.h"
#include "features/editor/presentation/panels/read_through_view.h"
#include "features/editor/presentation/screens/controllers/read_through_controller.h"
#include "features/editor/presentation/screens/editor_screen_hooks.h"

namespace tellwick::editor {
namespace {

// Builds binder documents by hand, so that each test knows the folder tree that read-through
// gathers from; an empty parent puts a document at the top level. The fixture turns them into a
// binder state and gives the controller callbacks for that state, the open document and the stored
// content. Entering gathers documents and puts a view into the stacked area, and leaving takes it
// out again. The tests compare ids in order, the title, the area's page count and how often each
// callback ran.
binder::DocumentEntity readDoc(const char* id, std::optional<std::string> parent, std::int64_t order, bool folder = false) {
  binder::DocumentEntity d;
  d.id = id;
  d.title = std::string("T-") + id;
  d.parentId = std::move(parent);
  d.sortOrder = order;
  d.isFolder = folder;
  return d;
}

class ReadThroughControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // part1 holds a, a sub-folder (with b) and c; d and e stand at the top, e first.
    auto list = std::make_shared<binder::DocumentList>(binder::DocumentList{
        readDoc("part1", std::nullopt, 0, true), readDoc("a", "part1", 0), readDoc("sub", "part1", 1, true), readDoc("b", "sub", 0),
        readDoc("c", "part1", 2), readDoc("d", std::nullopt, 5), readDoc("e", std::nullopt, 3)});
    // List and tree come from the same documents, so lookups by id and walks through the folders
    // agree.
    binder.documentList = list;
    binder.tree = binder::buildDocumentTree(list);
    // Stands for the editor's own page: the area counts 1 page without read-through and 2 with its
    // view.
    area.addWidget(new QWidget);
  }
  std::unique_ptr<ReadThroughController> make() {
    return std::make_unique<ReadThroughController>(ReadThroughController::Inputs{
        .binder = [this] { return &binder; },
        .loaded = [this]() -> const editing::EditorLoaded* { return loaded ? &*loaded : nullptr; },
        .storedContent = [](const std::string& id) { return "stored " + id; },
        .area = [this] { return &area; },
        .changed = [this] { ++changes; },
        .areaGivenBack = [this] { ++givenBack; },
        .openDocument = [this](const std::string& id) { opened.push_back(id); },
    });
  }
  // Keeps the order, so comparing the result checks the reading order as well as the choice of
  // documents.
  static std::vector<std::string> ids(const std::vector<binder::DocumentEntity>& documents) {
    std::vector<std::string> out;
    for (const auto& d : documents) out.push_back(d.id);
    return out;
  }

  binder::BinderLoaded binder;
  std::optional<editing::EditorLoaded> loaded;
  QStackedWidget area;
  int changes = 0, givenBack = 0;
  std::vector<std::string> opened;
};

TEST_F(ReadThroughControllerTest, EachWayInGathersItsDocumentsAndTitle) {
  struct Case {
    const char* name;
    std::function<void(ReadThroughController&)> enter;
    std::vector<std::string> ids;
    QString title;
  };
  // In the first case part1 has a at 0, sub at 1 and c at 2; sub gives way to its child b, hence
  // a, b, c. The chosen set in the last case keeps the order given, c before a, even though a
  // sorts first.
  const std::vector<Case> cases = {
      {"a folder, sub-folders read through", [](ReadThroughController& r) { r.enterFolder("part1"); }, {"a", "b", "c"},
       "T-part1"},
      {"the open document's folder",
       [this](ReadThroughController& r) {
         loaded.emplace();
         // The parent of b is sub, so only that folder is gathered and not part1 around it.
         loaded->document = readDoc("b", "sub", 0);
         r.enterForCurrentDocument();
       },
       {"b"}, "T-sub"},
      {"the top level by sort order",
       [this](ReadThroughController& r) {
         loaded.emplace();
         // With no parent the top level is gathered: e at 3 comes before d at 5. The folder part1
         // at 0 is left out together with its contents, unlike a sub-folder in the first case.
         loaded->document = readDoc("d", std::nullopt, 5);
         r.enterForCurrentDocument();
       },
       {"e", "d"}, "Root"},
      {"a chosen set", [](ReadThroughController& r) { r.enterWithDocuments({readDoc("c", "part1", 2), readDoc("a", "part1", 0)}); },
       {"c", "a"}, "Selection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto readThrough = make();
    c.enter(*readThrough);
    EXPECT_TRUE(readThrough->isActive());
    EXPECT_EQ(ids(readThrough->documents()), c.ids);
    EXPECT_EQ(readThrough->title(), c.title);
    // readDoc sets no content, so this text can only have come through the storedContent callback.
    for (const auto& d : readThrough->documents()) EXPECT_EQ(d.content, "stored " + d.id);
    ASSERT_TRUE(readThrough->view());
    EXPECT_EQ(area.currentWidget(), readThrough->view());
    readThrough->exit();
  }
}

TEST_F(ReadThroughControllerTest, LeavingGivesTheAreaBackAndOpeningLeavesFirst) {
  auto readThrough = make();
  // Neither an unknown id nor an absent open document may start read-through or report a change.
  readThrough->enterFolder("missing");
  readThrough->enterForCurrentDocument();  // no document open
  EXPECT_FALSE(readThrough->isActive());
  EXPECT_EQ(changes, 0);

  loaded.emplace();
  loaded->fontSize = 21;
  readThrough->enterFolder("part1");
  ASSERT_TRUE(readThrough->view());
  EXPECT_EQ(readThrough->view()->inputs().fontSize, 21);
  EXPECT_EQ(readThrough->view()->inputs().scopeLabel, QString("T-part1"));
  EXPECT_EQ(area.count(), 2);
  // Entering again while active replaces the documents without adding a second page, so the count
  // stays at 2.
  readThrough->enterWithDocuments({readDoc("d", std::nullopt, 5)});  // the same view, new inputs
  EXPECT_EQ(area.count(), 2);
  EXPECT_EQ(readThrough->view()->inputs().documents.size(), 1u);

  // Calls the callback the view was given, as a click in it would; read-through must end and d
  // must be opened.
  readThrough->view()->inputs().onOpenDocument("d");
  EXPECT_FALSE(readThrough->isActive());
  EXPECT_TRUE(readThrough->documents().empty());
  EXPECT_FALSE(readThrough->title());
  EXPECT_EQ(opened, std::vector<std::string>{"d"});
  EXPECT_FALSE(readThrough->view());
  EXPECT_EQ(area.count(), 1);
  EXPECT_EQ(givenBack, 1);
  // Two entries and one leaving make three changes, while the area is given back once.
  EXPECT_EQ(changes, 3);
  // Runs any deletes posted by deleteLater now, while the area and the fixture still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ReadThroughControllerTest, AGivenPresenterGetsEachStateInsteadOfTheArea) {
  std::vector<std::vector<std::string>> presented;
  ReadThroughController::Inputs inputs{
      .binder = [this] { return &binder; },
      .area = [this] { return &area; },
      .present =
          [&](const EditorReadThroughRequest* request) {
            // A null request means read-through has ended and is recorded as an empty list, which
            // gives the second entry expected below.
            presented.push_back(request ? ids(request->documents) : std::vector<std::string>{});
          },
  };
  ReadThroughController readThrough(std::move(inputs));
  readThrough.enterFolder("part1");
  readThrough.exit();
  EXPECT_EQ(presented, (std::vector<std::vector<std::string>>{{"a", "b", "c"}, {}}));
  EXPECT_FALSE(readThrough.view());
  EXPECT_EQ(area.count(), 1);
}

}  // namespace
}  // namespace tellwick::editor
