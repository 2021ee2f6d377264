/*
 * Runs the locations section against a real test database: the list, a single profile and the page
 * for an unknown id, all shown by one wrapper. Tests store locations, open the wrapper with or
 * without an id, act through its widgets and then read the tables with SQL to see what was saved.
 * Routing is replaced by callbacks that only record their calls, so the wrapper stays where it is
 * until a test opens another. Changes from another device are imitated by a second connection
 * writing to the same database file. Dialogs and message bars are searched for among the
 * application's windows, and only visible ones count.
 */
#include "features/locations/presentation/screens/location_profile_wrapper.h"

#include <QApplication>
#include <QClipboard>
#include "core/widgets/suggestion_list.h"
#include <QCompleter>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringListModel>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/icon_button.h"
#include "core/router/page_leave_guard.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"
#include "features/cross_references/presentation/cross_reference_panel.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "core/widgets/entity_card_view.h"
#include "features/locations/presentation/screens/locations_list_screen.h"
#include "features/locations/presentation/widgets/qob_location_section.h"
#include "platform/fonts/font_registry.h"
#include "platform/image/image_cache.h"
#include "ui/worldbuilding/library_test.h"

namespace tellwick::locations {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;
using F = LocationProfileScreen::Field;

// Holds what the wrapper's callbacks read and record. Tests change look_, tabletop_ and
// remembered_ to steer the page, and read opened_, replacedBy_ and pops_ to see where it wanted to
// go.
class LocationsSectionTest : public tellwick::testing::WorldbuildingLibraryTest {
 protected:
  void SetUp() override {
    // The base class has to run first, because the repositories below take the database it opens.
    WorldbuildingLibraryTest::SetUp();
    addRootFolder("places", "Locations");
    repository_ = std::make_shared<LocationRepositoryImpl>(*db_);
    boards_ = std::make_shared<idea_boards::IdeaBoardRepository>(*db_);
    images_ = std::make_shared<ImageCache>(QStringList{path()});
  }
  void TearDown() override {
    // Dialogs are windows of their own, and one left open could be found by name in a later test.
    // If destroying the wrapper removes a dialog first, Qt drops its pending deletion.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QDialog*>(w)) w->deleteLater();
    }
    // The page goes before the base class takes down the library, so nothing on screen is still
    // using the database.
    wrapper_.reset();
    WorldbuildingLibraryTest::TearDown();
  }

