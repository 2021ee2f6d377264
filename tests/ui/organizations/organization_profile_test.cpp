/*
 * Drives the organization list, profile and error pages as real widgets over a test database and
 * checks both what they show and what is stored. The page tests seed rows through the repository,
 * open a wrapper whose services are callbacks into the fixture, act by clicks, keys or direct
 * calls, then read the widgets or query the table with raw SQL. A save is visible in the store at
 * once, but the page hears of store changes later, so those results are awaited. Writes from
 * another device are imitated by a second connection to the same file. The last two tests need no
 * database and check the module id rules alone.
 */
#include "features/organizations/presentation/screens/organization_profile_wrapper.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/widgets/entity_card_view.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/router/page_leave_guard.h"
#include "features/characters/presentation/widgets/qob_character_section.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"
#include "features/cross_references/presentation/cross_reference_panel.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/organizations/presentation/widgets/module_id_card.h"
#include "features/organizations/presentation/widgets/qob_organization_section.h"
#include "platform/fonts/font_registry.h"
#include "ui/worldbuilding/library_test.h"

namespace tellwick::organizations {
namespace {

using Field = OrganizationProfileScreen::Field;
using tellwick::testing::waitUntil;

// Holds one open page at a time and the state its callbacks read or write: tests change look_ and
// tabletop_ to steer the page, and read opened_ and left_ to see where it tried to navigate.
class OrganizationProfileTest : public tellwick::testing::WorldbuildingLibraryTest {
 protected:
  void SetUp() override {
    WorldbuildingLibraryTest::SetUp();
    // The repository is built on the database that the base SetUp opens, so the base has to run
    // first.
    repo_ = std::make_shared<OrganizationRepositoryImpl>(*db_);
  }
  void TearDown() override {
    // The page goes first: it holds a repository that refers to *db_ and callbacks that capture
    // this fixture, and the base teardown comes after it.
    page_.reset();
    WorldbuildingLibraryTest::TearDown();
  }

  // Stores an organization in project "p" and returns it as stored. The fill callback runs after
  // the defaults, so it can override any of them. A refused insert fails the test but still
  // returns the unsaved entity, so the caller runs on.
  OrganizationEntity add(const std::string& id, const std::string& name,
                         const std::function<void(OrganizationEntity&)>& fill = {}) {
    OrganizationEntity o;
    o.id = id;
    o.projectId = "p";
    o.name = name;
    o.createdAt = o.updatedAt = DateTime::now();
    if (fill) fill(o);
    auto made = repo_->createOrganization(o);
    EXPECT_TRUE(made.ok());
    return made.ok() ? made.value() : o;
  }

  // Builds a page in place of the current one and returns once it has finished loading. No id asks
  // for the list, an id for that profile. References from an earlier call, to the wrapper or its
  // profile, are dead after the next call, because page_ owns the only copy.
  OrganizationProfileWrapper& open(std::optional<QString> id, int width = 1000) {
    OrganizationProfileWrapperServices services;
    services.organizations = repo_;
    // Read when the page asks, so a test must set tabletop_ before it calls open().
    services.isTabletopProject = [this](const std::string&) { return tabletop_; };
    // The theme is fetched through this callback, so a test can change look_ under a page that is
    // already open.
    services.theme = [this] { return look_; };
    // Navigation is recorded instead of carried out: the page stays in place after asking to open
    // another organization or to leave.
    services.openOrganization = [this](const std::string& id) { opened_.push_back(id); };
    services.leave = [this] { ++left_; };
    // The panel is handed back as a raw pointer and is owned by the parent widget given to it.
    services.crossReferences = [this](const std::string& organizationId, QWidget* parent) -> QWidget* {
      return new cross_references::CrossReferencePanel(
          organizationId, cross_references::CrossReferenceEntityType::organization, "p",
          std::make_shared<cross_references::CrossReferenceRepository>(*db_), AppTheme::lightTheme(), {}, parent);
    };
    page_ = std::make_unique<OrganizationProfileWrapper>("p", std::move(id), std::move(services));
    page_->resize(width, 800);
    page_->show();
    EXPECT_TRUE(waitUntil([&] { return !page_->isLoading(); }));
    return *page_;
  }
  // The page name is checked first, so that a test which landed on the list or the error page says
  // so before the profile is used.
  OrganizationProfileScreen& profile() {
    EXPECT_EQ(page_->shownPage(), "profile");
    return *page_->profile();
  }
  // Reads the first column of the first row as text. SQL NULL comes back as "<null>", which keeps
  // it apart from an empty string; a failed query and an empty result both give "<no row>".
  std::string column(const std::string& sql) {
    auto row = connection_->selectOne(sql);
    if (!row.ok() || !row.value()) return "<no row>";
    return row.value()->at(0).isNull() ? "<null>" : row.value()->at(0).asText();
  }
  // Text of the first visible snack bar in the page's window, or an empty string. Hidden bars are
  // skipped, since an earlier one may still be among the children.
  QString snackText() const {
    for (AppSnackBar* bar : page_->window()->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar->text();
    }
    return {};
  }
  // Each card as "name|type".
  QStringList cards() const {
    QStringList out;
    QAbstractItemModel* model = page_->list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, 0);
      out << index.data().toString() + "|" + index.data(EntityCardView::kSubtitleRole).toString();
    }
    return out;
  }
  // count(*) yields a row even when nothing matches, so an empty project gives 0 and not "<no
  // row>".
  int stored() { return std::stoi(column("SELECT count(*) FROM organizations WHERE project_id = 'p'")); }
  // Asks for a visible dialog, because one that was answered can remain a child of the window for
  // a while; callers wait for nullptr to know that it has closed.
  QDialog* unsavedDialog() const {
    for (QDialog* d : page_->window()->findChildren<QDialog*>("unsavedChangesDialog")) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  }
  // Finds a button by its exact text and gives nullptr if there is none, so a changed label shows
  // up as a missing button.
  static QPushButton* button(QDialog* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  }
  // What a Links section shows: chip names, or the texts of its labels.
  QStringList section(const QString& title) {
    // Each section widget carries its title as object name. A missing section gives "<absent>",
    // which differs from a section that is there and says "None".
    QWidget* host = page_->profile()->linksPage()->findChild<QWidget*>(title);
    if (!host) return {"<absent>"};
    QStringList out;
    // Goes through direct children only, so labels nested inside a chip are not listed as texts of
    // their own.
    for (QObject* child : host->children()) {
      if (auto* chip = qobject_cast<ChoiceChip*>(child)) out << "chip:" + chip->text();
      if (auto* label = qobject_cast<QLabel*>(child)) out << label->text();
    }
    return out;
  }

