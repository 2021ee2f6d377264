/*
 * Tests the rules behind the location pages and the states that feed the location and organization
 * pages. The rule tests work on plain values: type suggestions, the gallery, the form, the module
 * id and the choice between a shown and a stored version. The state tests share a database
 * fixture, where writes go through the repositories and the states pick them up by reloading, in
 * several cases only after the event loop has run. The last test drives the organization form
 * alone, through typing, edit mode and incoming stored versions.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include "core/database/table_test_support.h"
#include "support/test_support.h"
#include "features/locations/bloc/location_section_state.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/locations/domain/location_profile_rules.h"
#include "features/organizations/bloc/organization_profile_state.h"
#include "features/organizations/data/repositories/organization_repository.h"

namespace tellwick {
namespace {

using locations::LocationEntity;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The project id matches the "p" the states are opened with. The fixed date in the past lets a
// test see that saving moves updatedAt forward.
LocationEntity place(const std::string& id, const std::string& name) {
  LocationEntity l;
  l.id = id;
  l.projectId = "p";
  l.name = name;
  l.createdAt = l.updatedAt = DateTime::local(2024, 1, 1);
  return l;
}

// Handles the events already pending, enough for a change notice that is waiting in the queue.
void turn() { QCoreApplication::processEvents(); }
// Keeps the event loop running for 30 ms, so that delayed work such as a gathered reload gets time
// to happen.
void settle() { QTest::qWait(30); }

TEST(LocationTypeRulesTest, SuggestionsAndIconsFollowTheTypedText) {
  const QStringList all{"country", "region", "city",     "town",      "village", "building",
                        "room",    "outdoor", "landmark", "fictional", "other"};
  struct Case {
    QString input;
    QStringList expected;
  };
  // Matching looks inside the words and ignores case: "o" finds "region" and "town", and "Ci"
  // finds "city". Text that matches nothing is offered as typed, and "City" is offered beside
  // "city" because it differs in case from the known type. Empty input lists all the types.
  for (const Case& c : {Case{"ci", {"city"}}, Case{"city", {"city"}}, Case{"City", {"city", "City"}},
                        Case{"xyz", {"xyz"}}, Case{"", all}, Case{"Ci", {"city"}},
                        Case{"o", {"country", "region", "town", "room", "outdoor", "fictional", "other"}}}) {
    EXPECT_EQ(locations::locationTypeSuggestions(c.input), c.expected) << c.input.toStdString();
  }
  EXPECT_EQ(locations::locationTypeIcon("city"), "location_city");
  EXPECT_EQ(locations::locationTypeIcon("landmark"), "castle");
  // Unlike the suggestions, the icon lookup is case-sensitive, so "City" falls back to the general
  // "place" icon.
  EXPECT_EQ(locations::locationTypeIcon("City"), "place");
  EXPECT_EQ(locations::locationTypeIcon("other"), "place");
  EXPECT_EQ(locations::locationTypeIcon(""), "place");
}

TEST(LocationGalleryRulesTest, RemovingThePrimaryHandsItToTheFirstRemainingImage) {
  LocationEntity l = place("l", "Mill");
  l.imagePaths = {"a.png", "b.png", "c.png"};
  l.primaryImagePath = "b.png";
  const LocationEntity noB = locations::removeLocationImage(l, "b.png");
  EXPECT_THAT(noB.imagePaths, ElementsAre("a.png", "c.png"));
  EXPECT_EQ(noB.primaryImagePath, "a.png");
  // The rules return a changed copy, so l still has three images with b.png as primary. Removing
  // an image that is not the primary leaves the primary alone.
  const LocationEntity noC = locations::removeLocationImage(l, "c.png");
  EXPECT_EQ(noC.primaryImagePath, "b.png");
  EXPECT_EQ(locations::setPrimaryLocationImage(l, "c.png").primaryImagePath, "c.png");

  LocationEntity one = place("o", "One");
  one.imagePaths = {"x.png"};
  one.primaryImagePath = "x.png";
  const LocationEntity none = locations::removeLocationImage(one, "x.png");
  EXPECT_TRUE(none.imagePaths.empty());
  // With no image left the primary is absent, not an empty string.
  EXPECT_EQ(none.primaryImagePath, std::nullopt);
}

TEST(LocationFormRulesTest, AnEmptiedFieldIsClearedAndTextsStayAsTyped) {
  LocationEntity l = place("l", "Mill");
  l.description = "Old";
  l.notes = "keep";
  // The form is filled from the entity first, so a field nobody touches, here the notes, comes
  // back unchanged on saving.
  locations::LocationForm form = locations::locationFormOf(l);
  EXPECT_EQ(form.description, "Old");
  form.description.clear();
  form.name = "";
  form.history = "  spaced  ";
  form.type = "City";
  const LocationEntity saved = locations::locationWithForm(l, form);
  // An emptied optional field is stored as no value, whereas the name stays an empty string.
  EXPECT_EQ(saved.description, std::nullopt);
  EXPECT_EQ(saved.name, "");
  EXPECT_EQ(saved.history, "  spaced  ");
  EXPECT_EQ(saved.notes, "keep");
  EXPECT_EQ(saved.type, "City");
  EXPECT_TRUE(saved.updatedAt.isAfter(l.updatedAt));
}

TEST(LocationModuleIdTest, TheFirstSaveFixesTheNamesIdAndARenameKeepsIt) {
  LocationEntity l = place("l", "Old Mill");
  // An existing custom field shows that adding the id keeps the other entries.
  l.customFields = Json::object({{"era", "medieval"}});
  // The id is derived from the name: "Old Mill" is lowercased, its space becomes an underscore and
  // "loc_" goes in front. Until a save stores it, it is only computed.
  EXPECT_EQ(locations::locationModuleId(l), "loc_old_mill");
  EXPECT_FALSE(locations::locationModuleIdStored(l));

  LocationEntity saved = locations::ensureLocationModuleId(l);
  EXPECT_EQ(saved.customFields.dump(), R"({"era":"medieval","ymraEntityId":"loc_old_mill"})");
  EXPECT_TRUE(locations::locationModuleIdStored(saved));
  saved.name = "New Mill";
  // Once stored, the id wins over the name. A second call changes nothing, so references to
  // "loc_old_mill" survive the rename.
  EXPECT_EQ(locations::ensureLocationModuleId(saved).customFields, saved.customFields);
  EXPECT_EQ(locations::locationModuleId(saved), "loc_old_mill");

  // An empty stored id shows empty and is replaced at the next save.
  LocationEntity empty = place("e", "Grey Tower");
  empty.customFields = Json::object({{"ymraEntityId", ""}});
  EXPECT_EQ(locations::locationModuleId(empty), "");
  EXPECT_FALSE(locations::locationModuleIdStored(empty));
  EXPECT_EQ(locations::ensureLocationModuleId(empty).customFields["ymraEntityId"], "loc_grey_tower");
}

TEST(StoredVersionTest, OnlyANewerVersionOverTypedChangesIsAConflict) {
  const DateTime shown = DateTime::utc(2024, 1, 1);
  const DateTime later = shown.addSeconds(5);
  const DateTime earlier = shown.addSeconds(-5);
  // A false first flag or a true second flag ends the matter before the dates count. The third
  // flag stands for typed changes: without them even an older version is accepted, and with them a
  // newer one is a conflict and an older one is ignored.
  EXPECT_EQ(storedVersionOutcome(false, false, false, later, shown), StoredVersionOutcome::ignored);
  EXPECT_EQ(storedVersionOutcome(true, true, true, later, shown), StoredVersionOutcome::ignored);
  EXPECT_EQ(storedVersionOutcome(true, false, false, earlier, shown), StoredVersionOutcome::accepted);
  EXPECT_EQ(storedVersionOutcome(true, false, true, later, shown), StoredVersionOutcome::conflict);
  EXPECT_EQ(storedVersionOutcome(true, false, true, earlier, shown), StoredVersionOutcome::ignored);
  // Compared in UTC.
  EXPECT_EQ(storedVersionOutcome(true, false, true, later.toLocal(), shown), StoredVersionOutcome::conflict);
}

class LocationSectionStateTest : public testing::DatabaseTest {
 protected:
  // The documents table is needed because creating a location also stores a document row.
  void SetUp() override {
    DatabaseTest::SetUp();
    createSyncedShape(db().locations());
    createSyncedShape(db().organizations());
    createTable(db().documentsTable());
    createTable(db().bookmarksTable());
    repository = std::make_shared<locations::LocationRepositoryImpl>(db());
    organizations = std::make_shared<organizations::OrganizationRepositoryImpl>(db());
  }
  locations::LocationSectionServices services() {
    // The callback reads the two flags at each call, so a test can change them after the state was
    // built. It captures the fixture, which outlives the states declared in test bodies.
    return {repository, [this](const std::string&) -> Result<bool, std::string> {
              if (projectReadFails) return fail(std::string("disk gone"));
              return tabletop;
            }};
  }

  std::shared_ptr<locations::LocationRepositoryImpl> repository;
  std::shared_ptr<organizations::OrganizationRepositoryImpl> organizations;
  bool tabletop = false;
  bool projectReadFails = false;
};

TEST_F(LocationSectionStateTest, TheListFollowsWritesAndABurstIsOneReload) {
  locations::LocationSectionState state("p", std::nullopt, services());
  // The first load has finished by the time the constructor returns, with no turn of the event
  // loop in between.
  EXPECT_FALSE(state.isLoading());
  EXPECT_TRUE(state.locations().empty());
  // Lets anything left over from construction run out before the count is taken, so that it is not
  // charged to the writes below.
  settle();
  const int before = state.loadCount();

  for (int i = 0; i < 5; ++i) ASSERT_TRUE(repository->createLocation(place("l" + std::to_string(i), "Place")));
  // The reload after a write does not bring back the loading display.
  EXPECT_FALSE(state.isLoading());
  ASSERT_TRUE(testing::waitUntil([&] { return state.locations().size() == 5u; }));
  // Waits on after the five rows have arrived, so that a surplus reload would show in the count.
  settle();
  EXPECT_EQ(state.loadCount(), before + 1);
}

TEST_F(LocationSectionStateTest, CreateStoresARandomIdWithItsTwin) {
  locations::LocationSectionState state("p", std::nullopt, services());
  auto created = state.createNewLocation();
  ASSERT_TRUE(created);
  // The pattern is that of a random UUID: version digit 4 opens the third group, and 8, 9, a or b
  // opens the fourth.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                  .match(QString::fromStdString(created->id))
                  .hasMatch())
      << created->id;
  EXPECT_EQ(created->name, "New Location");
  EXPECT_EQ(created->type, "other");
  EXPECT_TRUE(created->documentId.has_value());
  // The new location is listed without waiting for the event loop.
  ASSERT_EQ(state.locations().size(), 1u);
  EXPECT_EQ(rawRow("SELECT title FROM documents WHERE id = ?", {*created->documentId}).at(0).asText(),
            "New Location");
}

TEST_F(LocationSectionStateTest, RouteLocationNotFoundAndALoadFailureUntilItWorksAgain) {
  ASSERT_TRUE(repository->createLocation(place("mill", "Old Mill")));
  {
    locations::LocationSectionState missing("p", std::string("gone"), services());
    // An unknown id is an ordinary outcome: loading is over, there is no location and no error
    // text is set.
    EXPECT_FALSE(missing.isLoading());
    EXPECT_EQ(missing.location(), std::nullopt);
    EXPECT_EQ(missing.errorText(), std::nullopt);
  }
  // Set before the state is built, because the constructor already loads and would otherwise
  // succeed.
  projectReadFails = true;
  tabletop = true;
  locations::LocationSectionState state("p", std::string("mill"), services());
  EXPECT_EQ(state.errorText(), QStringLiteral("Failed to load location: disk gone"));
  projectReadFails = false;
  // Loads again with the project read working; success clears the error and fills in both the
  // location and the tabletop flag.
  state.retry();
  EXPECT_EQ(state.errorText(), std::nullopt);
  ASSERT_TRUE(state.location());
  EXPECT_EQ(state.location()->name, "Old Mill");
  EXPECT_TRUE(state.isTabletop());

  // A save and a delete go through, and the list follows at once.
  LocationEntity renamed = *state.location();
  renamed.name = "New Mill";
  EXPECT_TRUE(state.saveLocation(renamed));
  EXPECT_EQ(state.locations().at(0).name, "New Mill");
  EXPECT_TRUE(state.deleteLocation("mill"));
  EXPECT_TRUE(state.locations().empty());
}

organizations::OrganizationEntity group(const std::string& id, const std::string& name) {
  organizations::OrganizationEntity o;
  o.id = id;
  o.projectId = "p";
  o.name = name;
  o.createdAt = o.updatedAt = DateTime::local(2024, 1, 1);
  return o;
}

TEST_F(LocationSectionStateTest, OrganizationStateFollowsOnlyItsRoutesOrganization) {
  ASSERT_TRUE(organizations->createOrganization(group("a", "Guild A")));
  ASSERT_TRUE(organizations->createOrganization(group("b", "Guild B")));
  // No project read is supplied here, and the organizations load without one.
  organizations::OrganizationSectionState state("p", std::string("a"), {organizations, {}});
  turn();
  ASSERT_TRUE(state.organization());
  EXPECT_EQ(state.organization()->name, "Guild A");
  EXPECT_EQ(state.organizations().size(), 2u);

  // Switches the same state to b, after which a write to a must not bring a back as the shown
  // organization.
  state.setRoute("p", std::string("b"));
  turn();
  organizations::OrganizationEntity a = group("a", "Guild A renamed");
  ASSERT_TRUE(organizations->updateOrganization(a));
  turn();
  ASSERT_TRUE(state.organization());
  EXPECT_EQ(state.organization()->name, "Guild B");

  // Deleting the shown organization clears it, while a stays in the list.
  ASSERT_TRUE(organizations->deleteOrganization("b"));
  turn();
  EXPECT_EQ(state.organization(), std::nullopt);
  EXPECT_EQ(state.organizations().size(), 1u);
}

TEST_F(LocationSectionStateTest, AFailingOrganizationLoadGivesOneTextWhateverTheError) {
  projectReadFails = true;
  organizations::OrganizationSectionState state(
      "p", std::nullopt, {organizations, [this](const std::string&) -> Result<bool, std::string> {
                            // The raw database message must not reach the page. The location state
                            // appends the error's text to its own, but this one shows a fixed
                            // sentence.
                            if (projectReadFails) return fail(std::string("SQLITE_CORRUPT at row 7"));
                            return false;
                          }});
  EXPECT_EQ(state.errorText(), QStringLiteral("Failed to load organization"));
  projectReadFails = false;
  state.loadData();
  EXPECT_EQ(state.errorText(), std::nullopt);
}

TEST(OrganizationFormStateTest, FieldsFillInOrderAndTypedChangesMeetStoredVersions) {
  organizations::OrganizationEntity o = group("g", "Guild");
  // The list is shown in one text field, joined with a comma and a space.
  o.aliases = {"The Hand", "Red"};
  o.motto = "Ever";
  o.notes = "n";
  o.type = organizations::OrganizationType::merchant;
  organizations::OrganizationFormState form(o);
  using F = organizations::OrganizationFormState;
  EXPECT_EQ(form.text(F::name), "Guild");
  EXPECT_EQ(form.text(F::aliases), "The Hand, Red");
  EXPECT_EQ(form.text(F::motto), "Ever");
  EXPECT_EQ(form.text(F::notes), "n");
  EXPECT_EQ(form.text(F::secrets), "");
  EXPECT_EQ(form.selectedType(), organizations::OrganizationType::merchant);

  // Outside edit mode nothing counts as typed, and a stored version is taken over.
  form.setText(F::motto, "Never");
  EXPECT_FALSE(form.hasUnsavedChanges());
  organizations::OrganizationEntity stored = o;
  stored.motto = "Always";
  stored.updatedAt = o.updatedAt.addSeconds(10);
  // Ten seconds newer and with no edit mode active, the stored version replaces the shown fields,
  // including the "Never" set above.
  EXPECT_EQ(form.onStoredVersion(stored), StoredVersionOutcome::accepted);
  EXPECT_EQ(form.text(F::motto), "Always");

  form.setEditing(true);
  form.setText(F::history, "typed");
  EXPECT_TRUE(form.hasUnsavedChanges());
  // Built on the version just accepted, so its date is ten seconds past what the form now shows,
  // which together with the typed history makes a conflict.
  organizations::OrganizationEntity newer = stored;
  newer.history = "remote";
  newer.updatedAt = stored.updatedAt.addSeconds(10);
  EXPECT_EQ(form.onStoredVersion(newer), StoredVersionOutcome::conflict);
  // Reporting a conflict changes no field; the typed text stays until the caller decides.
  EXPECT_EQ(form.text(F::history), "typed");
  // Taking the remote version discards the typed text and the unsaved mark, but the form stays in
  // edit mode.
  form.acceptRemoteVersion(newer);
  EXPECT_EQ(form.text(F::history), "remote");
  EXPECT_FALSE(form.hasUnsavedChanges());
  EXPECT_TRUE(form.isEditing());
  EXPECT_EQ(std::string(F::kSyncTable), "organizations");
}

}  // namespace
}  // namespace tellwick