  // Without an id the wrapper shows the list. With one it shows that profile, or the not-found
  // page when no row has the id. The returned reference lasts until the next call.
  LocationProfileWrapper& open(std::optional<QString> id = std::nullopt, QSize size = {1000, 760}) {
    // The old wrapper is destroyed before the new one is built, so two pages never answer the same
    // database change or share the callbacks.
    wrapper_.reset();
    LocationWrapperServices services;
    services.section.locations = repository_;
    // Reads the flag when called, so a test sets tabletop_ before opening the page.
    services.section.readTabletop = [this](const std::string&) -> Result<bool, std::string> { return tabletop_; };
    services.boards = boards_;
    services.images = images_;
    // The look is fetched through this call rather than passed once, which lets a test change
    // look_ while the page is open.
    services.theme = [this] { return look_; };
    services.routing.open = [this](const std::string& target) { opened_.push_back(target); };
    services.routing.replaceWith = [this](const std::string& target) { replacedBy_.push_back(target); };
    services.routing.pop = [this] { ++pops_; };
    services.routing.remembered = [this] { return remembered_; };
    services.routing.forget = [this] { remembered_.reset(); };
    services.crossReferences = [this](const std::string& locationId, QWidget* parent) -> QWidget* {
      // The panel is given its parent on creation, so Qt deletes it together with the page.
      return new cross_references::CrossReferencePanel(locationId, cross_references::CrossReferenceEntityType::location,
                                                       "p", std::make_shared<cross_references::CrossReferenceRepository>(*db_),
                                                       AppTheme::lightTheme(), {}, parent);
    };
    wrapper_ = std::make_unique<LocationProfileWrapper>("p", std::move(id), std::move(services));
    wrapper_->resize(size);
    wrapper_->show();
    // Loading ends after the constructor returns. Waiting here lets tests use the page at once.
    // The check is not fatal, because this function has to return a reference.
    EXPECT_TRUE(waitUntil([&] { return wrapper_->shownPage() != "loading"; }));
    return *wrapper_;
  }
  // Returns the entity as the repository gives it back, ready to be changed and passed to
  // updateLocation. If creation fails, that is reported and the local copy is returned.
  LocationEntity add(const std::string& id, const std::string& name, const std::string& type = "other") {
    LocationEntity l;
    l.id = id;
    l.projectId = "p";
    l.name = name;
    l.type = type;
    l.createdAt = l.updatedAt = DateTime::now();
    auto made = repository_->createLocation(l);
    EXPECT_TRUE(made.ok());
    return made.ok() ? made.value() : l;
  }
  // Usable only while a profile is showing; on the list or not-found page there is no profile
  // screen to dereference.
  LocationProfileScreen& profile() { return *wrapper_->profileScreen(); }
  // Looks in the wrapper's own window first and then in the others, such as dialogs. An empty
  // string means that no bar is visible, and one test uses that to prove silence.
  QString snackText() const {
    for (AppSnackBar* bar : wrapper_->window()->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar->text();
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
      for (AppSnackBar* bar : top->findChildren<AppSnackBar*>()) {
        if (bar->isVisible()) return bar->text();
      }
    }
    return {};
  }
  // A bar from an earlier step may still be showing, and snackText could return it instead of the
  // new one. Hiding them all makes the next message certain to be new.
  void clearSnacks() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      for (AppSnackBar* bar : top->findChildren<AppSnackBar*>()) bar->hide();
    }
  }
  // A dialog that was closed but not yet deleted is still listed, so visibility decides. Callers
  // can therefore wait for null to know that it has closed.
  QDialog* dialog(const QString& name) const {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QDialog*>(top); d && d->objectName() == name && d->isVisible()) return d;
      for (QDialog* d : top->findChildren<QDialog*>(name)) {
        if (d->isVisible()) return d;
      }
    }
    return nullptr;
  }
  // Matches the whole text or the first line of a two-line button, so "River" finds
  // "River\nOutdoor". The line break in the comparison keeps it from also finding a name such as
  // "Riverside".
  template <class Button>
  static Button* button(QWidget* in, const QString& text) {
    for (Button* b : in->findChildren<Button*>()) {
      if (b->text() == text || b->text().startsWith(text + "\n")) return b;
    }
    return nullptr;
  }
  std::string text(const std::string& sql) {
    auto row = connection_->selectOne(sql);
    if (!row.ok() || !row.value()) return "<none>";
    return row.value()->at(0).isNull() ? "NULL" : row.value()->at(0).asText();
  }

  std::shared_ptr<LocationRepositoryImpl> repository_;
  std::shared_ptr<idea_boards::IdeaBoardRepository> boards_;
  std::shared_ptr<ImageCache> images_;
  std::unique_ptr<LocationProfileWrapper> wrapper_;
  ThemeData look_ = AppTheme::lightTheme();
  bool tabletop_ = false;
  std::vector<std::string> opened_;
  std::vector<std::string> replacedBy_;
  int pops_ = 0;
  // The location id the app would return to later. The wrapper can read it and clear it, but not
  // set it.
  std::optional<QString> remembered_;
};

