// The tabletop catalogue's paragraph items on documents written as markup,
// and the skill-check callout in every system's notation.

#include <gmock/gmock.h>

#include "features/documents/domain/usecases/document_serialization.h"
#include "features/quick_insert/data/items/ttrpg_items.h"
#include "features/quick_insert/data/skill_check_text.h"
#include "features/quick_insert/data/ttrpg_system_terminology.h"
#include "features/quick_insert/markup_document.h"

namespace tellwick::quick_insert {
namespace {

using S = StatBlockSystem;
using testing::MarkupDocument;

// Plays the dialogs for an item. Its futures are already finished when returned, so a test sets
// the answer beforehand and no user input is needed.
class ScriptedSkillCheck : public QuickInsertPrompts {
 public:
  // Answers as if the user had picked no name.
  QFuture<std::optional<QString>> chooseName(const QString&, const QStringList&) override {
    return QtFuture::makeReadyFuture(std::optional<QString>());
  }
  QFuture<std::optional<QString>> skillCheck(StatBlockSystem system) override {
    asked = system;
    return QtFuture::makeReadyFuture(answer);
  }
  // Left empty, it stands for a cancelled dialog.
  std::optional<QString> answer;
  // Holds the system of the latest call and stays empty until the first one, which lets a test see
  // what the item passed on.
  std::optional<StatBlockSystem> asked;
};

// An unknown id throws, so a mistyped one fails the test instead of running another item. The
// reference is used after the loop, so the items must outlive the call to ttrpgItems().
const QuickInsertItem& item(const QString& id) {
  for (const auto& i : ttrpgItems()) {
    if (i->id == id) return *i;
  }
  throw std::runtime_error("no such item");
}

// Copied out of the document before the undo, so it still describes the result of the insert
// afterwards.
struct Inserted {
  QString markup;
  QStringList roles;  // "ttrpgBlockType" per node, "-" when unset
};

// Runs one item on a fresh document, records the result, then undoes it. The undo check sits in
// here, so a test that calls this helper gets it without asking.
Inserted insert(const QString& id, const QString& start, std::optional<S> system = std::nullopt,
                std::shared_ptr<QuickInsertPrompts> prompts = nullptr) {
  MarkupDocument doc(start);
  QuickInsertContext context = doc.context();
  context.statBlockSystem = system;
  context.prompts = std::move(prompts);
  // Has to be taken before onInsert, as it is what the undo is measured against.
  const std::string before = editor::DocumentSerializer::toJson(*doc.document);
  // Waiting also rethrows an exception held by the future, so a failed insert can't pass
  // unnoticed.
  item(id).onInsert(context).waitForFinished();
  Inserted out{doc.markup(), {}};
  for (const editor::NodePtr& node : *doc.document) {
    const QString* role = node->getMetadataValue(QStringLiteral("ttrpgBlockType")).asString();
    out.roles << (role ? *role : QStringLiteral("-"));
  }
  // Called once on purpose: an item that spread its nodes and their role over several undo steps
  // would leave some of them behind.
  doc.editor->undo();
  EXPECT_EQ(editor::DocumentSerializer::toJson(*doc.document), before) << "one undo restores " << id.toStdString();
  return out;
}

TEST(TtrpgItemsTest, TheCatalogueIsForTabletopModulesInEveryLayout) {
  QStringList ids;
  for (const auto& i : ttrpgItems()) {
    ids << i->id;
    EXPECT_EQ(i->category, QuickInsertCategory::ttrpg);
    EXPECT_TRUE(i->isAvailableFor(projects::ProjectType::ttrpgModule, projects::WritingLayoutType::screenplay));
    EXPECT_FALSE(i->isAvailableFor(projects::ProjectType::novel, projects::WritingLayoutType::prose));
  }
  // Compares the whole list, so the order of the catalogue is fixed along with its members.
  EXPECT_EQ(ids, (QStringList{"read_aloud", "stat_block", "random_table", "room_entry", "dm_note", "skill_check",
                              "treasure", "npc_dialogue", "encounter", "item", "ability", "quest", "recipe", "affiliation",
                              "map_reference"}));
  EXPECT_EQ(item("dm_note").aliases, (QStringList{"/dmnote", "/gmnote", "/keeper", "/storyteller", "/guide"}));
  EXPECT_EQ(item("random_table").description, "Configurable random table (d4\u2013d100)");
  EXPECT_EQ(item("skill_check").slashCommand, "/dc");
  EXPECT_EQ(item("read_aloud").aliases, (QStringList{"/boxtext", "/ra"}));
}

// Starts with the caret in a paragraph that has text, so the new nodes go between "one" and "two".
// The roles have one entry per resulting node: the encounter gives four, with the role on the
// heading and none on the empty paragraph after it.
TEST(TtrpgItemsTest, ParagraphItemsWriteTheirKindRoleAndSelection) {
  struct Case {
    const char* id;
    std::optional<S> system;
    const char* markup;
    QStringList roles;
  };
  // The encounter heading takes its word from the system: "Scene" for hunterH5, "Encounter" for
  // dnd5e, and "Action Sequence" when no system is set.
  const Case cases[] = {
      {"read_aloud", std::nullopt, "one / blockquote:| / two", {"-", "readAloudBox", "-"}},
      {"treasure", std::nullopt, "one / treasure:Treasure: | / two", {"-", "treasure", "-"}},
      {"encounter", std::nullopt, "one / header2:Action Sequence: [[Difficulty]] /  / two",
       {"-", "encounter", "-", "-"}},
      {"encounter", S::hunterH5, "one / header2:Scene: [[Difficulty]] /  / two", {"-", "encounter", "-", "-"}},
      {"encounter", S::dnd5e, "one / header2:Encounter: [[Difficulty]] /  / two", {"-", "encounter", "-", "-"}},
      {"map_reference", std::nullopt, "one / (see Area [__]) / two", {"-", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Inserted done = insert(c.id, "one| / two", c.system);
    EXPECT_EQ(done.markup, c.markup);
    EXPECT_EQ(done.roles, c.roles);
  }
  // An empty paragraph under the caret is replaced; without a caret nothing happens.
  EXPECT_EQ(insert("treasure", "one / | / two").markup, "one / treasure:Treasure: | / two");
  // Calls the item directly, since insert() ends with an undo and there is nothing here to take
  // back.
  MarkupDocument none("one / two");
  item("map_reference").onInsert(none.context()).waitForFinished();
  EXPECT_EQ(none.markup(), "one / two");
}

// One prompts object serves several inserts, and its answer is changed between them. insert()
// takes its own shared_ptr, so the test can still read the object afterwards.
TEST(TtrpgItemsTest, TheSkillCheckWritesTheDialogsCalloutOrThePlaceholder) {
  auto prompts = std::make_shared<ScriptedSkillCheck>();
  prompts->answer = QStringLiteral("[DC 15 Perception]");
  Inserted done = insert("skill_check", "one|", S::dnd5e, prompts);
  EXPECT_EQ(prompts->asked, S::dnd5e);
  EXPECT_EQ(done.markup, "one / [DC 15 Perception]|");
  EXPECT_EQ(done.roles, (QStringList{"-", "skillCheck"}));
  // Cancelled: the placeholder with its caret, still one paragraph.
  prompts->answer.reset();
  EXPECT_EQ(insert("skill_check", "one|", S::dnd5e, prompts).markup, "one / [DC |__ ____]");
  EXPECT_EQ(insert("skill_check", "one|", std::nullopt, prompts).markup, "one / [RS |__ ____]");
  // Depends on the call just above, which replaced the dnd5e stored by the earlier ones.
  EXPECT_EQ(prompts->asked, S::qob) << "no system reads as Quests of Brightmoor";
  // With no prompts at all the item doesn't fail but writes the placeholder, just as after a
  // cancelled dialog.
  EXPECT_EQ(insert("skill_check", "one|", S::cypherSystem, nullptr).markup, "one / [Difficulty _|_ (level __)]");
}

// The input is filled by position: number, optional attribute, skill, then the degree used by the
// callOfCthulhu rows. An empty result means there was too little to write a callout.
TEST(TtrpgItemsTest, SkillCheckCalloutsInEachSystemsNotation) {
  struct Case {
    const char* name;
    S system;
    SkillCheckInput input;
    std::optional<QString> expected;
  };
  // Blank text counts as missing, so " " and "  " give no callout. When one part is there,
  // underscores fill the gap: "[DC __ Perception]" or "[DC 20 ____]". Some systems insist on one
  // part: callOfCthulhu returns nothing for "Extreme" without a skill, and cypherSystem nothing
  // for a skill without a number, though it writes a given number twice.
  const Case cases[] = {
      {"dnd5e number and skill", S::dnd5e, {"15", {}, "Perception"}, "[DC 15 Perception]"},
      {"dnd5e skill only", S::dnd5e, {"", {}, "Perception"}, "[DC __ Perception]"},
      {"dnd5e nothing", S::dnd5e, {" ", {}, "  "}, std::nullopt},
      {"pathfinder", S::pathfinder2e, {"20", {}, ""}, "[DC 20 ____]"},
      {"qob", S::qob, {"3", {}, "STEALTH"}, "[RS 3 STEALTH]"},
      {"cthulhu hard", S::callOfCthulhu, {"", {}, "Spot Hidden", "Hard"}, "[Spot Hidden \u2014 Hard]"},
      {"cthulhu without skill", S::callOfCthulhu, {"", {}, "", "Extreme"}, std::nullopt},
      {"cypher ignores the skill", S::cypherSystem, {"4", {}, "Climb"}, "[Difficulty 4 (level 4)]"},
      {"cypher without number", S::cypherSystem, {"", {}, "Climb"}, std::nullopt},
      {"osr", S::osr, {"", {}, "Strength"}, "[Strength check]"},
      {"savage worlds bare", S::savageWorlds, {"", {}, "Fighting"}, "[Fighting]"},
      {"savage worlds modifier", S::savageWorlds, {"2", {}, "Fighting"}, "[Fighting \u2014 2]"},
      {"v5 attribute only", S::worldOfDarknessV5, {"", QString("Wits"), ""}, "[Difficulty __ \u2014 Wits + ____]"},
      {"hunter full", S::hunterH5, {"3", QString("Resolve"), "Occult"}, "[Difficulty 3 \u2014 Resolve + Occult]"},
      {"werewolf nothing", S::werewolfW5, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatSkillCheck(c.system, c.input), c.expected);
  }
  // Every placeholder's caret lies inside its text; the labels follow the systems.
  for (S system : kStatBlockSystems) {
    const SkillCheckPlaceholder p = skillCheckPlaceholder(system);
    // Strictly between the ends: "[DC |__ ____]" has its caret at 4 in a text of 12 characters.
    EXPECT_GT(p.caret, 0);
    EXPECT_LT(p.caret, p.text.size());
  }
  EXPECT_EQ(skillCheckPlaceholder(S::callOfCthulhu).text, "[\u2014 Roll \u2014 Regular/Hard/Extreme]");
  // No label means no number is asked for, which fits the "[Strength check]" row above.
  EXPECT_EQ(skillCheckNumberLabel(S::osr), std::nullopt);
  EXPECT_EQ(skillCheckNumberLabel(S::savageWorlds), std::optional<QString>("Modifier"));
  EXPECT_EQ(skillCheckSkillLabel(S::worldOfDarknessV5), "Skill");
  EXPECT_EQ(skillCheckSkillLabel(S::hunterH5), "Skill / Ability");
}

}  // namespace
}  // namespace tellwick::quick_insert
