/*
 * Drives the document switcher by keyboard and mouse and reads back what it shows and reports. A
 * helper builds a loaded binder whose sort order runs against its storage order, and a fixture
 * shows a popover on it and records chosen ids and dismissals. The last test works at window
 * level, where a host places the popover below a title label, replaces it on a second opening and
 * closes it on a row click or an outside press.
 */
#include "features/editor/presentation/panels/document_switcher_popover.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "core/theme/app_theme.h"

namespace tellwick::editor {
namespace {

using binder::DocumentEntity;

binder::BinderState switcherBinder(const std::vector<std::pair<const char*, const char*>>& titles) {
  auto documents = std::make_shared<binder::DocumentList>();
  DocumentEntity folder;
  folder.id = "f1";
  folder.projectId = "p1";
  folder.title = "Chapters folder";
  folder.isFolder = true;
  folder.documentType = binder::DocumentType::folder;
  documents->push_back(folder);
  // Stored out of order: the switcher sorts by sort order.
  std::int64_t sort = std::int64_t(titles.size());
  for (const auto& [id, title] : titles) {
    DocumentEntity d;
    d.id = id;
    d.projectId = "p1";
    d.title = title;
    d.parentId = std::string("f1");
    // Counts down from the number of titles: of three, the first listed gets 3 and the last gets
    // 1, so rows are expected in the reverse of the order a test writes them.
    d.sortOrder = sort--;
    documents->push_back(d);
  }
  binder::BinderLoaded loaded;
  loaded.projectId = "p1";
  loaded.documentList = documents;
  loaded.tree = binder::buildDocumentTree(documents);
  return loaded;
}

// The popover's callbacks capture this, so a fixture must not be moved after construction. The
// popover is declared last and is therefore destroyed first, while the binder and the records it
// refers to still exist.
struct SwitcherFixture {
  binder::BinderState binder;
  std::vector<std::string> selected;
  int dismissed = 0;
  std::unique_ptr<DocumentSwitcherPopover> popover;
  explicit SwitcherFixture(binder::BinderState state, std::optional<std::string> current = std::nullopt)
      : binder(std::move(state)) {
    popover = std::make_unique<DocumentSwitcherPopover>(
        [this] { return &binder; }, current, AppTheme::lightTheme(),
        [this](const std::string& id) { selected.push_back(id); }, [this] { ++dismissed; });
    popover->show();
    popover->searchField()->setFocus();
  }
  void key(Qt::Key key) { QTest::keyClick(popover->searchField(), key); }
};

TEST(DocumentSwitcherTest, FiltersByTitleInSortOrder) {
  struct Case {
    const char* name;
    binder::BinderState binder;
    const char* query;
    QStringList titles;
  };
  const auto three = switcherBinder({{"s2", "Scene 2"}, {"e1", "Epilogue chapter"}, {"c1", "Chapter 1"}});
  const std::vector<Case> cases = {
      {"no text: every document, folders left out", three, "", {"Chapter 1", "Epilogue chapter", "Scene 2"}},
      {"trimmed and in any case", three, " CHAP ", {"Chapter 1", "Epilogue chapter"}},
      {"nothing matches", three, "zzz", {}},
      {"a binder still loading", binder::BinderLoading{}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitcherFixture f(c.binder);
    // An empty query sends no key at all, so those cases check the rows the popover starts with.
    QTest::keyClicks(f.popover->searchField(), QString::fromUtf8(c.query));
    EXPECT_EQ(f.popover->titles(), c.titles);
    EXPECT_EQ(f.popover->emptyLabel()->isVisible(), c.titles.isEmpty());
    if (c.titles.isEmpty()) {
      EXPECT_EQ(f.popover->emptyLabel()->text(), "No documents found");
    }
  }
}

TEST(DocumentSwitcherTest, ArrowsEnterAndEscape) {
  // The sort orders are 3, 2 and 1, so the rows read One, Two, Three, and c1 is both the open
  // document and row 0.
  SwitcherFixture f(switcherBinder({{"c3", "Three"}, {"c2", "Two"}, {"c1", "One"}}), std::string("c1"));
  EXPECT_EQ(f.popover->highlightedIndex(), -1);
  f.key(Qt::Key_Up);
  EXPECT_EQ(f.popover->highlightedIndex(), 0) << "Up from nothing highlights the first row";
  // Five presses from row 0 run past the end of three rows: the highlight stops at 2 and does not
  // wrap.
  for (int i = 0; i < 5; ++i) f.key(Qt::Key_Down);
  EXPECT_EQ(f.popover->highlightedIndex(), 2);
  f.key(Qt::Key_Return);
  EXPECT_THAT(f.selected, ::testing::ElementsAre("c3"));

  // Typing resets the highlight; Enter waits for an arrow key.
  QTest::keyClicks(f.popover->searchField(), "o");
  EXPECT_EQ(f.popover->highlightedIndex(), -1);
  f.key(Qt::Key_Return);
  EXPECT_EQ(f.selected.size(), 1u);
  // The text "o" matches One and Two, so Down lands on One, which is c1.
  f.key(Qt::Key_Down);
  f.key(Qt::Key_Enter);
  EXPECT_THAT(f.selected, ::testing::ElementsAre("c3", "c1")) << "the open document can be chosen too";

  EXPECT_EQ(f.dismissed, 0);
  f.key(Qt::Key_Escape);
  EXPECT_EQ(f.dismissed, 1);
  EXPECT_TRUE(f.selected.size() == 2u);
}

TEST(DocumentSwitcherTest, TheHostPlacesOneSwitcherOverALayerThatClosesIt) {
  QWidget window;
  window.resize(900, 600);
  auto* title = new QLabel(QStringLiteral("Two"), &window);
  title->setGeometry(120, 8, 200, 24);
  int editorPresses = 0;
  struct Below : QWidget {
    int* presses;
    Below(QWidget* parent, int* count) : QWidget(parent), presses(count) {}
    void mousePressEvent(QMouseEvent*) override { ++*presses; }
  };
  auto* below = new Below(&window, &editorPresses);
  below->setGeometry(500, 400, 200, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  binder::BinderState binder = switcherBinder({{"c2", "Two"}, {"c1", "One"}});
  DocumentSwitcherHost host;
  std::vector<std::string> opened;
  // Starts true so that the check below fails if the callback never runs.
  bool shownWhenOpened = true;
  host.show(&window, title, [&binder] { return &binder; }, std::string("c2"), AppTheme::lightTheme(),
            [&](const std::string& id) {
              opened.push_back(id);
              shownWhenOpened = host.current() != nullptr;
            });
  ASSERT_TRUE(host.current());
  EXPECT_EQ(host.current()->width(), DocumentSwitcherPopover::kWidth);
  // The label starts at y 8 and is 24 high, so the popover sits 16 below its lower edge, with the
  // same left edge.
  EXPECT_EQ(host.current()->pos(), QPoint(120, 48));
  EXPECT_EQ(host.layer()->geometry(), window.rect());
  title->move(140, 8);
  EXPECT_EQ(host.current()->pos(), QPoint(140, 48));

  // Opening again closes the first.
  QPointer<DocumentSwitcherPopover> first = host.current();
  host.show(&window, title, [&binder] { return &binder; }, std::string("c2"), AppTheme::lightTheme(),
            [&](const std::string& id) {
              opened.push_back(id);
              shownWhenOpened = host.current() != nullptr;
            });
  EXPECT_NE(host.current(), first.data());
  // A QPointer turns null when its object is deleted, so a popover already destroyed and one
  // hidden but still alive both pass.
  EXPECT_TRUE(!first || first->isHidden());

  auto* list = host.current()->list();
  // Row 1 is Two, because c2 has sort order 2 and c1 has 1. Item rectangles are in viewport
  // coordinates, so the click goes to the viewport.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  EXPECT_THAT(opened, ::testing::ElementsAre("c2"));
  EXPECT_FALSE(shownWhenOpened) << "closed before the document opens";
  EXPECT_FALSE(host.current());

  host.show(&window, title, [&binder] { return &binder; }, std::nullopt, AppTheme::lightTheme(), {});
  // The point lies inside the Below widget, which covers x 500 to 699 and y 400 to 429. childAt
  // finds the topmost child there; the check on it matters because QTest::mouseClick delivers
  // straight to the widget it is given.
  QWidget* pressed = window.childAt(QPoint(600, 415));
  ASSERT_EQ(pressed, host.layer()) << "the layer lies over the page";
  QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->mapFrom(&window, QPoint(600, 415)));
  EXPECT_FALSE(host.current());
  EXPECT_EQ(editorPresses, 0) << "the press outside closes the switcher and goes no further";
}

}  // namespace
}  // namespace tellwick::editor