  std::shared_ptr<OrganizationRepositoryImpl> repo_;
  std::unique_ptr<OrganizationProfileWrapper> page_;
  ThemeData look_ = AppTheme::lightTheme();
  // False is an ordinary project and true a tabletop one; no value means the question could not be
  // answered, which makes the load fail.
  std::optional<bool> tabletop_ = false;
  std::vector<std::string> opened_;
  int left_ = 0;
};

// Covers the list from empty to filled, the two different clicks on a card, and the fallback for
// an id that matches nothing.
TEST_F(OrganizationProfileTest, TheListShowsTheProjectsOrganizationsAndAnUnknownIdFallsBackToIt) {
  OrganizationProfileWrapper& empty = open(std::nullopt);
  EXPECT_EQ(empty.shownPage(), "list");
  EXPECT_EQ(empty.pageTitle()->text(), "Organizations");
  EXPECT_TRUE(empty.messageLabel()->isVisible());
  EXPECT_EQ(empty.messageLabel()->text(), "No organizations yet");

  // Added while the empty page is open: the list has to follow the store without being opened
  // again.
  add("b", "Silver Court", [](OrganizationEntity& o) { o.type = OrganizationType::government; });
  ASSERT_TRUE(waitUntil([&] { return empty.list()->model()->rowCount() == 1; }));
  add("a", "Red Hand", [](OrganizationEntity& o) { o.type = OrganizationType::criminal; });

  OrganizationProfileWrapper& page = open(QStringLiteral("no-such-id"));
  EXPECT_EQ(page.shownPage(), "list");
  EXPECT_EQ(page.pageTitle()->text(), "Organizations");
  // "Red Hand" comes first although it was added second, so row 1 is "Silver Court" with id "b";
  // the clicks below rely on that.
  EXPECT_THAT(cards(), ::testing::ElementsAre("Red Hand|Criminal", "Silver Court|Government"));
  // Pending layout work has to run before item rectangles are asked for, or the click could miss
  // the card.
  QApplication::processEvents();
  const QRect second = page.list()->visualRect(page.list()->model()->index(1, 0));
  QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_THAT(opened_, ::testing::ElementsAre("b"));
  // The card's own delete button asks first; "Delete" removes it from the store and the list.
  QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, page.list()->deleteButtonRect(1).center());
  // Still the single entry from the click before: pressing delete must not also open the card.
  EXPECT_THAT(opened_, ::testing::ElementsAre("b"));
  QDialog* asked = page.window()->findChild<QDialog*>("deleteOrganizationDialog");
  ASSERT_NE(asked, nullptr);
  ASSERT_NE(button(asked, "Delete"), nullptr);
  button(asked, "Delete")->click();
  // The row is gone from the store as soon as the button is clicked, while the list catches up
  // later and is awaited.
  EXPECT_EQ(stored(), 1);
  ASSERT_TRUE(waitUntil([&] { return cards() == QStringList{"Red Hand|Criminal"}; }));
}

