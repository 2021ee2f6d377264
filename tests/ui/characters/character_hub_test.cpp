/*
 * Drives the character hub, its relationship map and its cards as real widgets over a database,
 * using clicks and keystrokes, and checks both what is shown and what is stored. A test seeds rows
 * through the fixture, then opens the hub, which waits for the first load to end before handing it
 * out. Writes made behind the hub's back arrive through a watch, so those tests poll for the
 * result, while actions taken in the hub itself are mostly checked straight after the click.
 * Storage failures are produced in SQL, by triggers that abort an operation or by renaming a
 * table. The map tests reuse the same fixture and reach the map by switching the open hub's view.
 */
#include "features/characters/presentation/screens/character_hub_wrapper.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include <gmock/gmock.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/characters/presentation/screens/relationship_map_screen.h"
#include "features/characters/presentation/widgets/character_avatar.h"
#include "features/characters/presentation/widgets/character_card_list.h"
#include "features/characters/presentation/widgets/relationship_graph.h"
#include "core/widgets/home_dialog.h"
#include "platform/fonts/font_registry.h"
#include "platform/image/image_cache.h"
#include "support/field_look.h"
#include "ui/worldbuilding/library_test.h"

namespace tellwick::characters {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;

// Holds what the hub and the tests share: both repositories work on the same `*db_`, so a test can
// write through them and watch the hub react. `hub_` is null until `open` runs, and the helpers
// that read cards, dialogs or snack bars dereference it, so they need an open hub.
class CharacterHubTest : public tellwick::testing::WorldbuildingLibraryTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because `db_` is dereferenced just below. The "chars"
    // folder is where documents of new characters are expected to land.
    WorldbuildingLibraryTest::SetUp();
    addRootFolder("chars", "Characters");
    characters_ = std::make_shared<CharacterRepositoryImpl>(*db_);
    relationships_ = std::make_shared<RelationshipRepositoryImpl>(*db_);
    // The cache gets the test's own folder as its one root. The avatar test depends on this: a
    // picture saved there loads, while a path on a share is refused.
    images_ = std::make_shared<ImageCache>(QStringList{path()});
  }
  void TearDown() override {
    // The hub must go before the base tears down. Left to the fixture's destructor, it would
    // outlive the base's TearDown while still holding services built on the base's database.
    hub_.reset();
    WorldbuildingLibraryTest::TearDown();
  }

  // Seed rows before calling this if the first load should contain them. The returned reference
  // points into `hub_`, so it is valid only until the next call or TearDown.
  CharacterHubWrapper& open() {
    CharacterHubServices services;
    services.characters = characters_;
    services.relationships = relationships_;
    // Reads `look_` at each call instead of copying it once, so a test can assign another theme
    // and have the hub pick it up on its next request.
    services.theme = [this] { return look_; };
    services.images = images_;
    // Takes the place of real navigation: the id is recorded and the callback is kept, not called.
    // The test decides when the profile closes by calling `popProfile_`.
    services.openProfile = [this](const QString& id, std::function<void()> onPopped) {
      opened_ << id;
      popProfile_ = std::move(onPopped);
    };
    hub_ = std::make_unique<CharacterHubWrapper>("p", std::move(services));
    hub_->resize(1000, 700);
    hub_->show();
    // EXPECT is used since ASSERT cannot return from a function that yields a value. After a
    // timeout the failure is recorded and the hub is handed out all the same.
    EXPECT_TRUE(waitUntil([&] { return !hub_->isLoading(); }));
    return *hub_;
  }

  // Hands back the entity the repository returned, not the one built here. The difference matters
  // for `documentId`, which is not set here but which the delete test dereferences. If the create
  // fails, the failure is recorded and the local entity is returned.
  CharacterEntity add(const std::string& name, CharacterRole role = CharacterRole::supporting,
                      std::optional<std::string> fullName = std::nullopt, std::vector<std::string> aliases = {}) {
    CharacterEntity c;
    c.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    c.projectId = "p";
    c.name = name;
    c.role = role;
    c.fullName = std::move(fullName);
    c.aliases = std::move(aliases);
    c.createdAt = c.updatedAt = DateTime::now();
    auto made = characters_->createCharacter(c);
    EXPECT_TRUE(made.ok());
    return made.ok() ? made.value() : c;
  }
  std::vector<std::string> shownNames() const {
    std::vector<std::string> out;
    for (const CharacterCard& card : hub_->cardList()->cards()) out.push_back(card.name.toStdString());
    return out;
  }
  // A failed query or a missing row gives -1, a value COUNT(*) cannot produce, so a test that
  // expects 0 does not pass on a broken statement.
  std::int64_t count(const std::string& sql) {
    auto row = connection_->selectOne(sql);
    return row.ok() && row.value() ? row.value()->at(0).asInt() : -1;
  }
  // Bars that are hidden but still exist as children are skipped. With none visible the result is
  // a null string, which does not equal any of the expected messages.
  QString snackText() const {
    const auto bars = hub_->window()->findChildren<AppSnackBar*>();
    for (AppSnackBar* bar : bars) {
      if (bar->isVisible()) return bar->text();
    }
    return {};
  }
  // The trigger aborts the statement, so the row stays as it was and the caller gets an error. Its
  // name comes from the operation alone: refusing DELETE on any table creates `refuse_DELETE`, so
  // a second one needs the first dropped. SQLite fires it per row, hence a DELETE that matches
  // nothing is not refused. The ASSERT leaves only this helper, not the calling test.
  void refuse(const std::string& table, const std::string& operation) {
    ASSERT_TRUE(connection_->execute("CREATE TRIGGER refuse_" + operation + " BEFORE " + operation + " ON " + table +
                                     " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  }
  // `index` is the position among the cards shown, not among the stored characters: with Alice and
  // Bob listed, 1 is Bob. The rectangle is used in viewport coordinates, so the click goes to the
  // viewport.
  void clickDelete(int index) {
    CharacterCardList* list = hub_->cardList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->deleteButtonRect(index).center());
  }
  // A closed dialog may still exist as a child for a while, so hidden ones are passed over. That
  // lets tests wait for null as the sign that the dialog has gone.
  QDialog* deleteDialog() const {
    for (QDialog* d : hub_->window()->findChildren<QDialog*>("deleteCharacterDialog")) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  }
  // The text has to match exactly; null means no such button, and the callers pass the result on
  // to a click without checking it.
  QPushButton* dialogButton(QDialog* dialog, const QString& text) const {
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  }

  std::shared_ptr<CharacterRepositoryImpl> characters_;
  std::shared_ptr<RelationshipRepositoryImpl> relationships_;
  std::shared_ptr<ImageCache> images_;
  std::unique_ptr<CharacterHubWrapper> hub_;
  ThemeData look_ = AppTheme::lightTheme();
  QStringList opened_;
  std::function<void()> popProfile_;
};

TEST_F(CharacterHubTest, AnEmptyProjectInvitesTheFirstCharacterAndAddingOneOpensItsProfile) {
  CharacterHubWrapper& hub = open();
  EXPECT_EQ(hub.shownPage(), "empty");
  QStringList texts;
  // `findChildren` also returns labels on pages that are not showing, so visibility is checked to
  // collect just what the writer sees.
  for (QLabel* label : hub.findChildren<QLabel*>()) {
    if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
  }
  EXPECT_TRUE(texts.contains("No characters yet"));
  EXPECT_TRUE(texts.contains("Create a character to start building your cast."));
  EXPECT_EQ(hub.addCharacterButton()->text(), "Add Character");
  EXPECT_FALSE(hub.searchField()->isVisible());
  EXPECT_FALSE(hub.roleChip(CharacterRole::protagonist)->isVisible());
  EXPECT_FALSE(hub.floatingButton()->isVisible());

  QTest::mouseClick(hub.addCharacterButton(), Qt::LeftButton);
  // The profile opens within the click itself, so there is no wait here, unlike the list page
  // further down.
  ASSERT_EQ(opened_.size(), 1);
  const auto row = connection_->selectOne("SELECT id, name, role, document_id FROM characters");
  ASSERT_TRUE(row.ok() && row.value());
  EXPECT_EQ(row.value()->at(0).asText(), opened_.front().toStdString());
  EXPECT_EQ(row.value()->at(1).asText(), "New Character");
  EXPECT_EQ(row.value()->at(2).asText(), "supporting");
  // Follows the character's `document_id` to its document: creating a character also makes a
  // document with the same title, placed in the "chars" folder that SetUp added.
  const auto twin = connection_->selectOne("SELECT title, parent_id, document_type FROM documents WHERE id = ?",
                                           {row.value()->at(3)});
  ASSERT_TRUE(twin.ok() && twin.value());
  EXPECT_EQ(twin.value()->at(0).asText(), "New Character");
  EXPECT_EQ(twin.value()->at(1).asText(), "chars");
  EXPECT_EQ(twin.value()->at(2).asText(), "character");
  // The watch brings the list in.
  ASSERT_TRUE(waitUntil([&] { return hub.shownPage() == "list"; }));
  EXPECT_THAT(shownNames(), ElementsAre("New Character"));
  EXPECT_TRUE(hub.floatingButton()->isVisible());
}

TEST_F(CharacterHubTest, TheSearchLooksAtNamesAndFullNamesAndTheChipsAtRoles) {
  add("Alice", CharacterRole::protagonist);
  add("Baba", CharacterRole::antagonist, std::string("Ali Baba"));
  add("Cy", CharacterRole::supporting, std::nullopt, {"Ali"});
  add("Dee   Three", CharacterRole::minor);
  add("Eve", CharacterRole::protagonist);
  CharacterHubWrapper& hub = open();
  EXPECT_THAT(shownNames(), ElementsAre("Alice", "Baba", "Cy", "Dee   Three", "Eve"));

  struct Case {
    const char* typed;
    std::vector<std::string> shown;
  };
  // "ALI" finds Alice by name and Baba through the full name "Ali Baba", ignoring case. Three
  // blanks find only "Dee   Three", because "Ali Baba" has a single blank.
  const Case cases[] = {
      {"ALI", {"Alice", "Baba"}},  // an alias alone does not match
      {"   ", {"Dee   Three"}},     // blanks are not trimmed away
      {"zz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // `keyClicks` adds to the text already there, so without clearing, the second case would
    // search for "ALI   " instead of three blanks.
    hub.searchField()->clear();
    hub.searchField()->setFocus();
    QTest::keyClicks(hub.searchField(), c.typed);
    EXPECT_EQ(shownNames(), c.shown);
    EXPECT_EQ(hub.emptyMessage()->isVisible(), c.shown.empty());
  }
  EXPECT_EQ(hub.emptyMessage()->text(), "No characters match your search.");

  hub.searchField()->clear();
  QTest::mouseClick(hub.roleChip(CharacterRole::protagonist), Qt::LeftButton);
  EXPECT_THAT(shownNames(), ElementsAre("Alice", "Eve"));
  // Text and chip must both match. "e" alone would also let in "Dee   Three", but that one is a
  // minor character, so the list stays at the two protagonists.
  QTest::keyClicks(hub.searchField(), "e");
  EXPECT_THAT(shownNames(), ElementsAre("Alice", "Eve"));

  // A reload from the watch keeps the search text and the chips in force.
  add("Edda", CharacterRole::protagonist);
  // Ezra matches the "e" but not the chip, and Edda matches both, so a reload that dropped the
  // chip would show up as an extra name.
  add("Ezra", CharacterRole::minor);
  // `characters()` holds everything loaded, before filtering: 5 seeded plus 2 new make 7, although
  // just three cards are shown. Waiting on the shown names would not prove that Ezra had arrived.
  ASSERT_TRUE(waitUntil([&] { return hub.characters().size() == 7; }));
  EXPECT_EQ(hub.searchField()->text(), "e");
  EXPECT_TRUE(hub.roleChip(CharacterRole::protagonist)->isSelected());
  EXPECT_THAT(shownNames(), ElementsAre("Alice", "Edda", "Eve"));
  EXPECT_TRUE(hub.viewToggle()->segment(1)->isEnabled());
  EXPECT_EQ(hub.viewToggle()->segment(1)->text(), "Map");
}

TEST_F(CharacterHubTest, ASwitchedLookReachesTheTitleTheCardsAndTheSearchInPlace) {
  add("Ann", CharacterRole::protagonist);
  add("Annabel");
  add("Bob");
  CharacterHubWrapper& hub = open();
  ASSERT_EQ(hub.shownPage(), "list");
  QTest::keyClicks(hub.searchField(), "ann");
  ASSERT_THAT(shownNames(), ElementsAre("Ann", "Annabel"));

  // The root switches the look through the application's palette.
  look_ = AppTheme::darkTheme();
  // `look_` is already dark at this point. The hub asks for its theme through the service, so the
  // new value has to be in place before the palette change reaches it.
  applyTheme(*qApp, look_);
  QEvent change(QEvent::ApplicationPaletteChange);
  QCoreApplication::sendEvent(&hub, &change);
  // Two rounds give work that is queued during the first one a chance to run before the colours
  // are read.
  QApplication::processEvents();
  QApplication::processEvents();
  const ColorScheme& dark = look_.colorScheme;
  QLabel* title = nullptr;
  for (QLabel* l : hub.findChildren<QLabel*>()) {
    if (l->text() == "Characters" && l->isVisible()) title = l;
  }
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->palette().color(QPalette::WindowText).rgb(), look_.textTheme.titleLarge.color.rgb());
  CharacterCardList* list = hub.cardList();
  const QImage cards = list->viewport()->grab().toImage();
  // The grabbed image is in device pixels while the card rectangles are in logical ones, so points
  // are scaled by this ratio. At a ratio of 2, a card starting at x = 10 is sampled at (10 + 8) *
  // 2 = 36.
  const qreal dpr = cards.devicePixelRatio();
  const QRect card = list->cardRect(0);
  // Samples 8 pixels inside the left edge at half height, where the card's own fill is expected.
  EXPECT_EQ(cards.pixelColor(QPoint(card.left() + 8, card.center().y()) * dpr).rgb(), dark.surfaceContainerLow.rgb());
  // Samples near the bottom left corner, below the two short cards, where the list's background
  // shows. The height is divided by the ratio first so that the 4 is a logical distance too.
  EXPECT_EQ(cards.pixelColor(QPoint(4, cards.height() / dpr - 4) * dpr).rgb(), dark.surface.rgb());
  EXPECT_TRUE(hub.searchField()->styleSheet().contains(dark.onSurface.name()));
  // What the writer typed and what the list shows stay.
  EXPECT_EQ(hub.searchField()->text(), "ann");
  EXPECT_EQ(hub.shownPage(), "list");
  EXPECT_THAT(shownNames(), ElementsAre("Ann", "Annabel"));
}

TEST_F(CharacterHubTest, DeletingAsksFirstAndKeepsTheRelationshipsOrTheCharacterWhenItFails) {
  const CharacterEntity alice = add("Alice");
  const CharacterEntity bob = add("Bob");
  RelationshipEntity r{.id = "r1", .projectId = "p", .sourceCharacterId = alice.id, .targetCharacterId = bob.id,
                       .createdAt = DateTime::now(), .updatedAt = DateTime::now()};
  ASSERT_TRUE(relationships_->createRelationship(r).ok());
  CharacterHubWrapper& hub = open();
  ASSERT_THAT(shownNames(), ElementsAre("Alice", "Bob"));

  // Cancel first, then a refused delete, then the real one.
  clickDelete(1);
  QDialog* dialog = deleteDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(qobject_cast<projects::HomeDialog*>(dialog)->titleLabel()->text(), "Delete Character?");
  EXPECT_EQ(dialog->findChild<QLabel*>("deleteCharacterMessage")->text(), "Are you sure you want to delete \"Bob\"?");
  QTest::mouseClick(dialogButton(dialog, "Cancel"), Qt::LeftButton);
  EXPECT_EQ(count("SELECT COUNT(*) FROM characters"), 2);

  // The refusal sits in the database, so the delete passes through the dialog and the repository
  // before it fails, and the card must still be there afterwards.
  refuse("characters", "DELETE");
  clickDelete(1);
  ASSERT_TRUE(waitUntil([&] { return deleteDialog() != nullptr; }));
  QTest::mouseClick(dialogButton(deleteDialog(), "Delete"), Qt::LeftButton);
  EXPECT_EQ(snackText(), "Failed to delete character. Please try again.");
  EXPECT_THAT(shownNames(), ElementsAre("Alice", "Bob"));

  ASSERT_TRUE(connection_->execute("DROP TRIGGER refuse_DELETE"));
  // Waits for the refused attempt's dialog to go, so the wait after the next click can be met only
  // by a new dialog and not by the old one.
  ASSERT_TRUE(waitUntil([&] { return !deleteDialog(); }));
  clickDelete(1);
  ASSERT_TRUE(waitUntil([&] { return deleteDialog() != nullptr; }));
  QTest::mouseClick(dialogButton(deleteDialog(), "Delete"), Qt::LeftButton);
  EXPECT_THAT(shownNames(), ElementsAre("Alice"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM characters WHERE id = '" + bob.id + "'"), 0);
  // Deleting a character takes its document along; `documentId` is filled because `add` returned
  // the repository's entity.
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE id = '" + *bob.documentId + "'"), 0);
  // The relationship outlives Bob and still carries his id, both as seen by the hub and later on
  // the map, where such an end is shown as "Unknown".
  ASSERT_EQ(hub.relationships().size(), 1u);
  EXPECT_EQ(hub.relationships().front().targetCharacterId, bob.id);
}

TEST_F(CharacterHubTest, TheHubKeepsCurrentWithOtherWritersAndReloadsAfterAProfile) {
  add("Alice");
  CharacterHubWrapper& hub = open();

  // Another connection stands in for sync.
  connection_->followOtherConnections(std::chrono::milliseconds(10));
  // A second connection to the same file. Its insert does not pass through `connection_`, so the
  // hub learns of it only because `connection_` follows other connections, here every 10 ms.
  auto other = sql::Database::open(path("library.db"), key_);
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other.value()->execute(
      "INSERT INTO characters (id, project_id, name, role, aliases_json, personality_traits_json, catchphrases_json,"
      " custom_fields_json, tags_json, created_at, updated_at) VALUES ('synced', 'p', 'Zed', 'minor', '[]', '[]',"
      " '[]', '{}', '[]', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')"));
  ASSERT_TRUE(waitUntil([&] { return hub.characters().size() == 2; }));
  EXPECT_THAT(shownNames(), ElementsAre("Alice", "Zed"));

  // A thousand single-row writes in one turn bring one reload.
  const int before = hub.loadCount();
  // The event loop does not turn between these writes, so their notices gather until the wait
  // below and can be answered by a single reload.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(connection_->execute("UPDATE characters SET notes = ? WHERE id = 'synced'", {std::to_string(i)}));
  }
  ASSERT_TRUE(waitUntil([&] { return hub.loadCount() > before; }));
  // Leaves time for a second reload to show itself. Checking the count at once could pass simply
  // because the extra load had not happened yet.
  QTest::qWait(30);
  EXPECT_EQ(hub.loadCount(), before + 1);
  // Only the changed row is made anew, and it shows its last write.
  const auto synced = std::find_if(hub.characters().begin(), hub.characters().end(),
                                   [](const CharacterEntity& c) { return c.id == "synced"; });
  ASSERT_NE(synced, hub.characters().end());
  // `i` runs from 0 to 999, so the last note written is "999"; an earlier number would mean the
  // reload had read too soon.
  EXPECT_EQ(synced->notes, std::optional<std::string>("999"));

  // A relationship written elsewhere (the profile, the map) shows without a reload by hand.
  ASSERT_TRUE(relationships_->createRelationship({.id = "tie", .projectId = "p", .sourceCharacterId = "synced",
                                                  .targetCharacterId = "synced", .createdAt = DateTime::now(),
                                                  .updatedAt = DateTime::now()})
                  .ok());
  ASSERT_TRUE(waitUntil([&] { return hub.relationships().size() == 1; }));
  EXPECT_EQ(hub.relationships().front().id, "tie");
  EXPECT_THAT(shownNames(), ElementsAre("Alice", "Zed"));

  // Coming back from a profile reads both lists again.
  hub.navigateToCharacter("synced");
  ASSERT_TRUE(popProfile_);
  ASSERT_TRUE(relationships_->createRelationship({.id = "late", .projectId = "p", .sourceCharacterId = "synced",
                                                  .targetCharacterId = "synced", .createdAt = DateTime::now(),
                                                  .updatedAt = DateTime::now()})
                  .ok());
  // The count is taken after the write, and the callback runs before the event loop turns again,
  // so the one extra load comes from the callback and not from the watch. The list then holds
  // "tie" and "late".
  const int beforePop = hub.loadCount();
  popProfile_();
  EXPECT_EQ(hub.loadCount(), beforePop + 1);
  EXPECT_EQ(hub.relationships().size(), 2u);
}

TEST_F(CharacterHubTest, AvatarsShowOnlyImagesTheCacheMayLoadAndInitialsOtherwise) {
  const QString picture = path("face.png");
  QImage image(64, 32, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture));
  // Saved and then removed, so the path lies inside the cache's folder and has a picture's name
  // but no file behind it.
  const QString gone = path("gone.png");
  ASSERT_TRUE(image.save(gone));
  ASSERT_TRUE(QFile::remove(gone));
  struct Case {
    std::string name;
    std::optional<QString> avatar;
    QString initial;
    bool image;
  };
  // The initial is the first whole character as a reader sees it, in upper case: "bram" gives "B",
  // and a letter with a combining mark keeps both code points. Names that are empty or blank give
  // "?". The names must differ, since the cards are looked up by name below.
  const std::vector<Case> cases = {
      {"Ann", picture, "A", true},
      {"bram", gone, "B", false},
      {"", std::nullopt, "?", false},
      {"   ", std::nullopt, "?", false},
      {"cora", QStringLiteral("\\\\host\\share\\a.png"), "C", false},
      {"\xC3\xA9lise", std::nullopt, "\xC3\x89", false},           // a precomposed letter
      {"e\xCC\x81mile", std::nullopt, "E\xCC\x81", false},         // a letter and its combining mark
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x9A\x80 Nova", std::nullopt,
       QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x9A\x80"), false},  // one emoji sequence
      {std::string(10000, 'w'), std::nullopt, "W", false},
  };
  for (const Case& c : cases) {
    // `add` takes no avatar path, so a case with one needs a second write through
    // `updateCharacter`.
    CharacterEntity e = add(c.name);
    if (c.avatar) {
      e.avatarPath = c.avatar->toStdString();
      ASSERT_TRUE(characters_->updateCharacter(e).ok());
    }
  }
  CharacterHubWrapper& hub = open();
  CharacterCardList* list = hub.cardList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 12));
    // Looks the card up by name, because the hub's order need not be the order of the cases. -1 is
    // caught by the ASSERT before it can be used as an index.
    const int index = [&] {
      for (int i = 0; i < static_cast<int>(list->cards().size()); ++i) {
        if (list->cards()[static_cast<std::size_t>(i)].name.toStdString() == c.name) return i;
      }
      return -1;
    }();
    ASSERT_GE(index, 0);
    EXPECT_EQ(list->cards()[static_cast<std::size_t>(index)].initial, c.initial);
    if (c.image) {
      // Loading a picture may take several turns of the event loop, so this case waits. The other
      // branch has no event to wait for and checks after handling what is pending.
      EXPECT_TRUE(waitUntil([&] { return list->showsAvatarImage(index); }));
    } else {
      QApplication::processEvents();
      EXPECT_FALSE(list->showsAvatarImage(index));
    }
  }
  // Only the file inside the data folder was read; the share was never tried.
  EXPECT_EQ(images_->fetchCount(), 1);
  EXPECT_EQ(images_->request("\\\\host\\share\\a.png"), ImageCache::State::failed);

  // Each card is an element with its delete button.
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(list);
  ASSERT_TRUE(access);
  // No search or chip is active, so the nine cases give nine accessible children.
  ASSERT_EQ(access->childCount(), static_cast<int>(cases.size()));
  QAccessibleInterface* first = access->child(0);
  EXPECT_EQ(first->role(), QAccessible::Button);
  ASSERT_EQ(first->childCount(), 1);
  EXPECT_TRUE(first->child(0)->text(QAccessible::Name).startsWith("Delete "));
  EXPECT_EQ(list->cards().front().subtitle, "Supporting");
}

