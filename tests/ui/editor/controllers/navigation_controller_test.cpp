// Where a chosen document opens, without the screen: the kinds of the
// binder's documents and the routes they take, what is saved first, and
// read-through left for the editor.

#include <gtest/gtest.h>

#include "features/binder/domain/document_tree_node.h"
#include "features/editor/presentation/screens/controllers/navigation_controller.h"
#include "platform/json/json.h"

namespace tellwick::editor {
namespace {

// Gives a NavigationController a small binder and records what it asks of the screen.
// navigateToDocument() looks an id up in the binder state and ends in either a named route or a
// read-through, with saving and leaving read-through counted beside it. redirectIfElsewhere()
// takes a document directly and puts its route off to a later frame. Route holds the name and
// parameters together so that one comparison covers both.
struct Route {
  QString name;
  QMap<QString, QString> parameters;
  friend bool operator==(const Route&, const Route&) = default;
};

// Builds a flat binder: no row gets a parent, and the sort order is the row's position. A null
// metadata pointer leaves the field unset. The list and the tree are made from the same documents,
// so the two agree.
binder::BinderState binderWith(const std::vector<std::tuple<const char*, binder::DocumentType, bool, const char*>>& rows) {
  auto documents = std::make_shared<binder::DocumentList>();
  int sort = 0;
  for (const auto& [id, type, folder, metadata] : rows) {
    binder::DocumentEntity d;
    d.id = id;
    d.projectId = "p1";
    d.title = id;
    d.documentType = type;
    d.isFolder = folder;
    d.sortOrder = sort++;
    if (metadata) d.metadata = parseJson(std::string(metadata)).value();
    documents->push_back(d);
  }
  binder::BinderLoaded loaded;
  loaded.projectId = "p1";
  loaded.documentList = documents;
  loaded.tree = binder::buildDocumentTree(documents);
  return loaded;
}

TEST(NavigationControllerTest, EachKindOpensWhereItBelongs) {
  using binder::DocumentType;
  // "F" and "f" are different documents. "F" has the type scene but is a folder; "f" is a scene
  // too, and only its metadata makes it a faction.
  const binder::BinderState state = binderWith({
      {"F", DocumentType::scene, true, nullptr},
      {"c", DocumentType::character, false, nullptr},
      {"l", DocumentType::location, false, nullptr},
      {"o", DocumentType::organization, false, nullptr},
      {"r", DocumentType::research, false, nullptr},
      {"f", DocumentType::scene, false, R"({"ymraEntityType":"faction"})"},
      {"s", DocumentType::scene, false, nullptr},
  });
  std::vector<Route> routes;
  std::vector<std::string> readThroughs;
  int saves = 0, leaves = 0;
  bool readThrough = false;
  NavigationController navigation(NavigationController::Inputs{
      .projectId = QStringLiteral("p1"),
      .binderState = [&] { return &state; },
      .goNamed = [&](const QString& name, const QMap<QString, QString>& parameters) { routes.push_back({name, parameters}); },
      .saveFirst = [&] { ++saves; },
      .readThrough = [&](const std::string& id) { readThroughs.push_back(id); },
      .isReadThrough = [&] { return readThrough; },
      .leaveReadThrough = [&] { ++leaves; },
  });
  // Every expected route carries the project id, and the extras are added to it: a documentId of
  // "s" gives projectId "p1" and documentId "s".
  const auto with = [](std::initializer_list<std::pair<QString, QString>> extra) {
    QMap<QString, QString> all{{QStringLiteral("projectId"), QStringLiteral("p1")}};
    for (const auto& [key, value] : extra) all.insert(key, value);
    return all;
  };
  struct Case {
    const char* id;
    std::optional<Route> route;  // none: read-through
    bool savesFirst;
    bool inReadThrough;
  };
  // The rows that go to another page save first; the folder and the editor's own route do not.
  // "gone" is not in the binder and still goes to the editor under its id.
  const Case cases[] = {
      {"F", std::nullopt, false, false},
      // No mirror row found: the list.
      {"c", Route{"characters", with({})}, true, false},
      {"l", Route{"locations", with({})}, true, false},
      {"o", Route{"organizations", with({})}, true, false},
      {"r", Route{"researchViewer", with({{"documentId", "r"}})}, true, false},
      {"f", Route{"organizations", with({})}, true, false},
      {"s", Route{"projectEditorDoc", with({{"documentId", "s"}})}, false, false},
      {"s", Route{"projectEditorDoc", with({{"documentId", "s"}})}, false, true},
      {"gone", Route{"projectEditorDoc", with({{"documentId", "gone"}})}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // One controller serves all the rows, so the records start empty each time and the counts
    // belong to a single navigation.
    routes.clear();
    readThroughs.clear();
    saves = leaves = 0;
    readThrough = c.inReadThrough;
    navigation.navigateToDocument(c.id);
    if (c.route) {
      ASSERT_EQ(routes.size(), 1u);
      EXPECT_EQ(routes[0], *c.route);
      EXPECT_TRUE(readThroughs.empty());
    } else {
      EXPECT_TRUE(routes.empty());
      EXPECT_EQ(readThroughs, std::vector<std::string>{c.id});
    }
    EXPECT_EQ(saves, c.savesFirst ? 1 : 0);
    // Read-through is left only when it was on, and then once: "s" is tried both ways and takes
    // the same route each time.
    EXPECT_EQ(leaves, c.inReadThrough ? 1 : 0);
  }
}

TEST(NavigationControllerTest, ALegacyFactionOpenedInTheEditorGoesToItsPageAFrameLater) {
  std::vector<QString> routes;
  std::vector<std::function<void()>> frames;
  // afterFrame only stores the action, so the test decides when the frame comes.
  NavigationController navigation(NavigationController::Inputs{
      .projectId = QStringLiteral("p1"),
      .goNamed = [&](const QString& name, const QMap<QString, QString>&) { routes.push_back(name); },
      .afterFrame = [&](std::function<void()> action) { frames.push_back(std::move(action)); },
  });
  binder::DocumentEntity plain;
  plain.id = "s";
  // A document with no metadata stays in the editor, so no frame is asked for.
  navigation.redirectIfElsewhere(plain);
  EXPECT_TRUE(frames.empty());
  binder::DocumentEntity faction = plain;
  faction.metadata = parseJson(std::string(R"({"ymraEntityType":"faction"})")).value();
  navigation.redirectIfElsewhere(faction);
  // The assert guards the index below. Until the stored action runs no route may be taken, which
  // shows that the redirect waits for the frame.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(routes.empty());
  frames[0]();
  EXPECT_EQ(routes, std::vector<QString>{QStringLiteral("organizations")});
}

}  // namespace
}  // namespace tellwick::editor
