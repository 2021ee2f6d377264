/*
 * Drives the tag dialogs, selector and filter bar with simulated clicks and keys, then compares
 * widgets, bloc state and database rows. A user action travels from a view through the bloc and
 * repository to the tables, and comes back to the views as new bloc state. The fixture's helpers
 * write tags straight through the repository, so a test calls load() before expecting views to
 * show them. Input is followed by settle(), since its effects arrive through the event loop.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/modal_layer.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/data/tag_repository.h"
#include "features/tags/presentation/document_tag_selector.h"
#include "features/tags/presentation/tag_color_circle.h"
#include "features/tags/presentation/tag_dialogs.h"
#include "features/tags/presentation/tag_filter_bar.h"
#include "features/tags/presentation/tag_manager_dialog.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::tags {
namespace {

using tellwick::testing::waitUntil;

// The views over a real database, in a window of their own.
class TagViewsTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A function-local static is built on the first SetUp() and then shared by all tests in the
    // process.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    createTable(db().tags());
    createTable(db().documentTags());
    createTable(db().documentsTable());
    ASSERT_TRUE(db().documentsTable().insert(database::DocumentsTableCompanion::insert("d1", "p", "One")).ok());
    repository = std::make_shared<TagRepository>(db());
    bloc = std::make_shared<TagsBloc>(repository);
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    // A widget reports hasFocus() only in the active window, so the focus checks below depend on
    // this.
    QApplication::setActiveWindow(window.get());
  }
  // The views go first, while the bloc they use is still open. Widgets queued with deleteLater()
  // are flushed too, so none outlives the bloc's closing or the database.
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bloc->close();
    DatabaseTest::TearDown();
  }

  // Returns the new id. A failed insert is recorded without stopping the test and gives an empty
  // id.
  std::string tag(const std::string& name, std::optional<std::string> color = std::nullopt) {
    auto made = repository->createTag(name, color, "p");
    EXPECT_TRUE(made.ok());
    return made.ok() ? made.value().id : std::string();
  }
  void load() {
    bloc->add(LoadTagsEvent("p"));
    settle();
  }
  // Handling one event may post another, hence several passes. processEvents() alone does not
  // carry out deleteLater() here, so deferred deletes are sent explicitly. A pointer to a dialog
  // that has closed may therefore dangle afterwards.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Throws std::bad_variant_access if the bloc is in another state, so call it only after load().
  const TagsLoaded& loaded() const { return std::get<TagsLoaded>(bloc->state()); }
  template <class T>
  T* open() const {
    // A closed dialog can remain a hidden child until it is deleted, so only visible ones count as
    // open.
    for (T* w : window->findChildren<T*>()) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }
  // Counts links of all documents, not just d1.
  int linkRows() { return static_cast<int>(db().documentTags().select().value().size()); }

  ThemeData theme = AppTheme::lightTheme();
  std::shared_ptr<TagRepository> repository;
  std::shared_ptr<TagsBloc> bloc;
  std::unique_ptr<QWidget> window;
};

TEST_F(TagViewsTest, AProjectWithoutTagsOffersToCreateOneAndNamesAreKeptAsTyped) {
  load();
  TagManagerDialog* manager = TagManagerDialog::show(window.get(), bloc, theme);
  settle();
  ASSERT_TRUE(manager->showsEmptyState());
  const auto labels = manager->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [](QLabel* l) { return l->isVisible() && l->text() == QStringLiteral("No tags yet"); }));
  auto* emptyCreate = qobject_cast<QPushButton*>(manager->emptyCreateButton());
  ASSERT_TRUE(emptyCreate && emptyCreate->isVisible());
  EXPECT_EQ(emptyCreate->text(), QStringLiteral("Create Tag"));
  EXPECT_EQ(manager->createButton()->toolTip(), QStringLiteral("Create Tag"));

  QTest::mouseClick(emptyCreate, Qt::LeftButton);
  settle();
  CreateTagDialog* create = open<CreateTagDialog>();
  ASSERT_TRUE(create);
  ASSERT_TRUE(create->nameField()->hasFocus());
  // An empty name keeps the dialog open, silently.
  QTest::keyClick(create->nameField(), Qt::Key_Return);
  // Return and the button are separate ways to submit, and both must refuse the empty name.
  QTest::mouseClick(create->createButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(create->isVisible());
  EXPECT_TRUE(loaded().tags.empty());

  QTest::keyClicks(create->nameField(), QStringLiteral("   "));
  QTest::mouseClick(create->circles()[6], Qt::LeftButton);  // the palette's blue
  QTest::keyClick(create->nameField(), Qt::Key_Return);
  settle();
  EXPECT_EQ(open<CreateTagDialog>(), nullptr);
  const auto rows = db().tags().select().value();
  ASSERT_EQ(rows.size(), 1u);
  // Three spaces count as a name and are stored untrimmed; only a truly empty text is refused.
  EXPECT_EQ(rows[0].name, "   ");
  EXPECT_EQ(rows[0].color, std::optional<std::string>("#1E88E5"));
  // The manager follows the state.
  ASSERT_FALSE(manager->showsEmptyState());
  ASSERT_EQ(manager->tiles().size(), 1u);
  EXPECT_EQ(manager->tiles()[0]->tag().name, "   ");
}

TEST_F(TagViewsTest, RenamingRefusesAnEmptyNameAndDeletingAsksWithCancelFocused) {
  const std::string id = tag("Draft");
  load();
  TagManagerDialog* manager = TagManagerDialog::show(window.get(), bloc, theme);
  settle();
  ASSERT_EQ(manager->tiles().size(), 1u);
  QMenu* menu = manager->tiles()[0]->showMenu();
  settle();
  QStringList entries;
  // Separators become "-", so one comparison checks both the order of the actions and where the
  // divider sits.
  for (QAction* a : menu->actions()) entries << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(entries, (QStringList{"rename", "recolor", "-", "delete"}));
  menu->findChild<QAction*>(QStringLiteral("rename"))->trigger();
  // Triggering an action from code does not close its menu, so it is closed by hand before the
  // dialog receives keys.
  menu->close();
  settle();
  RenameTagDialog* rename = open<RenameTagDialog>();
  ASSERT_TRUE(rename);
  EXPECT_TRUE(rename->nameField()->hasFocus());
  EXPECT_EQ(rename->nameField()->text(), QStringLiteral("Draft"));
  // Clears "Draft" so that Return submits an empty text. The field stays empty after the refusal,
  // and the next typing gives exactly "Final ".
  rename->nameField()->selectAll();
  QTest::keyClick(rename->nameField(), Qt::Key_Backspace);
  QTest::keyClick(rename->nameField(), Qt::Key_Return);
  settle();
  EXPECT_TRUE(rename->isVisible());
  QTest::keyClicks(rename->nameField(), QStringLiteral("Final "));
  QTest::keyClick(rename->nameField(), Qt::Key_Return);
  settle();
  EXPECT_EQ(open<RenameTagDialog>(), nullptr);
  EXPECT_EQ(loaded().tags[0].name, "Final ");

  DeleteTagDialog* question = showDeleteTagDialog(manager, bloc, loaded().tags[0], theme);
  settle();
  EXPECT_EQ(question->text(), QStringLiteral("Delete \"Final \"? It will be removed from all documents."));
  ASSERT_TRUE(question->cancelButton()->hasFocus());
  // Cancel holds the focus, so a stray Return dismisses the question and the tag survives.
  QTest::keyClick(question->cancelButton(), Qt::Key_Return);
  settle();
  EXPECT_EQ(open<DeleteTagDialog>(), nullptr);
  EXPECT_EQ(loaded().tags.size(), 1u);
  // The first question has closed, so a new one is opened and the old pointer is replaced.
  question = showDeleteTagDialog(manager, bloc, loaded().tags[0], theme);
  settle();
  QTest::mouseClick(question->deleteButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(manager->showsEmptyState());
  EXPECT_TRUE(db().tags().select().value().empty());
  (void)id;
}

// Colours are matched as text, not by value: "#e53935" is the same red as "#E53935" yet selects no
// circle.
TEST_F(TagViewsTest, TheColourDialogSelectsOnlyAnExactPaletteText) {
  struct Case {
    const char* name;
    std::optional<std::string> color;
    int selected;  // -1: none
  };
  const Case cases[] = {
      {"no colour", std::nullopt, 0},
      {"the palette's red", std::string("#E53935"), 1},
      {"lower-case digits", std::string("#e53935"), -1},
      {"a colour not in the palette", std::string("#123456"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TagEntity t{"t", "p", "Name", c.color, 0, {}};
    ChooseTagColorDialog dialog(bloc, t, theme);
    // Circle 0 means no colour; the other ten are the palette.
    ASSERT_EQ(dialog.circles().size(), 11u);
    // With -1 no index matches, so all eleven circles must be unselected.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(dialog.circles()[static_cast<std::size_t>(i)]->isSelected(), i == c.selected) << i;
  }
  // The no-colour circle removes the colour.
  tag("Blue", std::string("#1E88E5"));
  load();
  ChooseTagColorDialog* dialog = showChooseTagColorDialog(window.get(), bloc, loaded().tags[0], theme);
  settle();
  // One click both picks and saves, with no confirming step.
  QTest::mouseClick(dialog->circles()[0], Qt::LeftButton);
  settle();
  EXPECT_EQ(loaded().tags[0].color, std::nullopt);
  EXPECT_EQ(db().tags().select().value()[0].color, std::nullopt);
}

// The card is 260 by 360 with a margin of 8. In a 900 by 700 window the largest x is 900 - 260 - 8
// = 632, so 800 becomes 632. In a 200 by 300 area both limits come to -68, and the top-left margin
// of 8 wins.
TEST_F(TagViewsTest, TheSelectorCardStaysEightInsideTheWindow) {
  struct Case {
    const char* name;
    QPoint wanted;
    QPoint expected;
  };
  const QSize area(900, 700);
  const Case cases[] = {
      {"room enough", {100, 120}, {100, 120}},
      {"near the right edge", {800, 120}, {900 - 260 - 8, 120}},
      {"near the bottom edge", {100, 500}, {100, 700 - 360 - 8}},
      {"left of and above the window", {-40, -10}, {8, 8}},
      {"an area smaller than the card", {50, 50}, {8, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The small area is chosen by the case's name, so renaming that case changes what it tests.
    const QSize within = QString(c.name).startsWith("an area") ? QSize(200, 300) : area;
    EXPECT_EQ(clampTagSelectorPosition(c.wanted, within), c.expected);
  }
  tag("Draft");
  load();
  ModalLayer* layer =
      DocumentTagSelector::showAtPosition(window.get(), bloc, "d1", window->mapToGlobal(QPoint(880, 690)), theme);
  settle();
  ASSERT_TRUE(layer);
  // The position is passed in global coordinates and lands in the window's own; (880, 690) is past
  // both limits and becomes (632, 332).
  EXPECT_EQ(layer->panelGeometry().topLeft(), QPoint(900 - 260 - 8, 700 - 360 - 8));
  EXPECT_EQ(layer->panelGeometry().width(), 260);
}

TEST_F(TagViewsTest, TickingThenUntickingLeavesNoLinkAndAPressOutsideCloses) {
  // A project without tags gets no selector.
  load();
  EXPECT_EQ(DocumentTagSelector::showAtPosition(window.get(), bloc, "d1", window->mapToGlobal(QPoint(10, 10)), theme),
            nullptr);
  tag("Draft");
  tag("Act");
  load();
  // The layer may be deleted once it closes; QPointer then turns null, which the last check
  // accepts.
  QPointer<ModalLayer> layer(
      DocumentTagSelector::showAtPosition(window.get(), bloc, "d1", window->mapToGlobal(QPoint(100, 100)), theme));
  settle();
  TagSelectorPopup* popup = open<TagSelectorPopup>();
  ASSERT_TRUE(popup);
  ASSERT_EQ(popup->items().size(), 2u);
  EXPECT_GE(popup->items()[1]->height(), 48);
  // Items do not follow creation order: "Act" was made second but comes first.
  QTest::mouseClick(popup->items()[1], Qt::LeftButton);  // "Draft"
  settle();
  ASSERT_EQ(linkRows(), 1);
  ASSERT_TRUE(popup->items()[1]->isTicked());
  QTest::mouseClick(popup->items()[1], Qt::LeftButton);
  settle();
  EXPECT_EQ(linkRows(), 0);
  // Removing the last link drops the document's entry from the state, so the lookup gives null and
  // not an empty set.
  EXPECT_EQ(loaded().tagIdsOf("d1"), nullptr);
  EXPECT_FALSE(popup->items()[1]->isTicked());
  // Ticking leaves the selector open, so several tags can be changed in one go.
  ASSERT_TRUE(layer && layer->isVisible());
  // The card starts at (100, 100) and reaches at most (360, 460), so this point lies outside it.
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(700, 600));
  settle();
  EXPECT_TRUE(layer.isNull() || !layer->isVisible());
}

TEST_F(TagViewsTest, TheFilterBarTakesNoSpaceWithoutTagsAndClearShowsWhileFiltering) {
  load();
  // Built before any tag exists, the bar must appear later by following the bloc. It is destroyed
  // at the end of the test, before its parent window, which then no longer owns it.
  TagFilterBar bar(bloc, theme, window.get());
  settle();
  EXPECT_FALSE(bar.isVisible());
  const std::string draft = tag("Draft", std::string("#43A047"));
  tag("A very long tag name that will not fit into the chip at all, not even close");
  load();
  settle();
  ASSERT_TRUE(bar.isVisible());
  ASSERT_EQ(bar.chips().size(), 2u);
  EXPECT_FALSE(bar.clearButton()->isVisible());
  // The long name comes first, and its chip is capped at 180 however long the text.
  EXPECT_LE(bar.chips()[0]->width(), 180);
  QTest::mouseClick(bar.chips()[1], Qt::LeftButton);  // "Draft"
  settle();
  EXPECT_TRUE(loaded().activeFilterTagIds->contains(draft));
  ASSERT_TRUE(bar.clearButton()->isVisible());
  EXPECT_TRUE(bar.chips()[1]->isActive());
  QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(loaded().isFiltering());
  EXPECT_FALSE(bar.clearButton()->isVisible());
}

}  // namespace
}  // namespace tellwick::tags
