/*
 * Checks how a small card for an entity reference in the text is placed, labelled, closed and
 * acted on. The position is tested as plain arithmetic, the labels as lookups, and the host with
 * clicks in a shown window, where a press outside the card or on one of its buttons takes it down.
 * Activation is tested apart from the card, over a database: the reference is resolved to a target
 * and id that go to a callback, or else a message is returned.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/database/table_test_support.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/editor/presentation/panels/entity_ref_popover.h"

namespace tellwick::editor {
namespace {

// The origin is the press moved by -16 and +2, then held between 16 and the window size less 296
// across and 120 down. So (200,100) gives (184,102), x 1190 in a 1200-wide window gives 1200 - 296
// = 904, and y 790 in an 800-high one gives 800 - 120 = 680. The lower bound wins when the two
// cross: a 300 x 130 window would allow at most (4,10), so the answer is (16,16).
TEST(EntityRefPopoverOrigin, OpensBelowThePointerInsideTheWindow) {
  struct Case {
    QPoint press;
    QSize window;
    QPoint origin;
  };
  const std::vector<Case> cases{
      {{200, 100}, {1200, 800}, {184, 102}},
      // Near the right edge the left side stays 296 from it.
      {{1190, 100}, {1200, 800}, {904, 102}},
      {{4, 2}, {1200, 800}, {16, 16}},
      {{600, 790}, {1200, 800}, {584, 680}},
      // A click at the right edge of a 1280-wide window.
      {{1279, 300}, {1280, 800}, {984, 302}},
      // Too small for the range: the top-left margin.
      {{150, 100}, {300, 130}, {16, 16}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entityRefPopoverOrigin(c.press, c.window), c.origin) << c.press.x() << "," << c.press.y();
  }
}

TEST(EntityRefPopover, NamesTheKindOfEveryType) {
  struct Case {
    QString type, icon, label;
  };
  // Types without an icon of their own share "link"; an empty type also gets it, with an empty
  // label.
  const std::vector<Case> cases{
      {"npc", "person", "NPC"},          {"creature", "person", "Creature"}, {"location", "place", "Location"},
      {"item", "inventory_2", "Item"},   {"quest", "flag", "Quest"},         {"encounter", "shield", "Encounter"},
      {"shop", "storefront", "Shop"},    {"faction", "link", "Faction"},     {"organization", "link", "Organization"},
      {"handout", "link", "Handout"},    {"", "link", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntityRefPopover::iconForType(c.type), c.icon) << c.type.toStdString();
    EXPECT_EQ(EntityRefPopover::labelForType(c.type), c.label) << c.type.toStdString();
  }
  EntityRefPopover card(EntityRefAttribution(QStringLiteral("faction"), QStringLiteral("f1")),
                        QStringLiteral("The Ashen Circle of the Long Night and the Endless Road"), {}, {});
  EXPECT_EQ(card.typeChip()->text(), "Faction");
  EXPECT_EQ(card.displayText(), "The Ashen Circle of the Long Night and the Endless Road");
  // A long title may not widen the card beyond kWidth, while displayText() still returns it in
  // full.
  EXPECT_LE(card.width(), EntityRefPopover::kWidth);
}

class EntityRefPopoverHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(1000, 700);
    below_ = new QPushButton(QStringLiteral("below"), &window_);
    below_->setGeometry(600, 500, 100, 40);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  QPoint global(QPoint local) { return window_.mapToGlobal(local); }

  QWidget window_;
  QPushButton* below_ = nullptr;
  EntityRefAttribution ref_{QStringLiteral("npc"), QStringLiteral("npc_kara_voss")};
};

TEST_F(EntityRefPopoverHostTest, ShowsBelowThePressAndAPressOutsideClosesItAndStillLands) {
  EntityRefPopoverHost host;
  host.show(&window_, global({100, 50}), ref_, QStringLiteral("Kara Voss"), {}, {});
  ASSERT_TRUE(host.current());
  // The global press is taken back to window coordinates, then moved to (100 - 16, 50 + 2); a 1000
  // x 700 window leaves room, so nothing is clamped.
  EXPECT_EQ(host.current()->pos(), QPoint(84, 52));
  EXPECT_EQ(host.current()->displayText(), QStringLiteral("Kara Voss"));
  // A QPointer turns null if the first card is deleted, so a new card that happens to get the same
  // address cannot be mistaken for it.
  QPointer<EntityRefPopover> first = host.current();
  host.show(&window_, global({300, 60}), ref_, QStringLiteral("Kara Voss"), {}, {});
  EXPECT_NE(host.current(), first.data());
  EXPECT_EQ(host.current()->pos(), QPoint(284, 62));

  bool landed = false;
  QObject::connect(below_, &QPushButton::clicked, [&] { landed = true; });
  QTest::mouseClick(below_, Qt::LeftButton);
  EXPECT_FALSE(host.current());
  EXPECT_TRUE(landed);

  // No press recorded: nothing is shown.
  host.show(&window_, std::nullopt, ref_, QStringLiteral("Kara Voss"), {}, {});
  EXPECT_FALSE(host.current());
}

TEST_F(EntityRefPopoverHostTest, EachActionClosesThePopoverThenRuns) {
  EntityRefPopoverHost host;
  int opened = 0;
  int removed = 0;
  // Starts true so that the check below fails if the open callback never runs; the callback itself
  // records whether the card was already gone.
  bool shownWhileRunning = true;
  const auto show = [&] {
    host.show(
        &window_, global({100, 50}), ref_, QStringLiteral("Kara Voss"),
        [&] {
          ++opened;
          shownWhileRunning = host.current() != nullptr;
        },
        [&] { ++removed; });
  };
  show();
  QTest::mouseClick(host.current()->openButton(), Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(shownWhileRunning);
  EXPECT_FALSE(host.current());
  show();
  QTest::mouseClick(host.current()->removeButton(), Qt::LeftButton);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(host.current());
}

class EntityRefActivationTest : public tellwick::testing::DatabaseTest {};

TEST_F(EntityRefActivationTest, OpensTheResolvedScreenOrNamesTheMissingReference) {
  createTable(db().characters());
  createTable(db().locations());
  createTable(db().organizations());
  createTable(db().documentsTable());
  ASSERT_TRUE(connection()
                  .execute("INSERT INTO characters (id, project_id, name, created_at, updated_at) VALUES "
                           "('c1', 'p1', 'Kara Voss', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
                           {})
                  .ok());
  characters::CharacterRepositoryImpl characters(db());
  locations::LocationRepositoryImpl locations(db());
  organizations::OrganizationRepositoryImpl organizations(db());
  editing::EntityRefResolver resolver(characters, locations, organizations, database::DocumentOperations(db()));

  std::vector<std::pair<editing::EntityRefNavigationTarget, QString>> opened;
  const auto open = [&](editing::EntityRefNavigationTarget target, const QString& id) {
    opened.emplace_back(target, id);
  };
  // The reference's id is not a row id: npc_kara_voss is matched to the character of that name,
  // and the callback gets the row id c1. An empty result means the target was opened.
  EXPECT_EQ(activateEntityRef(resolver, QStringLiteral("p1"),
                              EntityRefAttribution(QStringLiteral("npc"), QStringLiteral("npc_kara_voss")), open),
            std::nullopt);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, editing::EntityRefNavigationTarget::characterProfile);
  EXPECT_EQ(opened[0].second, QStringLiteral("c1"));

  // On a miss the type and id are put into the message and the callback is not called, so opened
  // stays at 1.
  EXPECT_EQ(activateEntityRef(resolver, QStringLiteral("p1"),
                              EntityRefAttribution(QStringLiteral("npc"), QStringLiteral("npc_x")), open),
            QStringLiteral("Entity not found: npc npc_x"));
  EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace tellwick::editor