TEST_F(CharacterHubTest, TheRelationshipCallbacksWriteThenKeepTheListInStep) {
  const CharacterEntity a = add("A");
  const CharacterEntity b = add("B");
  CharacterHubWrapper& hub = open();
  RelationshipEntity r{.id = "r", .projectId = "p", .sourceCharacterId = a.id, .targetCharacterId = b.id,
                       .createdAt = DateTime::now(), .updatedAt = DateTime::now()};
  // The callback reports success by its return value and has changed the hub's own list by the
  // time it returns, so no wait is needed here or after the update.
  ASSERT_TRUE(hub.onRelationshipCreated(r));
  ASSERT_EQ(hub.relationships().size(), 1u);
  r.strength = 5;
  ASSERT_TRUE(hub.onRelationshipUpdated(r));
  EXPECT_EQ(hub.relationships().front().strength, 5);
  // Reads through the repository, which shows that the new strength was stored and not merely
  // changed in the hub's copy.
  EXPECT_EQ(relationships_->getRelationships("p").value().front().strength, 5);

  struct Case {
    const char* operation;
    std::function<bool()> write;
    QString message;
  };
  RelationshipEntity second = r;
  second.id = "r2";
  RelationshipEntity changed = r;
  changed.strength = 1;
  // The lambdas hold `second` and `changed` by reference and run later, in the loop. Each write
  // would leave a visible trace if it slipped through: a second row "r2", a strength of 1 instead
  // of 5, or an empty list.
  const Case cases[] = {
      {"INSERT", [&] { return hub.onRelationshipCreated(second); }, "Failed to create relationship. Please try again."},
      {"UPDATE", [&] { return hub.onRelationshipUpdated(changed); }, "Failed to update relationship. Please try again."},
      {"DELETE", [&] { return hub.onRelationshipDeleted("r"); }, "Failed to delete relationship. Please try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // The triggers add up over the loop, which works because the operations, and so the trigger
    // names, differ.
    refuse("relationships", c.operation);
    EXPECT_FALSE(c.write());
    EXPECT_EQ(snackText(), c.message);
    ASSERT_EQ(hub.relationships().size(), 1u);
    // Compares the whole entity, so a failed update that had already touched the hub's copy would
    // be noticed.
    EXPECT_EQ(hub.relationships().front(), r);
  }
  // Only the DELETE trigger stands in the way of the last step; those for INSERT and UPDATE may
  // stay.
  ASSERT_TRUE(connection_->execute("DROP TRIGGER refuse_DELETE"));
  ASSERT_TRUE(hub.onRelationshipDeleted("r"));
  EXPECT_TRUE(hub.relationships().empty());
}

TEST_F(CharacterHubTest, AFailedLoadShowsItsErrorAndRetryRecovers) {
  // Done before `open`, so the first load itself fails: the characters table is intact, but the
  // relationships cannot be read.
  ASSERT_TRUE(connection_->execute("ALTER TABLE relationships RENAME TO relationships_away"));
  CharacterHubWrapper& hub = open();
  EXPECT_EQ(hub.shownPage(), "error");
  ASSERT_TRUE(hub.errorText());
  EXPECT_TRUE(hub.errorText()->startsWith("Failed to load data: "));
  ASSERT_TRUE(connection_->execute("ALTER TABLE relationships_away RENAME TO relationships"));
  QTest::mouseClick(hub.retryButton(), Qt::LeftButton);
  // No characters were added, so a successful retry ends on "empty" and not on "list".
  ASSERT_TRUE(waitUntil([&] { return hub.shownPage() == "empty"; }));
  EXPECT_FALSE(hub.errorText());
}


// The hub switched to its map, for the map's own tests.
class RelationshipMapTest : public CharacterHubTest {
 protected:
  // The map belongs to the hub, which stops handing it out once the list is shown again, so the
  // reference should not be used after going back.
  RelationshipMapScreen& openMap() {
    CharacterHubWrapper& hub = open();
    hub.setViewMode(CharacterHubWrapper::ViewMode::map);
    EXPECT_EQ(hub.shownPage(), "map");
    RelationshipMapScreen& map = *hub.relationshipMap();
    // Tests tap nodes by their screen position, so the layout must have produced positions first.
    // A project without characters has none to wait for, hence the first condition.
    EXPECT_TRUE(waitUntil([&] { return map.graph()->characters().empty() || !map.graph()->positions().empty(); }));
    return map;
  }
  // Writes directly to the repository and does not require the ids to belong to characters, which
  // lets a test store a relationship with a missing end. Call it before `openMap` to have the row
  // in the first load.
  RelationshipEntity stored(const std::string& id, const std::string& from, const std::string& to) {
    RelationshipEntity r{.id = id, .projectId = "p", .sourceCharacterId = from, .targetCharacterId = to,
                         .type = RelationshipType::friend_, .createdAt = DateTime::now(), .updatedAt = DateTime::now()};
    EXPECT_TRUE(relationships_->createRelationship(r).ok());
    return r;
  }
  static QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
  static void choose(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the user,
    // so it is emitted by hand to act as one.
    emit box->activated(index);
  }
};

TEST_F(RelationshipMapTest, TheMapShowsTheLegendAndGoesBackToTheList) {
  add("Ann");
  RelationshipMapScreen& map = openMap();
  EXPECT_EQ(map.legendLabels(), QStringList({"Protagonist", "Antagonist", "Supporting", "Minor", "Mentioned"}));
  EXPECT_FALSE(map.filterPanel()->isVisible());
  QTest::mouseClick(map.filterButton(), Qt::LeftButton);
  EXPECT_TRUE(map.filterPanel()->isVisible());
  EXPECT_EQ(map.filterButton()->iconName(), "filter_list_off");
  QTest::mouseClick(map.typeChip(RelationshipType::friend_), Qt::LeftButton);
  QTest::mouseClick(map.typeChip(RelationshipType::enemy), Qt::LeftButton);
  // Choosing a second type adds to the first instead of replacing it.
  EXPECT_EQ(map.selectedTypes(), (std::set{RelationshipType::friend_, RelationshipType::enemy}));

  // With one character there is nothing to relate.
  QTest::mouseClick(map.addButton(), Qt::LeftButton);
  EXPECT_EQ(snackText(), "Need at least 2 characters to create a relationship");
  EXPECT_EQ(map.openDialog(), nullptr);

  QTest::mouseClick(map.backButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return hub_->shownPage() == "list"; }));
  EXPECT_EQ(hub_->relationshipMap(), nullptr);
  EXPECT_EQ(hub_->viewToggle()->selectedIndex(), 0);
}