TEST_F(OrganizationProfileTest, ASwitchedLookReachesTheListPageInPlace) {
  add("a", "Red Hand");
  add("b", "Silver Court");
  OrganizationProfileWrapper& page = open(std::nullopt);
  ASSERT_EQ(page.list()->model()->rowCount(), 2);
  QApplication::processEvents();
  // The second row is made current so that a rebuilt or reset list would show itself by losing it.
  page.list()->setCurrentIndex(page.list()->model()->index(1, 0));

  // The root switches the look through the application's palette.
  look_ = AppTheme::darkTheme();
  QEvent change(QEvent::ApplicationPaletteChange);
  // sendEvent delivers at once, so the page has seen the change before the next line; the two
  // rounds of processEvents then let the posted follow-up work run.
  QCoreApplication::sendEvent(&page, &change);
  QApplication::processEvents();
  QApplication::processEvents();
  const ColorScheme& dark = look_.colorScheme;
  EXPECT_EQ(page.pageTitle()->palette().color(QPalette::WindowText).rgb(), look_.textTheme.titleLarge.color.rgb());
  // Checking the painted pixels catches a background that kept the old colour even though the
  // palettes were updated.
  const QImage shown = page.grab().toImage();
  // The image is measured in device pixels, so its height is divided by the ratio, the point
  // chosen in logical pixels, and the result scaled back. At ratio 2 an 800 high page gives 1600
  // rows: 1600 / 2 - 4 = 796, and (4, 796) becomes (8, 1592), just inside the bottom left corner.
  EXPECT_EQ(shown.pixelColor(QPoint(4, shown.height() / shown.devicePixelRatio() - 4) * shown.devicePixelRatio()).rgb(),
            dark.surface.rgb());
  const QRect first = page.list()->visualRect(page.list()->model()->index(0, 0));
  const QImage cardsShown = page.list()->viewport()->grab().toImage();
  // Four pixels below the card's top edge, at its middle, samples the card's own fill and not the
  // page behind it.
  EXPECT_EQ(cardsShown.pixelColor(QPoint(first.center().x(), first.top() + 4) * cardsShown.devicePixelRatio()).rgb(),
            dark.surfaceContainerLow.rgb());
  // The list and the writer's place in it stay.
  EXPECT_EQ(page.shownPage(), "list");
  ASSERT_EQ(page.list()->model()->rowCount(), 2);
  EXPECT_EQ(cards().at(1), "Silver Court|Other");
  EXPECT_EQ(page.list()->currentIndex().row(), 1);
}

// Follows a new organization from draft to stored profile. Back behaves differently on each side
// of the first save: a draft returns to the list inside the same page, a stored profile asks the
// route to leave.
TEST_F(OrganizationProfileTest, AddOrganizationStoresNothingUntilSavedAndBackLeavesNothingBehind) {
  OrganizationProfileWrapper& page = open(std::nullopt);
  ASSERT_TRUE(page.addButton()->isVisible());
  EXPECT_EQ(page.addButton()->text(), "Add Organization");
  QTest::mouseClick(page.addButton(), Qt::LeftButton);
  // The new one opens in edit mode, and nothing is stored yet.
  EXPECT_EQ(profile().titleLabel()->text(), "New Organization");
  EXPECT_TRUE(profile().isEditing());
  EXPECT_EQ(stored(), 0);
  QTest::mouseClick(profile().backButton(), Qt::LeftButton);
  EXPECT_EQ(page.shownPage(), "list");
  // Going back from the draft is handled inside the page, so the leave callback has not run.
  EXPECT_EQ(left_, 0);
  EXPECT_EQ(stored(), 0);
  EXPECT_TRUE(cards().isEmpty());
  EXPECT_TRUE(page.addButton()->isVisible());

  // Saved, it is stored with its binder twin, as one made from the binder.
  QTest::mouseClick(page.addButton(), Qt::LeftButton);
  profile().setFieldText(OrganizationProfileScreen::Field::name, "Red Hand");
  // The draft is already in edit mode, so this toggle is the save.
  profile().toggleEdit();
  // In SQL, joining with NULL gives NULL, so this one comparison also shows that none of the three
  // columns was left unset; "other" is the type of an organization for which none was chosen.
  EXPECT_EQ(column("SELECT name || '|' || project_id || '|' || type FROM organizations"), "Red Hand|p|other");
  EXPECT_EQ(column("SELECT count(*) FROM documents WHERE project_id = 'p' AND document_type = 'organization'"), "1");
  EXPECT_FALSE(profile().hasUnsavedChanges());
  // From here Back leaves the page as for any stored profile.
  QTest::mouseClick(profile().backButton(), Qt::LeftButton);
  EXPECT_EQ(left_, 1);
  EXPECT_EQ(stored(), 1);

  // With entries the list keeps an Add in its bar, which opens a draft too.
  OrganizationProfileWrapper& listed = open(std::nullopt);
  EXPECT_THAT(cards(), ::testing::ElementsAre("Red Hand|Other"));
  // The large button belongs to the empty page; once there are entries, the one in the bar takes
  // its place.
  EXPECT_FALSE(listed.addButton()->isVisible());
  ASSERT_TRUE(listed.addBarButton()->isVisible());
  EXPECT_EQ(listed.addBarButton()->accessibleName(), "Add Organization");
  listed.addBarButton()->click();
  EXPECT_EQ(profile().titleLabel()->text(), "New Organization");
  // The count stays at the one saved before: opening a second draft stores nothing either.
  EXPECT_EQ(stored(), 1);
}