TEST_F(LocationsSectionTest, AnEmptyListInvitesTheFirstLocationAndOtherWritersShowWithoutALoadingPage) {
  LocationProfileWrapper& w = open();
  ASSERT_EQ(w.shownPage(), "list");
  LocationsListScreen* list = w.listScreen();
  EXPECT_TRUE(list->showsEmptyState());
  QStringList texts;
  for (QLabel* label : list->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("No locations yet"));
  EXPECT_TRUE(texts.contains("Create a location to start building your world."));
  EXPECT_EQ(list->addLocationButton()->text(), "Add Location");

  QTest::mouseClick(list->addLocationButton(), Qt::LeftButton);
  // Adding asks the route to replace the page with the new location's id. The callback only
  // records this, so the list remains on screen for the checks below.
  ASSERT_EQ(replacedBy_.size(), 1u);
  // The id must be a random UUID: version digit 4, and 8, 9, a or b at the start of the fourth
  // group.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                  .match(QString::fromStdString(replacedBy_[0]))
                  .hasMatch());
  EXPECT_EQ(text("SELECT name || '/' || type FROM locations WHERE id = '" + replacedBy_[0] + "'"),
            "New Location/other");
  // The location's document is placed in the root folder that SetUp added, not at the top of the
  // project.
  EXPECT_EQ(text("SELECT d.parent_id FROM documents d JOIN locations l ON l.document_id = d.id"), "places");

  // Another connection stands in for sync.
  connection_->followOtherConnections(std::chrono::milliseconds(10));
  auto other = sql::Database::open(path("library.db"), key_);
  ASSERT_TRUE(other.ok());
  // Written past the repository, so only the watch on other connections can bring this row to the
  // list.
  ASSERT_TRUE(other.value()->execute(
      "INSERT INTO locations (id, project_id, name, type, image_paths_json, connected_location_ids,"
      " scenes_set_here_json, character_ids_json, custom_fields_json, tags_json, created_at, updated_at) VALUES"
      " ('synced', 'p', 'Zed Keep', 'City', '[]', '[]', '[]', '[]', '{}', '[]', '2024-01-01T00:00:00.000Z',"
      " '2024-01-01T00:00:00.000Z')"));
  // Sampled on every try, because a loading page that flashed up briefly would be gone by the time
  // the row arrives.
  bool sawLoading = false;
  ASSERT_TRUE(waitUntil([&] {
    sawLoading = sawLoading || w.shownPage() == "loading";
    return list->locations().size() == 2;
  }));
  EXPECT_FALSE(sawLoading);
  // The type keeps the capital it was stored with; the list does not turn it into "city".
  EXPECT_EQ(list->locations().back().type, "City");
  EXPECT_FALSE(list->showsEmptyState());
  // With rows present, the floating button takes over from the one in the empty state.
  EXPECT_TRUE(list->floatingButton()->isVisible());
}

TEST_F(LocationsSectionTest, ASwitchedLookReachesTheListInPlaceAndKeepsItsScroll) {
  // Thirty cards do not fit in a height of 760, so there is something to scroll.
  for (int i = 0; i < 30; ++i) add("l" + std::to_string(i), "Place " + std::to_string(i));
  LocationProfileWrapper& w = open();
  ASSERT_EQ(w.shownPage(), "list");
  EntityCardView* cards = w.listScreen()->cardView();
  // The scroll range is known only after the cards have been laid out.
  ASSERT_TRUE(waitUntil([&] { return cards->verticalScrollBar()->maximum() > 0; }));
  // Halfway down, so a jump to either end would be noticed.
  cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum() / 2);
  const int scrolled = cards->verticalScrollBar()->value();

  // The root switches the look through the application's palette.
  look_ = AppTheme::darkTheme();
  // Sent straight to the wrapper. The application's real palette stays as it is, so nothing has to
  // be restored for other tests.
  QEvent change(QEvent::ApplicationPaletteChange);
  QCoreApplication::sendEvent(&w, &change);
  QApplication::processEvents();
  // The second round handles work that was posted while the first one ran.
  QApplication::processEvents();
  const ColorScheme& dark = look_.colorScheme;
  QLabel* title = nullptr;
  for (QLabel* l : w.listScreen()->findChildren<QLabel*>()) {
    if (l->text() == "Locations") title = l;
  }
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->palette().color(QPalette::WindowText).rgb(), look_.textTheme.titleLarge.color.rgb());
  const QImage page = w.grab().toImage();
  const qreal dpr = page.devicePixelRatio();
  // The picture is measured in device pixels, so the point is scaled: at a ratio of 2, (4, 200)
  // reads pixel (8, 400). The point lies in the margin left of the cards, where the page's own
  // background shows.
  EXPECT_EQ(page.pixelColor(QPoint(4, 200) * dpr).rgb(), dark.surface.rgb());
  const QImage shown = cards->viewport()->grab().toImage();
  const QRect card = cards->visualRect(cards->indexAt(QPoint(40, 40)));
  ASSERT_TRUE(card.isValid());
  // A point inside the card near its left edge, to see the card's fill and not the page behind it.
  EXPECT_EQ(shown.pixelColor(QPoint(card.left() + 8, card.top() + 36) * dpr).rgb(), dark.surfaceContainerLow.rgb());
  // The list stays where the writer scrolled it.
  EXPECT_EQ(w.shownPage(), "list");
  EXPECT_EQ(cards->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(w.listScreen()->locations().size(), 30u);
}

