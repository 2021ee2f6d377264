/*
 * Drives the binder panel with tags switched on and checks which rows, buttons and dialogs it then
 * shows. The fixture tags two documents of a small tree and loads the project's tags into the
 * bloc. The tests then click real widgets, send bloc events or hand the panel a state directly. A
 * click or an event is followed by settle() before anything is read back, so results are compared
 * after the pending work has run. Row order matters, because the trees are compared as exact lists
 * of ids.
 */
#include <QAccessible>
#include <QMenu>
#include <QTest>

#include <functional>

#include <gmock/gmock.h>

#include "binder_panel_fixture.h"
#include "core/widgets/modal_layer.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/tags/presentation/document_tag_selector.h"
#include "features/tags/presentation/tag_filter_bar.h"
#include "features/tags/presentation/tag_manager_dialog.h"

namespace tellwick::projects::testing {
namespace {

using ::testing::ElementsAre;

//   f (folder)
//     g (folder, collapsed)
//       g1      tagged "Draft"
//   d1
//   d2          tagged "Draft"
class BinderTagsTest : public BinderPanelFixture {
 protected:
  // withTags is set ahead of the base SetUp, so the flag already holds while the base fixture does
  // its work. Both documents are tagged straight in the repository before LoadTagsEvent is sent,
  // so the load finds the links in place.
  void SetUp() override {
    withTags = true;
    BinderPanelFixture::SetUp();
    draft = makeTag("Draft", std::string("#E53935"));
    unused = makeTag("Unused", std::nullopt);
    ASSERT_TRUE(tagRepository->addTagToDocument("g1", draft).ok());
    ASSERT_TRUE(tagRepository->addTagToDocument("d2", draft).ok());
    tagsBloc->add(tags::LoadTagsEvent(project));
    settle();
  }

  // Uses EXPECT, not ASSERT, because a fatal assertion cannot sit in a function that returns a
  // value. A failed creation therefore gives an empty id and the test goes on.
  std::string makeTag(const std::string& name, std::optional<std::string> color) {
    auto made = tagRepository->createTag(name, std::move(color), project);
    EXPECT_TRUE(made.ok());
    return made.ok() ? made.value().id : std::string();
  }
  // The fixture's own rows, the project's default folders left out.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (const auto& row : panel->list()->rows()) {
      const std::string& id = row.document().id;
      // Ids are told apart by length alone: "f", "g1" and "d2" pass, longer ids are dropped. A new
      // fixture document with an id of three or more characters would silently be missing from the
      // expected lists.
      if (id.size() <= 2) out.push_back(id);
    }
    return out;
  }
  // isVisibleTo(host) asks whether the label would show if the host did, so a label that exists
  // but sits under a hidden parent does not count.
  bool showsNoResults() const {
    for (QLabel* label : host->findChildren<QLabel*>()) {
      if (label->text() == QStringLiteral("No results found") && label->isVisibleTo(host.get())) return true;
    }
    return false;
  }
  // Gives null when the bar has no chip for the tag. Callers pass the result straight to a click,
  // so the tag must already be loaded and on the bar.
  tags::FilterTagChip* chip(const std::string& id) const {
    for (auto* c : panel->tagFilterBar()->chips()) {
      if (c->tag().id == id) return c;
    }
    return nullptr;
  }
  // std::get throws if the bloc is in another state, so call this once the tags have loaded.
  const tags::TagsLoaded& tagState() const { return std::get<tags::TagsLoaded>(tagsBloc->state()); }

  std::string draft;
  std::string unused;
};

// At first g1 is missing because its folder g is collapsed. The Draft filter drops d1 and opens g
// to reveal g1. After clearing, g1 is gone again, which shows that the filter did not overwrite
// the stored collapsed state.
TEST_F(BinderTagsTest, AFilterNarrowsTheTreeAndClearRestoresIt) {
  ASSERT_THAT(rows(), ElementsAre("f", "g", "d1", "d2"));
  ASSERT_TRUE(panel->tagFilterBar()->isVisible());
  QTest::mouseClick(chip(draft), Qt::LeftButton);
  settle();
  // Folders and the ancestors of tagged documents stay, all expanded.
  EXPECT_THAT(rows(), ElementsAre("f", "g", "g1", "d2"));
  ASSERT_TRUE(panel->tagFilterBar()->clearButton()->isVisible());
  QTest::mouseClick(panel->tagFilterBar()->clearButton(), Qt::LeftButton);
  settle();
  EXPECT_THAT(rows(), ElementsAre("f", "g", "d1", "d2"));
  EXPECT_FALSE(panel->tagFilterBar()->clearButton()->isVisible());
}

TEST_F(BinderTagsTest, AFilterThatKeepsNoDocumentShowsTheNoResultsState) {
  QTest::mouseClick(chip(unused), Qt::LeftButton);
  settle();
  EXPECT_TRUE(showsNoResults());
  // A second click on the same chip turns its filter off. The chip is looked up afresh by id, so
  // the test does not rely on the bar keeping the same widget.
  QTest::mouseClick(chip(unused), Qt::LeftButton);
  settle();
  EXPECT_FALSE(showsNoResults());
  EXPECT_THAT(rows(), ElementsAre("f", "g", "d1", "d2"));
}