// The empty page's hint wraps to as many lines as it needs at any width: none is cut.
TEST_F(OrganizationProfileTest, TheEmptyPagesHintShowsAllItsLines) {
  // The widths come to 1040, 1680 and 420, so the hint is tried both with plenty of room and in a
  // narrow window.
  for (const int width : {1280 - 240, 1920 - 240, 420}) {
    OrganizationProfileWrapper& page = open(std::nullopt, width);
    QApplication::processEvents();
    QLabel* hint = nullptr;
    for (QLabel* label : page.findChildren<QLabel*>()) {
      // The hint is found by how its text begins, so a reworded hint ends the test at the
      // assertion below.
      if (label->text().startsWith("Create an organization")) hint = label;
    }
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->isVisible());
    // heightForWidth() gives the height the wrapped text needs at the label's present width; a
    // smaller label would cut off its last line.
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << width;
    // At least two lines must fit, less one pixel for rounding: with a line spacing of 16 the
    // label has to be 31 or taller.
    EXPECT_GE(hint->height(), 2 * hint->fontMetrics().lineSpacing() - 1) << width;
  }
}

TEST_F(OrganizationProfileTest, AFailedLoadShowsTheErrorPage) {
  // The missing answer is what causes the error page. An unknown id alone would lead to the list,
  // as the first test shows, so the id given here does not matter.
  tabletop_ = std::nullopt;
  OrganizationProfileWrapper& page = open(QStringLiteral("a"));
  EXPECT_EQ(page.shownPage(), "error");
  EXPECT_EQ(page.pageTitle()->text(), "Organization");
  EXPECT_EQ(page.findChild<QLabel*>("organizationError")->text(), "Error: Failed to load organization");
}

// Follows one edit from the typed text to the stored columns and back to the view, including how
// empty and untidy input is stored.
TEST_F(OrganizationProfileTest, SavingWritesWhatWasTypedAndTheTitleFollowsTheSave) {
  add("a", "Red Hand", [](OrganizationEntity& o) { o.motto = "Blood first"; });
  open(QStringLiteral("a"));
  OrganizationProfileScreen& p = profile();
  EXPECT_FALSE(p.isEditing());
  EXPECT_EQ(p.editButton()->toolTip(), "Edit");
  EXPECT_TRUE(p.fieldViewRow(Field::motto)->isVisible());
  // In view mode a field without a value has its row hidden; the motto shows because it was
  // seeded.
  EXPECT_FALSE(p.fieldViewRow(Field::fullName)->isVisible());

  QTest::mouseClick(p.editButton(), Qt::LeftButton);
  EXPECT_EQ(p.editButton()->toolTip(), "Save");
  EXPECT_TRUE(p.fieldEditor(Field::aliases)->isVisible());
  // The cast relies on the aliases, motto and name editors being single-line edits; another editor
  // type would make it invalid.
  auto* aliases = static_cast<QLineEdit*>(p.fieldEditor(Field::aliases));
  aliases->setFocus();
  // Splitting at the commas gives " Red Hand ", " ", " the Hand " and "". Trimming each and
  // dropping the empty ones leaves the two aliases expected in the stored JSON.
  QTest::keyClicks(aliases, " Red Hand , , the Hand ,");
  static_cast<QLineEdit*>(p.fieldEditor(Field::motto))->clear();
  auto* name = static_cast<QLineEdit*>(p.fieldEditor(Field::name));
  name->selectAll();
  QTest::keyClicks(name, "The Red Hand");
  EXPECT_EQ(p.titleLabel()->text(), "Red Hand");  // not while typing
  EXPECT_TRUE(p.hasUnsavedChanges());

  // The same button that started editing now saves, as its tooltip said.
  QTest::mouseClick(p.editButton(), Qt::LeftButton);
  EXPECT_FALSE(p.isEditing());
  EXPECT_FALSE(p.hasUnsavedChanges());
  EXPECT_EQ(column("SELECT aliases_json FROM organizations WHERE id = 'a'"), R"(["Red Hand","the Hand"])");
  // A cleared field is stored as NULL, not as an empty string.
  EXPECT_EQ(column("SELECT motto FROM organizations WHERE id = 'a'"), "<null>");
  EXPECT_EQ(column("SELECT name FROM organizations WHERE id = 'a'"), "The Red Hand");
  // The organization was seeded without aliases, so two of them mean that the page has taken up
  // the saved row.
  ASSERT_TRUE(waitUntil([&] { return page_->profile()->storedOrganization().aliases.size() == 2; }));
  EXPECT_EQ(profile().titleLabel()->text(), "The Red Hand");
  EXPECT_FALSE(profile().fieldViewRow(Field::motto)->isVisible());
  EXPECT_EQ(profile().fieldText(Field::aliases), "Red Hand, the Hand");
  // No module id outside tabletop projects, and no card.
  EXPECT_EQ(column("SELECT custom_fields_json FROM organizations WHERE id = 'a'"), "{}");
  EXPECT_EQ(profile().moduleSection()->findChild<ModuleIdCard*>(), nullptr);
}