TEST_F(RelationshipMapTest, AProjectWithoutCharactersShowsTheMapsEmptyState) {
  CharacterHubWrapper& hub = open();
  hub.setViewMode(CharacterHubWrapper::ViewMode::map);
  RelationshipMapScreen& map = *hub.relationshipMap();
  EXPECT_TRUE(map.emptyState()->isVisible());
  EXPECT_FALSE(map.graph()->isVisible());
  // The legend does not depend on which roles occur: it has five entries here without any
  // character, as it does with a single one.
  EXPECT_EQ(map.legendLabels().size(), 5);
}

TEST_F(RelationshipMapTest, TheDialogSavesOnlyACompleteRelationshipBetweenTwoCharacters) {
  const CharacterEntity a = add("A");
  const CharacterEntity b = add("B");
  add("C");
  RelationshipMapScreen& map = openMap();
  QTest::mouseClick(map.addButton(), Qt::LeftButton);
  RelationshipDialog* dialog = map.openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), "Add Relationship");
  EXPECT_TRUE(tellwick::testing::combosTakeTheFieldLook(dialog));
  EXPECT_EQ(dialog->saveButton()->text(), "Create");
  EXPECT_FALSE(dialog->saveButton()->isEnabled());
  choose(dialog->fromField(), "A");
  // The character chosen as From is left out of To, so a relationship of a character with itself
  // cannot be picked.
  EXPECT_EQ(items(dialog->toField()), QStringList({"B", "C"}));
  EXPECT_FALSE(dialog->saveButton()->isEnabled());
  choose(dialog->toField(), "B");
  EXPECT_TRUE(dialog->saveButton()->isEnabled());
  // From becomes the chosen To: To is cleared.
  choose(dialog->fromField(), "B");
  // B was the To and has now become the From. Keeping it would pair B with itself, so the target
  // is emptied and Save turns off again.
  EXPECT_FALSE(dialog->targetId());
  EXPECT_EQ(items(dialog->toField()), QStringList({"A", "C"}));
  EXPECT_FALSE(dialog->saveButton()->isEnabled());
  choose(dialog->fromField(), "A");
  choose(dialog->toField(), "B");
  choose(dialog->typeField(), "Custom");
  EXPECT_TRUE(dialog->customLabelField()->isVisible());
  EXPECT_FALSE(dialog->saveButton()->isEnabled());
  // Custom needs a label that is not empty, and blanks count: two of them are enough to turn Save
  // on.
  dialog->customLabelField()->setText("  ");
  EXPECT_TRUE(dialog->saveButton()->isEnabled());
  choose(dialog->typeField(), "Enemy");
  EXPECT_FALSE(dialog->customLabelField()->isVisible());
  // One click ends in a stored `is_bidirectional` of 0, so the switch starts in the on position.
  dialog->bidirectionalRow()->toggle()->click();
  dialog->strengthSlider()->setValue(5);
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);

  ASSERT_EQ(map.relationships().size(), 1u);
  EXPECT_EQ(hub_->relationships(), map.relationships());
  const auto row = connection_->selectOne(
      "SELECT type, intensity, is_bidirectional, is_public, is_secret, custom_type_label, character_a_id, "
      "character_b_id FROM relationships");
  ASSERT_TRUE(row.ok() && row.value());
  EXPECT_EQ(row.value()->at(0).asText(), "enemy");
  EXPECT_EQ(row.value()->at(1).asInt(), 5);
  EXPECT_EQ(row.value()->at(2).asInt(), 0);
  EXPECT_EQ(row.value()->at(3).asInt(), 1);
  EXPECT_EQ(row.value()->at(4).asInt(), 0);
  // The two blanks typed while the type was Custom are not carried over: after the change to Enemy
  // the label is stored as null.
  EXPECT_TRUE(row.value()->at(5).isNull());
  EXPECT_EQ(row.value()->at(6).asText(), a.id);
  EXPECT_EQ(row.value()->at(7).asText(), b.id);
  EXPECT_EQ(map.graph()->filteredRelationships().size(), 1u);

  // A create that is not stored leaves the map as it was.
  refuse("relationships", "INSERT");
  // The saved dialog must be gone before Add is clicked again, otherwise `openDialog` could still
  // return it.
  ASSERT_TRUE(waitUntil([&] { return map.openDialog() == nullptr; }));
  QTest::mouseClick(map.addButton(), Qt::LeftButton);
  dialog = map.openDialog();
  ASSERT_NE(dialog, nullptr);
  choose(dialog->fromField(), "B");
  choose(dialog->toField(), "C");
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  EXPECT_EQ(snackText(), "Failed to create relationship. Please try again.");
  EXPECT_EQ(map.relationships().size(), 1u);
  EXPECT_EQ(map.graph()->filteredRelationships().size(), 1u);
}