TEST_F(BinderTagsTest, DeletingTheOnlyActiveFilterTagRemovesClearAndShowsTheWholeTree) {
  QTest::mouseClick(chip(draft), Qt::LeftButton);
  settle();
  ASSERT_THAT(rows(), ElementsAre("f", "g", "g1", "d2"));
  QTest::mouseClick(panel->manageTagsButton(), Qt::LeftButton);
  settle();
  auto* manager = host->findChild<tags::TagManagerDialog*>();
  ASSERT_TRUE(manager && manager->isVisible());
  // Index 0 has to be Draft, the tag being filtered by. If Unused came first, the filter would
  // survive the deletion and the checks below would fail.
  tags::DeleteTagDialog* question = tags::showDeleteTagDialog(manager, tagsBloc, tagState().tags[0], panelTheme);
  settle();
  QTest::mouseClick(question->deleteButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(tagState().isFiltering());
  EXPECT_FALSE(panel->tagFilterBar()->clearButton()->isVisibleTo(host.get()));
  EXPECT_THAT(rows(), ElementsAre("f", "g", "d1", "d2"));
  // Escape closes the manager, back to the binder.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(ModalLayer::openOver(panel));
}

TEST_F(BinderTagsTest, AssignTagsIsOfferedForDocumentsAndOpensTheSelectorAtTheRow) {
  const int folder = panel->list()->rowIndexOf("f");
  // rowRect is relative to the list's viewport, while the menu gets its anchor in global
  // coordinates, hence the mapping.
  const QRect folderRow(panel->list()->viewport()->mapToGlobal(panel->list()->rowRect(folder).topLeft()),
                        panel->list()->rowRect(folder).size());
  QMenu* folderMenu = panel->showItemActionsMenu("f", folderRow, folderRow);
  ASSERT_TRUE(folderMenu);
  EXPECT_EQ(folderMenu->findChild<QAction*>(QStringLiteral("tags")), nullptr);
  folderMenu->close();

  const int index = panel->list()->rowIndexOf("d1");
  const QRect row(panel->list()->viewport()->mapToGlobal(panel->list()->rowRect(index).topLeft()),
                  panel->list()->rowRect(index).size());
  QMenu* menu = panel->showItemActionsMenu("d1", row, row);
  ASSERT_TRUE(menu);
  QAction* assign = menu->findChild<QAction*>(QStringLiteral("tags"));
  ASSERT_TRUE(assign);
  EXPECT_EQ(assign->text(), QStringLiteral("Assign Tags"));
  assign->trigger();
  menu->close();
  settle();
  ModalLayer* layer = ModalLayer::openOver(panel);
  ASSERT_TRUE(layer);
  // The expected corner is the row's top left taken back into host coordinates and then clamped to
  // the host's size, so a row near an edge would still match.
  EXPECT_EQ(layer->panelGeometry().topLeft(),
            tags::clampTagSelectorPosition(host->mapFromGlobal(row.topLeft()), host->size()));
  auto* popup = layer->findChild<tags::TagSelectorPopup*>();
  ASSERT_TRUE(popup);
  // A screen reader finds the pop-up in the window's tree, named for what it holds.
  std::function<bool(QAccessibleInterface*, int)> findsAssignTags = [&](QAccessibleInterface* node, int depth) {
    if (!node || depth > 12) return false;
    if (node->text(QAccessible::Name) == QLatin1String("Assign Tags") && node->object() &&
        (node->object() == popup || popup->isAncestorOf(qobject_cast<QWidget*>(node->object())) ||
         qobject_cast<QWidget*>(node->object())->isAncestorOf(popup))) {
      return true;
    }
    for (int i = 0; i < node->childCount(); ++i) {
      if (findsAssignTags(node->child(i), depth + 1)) return true;
    }
    return false;
  };
  EXPECT_TRUE(findsAssignTags(QAccessible::queryAccessibleInterface(host->window()), 0));
  QTest::mouseClick(popup->items()[0], Qt::LeftButton);  // "Draft"
  settle();
  EXPECT_THAT(*tagState().tagIdsOf("d1"), ElementsAre(draft));

  // The context menu is a second way to a row's actions, so it is checked for a folder as well.
  QMenu* context = panel->showContextMenu("g", panel->mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(context);
  EXPECT_EQ(context->findChild<QAction*>(QStringLiteral("tags")), nullptr);
  context->close();
}

// The first state differs from the current one in its error message alone and must not cause a
// rebuild. Tagging d1 afterwards must cause one, which proves that the counter does move.
TEST_F(BinderTagsTest, ADeliveryThatChangesNothingShownRebuildsNothing) {
  const int builds = panel->displayBuilds();
  tags::TagsLoaded same = tagState();
  same.errorMessage = "Failed to rename tag";
  panel->applyTagsState(same);
  EXPECT_EQ(panel->displayBuilds(), builds);
  tagsBloc->add(tags::AddTagToDocumentEvent("d1", draft));
  settle();
  EXPECT_GT(panel->displayBuilds(), builds);
}

}  // namespace
}  // namespace tellwick::projects::testing