TEST_F(OrganizationProfileTest, TheSaveKeySavesInEditModeAsTheSaveButtonDoes) {
  add("a", "Red Hand");
  open(QStringLiteral("a"));
  // Keys reach the shortcuts of the active window only.
  page_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page_.get()));
  OrganizationProfileScreen& p = profile();
  // Sent in view mode first: if the key simply toggled, this would start editing.
  QTest::keyClick(p.editButton(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(p.isEditing());  // in view mode it neither edits nor saves
  p.toggleEdit();
  auto* name = static_cast<QLineEdit*>(p.fieldEditor(Field::name));
  name->setFocus();
  name->selectAll();
  QTest::keyClicks(name, "The Red Hand");
  // Sent to the focused name field, so the shortcut has to work while a text editor holds the
  // keyboard.
  QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(p.isEditing());
  EXPECT_EQ(column("SELECT name FROM organizations WHERE id = 'a'"), "The Red Hand");
}

// Covers how ids become text: a known organization is a chip with its name, an unknown parent is
// marked as such, and leader ids are printed as they are or cut when long.
TEST_F(OrganizationProfileTest, TheLinksTabNamesKnownOrganizationsAndShortensOtherIds) {
  const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  add("a", "Red Hand", [&](OrganizationEntity& o) {
    o.parentOrganizationId = "gone-org";
    o.alliedOrganizationIds = {"b"};
    o.leaderIds = {"abcde", uuid};
  });
  add("b", "Silver Court");
  // The sub-organizations of "a" are not stored on "a"; they are found through records such as
  // this one that name it as parent.
  add("c", "Left Hand", [](OrganizationEntity& o) { o.parentOrganizationId = "a"; });
  open(QStringLiteral("a"));
  // Called for its check that the profile is showing, since section() reads the profile without
  // asking.
  profile();
  EXPECT_EQ(section("Parent Organization"), QStringList{"Unknown (gone-org)"});
  EXPECT_EQ(section("Sub-Organizations"), QStringList{"chip:Left Hand"});
  EXPECT_EQ(section("Allies"), QStringList{"chip:Silver Court"});
  EXPECT_EQ(section("Rivals"), QStringList{"None"});
  // An id of five characters is shown whole, while the long one is cut to its first eight,
  // "0f8fad5b".
  EXPECT_EQ(section("Leaders"), (QStringList{"abcde", "0f8fad5b"}));
  EXPECT_EQ(section("Territory"), QStringList{"None"});

  for (ChoiceChip* chip : profile().linksPage()->findChildren<ChoiceChip*>("organizationChip")) {
    // The click goes through the openOrganization callback, so the id recorded is that of the
    // chip's organization, "c".
    if (chip->text() == "Left Hand") chip->click();
  }
  EXPECT_THAT(opened_, ::testing::ElementsAre("c"));

  // A deletion elsewhere turns the open page into the list.
  connection_->followOtherConnections(std::chrono::milliseconds(10));
  // A second connection to the same file, opened with the same key, stands in for another writer;
  // its changes bypass the page's own repository.
  auto other = sql::Database::open(path("library.db"), key_);
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other.value()->execute("DELETE FROM organizations WHERE id = 'a'"));
  ASSERT_TRUE(waitUntil([&] { return page_->shownPage() == "list"; }));
  EXPECT_EQ(page_->pageTitle()->text(), "Organizations");
}

// Without unsaved edits a newer stored version replaces the shown one; with them it is held back
// and offered through a "Reload" action.
TEST_F(OrganizationProfileTest, ANewerRecordFromElsewhereWaitsWhileEditsAreUnsaved) {
  add("a", "Red Hand");
  open(QStringLiteral("a"));
  connection_->followOtherConnections(std::chrono::milliseconds(10));
  auto other = sql::Database::open(path("library.db"), key_);
  ASSERT_TRUE(other.ok());
  // An assertion inside a lambda returns from the lambda only, so after a failed write the test
  // goes on and stops at the next wait.
  const auto writeElsewhere = [&](const std::string& motto) {
    // The time is set an hour ahead so that the row counts as newer than the one the page holds;
    // the second write takes a later "now" and is newer again.
    ASSERT_TRUE(other.value()->execute("UPDATE organizations SET motto = ?, updated_at = ? WHERE id = 'a'",
                                       {motto, (DateTime::now() + std::chrono::hours(1)).toIso8601()}));
  };

  // Nothing unsaved: the stored version is taken at once.
  writeElsewhere("First");
  ASSERT_TRUE(waitUntil([&] { return profile().fieldText(Field::motto) == "First"; }));

  profile().toggleEdit();
  // Being in edit mode is not enough to hold an update back; this changed field is what makes the
  // edits unsaved.
  profile().setFieldText(Field::notes, "mine");
  ASSERT_TRUE(profile().hasUnsavedChanges());
  writeElsewhere("Second");
  ASSERT_TRUE(waitUntil([&] { return snackText().startsWith("Another device updated \"Red Hand\"."); }));
  // Neither side is lost while the warning stands: the old motto stays on screen and so does the
  // typed note.
  EXPECT_EQ(profile().fieldText(Field::motto), "First");
  EXPECT_EQ(profile().fieldText(Field::notes), "mine");
  AppSnackBar* bar = nullptr;
  for (AppSnackBar* b : page_->window()->findChildren<AppSnackBar*>()) {
    if (b->isVisible()) bar = b;
  }
  // Both pointers are needed next: a visible bar, and one that offers an action.
  ASSERT_TRUE(bar && bar->actionButton());
  EXPECT_EQ(bar->actionButton()->text(), "Reload");
  bar->actionButton()->click();
  EXPECT_EQ(profile().fieldText(Field::motto), "Second");
  // Reload takes the stored version whole, so the unsaved note is dropped instead of being merged
  // in.
  EXPECT_EQ(profile().fieldText(Field::notes), "");
  EXPECT_FALSE(profile().hasUnsavedChanges());
}