TEST_F(LocationsSectionTest, DeletingAsksFirstAndForgetsOnlyTheRememberedLocation) {
  // Quotes in the name show that the question prints it unchanged, without escaping.
  add("a", "Ash \"Old\" Vale");
  add("b", "Birch");
  remembered_ = "b";
  LocationProfileWrapper& w = open();
  EntityCardView* cards = w.listScreen()->cardView();
  // The delete button is painted by the card view and is not a widget, so the click goes to the
  // viewport at the place the view reports for row 0.
  QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->deleteButtonRect(0).center());
  ASSERT_TRUE(waitUntil([&] { return dialog("deleteLocationDialog") != nullptr; }));
  QDialog* question = dialog("deleteLocationDialog");
  EXPECT_EQ(question->findChild<QLabel*>("deleteLocationMessage")->text(),
            "Are you sure you want to delete \"Ash \"Old\" Vale\"?");
  button<QPushButton>(question, "Delete")->click();
  ASSERT_TRUE(waitUntil([&] { return w.listScreen()->locations().size() == 1; }));
  // The location deleted was "a", so the remembered "b" has to survive.
  EXPECT_EQ(remembered_, QStringLiteral("b"));

  // Called directly, this deletes without the question. As "b" is the remembered location, it is
  // forgotten as well.
  w.deleteLocation("b");
  EXPECT_EQ(remembered_, std::nullopt);
  EXPECT_TRUE(w.listScreen()->showsEmptyState());

  // A route id no row has.
  remembered_ = "gone/?";
  // The id holds characters with a meaning in a route, and must still lead to the not-found page
  // rather than an error.
  LocationProfileWrapper& missing = open(QStringLiteral("gone/?"));
  EXPECT_EQ(missing.shownPage(), "notFound");
  QTest::mouseClick(missing.goBackButton(), Qt::LeftButton);
  EXPECT_EQ(pops_, 1);
  // Going back also forgets the id, or the app would return to the missing location.
  EXPECT_EQ(remembered_, std::nullopt);
}

TEST_F(LocationsSectionTest, TheTypeFieldSuggestsByTheRuleAndTheIconIsCaseSensitive) {
  add("c", "Capital", "City");
  LocationProfileWrapper& w = open(QStringLiteral("c"));
  ASSERT_EQ(w.shownPage(), "profile");
  LocationProfileScreen& p = profile();
  EXPECT_EQ(p.findChild<QLabel*>("typeValue")->text(), "City");
  p.toggleEdit();
  // Edit mode keeps the field's label; suggestions wait for typing.
  EXPECT_TRUE(p.typeHeader()->isVisible());
  EXPECT_FALSE(p.typeSuggestions()->isVisible());
  // Moves the cursor to the end without selecting. Backspace then removes only the "y", and typing
  // it again gives "City" through real key presses, which is what suggestions wait for.
  p.typeField()->end(false);
  QTest::keyClick(p.typeField(), Qt::Key_Backspace);
  QTest::keyClicks(p.typeField(), "y");
  // The typed "City" brings up both the lower-case suggestion and the spelling already used in
  // this project, while "ci" below brings up only the lower-case one.
  EXPECT_EQ(p.typeSuggestions()->suggestions(), (QStringList{"city", "City"}));
  p.typeField()->clear();
  QTest::keyClicks(p.typeField(), "ci");
  EXPECT_EQ(p.typeSuggestions()->suggestions(), QStringList{"city"});
  EXPECT_TRUE(p.hasUnsavedChanges());
  // Listed in the page, not in a window of its own that would take the next click.
  ASSERT_TRUE(p.typeSuggestions()->isVisible());
  EXPECT_FALSE(p.typeSuggestions()->isWindow());
  // List items are drawn in the viewport, so the click is aimed at the item's rectangle there.
  QTest::mouseClick(p.typeSuggestions()->viewport(), Qt::LeftButton, {},
                    p.typeSuggestions()->visualItemRect(p.typeSuggestions()->item(0)).center());
  EXPECT_EQ(p.typeField()->text(), "city");
  EXPECT_FALSE(p.typeSuggestions()->isVisible());
  QTest::keyClick(p.typeField(), Qt::Key_Backspace);
  ASSERT_TRUE(p.typeSuggestions()->isVisible());
  // The save button must take this click directly, even though the suggestions are open.
  QTest::mouseClick(p.editButton(), Qt::LeftButton);  // Save, while suggestions show
  EXPECT_FALSE(p.isEditing());
  // The text is stored just as typed, "cit". Only the label in view mode capitalises it to "Cit".
  EXPECT_EQ(text("SELECT type FROM locations WHERE id = 'c'"), "cit");
  EXPECT_EQ(p.findChild<QLabel*>("typeValue")->text(), "Cit");
}