TEST_F(RelationshipMapTest, TheSheetListsTheOtherSidesAddsEditsAndDeletes) {
  const CharacterEntity a = add("A");
  const CharacterEntity b = add("B");
  const CharacterEntity loner = add("Loner");
  stored("r1", a.id, b.id);
  // No character has this source id, so the row acts like one left behind by a deleted character.
  RelationshipEntity gone = stored("r2", "deleted-character", a.id);
  RelationshipMapScreen& map = openMap();
  ASSERT_EQ(map.relationships().size(), 2u);

  // A tap on the node opens its sheet.
  const QPointF centre = *map.graph()->screenPoint(a.id);
  // Dereferencing the screen point above relies on `openMap` having waited for the graph's
  // positions.
  QTest::mouseClick(map.graph(), Qt::LeftButton, {}, centre.toPoint());
  ASSERT_NE(map.openSheet(), nullptr);
  const auto rows = map.openSheet()->rows();
  ASSERT_EQ(rows.size(), 2u);
  // A row names the end that is not the tapped character, whichever side that is: A is the source
  // of "r1", giving "B", and the target of "r2", giving its missing source.
  EXPECT_EQ(rows[0], std::make_pair(QString("B"), QString("Friend")));
  EXPECT_EQ(rows[1], std::make_pair(QString("Unknown"), QString("Friend")));
  map.onCharacterTap(loner.id);
  ASSERT_NE(map.openSheet(), nullptr);
  EXPECT_TRUE(map.openSheet()->rows().empty());
  QStringList texts;
  for (QLabel* l : map.openSheet()->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("No relationships"));
  map.onCharacterTap(a.id);
  // The gone side can still be edited: it shows as Unknown and cannot be saved as it is.
  map.openSheet()->editButton(1)->click();
  ASSERT_NE(map.openDialog(), nullptr);
  EXPECT_EQ(map.openDialog()->fromField()->currentText(), "Unknown");
  EXPECT_FALSE(map.openDialog()->saveButton()->isEnabled());
  map.openDialog()->reject();
  ASSERT_TRUE(waitUntil([&] { return map.openDialog() == nullptr; }));

  map.onCharacterTap(a.id);
  QTest::mouseClick(map.openSheet()->addButton(), Qt::LeftButton);
  // Add closes the sheet and opens the dialog with the tapped character already set as the source.
  EXPECT_EQ(map.openSheet(), nullptr);
  ASSERT_NE(map.openDialog(), nullptr);
  EXPECT_EQ(map.openDialog()->sourceId(), a.id);
  map.openDialog()->reject();
  ASSERT_TRUE(waitUntil([&] { return map.openDialog() == nullptr; }));

  map.onCharacterTap(a.id);
  // Row 1 is "r2", the one with the missing end. Unlike deleting a character, this asks nothing
  // first: the sheet is closed and the row is gone straight after the click.
  map.openSheet()->deleteButton(1)->click();
  EXPECT_EQ(map.openSheet(), nullptr);
  ASSERT_EQ(map.relationships().size(), 1u);
  EXPECT_EQ(map.relationships().front().id, "r1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM relationships WHERE id = '" + gone.id + "'"), 0);
  EXPECT_EQ(hub_->relationships().size(), 1u);
}