// The page reports each newer version that arrives over unsaved edits; joining repeated reports
// into one conflict is left to the resolver.
TEST_F(OrganizationProfileTest, TwoNewerVersionsOverEditsWarnTwiceAndRecordOneConflict) {
  add("a", "Red Hand");
  std::vector<ConflictInfo> reported;
  // Built by hand because open() sets no reportConflict. The services left out stay unset, and the
  // page still has to load without them.
  OrganizationProfileWrapperServices services;
  services.organizations = repo_;
  services.theme = [] { return AppTheme::lightTheme(); };
  services.reportConflict = [&](const ConflictInfo& conflict) { reported.push_back(conflict); };
  page_ = std::make_unique<OrganizationProfileWrapper>("p", QStringLiteral("a"), std::move(services));
  page_->resize(1000, 800);
  page_->show();
  ASSERT_TRUE(waitUntil([&] { return !page_->isLoading(); }));
  connection_->followOtherConnections(std::chrono::milliseconds(10));
  auto other = sql::Database::open(path("library.db"), key_);
  ASSERT_TRUE(other.ok());
  profile().toggleEdit();
  profile().setFieldText(Field::notes, "mine");

  // Two newer ones: two warnings, one conflict recorded by the resolver's rule.
  for (const char* motto : {"Later", "Later still"}) {
    ASSERT_TRUE(other.value()->execute("UPDATE organizations SET motto = ?, updated_at = ? WHERE id = 'a'",
                                       {std::string(motto), (DateTime::now() + std::chrono::hours(1)).toIso8601()}));
    ASSERT_TRUE(waitUntil([&] { return reported.size() >= 1 && snackText().startsWith("Another device updated"); }));
  }
  // In the second round the wait inside the loop can already be met by the first report and its
  // warning, so the second report is awaited here.
  ASSERT_TRUE(waitUntil([&] { return reported.size() == 2; }));
  ConflictResolver resolver;
  // Both reports concern the same row of the same table, which the resolver counts as one
  // conflict.
  for (const ConflictInfo& c : reported) resolver.report(c);
  EXPECT_EQ(resolver.conflicts().size(), 1u);
  EXPECT_EQ(reported[0].table, "organizations");
  EXPECT_EQ(reported[0].entityId, "a");
  EXPECT_EQ(profile().fieldText(Field::notes), "mine");
}