TEST_F(LocationsSectionTest, EditModeSavesOnEveryReturnAndTheTitleFollowsOnlyASave) {
  LocationEntity mill = add("m", "Mill");
  mill.description = "Old wheel";
  ASSERT_TRUE(repository_->updateLocation(mill));
  LocationProfileWrapper& w = open(QStringLiteral("m"));
  LocationProfileScreen& p = profile();
  // The stored time is the proof of a save, because the next edit changes no field.
  const std::string before = text("SELECT updated_at FROM locations WHERE id = 'm'");
  // Gives the clock time to move on, so a second save cannot carry the same timestamp.
  QTest::qWait(5);
  p.toggleEdit();
  // Leaving edit mode saves even when nothing was changed, so updated_at moves and the message
  // appears.
  p.toggleEdit();
  EXPECT_EQ(snackText(), "Location saved");
  EXPECT_NE(text("SELECT updated_at FROM locations WHERE id = 'm'"), before);

  p.toggleEdit();
  p.setFieldText(F::description, {});
  p.lineField(F::name)->setText("Mill House");
  // The title shows the stored name and not the typed one, so it stays "Mill" until the save.
  EXPECT_EQ(p.titleLabel()->text(), "Mill");
  p.toggleEdit();
  EXPECT_EQ(p.titleLabel()->text(), "Mill House");
  // An emptied text is stored as NULL, not as an empty string.
  EXPECT_EQ(text("SELECT description FROM locations WHERE id = 'm'"), "NULL");
  // Leaves time for the saved row to come back through the watch, which must not put the old
  // description back into the field.
  QTest::qWait(30);
  EXPECT_EQ(p.fieldText(F::description), "");
  EXPECT_FALSE(p.isEditing());

  // A tag added in edit mode counts as unsaved: leaving asks first.
  p.toggleEdit();
  p.addTag();
  QDialog* tagDialog = dialog("addTagDialog");
  ASSERT_TRUE(tagDialog);
  button<QPushButton>(tagDialog, "Add")->click();
  EXPECT_TRUE(dialog("addTagDialog"));  // empty: stays open
  // The tag keeps its outer spaces, as the check on the working copy shows.
  tagDialog->findChild<QLineEdit*>("tagField")->setText(" draft ");
  button<QPushButton>(tagDialog, "Add")->click();
  EXPECT_THAT(p.workingCopy().tags, ElementsAre(" draft "));
  EXPECT_TRUE(p.hasUnsavedChanges());
  QTest::mouseClick(p.findChild<IconButton*>("locationBack"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return dialog("unsavedChangesDialog") != nullptr; }));
  // The back arrow has only raised the question so far; the route is popped once "Discard" is
  // chosen.
  EXPECT_EQ(pops_, 0);
  button<QPushButton>(dialog("unsavedChangesDialog"), "Discard")->click();
  EXPECT_EQ(pops_, 1);
  (void)w;
}