// Tests `CharacterCard::of` alone, from an entity with just name, occupation and role set, so
// neither the database nor a hub is needed.
TEST(CharacterCard, ShowsOneLineOfPlainTextAndTheRoleWithAnyOccupation) {
  struct Case {
    const char* label;
    std::string name;
    std::optional<std::string> occupation;
    CharacterRole role;
    QString shownName, subtitle, initial;
  };
  // The subtitle depends on whether an occupation is present, not on whether it has text: no value
  // gives "Minor", while an empty string still gives the role, the dot and a blank. The initial
  // comes from the name as it stands, so "<b>Bold</b>" gives "<".
  const Case cases[] = {
      {"no occupation", "Ann", std::nullopt, CharacterRole::minor, "Ann", "Minor", "A"},
      {"an empty occupation keeps the dot", "Wren", std::string(), CharacterRole::supporting, "Wren",
       "Supporting \u2022 ", "W"},
      {"an occupation", "Hale", std::string("Captain"), CharacterRole::antagonist, "Hale",
       "Antagonist \u2022 Captain", "H"},
      {"line breaks become spaces", "Two\nLines", std::nullopt, CharacterRole::mentioned, "Two Lines", "Mentioned",
       "T"},
      {"markup stays text", "<b>Bold</b>", std::nullopt, CharacterRole::protagonist, "<b>Bold</b>", "Protagonist",
       "<"},
      {"right to left", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", std::nullopt, CharacterRole::supporting,
       QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), "Supporting", QString::fromUtf8("\xD7\xA9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CharacterEntity e;
    e.name = c.name;
    e.occupation = c.occupation;
    e.role = c.role;
    const CharacterCard card = CharacterCard::of(e);
    EXPECT_EQ(card.name, c.shownName);
    EXPECT_EQ(card.subtitle, c.subtitle);
    EXPECT_EQ(card.initial, c.initial);
  }
}

}  // namespace
}  // namespace tellwick::characters