TEST_F(OrganizationProfileTest, TabLabelsFollowTheWindowWidth) {
  add("a", "Red Hand");
  // One window width with the tab texts expected there and whether the bar needs scroll buttons.
  struct Case {
    int width;
    QStringList labels;
    bool scrolls;
  };
  const Case cases[] = {
      {500, {"Overview", "Structure", "Culture", "Links", "Cross-Refs"}, true},
      {1000, {"Overview", "Structure", "Culture & History", "Links", "Cross-References"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // Each case opens a fresh page, so the labels are those chosen for that width from the start,
    // not after a resize.
    open(QStringLiteral("a"), c.width);
    QTabBar* tabs = profile().tabBar();
    QStringList labels;
    // A tab bar reads a single "&" as the mark of a shortcut letter, so a visible one is kept as
    // "&&"; it is folded back before comparing, and "Culture && History" becomes "Culture &
    // History".
    for (int i = 0; i < tabs->count(); ++i) labels << tabs->tabText(i).replace("&&", "&");
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(tabs->usesScrollButtons(), c.scrolls);
  }
}

TEST_F(OrganizationProfileTest, AtFullHDTheProfileCentresItsColumnWithCompactTabsAsItsSiblingsDo) {
  add("a", "Red Hand");
  open(QStringLiteral("a"), 1920);
  QTabBar* tabs = profile().tabBar();
  // Tabs that expand would share out the full width of the bar; these keep the width of their own
  // text.
  EXPECT_FALSE(tabs->expanding());
  int tabsWidth = 0;
  for (int i = 0; i < tabs->count(); ++i) tabsWidth += tabs->tabRect(i).width();
  EXPECT_LT(tabsWidth, 900);  // not five 336 px tabs over the window
  QWidget* name = profile().fieldViewRow(Field::name);
  ASSERT_NE(name, nullptr);
  // The row's position is translated into page coordinates, since its own geometry is relative to
  // its parent.
  const QRect row(name->mapTo(page_.get(), QPoint(0, 0)), name->size());
  EXPECT_LE(row.width(), 900);
  // Half of 1920 is 960, so the middle of the column may lie between 936 and 984.
  EXPECT_NEAR(row.center().x(), 960, 24);
}

// A save that the store refuses must leave the typed text in place, and Back must then ask before
// it is thrown away.
TEST_F(OrganizationProfileTest, AFailedSaveKeepsTheEditsAndLeavingAsksFirst) {
  add("a", "Red Hand");
  open(QStringLiteral("a"));
  OrganizationProfileScreen& p = profile();
  // The trigger aborts every update of the table, so the row can still be read but the save fails
  // in the database itself.
  ASSERT_TRUE(connection_->execute(
      "CREATE TRIGGER refuse_update BEFORE UPDATE ON organizations BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  p.toggleEdit();
  p.setFieldText(Field::motto, "Never again");
  // The first toggle entered edit mode; this second one tries to save and is refused.
  p.toggleEdit();
  EXPECT_EQ(snackText(), "Failed to save organization. Please try again.");
  EXPECT_TRUE(p.hasUnsavedChanges());

  p.backButton()->click();
  QDialog* dialog = unsavedDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>()->text().isEmpty(), false);
  button(dialog, "Cancel")->click();
  EXPECT_TRUE(waitUntil([&] { return unsavedDialog() == nullptr; }));
  // Cancel closes the question and nothing more: the route was not asked to leave and the text is
  // still there.
  EXPECT_EQ(left_, 0);
  EXPECT_EQ(p.fieldText(Field::motto), "Never again");

  p.backButton()->click();
  ASSERT_NE(unsavedDialog(), nullptr);
  button(unsavedDialog(), "Discard")->click();
  // Discard carries on with the Back that raised the question, so leaving needs no second click.
  EXPECT_EQ(left_, 1);
  EXPECT_EQ(column("SELECT motto FROM organizations WHERE id = 'a'"), "<null>");
}

// The route asks the page before taking it away: the profile's question
// holds it while edits are unsaved; "Discard" lets the route's own ask after
// the back arrow through, and the list has nothing to lose.
TEST_F(OrganizationProfileTest, ThePageAsksBeforeTheRouteLeavesItWithUnsavedEdits) {
  add("a", "Red Hand");
  OrganizationProfileWrapper& w = open(QStringLiteral("a"));
  // The guard is looked up from the widget, as a route would do it, and turns out to be the
  // wrapper itself.
  PageLeaveGuard* guard = leaveGuardOf(&w);
  ASSERT_EQ(guard, static_cast<PageLeaveGuard*>(&w));
  int asked = 0;
  // With nothing unsaved the callback runs before requestLeave() returns, so the count can be
  // checked on the next line.
  guard->requestLeave([&] { ++asked; });
  EXPECT_EQ(asked, 1);

  OrganizationProfileScreen& p = profile();
  p.toggleEdit();
  p.setFieldText(Field::motto, "Never again");
  guard->requestLeave([&] { ++asked; });
  ASSERT_NE(unsavedDialog(), nullptr);
  guard->requestLeave([&] { ++asked; });  // the open question is not asked twice
  button(unsavedDialog(), "Cancel")->click();
  EXPECT_TRUE(waitUntil([&] { return unsavedDialog() == nullptr; }));
  // Cancel drops both pending requests; the count is still the one from before the edit.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(p.fieldText(Field::motto), "Never again");

  p.backButton()->click();
  ASSERT_NE(unsavedDialog(), nullptr);
  button(unsavedDialog(), "Discard")->click();
  EXPECT_EQ(left_, 1);
  EXPECT_FALSE(p.hasUnsavedChanges());
  // After Discard the edits no longer count as unsaved, so the route's own request passes at once
  // without a second question.
  guard->requestLeave([&] { ++asked; });
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(column("SELECT motto FROM organizations WHERE id = 'a'"), "<null>");

  OrganizationProfileWrapper& list = open(std::nullopt);
  leaveGuardOf(&list)->requestLeave([&] { ++asked; });
  EXPECT_EQ(asked, 3);
}

// The Cross-References tab lists what refers to the organization.
TEST_F(OrganizationProfileTest, TheCrossReferencesTabListsWhatRefersToTheOrganization) {
  add("b", "Blue Hand");
  // The link is stored on "a" and names "b", and the panel opened for "a" is expected to show
  // "Blue Hand" as its one tile.
  add("a", "Red Hand", [](OrganizationEntity& o) { o.alliedOrganizationIds = {"b"}; });
  open(QStringLiteral("a"));
  OrganizationProfileScreen& p = profile();
  // Index 4 is the last of the five tabs, Cross-References.
  p.tabBar()->setCurrentIndex(4);
  auto* panel = p.findChild<cross_references::CrossReferencePanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  // The panel searches on its own after it is shown, so its tiles are read only once it has
  // reached the result phase.
  ASSERT_TRUE(waitUntil([&] { return panel->phase() == cross_references::CrossReferencePanel::Phase::result; }));
  ASSERT_EQ(panel->tiles().size(), 1u);
  EXPECT_EQ(panel->tiles().front()->item().label, "Blue Hand");
}

// Until the first save the id is a proposal made from the name; saving writes it into the custom
// fields, and from then on a rename no longer changes it.
TEST_F(OrganizationProfileTest, TheModuleIdIsFixedByTheFirstSaveInATabletopProject) {
  tabletop_ = true;
  add("a", "Red Hand");
  open(QStringLiteral("a"));
  // Looked up afresh on each use, because the section may hold a different card, or for a moment
  // none, after a save; the wait below allows for both.
  auto card = [&] { return profile().moduleSection()->findChild<ModuleIdCard*>(); };
  ASSERT_NE(card(), nullptr);
  // "Red Hand" is put in lower case, its space becomes an underscore, and the prefix "org_" goes
  // in front.
  EXPECT_EQ(card()->shownId(), "org_red_hand");
  ASSERT_NE(card()->pendingMark(), nullptr);
  EXPECT_EQ(card()->pendingMark()->toolTip(), "ID will be locked on save");

  profile().toggleEdit();
  // Into edit mode and straight out again: a save without any change is enough to fix the id.
  profile().toggleEdit();
  EXPECT_EQ(column("SELECT custom_fields_json FROM organizations WHERE id = 'a'"), R"({"ymraEntityId":"org_red_hand"})");
  ASSERT_TRUE(waitUntil([&] { return card() && card()->pendingMark() == nullptr; }));
  EXPECT_EQ(card()->note()->text(), "This ID is stable and will not change if you rename the organization.");

  profile().toggleEdit();
  profile().setFieldText(Field::name, "Blue Hand");
  profile().toggleEdit();
  // The name is now "Blue Hand", yet the stored id is still the one made from "Red Hand".
  EXPECT_EQ(column("SELECT custom_fields_json FROM organizations WHERE id = 'a'"), R"({"ymraEntityId":"org_red_hand"})");

  card()->idChip()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "org_red_hand");
  EXPECT_EQ(snackText(), "ID copied");
}

// A number, an empty string or an array under the key is treated as if no id were stored, and a
// save replaces it with one made from the name.
TEST(ModuleIdTest, OnlyATextThatIsNotEmptyCountsAsFixed) {
  // The shown and the saved id are kept apart because they differ for a blank name: the card shows
  // "org_..." as a placeholder, while a save stores "org_".
  struct Case {
    Json fields;
    std::string name;
    std::string shown;
    bool fixed;
    std::string saved;  // what a save stores
  };
  const Case cases[] = {
      {Json::object(), "Red Hand", "org_red_hand", false, "org_red_hand"},
      {Json{{"ymraEntityId", 42}}, "Red Hand", "org_red_hand", false, "org_red_hand"},
      {Json{{"ymraEntityId", ""}}, "Red Hand", "org_red_hand", false, "org_red_hand"},
      {Json{{"ymraEntityId", Json::array({"x"})}}, "Red Hand", "org_red_hand", false, "org_red_hand"},
      {Json{{"ymraEntityId", "org_old"}}, "Red Hand", "org_old", true, "org_old"},
      {Json::object(), "   ", "org_...", false, "org_"},
  };
  for (const Case& c : cases) {
    // Names the failing case by its custom fields, since several cases share the same name and
    // expected id.
    SCOPED_TRACE(dumpJson(c.fields));
    const ModuleId id = moduleIdOf(c.fields, "org", c.name);
    EXPECT_EQ(id.id, c.shown);
    EXPECT_EQ(id.fixed, c.fixed);
    EXPECT_EQ(withFixedModuleId(c.fields, "org", c.name).at("ymraEntityId"), c.saved);
  }
}

// The section hands a changed copy to its callback and leaves the entity it was given alone, so
// each step builds a new section from that copy to see the effect.
TEST(QobCharacterSectionTest, TheCreatureSwitchSetsTheFlagAndThePrefixUntilTheIdIsFixed) {
  const ThemeData theme = AppTheme::lightTheme();
  characters::CharacterEntity c;
  c.id = "c";
  // A blank name leaves just the prefix and the dots in the shown id, which makes the change from
  // "npc" to "creature" plain to see.
  c.name = "   ";
  std::optional<characters::CharacterEntity> updated;
  auto onUpdate = [&](characters::CharacterEntity changed) { updated = std::move(changed); };

  characters::QobCharacterSection npc(c, true, onUpdate, theme);
  EXPECT_EQ(npc.card()->shownId(), "npc_...");
  npc.creatureSwitch()->toggle()->click();
  // An assertion, because the optional is dereferenced from here on.
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->customFields.at("isCreature"), true);
  characters::QobCharacterSection creature(*updated, true, onUpdate, theme);
  EXPECT_EQ(creature.card()->shownId(), "creature_...");

  // The local entity was not touched by the switch above, so this starts again from a character
  // without the flag, now with a fixed id.
  c.customFields = Json{{"ymraEntityId", "npc_mara"}};
  characters::QobCharacterSection fixed(c, true, onUpdate, theme);
  fixed.creatureSwitch()->toggle()->click();
  // The flag is added next to the id, which keeps its "npc" prefix although the character is now a
  // creature.
  EXPECT_EQ(updated->customFields, (Json{{"ymraEntityId", "npc_mara"}, {"isCreature", true}}));
  characters::QobCharacterSection still(*updated, true, onUpdate, theme);
  EXPECT_EQ(still.card()->shownId(), "npc_mara");

  // Outside a tabletop project there is no card, even though this character already has a fixed
  // id; the organization section below follows the same rule.
  characters::QobCharacterSection novel(c, false, onUpdate, theme);
  EXPECT_EQ(novel.card(), nullptr);
  OrganizationEntity o;
  o.name = "Red Hand";
  EXPECT_EQ(QobOrganizationSection(o, false, theme).card(), nullptr);
}

}  // namespace
}  // namespace tellwick::organizations