TEST_F(LocationsSectionTest, TheSaveKeySavesInEditModeAsTheSaveButtonDoes) {
  add("m", "Mill");
  open(QStringLiteral("m"));
  // Keys reach the shortcuts of the active window only.
  wrapper_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(wrapper_.get()));
  LocationProfileScreen& p = profile();
  // The key goes to a widget inside the window, and the shortcut has to do nothing in view mode.
  QTest::keyClick(p.editButton(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(p.isEditing());  // in view mode it neither edits nor saves
  p.toggleEdit();
  QLineEdit* name = p.lineField(F::name);
  name->setFocus();
  name->selectAll();
  QTest::keyClicks(name, "Mill House");
  // Pressed while the name field has the focus, so the shortcut must work from inside a text field
  // and save what was just typed.
  QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(p.isEditing());
  EXPECT_EQ(snackText(), "Location saved");
  EXPECT_EQ(text("SELECT name FROM locations WHERE id = 'm'"), "Mill House");
}

TEST_F(LocationsSectionTest, TheGalleryHandsOnThePrimaryAndFitsItsColumnsToTheWidth) {
  LocationEntity l = add("g", "Gallery");
  // Only the paths matter here: the test writes no image files, and the gallery still lays out its
  // columns.
  l.imagePaths = {path("a.png").toStdString(), path("b.png").toStdString(), path("c.png").toStdString()};
  l.primaryImagePath = l.imagePaths[0];
  ASSERT_TRUE(repository_->updateLocation(l));
  // At a width of 500 the gallery fits two columns, and at 1600 below it fits four.
  open(QStringLiteral("g"), {500, 700});
  LocationProfileScreen& p = profile();
  p.showTab(2);
  QApplication::processEvents();
  EXPECT_EQ(p.galleryColumns(), 2);
  p.toggleEdit();
  p.removeImage(l.imagePaths[0]);
  // When the primary image is removed, the next one in the list takes its place. This changes only
  // the working copy, so it counts as unsaved.
  EXPECT_EQ(p.workingCopy().primaryImagePath, l.imagePaths[1]);
  EXPECT_TRUE(p.hasUnsavedChanges());
  wrapper_->resize(1600, 800);
  QApplication::processEvents();
  EXPECT_EQ(p.galleryColumns(), 4);
}

TEST_F(LocationsSectionTest, LinksConnectLocationsAndBoards) {
  LocationEntity home = add("h", "Home", "town");
  // Points to an id that no row has, as a link would after its target was deleted.
  home.connectedLocationIds = {"deleted"};
  ASSERT_TRUE(repository_->updateLocation(home));
  add("r", "River", "outdoor");
  LocationProfileWrapper& w = open(QStringLiteral("h"));
  LocationProfileScreen& p = profile();
  EXPECT_THAT(p.connectionRows(), ElementsAre("Unknown location"));
  // A row without a known location can still be pressed, and the route gets the stored id
  // unchanged.
  p.pressConnection(0);
  EXPECT_THAT(opened_, ElementsAre("deleted"));

  p.toggleEdit();
  // Returns the dialog it opened, or null when there is nothing to offer, which is checked further
  // down.
  ASSERT_TRUE(p.addConnectedLocation());
  QDialog* choose = dialog("addConnectionDialog");
  ASSERT_TRUE(choose);
  // Its type printed as everywhere else, capitalised.
  EXPECT_EQ(button<QToolButton>(choose, "River")->text(), "River\nOutdoor");
  button<QToolButton>(choose, "River")->click();
  // The new link is added behind the unknown one, which is kept rather than dropped.
  EXPECT_THAT(p.workingCopy().connectedLocationIds, ElementsAre("deleted", "r"));
  EXPECT_THAT(p.connectionRows(), ElementsAre("Unknown location", "River\nOutdoor"));
  // Home cannot be linked to itself and River is already linked, so no choice is left and a
  // message appears instead of a dialog.
  EXPECT_EQ(p.addConnectedLocation(), nullptr);
  EXPECT_EQ(snackText(), "No other locations available");

  auto board = boards_->createBoard("p", "Plot Web");
  ASSERT_TRUE(board);
  ASSERT_TRUE(p.attachBoard());
  button<QToolButton>(dialog("linkBoardDialog"), "Plot Web")->click();
  // The link is written when the board is chosen, without waiting for the profile to be saved.
  EXPECT_EQ(text("SELECT entity_type || '/' || entity_id FROM idea_board_links"), "location/h");
  ASSERT_EQ(p.linkedBoards().size(), 1u);
  clearSnacks();
  EXPECT_EQ(p.attachBoard(), nullptr);
  EXPECT_EQ(snackText(), "No boards available to link.");
  // Removing the chip in edit mode unlinks at once.
  for (QAbstractButton* del : p.linksTab()->findChildren<QAbstractButton*>("chipDelete")) {
    // Several chips may be present, and their delete buttons share one object name. The accessible
    // name tells which board each removes.
    if (del->accessibleName() == "Remove Plot Web") del->click();
  }
  EXPECT_EQ(text("SELECT COUNT(*) FROM idea_board_links"), "0");
  EXPECT_TRUE(p.linkedBoards().empty());
  (void)w;
}

// The route asks the page before taking it away: the profile's question
// holds it while edits are unsaved, and a page without them agrees at once.
TEST_F(LocationsSectionTest, ThePageAsksBeforeTheRouteLeavesItWithUnsavedEdits) {
  add("m", "Mill");
  LocationProfileWrapper& w = open(QStringLiteral("m"));
  PageLeaveGuard* guard = leaveGuardOf(&w);
  // The guard found for the page must be the wrapper itself, since it alone knows which page is
  // showing.
  ASSERT_EQ(guard, static_cast<PageLeaveGuard*>(&w));
  int left = 0;
  // With nothing unsaved, the callback runs before requestLeave returns, so the count can be
  // checked without waiting.
  guard->requestLeave([&] { ++left; });
  EXPECT_EQ(left, 1);

  LocationProfileScreen& p = profile();
  p.toggleEdit();
  p.lineField(F::name)->setText("Mill House");
  guard->requestLeave([&] { ++left; });
  ASSERT_TRUE(waitUntil([&] { return dialog("unsavedChangesDialog") != nullptr; }));
  guard->requestLeave([&] { ++left; });  // the open question is not asked twice
  button<QPushButton>(dialog("unsavedChangesDialog"), "Cancel")->click();
  ASSERT_TRUE(waitUntil([&] { return dialog("unsavedChangesDialog") == nullptr; }));
  // Cancel drops both waiting requests: neither callback ran, and the count stays at 1.
  EXPECT_EQ(left, 1);
  EXPECT_EQ(p.lineField(F::name)->text(), "Mill House");
  EXPECT_TRUE(p.hasUnsavedChanges());

  guard->requestLeave([&] { ++left; });
  ASSERT_TRUE(waitUntil([&] { return dialog("unsavedChangesDialog") != nullptr; }));
  button<QPushButton>(dialog("unsavedChangesDialog"), "Discard")->click();
  // Only the request made after Cancel is carried out. Had the two earlier ones been kept, the
  // count would be 4.
  EXPECT_EQ(left, 2);
  EXPECT_EQ(text("SELECT name FROM locations WHERE id = 'm'"), "Mill");
  // Discarded: the route's own ask after the back arrow finds nothing to lose.
  guard->requestLeave([&] { ++left; });
  EXPECT_EQ(left, 3);
  // The guard only gives permission. Leaving is left to whoever asked, so the wrapper does not pop
  // the route itself.
  EXPECT_EQ(pops_, 0);

  // The list holds nothing unsaved.
  LocationProfileWrapper& list = open();
  leaveGuardOf(&list)->requestLeave([&] { ++left; });
  EXPECT_EQ(left, 4);
}

// The Cross-References tab lists what refers to the location, and a row is
// an item to open.
TEST_F(LocationsSectionTest, TheCrossReferencesTabListsWhatRefersToTheLocation) {
  add("m", "Mill");
  LocationEntity river = add("r", "River", "outdoor");
  // The link is stored with River alone, and Mill's page has to find it from the other side.
  river.connectedLocationIds = {"m"};
  ASSERT_TRUE(repository_->updateLocation(river));
  open(QStringLiteral("m"));
  LocationProfileScreen& p = profile();
  p.showTab(4);
  auto* panel = p.findChild<cross_references::CrossReferencePanel*>();
  ASSERT_NE(panel, nullptr);
  // The panel looks up its references after the tab is shown, so its tiles are read only in the
  // result phase.
  ASSERT_TRUE(waitUntil([&] { return panel->phase() == cross_references::CrossReferencePanel::Phase::result; }));
  ASSERT_EQ(panel->tiles().size(), 1u);
  EXPECT_EQ(panel->tiles().front()->item().id, "r");
  EXPECT_EQ(panel->tiles().front()->item().label, "River");
  EXPECT_TRUE(panel->isVisible());
}

TEST_F(LocationsSectionTest, AStoredVersionRefillsSilentlyOrIsOfferedOverTypedChanges) {
  add("k", "Keep");
  connection_->followOtherConnections(std::chrono::milliseconds(10));
  auto other = sql::Database::open(path("library.db"), key_);
  ASSERT_TRUE(other.ok());
  LocationProfileWrapper& w = open(QStringLiteral("k"));
  LocationProfileScreen& p = profile();

  // A date far in the future makes this version newer than anything this test saves itself.
  ASSERT_TRUE(other.value()->execute(
      "UPDATE locations SET history = 'Remote one', updated_at = '2999-01-01T00:00:00.000Z' WHERE id = 'k'"));
  ASSERT_TRUE(waitUntil([&] { return p.fieldText(F::history) == "Remote one"; }));
  // Nothing had been typed, so the fields are refilled without a message.
  EXPECT_EQ(snackText(), "");

  p.toggleEdit();
  // The typed note differs from the field changed remotely, so the page must offer the new version
  // although the two edits do not touch the same text.
  p.setFieldText(F::notes, "typed");
  ASSERT_TRUE(p.hasUnsavedChanges());
  ASSERT_TRUE(other.value()->execute(
      "UPDATE locations SET history = 'Remote two', updated_at = '2999-06-01T00:00:00.000Z' WHERE id = 'k'"));
  ASSERT_TRUE(waitUntil([&] { return snackText().startsWith("Another device updated"); }));
  EXPECT_EQ(snackText(),
            "Another device updated \"Keep\". Click Reload to accept their changes, or save to keep yours.");
  EXPECT_EQ(p.fieldText(F::notes), "typed");
  // The wrapper's state already holds the new version while the form still shows the old one.
  // Accepting it replaces every field, so the typed note is lost, but edit mode stays on.
  p.acceptRemoteVersion(*w.state().location());
  EXPECT_EQ(p.fieldText(F::history), "Remote two");
  EXPECT_EQ(p.fieldText(F::notes), "");
  EXPECT_TRUE(p.isEditing());
  EXPECT_FALSE(p.hasUnsavedChanges());
}

TEST_F(LocationsSectionTest, ATabletopLocationShowsItsModuleIdAndLocksItAtTheFirstSave) {
  tabletop_ = true;
  LocationEntity mill = add("o", "Old Mill");
  LocationProfileWrapper& w = open(QStringLiteral("o"));
  LocationProfileScreen& p = profile();
  QobLocationSection* card = p.moduleSection();
  ASSERT_TRUE(card->isVisibleTo(&p));
  // Until it is saved, the id is worked out from the name: "Old Mill" becomes "loc_old_mill".
  EXPECT_EQ(card->shownId(), "loc_old_mill");
  EXPECT_EQ(card->chip()->property("iconName").toString(), "lock_open");
  EXPECT_EQ(card->chip()->toolTip(), "Will be persisted on next save - click to copy");

  p.toggleEdit();
  // A save without any edit is enough to write the id into the custom fields, and the chip changes
  // from open lock to closed.
  p.toggleEdit();
  EXPECT_EQ(text("SELECT custom_fields_json FROM locations WHERE id = 'o'"), R"({"ymraEntityId":"loc_old_mill"})");
  EXPECT_EQ(card->chip()->property("iconName").toString(), "lock");
  EXPECT_EQ(card->chip()->toolTip(), "Persisted - click to copy");
  p.toggleEdit();
  p.lineField(F::name)->setText("Grey Mill");
  p.toggleEdit();
  // After the first save the id no longer follows the name. Otherwise it would now be
  // "loc_grey_mill", and anything using the old id would lose the location.
  EXPECT_EQ(card->shownId(), "loc_old_mill");

  card->chip()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "loc_old_mill");
  EXPECT_EQ(snackText(), "Entity ID copied");

  // A novel project adds no key.
  tabletop_ = false;
  add("n", "Novel Mill");
  // A new wrapper is opened, so that the page is built with the flag off.
  open(QStringLiteral("n"));
  EXPECT_FALSE(profile().moduleSection()->isVisibleTo(&profile()));
  profile().toggleEdit();
  profile().toggleEdit();
  EXPECT_EQ(text("SELECT custom_fields_json FROM locations WHERE id = 'n'"), "{}");
  (void)w;
  (void)mill;
}

}  // namespace
}  // namespace tellwick::locations
