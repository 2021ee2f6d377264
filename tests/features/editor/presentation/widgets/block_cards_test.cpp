/*
 * Checks what the editor's block cards show and how they answer clicks. Some tests call the text
 * and colour rules directly with stored field values; the others send a document node through the
 * builders that make the real cards, then read labels, badges, icons and buttons back from the
 * widget tree by object name. The path for a card is node, first matching builder, view model,
 * component, update at a width, widget. The cards are real widgets, so a QApplication must exist,
 * and its look is shared state: a test that changes it has to put it back before the next one
 * runs.
 */
#include <gmock/gmock.h>

#include <QFile>
#include <QMouseEvent>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/documents/domain/entities/ability_node.h"
#include "features/documents/domain/entities/affiliation_node.h"
#include "features/documents/domain/entities/dual_dialogue_node.h"
#include "features/documents/domain/entities/item_node.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/recipe_node.h"
#include "features/documents/domain/entities/room_entry_node.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/presentation/widgets/ability_component.h"
#include "features/editor/presentation/widgets/affiliation_component.h"
#include "features/editor/presentation/widgets/callout_box_component.h"
#include "features/editor/presentation/widgets/custom_block_builders.h"
#include "features/editor/presentation/widgets/dual_dialogue_component.h"
#include "features/editor/presentation/widgets/item_component.h"
#include "features/editor/presentation/widgets/quest_component.h"
#include "features/editor/presentation/widgets/random_table_component.h"
#include "features/editor/presentation/widgets/recipe_component.h"
#include "features/editor/presentation/widgets/stat_block_component.h"
#include "features/quick_insert/data/stat_blocks/stat_block_renderer.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::editor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The fixture with one filled and one empty block of each kind.
std::shared_ptr<MutableDocument> blockCardsFixture() {
  QFile file(QStringLiteral(":/fixtures/block_cards.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  auto document = DocumentSerializer::fromJsonFlexible(QString::fromUtf8(file.readAll()));
  EXPECT_TRUE(document.ok());
  // A failed parse is recorded above and then gives an empty document, so the pointer returned
  // here is not null in that case.
  return document.ok() ? document.value() : std::make_shared<MutableDocument>();
}

// One card as the layout builds it, at a width.
struct CardUnderTest {
  // The view model is kept next to the component built from it, so both live as long as the card
  // under test.
  MutableComponentViewModelPtr viewModel;
  LayoutComponentPtr component;

  // The cast is unchecked. It holds because cardFor fills the component from the custom block
  // builders, whose components host a widget; a default CardUnderTest has no component and must
  // not reach this.
  HostedWidgetComponent& hosted() const { return static_cast<HostedWidgetComponent&>(*component); }
  QWidget* card() const { return hosted().content(); }
  // findChildren searches the whole tree below the card and also returns hidden labels, so this
  // tells which labels exist, not which are on screen. Each entry is the full text of one label.
  QStringList texts() const {
    QStringList out;
    for (QLabel* label : card()->findChildren<QLabel*>()) out << label->text();
    return out;
  }
  bool shows(const QString& text) const { return texts().contains(text); }
  // Gives null when the card has no such child. Tests use that to prove that a part, such as the
  // edit button in a reader card, was not built.
  QWidget* child(const char* name) const { return card()->findChild<QWidget*>(QString::fromLatin1(name)); }
  QStringList badges() const {
    QStringList out;
    for (QLabel* label : card()->findChildren<QLabel*>(QStringLiteral("cardBadge"))) out << label->text();
    return out;
  }
  // Needs a card with a title child, since the lookup is not checked for null before its text is
  // read.
  QString title() const { return static_cast<QLabel*>(child("cardTitle"))->text(); }
  QColor iconColor() const { return static_cast<BlockCardIcon*>(child("cardIcon"))->color(); }
  bool hasBody() const { return static_cast<BlockCard*>(card())->hasBody(); }
};

// Builds a card as the layout would. Leaving out both callbacks gives a reader card, passing them
// gives an editor card, and a null theme leaves the colours to the application's look.
CardUnderTest cardFor(const DocumentNode& node, const ToggleCollapseCallback& toggle = {},
                      const EditBlockCallback& edit = {}, std::shared_ptr<const workspace::DesignTheme> theme = nullptr,
                      double width = 640) {
  // The node is passed on its own, with an empty document as its surroundings. Being static, that
  // document outlives every card made here.
  static const MutableDocument empty;
  // The range expression runs once, so moving the theme inside it is fine. The first builder to
  // return a view model takes the node, which makes the builders' order matter when two could
  // accept it.
  for (const auto& builder : customBlockComponentBuilders(toggle, edit, std::move(theme))) {
    auto viewModel = builder->createViewModel(empty, node);
    if (!viewModel) continue;
    auto component = builder->createComponent({node.id()}, *viewModel);
    // Called before the card is returned, so that the widget has its content and its width when a
    // test looks at it.
    component->update(*viewModel, width);
    return {viewModel, std::move(component)};
  }
  // No builder took the node: the test is marked as failed, and the caller gets a card without a
  // component, on which hosted() and everything built on it cannot be used.
  ADD_FAILURE() << "no builder for " << node.id().toStdString();
  return {};
}

// The document is parsed once, on the first call, and shared by later calls. The card has no
// callbacks and no theme, so it is a reader card at the default width.
CardUnderTest fixtureCard(const char* id) {
  static const auto document = blockCardsFixture();
  return cardFor(*document->getNodeById(QString::fromLatin1(id)));
}

ColorScheme lightScheme() { return AppTheme::lightTheme().colorScheme.resolved(); }

TEST(BlockCardRulesTest, RandomTableRollLabels) {
  struct Case {
    const char* die;
    int rows;
    QStringList labels;
  };
  // With d100 each row gets 100 / rows numbers, rounded down: 4 rows give 25 each, so row two is
  // 26-50, while 3 rows give 33 each and end at 99, leaving 100 without a row. The die name is
  // matched by case, so D100 is merely numbered, and a d6 table counts on past six.
  const std::vector<Case> cases = {
      {"d100", 4, {"01-25", "26-50", "51-75", "76-100"}},
      {"d100", 3, {"01-33", "34-66", "67-99"}},
      {"D100", 3, {"1", "2", "3"}},
      {"d6", 8, {"1", "2", "3", "4", "5", "6", "7", "8"}},
  };
  for (const Case& c : cases) EXPECT_EQ(randomTableRollLabels(c.die, c.rows), c.labels) << c.die << " " << c.rows;
  // A hundred rows leave a span of one, and the label still has the form of a range. With 101 rows
  // the span rounds down to zero.
  EXPECT_EQ(randomTableRollLabels("d100", 100).last(), "100-100");
  // More rows than the span allows: numbered like the other dice.
  EXPECT_EQ(randomTableRollLabels("d100", 101).last(), "101");
}

TEST(BlockCardRulesTest, RarityAndQuestTypeColoursIgnoreCaseWhileTheBadgeKeepsItsLetters) {
  const ColorScheme s = lightScheme();
  EXPECT_EQ(itemRarityColors(s, "LEGENDARY"), itemRarityColors(s, "legendary"));
  EXPECT_EQ(itemRarityColors(s, "Legendary"), (CardRoleColors{s.primary, s.primaryContainer, s.onPrimaryContainer}));
  // Every rarity's icon shows on the card's ground, in the light and the dark look.
  const auto lightness = [](const QColor& c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
  // The weights give a brightness between 0 and 1, and the icon must differ from the surface by
  // more than 0.2 in either direction, so one check serves dark on light and light on dark. The
  // empty rarity is in the list because it has a colour of its own.
  for (const ColorScheme& scheme : {s, AppTheme::darkTheme().colorScheme}) {
    for (const char* rarity : {"mundane", "common", "uncommon", "unusual", "rare", "epic", "legendary", "mythic", ""}) {
      EXPECT_GT(std::abs(lightness(itemRarityColors(scheme, rarity).accent) - lightness(scheme.surface)), 0.2) << rarity;
    }
  }
  // No rarity and an unknown rarity are different cases: the empty text gets the muted variant
  // colour, while a word outside the known set is treated as common.
  EXPECT_EQ(itemRarityColors(s, "").accent, s.onSurfaceVariant);
  EXPECT_EQ(itemRarityColors(s, "shiny"), itemRarityColors(s, "common"));
  EXPECT_EQ(questTypeColors(s, "MAIN").accent, s.tertiary);
  // The badge changes only the first letter.
  const QColor legendaryAccent = itemRarityColors(activeCardColorScheme(), "legendary").accent;
  // A small first letter is raised, so legendary becomes Legendary, but capitals after it are not
  // lowered, so LEGENDARY stays as stored.
  for (const auto& [stored, shown] : std::vector<std::pair<QString, QString>>{
           {"LEGENDARY", "LEGENDARY"}, {"Legendary", "Legendary"}, {"legendary", "Legendary"}}) {
    const CardUnderTest card = cardFor(ItemNode("i", BlockFields{{"name", "Ring"}, {"rarity", stored}}));
    EXPECT_THAT(card.badges(), ElementsAre(shown));
    EXPECT_EQ(card.iconColor(), legendaryAccent) << stored.toStdString();
  }
}

TEST(BlockCardRulesTest, QuestTasksAndRewards) {
  // An entry that is an object but has an empty or missing description is skipped, and its
  // neighbours are kept.
  EXPECT_THAT(parseQuestTasks(R"([{"description":"a"},{"description":""},{"description":"b"}])"), ElementsAre("a", "b"));
  EXPECT_THAT(parseQuestTasks(R"([{"done":true},{"description":"b"}])"), ElementsAre("b"));
  // One entry of the wrong type voids the whole list: in the third text the valid task "a" is lost
  // because of the 3 after it. A description that is a number counts as the wrong type, not as
  // missing.
  for (const char* unreadable : {"not json", R"({"description":"a"})", R"([{"description":"a"}, 3])",
                                 R"([{"description":5}])", ""}) {
    EXPECT_THAT(parseQuestTasks(unreadable), IsEmpty()) << unreadable;
  }
  // Each half is left out when it is "0" or empty, and with both gone the line is empty, without
  // the leading word.
  EXPECT_EQ(questRewardsLine("3", "50"), "Rewards: 3 UP, 50 currency");
  EXPECT_EQ(questRewardsLine("0", "50"), "Rewards: 50 currency");
  EXPECT_EQ(questRewardsLine("0", "0"), "");
  EXPECT_EQ(questRewardsLine("", ""), "");
}

TEST(BlockCardRulesTest, AbilityFieldsReadDefensivelyInTheirStoredKeyOrder) {
  struct Case {
    // A plain function pointer lets one table run all the rules that turn one stored text into one
    // shown text.
    QString (*rule)(const QString&);
    const char* stored;
    const char* shown;
  };
  // Text that is not JSON is shown as it was stored. The rules differ on a list with a foreign
  // entry: the usage cost skips the 7, while the skill requirements give back the whole stored
  // text. Costs of 0, "0" or empty are dropped. In the ranges the level comes from the position,
  // so the second entry is Lv2; in the level values it comes from the key, and a level that is not
  // an object brings the stored text back unchanged.
  const std::vector<Case> cases = {
      // Keys keep their stored order: "mana" before "gold".
      {abilityUsageCost, R"([{"mana":3,"stamina":0,"gold":10}])", "3 mana, 10 gold"},
      {abilityUsageCost, R"([{"mana":"0","gold":""}, 7])", ""},
      {abilityUsageCost, "3 mana", "3 mana"},
      {abilitySkillRequirements, "Stealth 12", "Stealth 12"},
      {abilitySkillRequirements, R"([{"skill_name":"Stealth","min_value":12},{"skill_name":"Climb","min_value":"8"}])",
       "Stealth 12, Climb 8"},
      {abilitySkillRequirements, "[]", ""},
      // A missing key shows an empty text in its place.
      {abilitySkillRequirements, R"([{"skill_name":"Stealth"}])", "Stealth "},
      {abilitySkillRequirements, R"([{"skill_name":"Stealth"}, "x"])", R"([{"skill_name":"Stealth"}, "x"])"},
      {abilityPrerequisites, R"([{"ability_name":"Fireball","min_level":3}])", "Fireball Lv3"},
      {abilityRangesByLevel, R"([{"minimum":30,"standard":60,"maximum":120},{"minimum":5,"standard":10,"maximum":15}])",
       "Lv1: 30-60-120, Lv2: 5-10-15"},
      {abilityLevelValues, R"({"1":{"damage":"2d6","range":30},"2":{"damage":"3d6"}})",
       "Lv1: damage=2d6, range=30; Lv2: damage=3d6"},
      {abilityLevelValues, R"({"1":"2d6"})", R"({"1":"2d6"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rule(c.stored), c.shown) << c.stored;
  EXPECT_EQ(abilityFirstPart("Action, Reaction"), "Action");
  // Parts are trimmed, and the empty one after the last comma is dropped.
  EXPECT_THAT(abilityParts(" Action , Reaction,"), ElementsAre("Action", "Reaction"));
}

TEST(BlockCardRulesTest, RecipeOutputSkillAndIngredients) {
  // A count is put in front only when it says something: "4" is shown, "1" and the empty quantity
  // are not. Without an item name there is no output text, whatever the quantity.
  EXPECT_EQ(recipeOutputText("Healing Potion", "4"), "4× Healing Potion");
  for (const char* quantity : {"1", ""}) EXPECT_EQ(recipeOutputText("Healing Potion", quantity), "Healing Potion");
  EXPECT_EQ(recipeOutputText("", "4"), "");
  EXPECT_EQ(recipeSkillText(R"({"skill_name":"Alchemy","min_value":12})"), "Alchemy 12");
  // A missing minimum leaves just the name, with no space after it, unlike the ability's list of
  // requirements.
  EXPECT_EQ(recipeSkillText(R"({"skill_name":"Alchemy"})"), "Alchemy");
  // A minimum without a usable name shows nothing, and text that is not a JSON object is not
  // passed through here.
  for (const char* none : {R"({"skill_name":"","min_value":12})", R"({"skill_name":5})", "[1]", "Alchemy 12"}) {
    EXPECT_EQ(recipeSkillText(none), "") << none;
  }
  // Reading stops at the first entry that is not an object: the 5 ends the list, so "Lost" is not
  // reached, but the lines before it stay. A missing quantity counts as 1, and a tool is marked by
  // the boolean false alone, so the text "false" on the rag has no effect.
  EXPECT_THAT(recipeIngredientLines(R"([{"quantity":2,"item_name":"Iron Ingot"},
      {"item_name":"Smith's Hammer","is_consumed":false}, {"item_name":"Coal","is_consumed":true},
      {"item_name":"Oil"}, {"item_name":"Rag","is_consumed":"false"}, 5, {"item_name":"Lost"}])"),
              ElementsAre("2× Iron Ingot", "1× Smith's Hammer (tool)", "1× Coal", "1× Oil", "1× Rag"));
  EXPECT_THAT(recipeIngredientLines("not json"), IsEmpty());
}

TEST(BlockCardRulesTest, AffiliationCalloutDialogueAndSystemNames) {
  const ColorScheme s = lightScheme();
  // The plus sign is added for gains alone; a loss brings its own minus, and zero has no sign and
  // a neutral colour.
  EXPECT_EQ(affiliationChangeText(3), "+3");
  EXPECT_EQ(affiliationChangeText(-2), "-2");
  EXPECT_EQ(affiliationChangeText(0), "0");
  EXPECT_EQ(affiliationChangeColors(s, 3).accent, s.primary);
  EXPECT_EQ(affiliationChangeColors(s, -2).accent, s.error);
  EXPECT_EQ(affiliationChangeColors(s, 0).accent, s.onSurfaceVariant);
  EXPECT_EQ(calloutTypeColor(s, "warning"), kCardAmber);
  // Callout types are matched by case, unlike rarities and quest types, so "Warning" gets the
  // colour for an unknown type.
  EXPECT_EQ(calloutTypeColor(s, "Warning"), s.primary);
  EXPECT_EQ(calloutTypeColor(s, "tip"), kCardGreen);
  EXPECT_EQ(calloutBackground(s, "danger"), cardOpacity(s.error, 8));
  // With true the title is made of the two names in capitals, and empty names still leave the
  // slash between them. With false the names are ignored.
  EXPECT_EQ(dualDialogueTitle("anna", "ben", true), "ANNA / BEN");
  EXPECT_EQ(dualDialogueTitle("", "", true), " / ");
  EXPECT_EQ(dualDialogueTitle("anna", "ben", false), "Dual Dialogue");
  EXPECT_EQ(quick_insert::systemDisplayName("pathfinder2e"), "PF2e");
  EXPECT_EQ(quick_insert::systemDisplayName("dnd5e"), "Dungeons & Dragons 5e");
  // An unknown system is shown by its stored id.
  EXPECT_EQ(quick_insert::systemDisplayName("homebrew"), "homebrew");
}

TEST(BlockCardRulesTest, StatBlockColoursFromTheDesignTheme) {
  const ColorScheme s = lightScheme();
  // Without a design theme no colour is set, so every part falls back to the colour scheme.
  const StatBlockCardColors plain = statBlockCardColors(s, statBlockThemeColors(nullptr));
  EXPECT_EQ(plain.icon, s.primary);
  EXPECT_EQ(plain.badgeBackground, s.primaryContainer);
  EXPECT_EQ(plain.background, s.surfaceContainerLow);

  workspace::DesignTheme theme;
  theme.accentColorHex = QStringLiteral("#336699");
  // The entity accent has not been set yet, so the theme's general accent stands in for it. Six
  // digits carry no alpha and are read as opaque, hence the leading FF.
  const StatBlockThemeColors absentEntity = statBlockThemeColors(&theme);
  ASSERT_TRUE(absentEntity.accent);
  EXPECT_EQ(absentEntity.accent->rgba(), 0xFF336699u);

  // Set but empty is not the same as absent: the general accent #336699 is still there, yet it is
  // not used.
  theme.entityAccentColorHex = QString();
  EXPECT_FALSE(statBlockThemeColors(&theme).accent) << "an empty entity accent is not replaced";

  // Eight digits put the alpha first, and the hash sign may be missing: 80 is the alpha, 112233
  // the colour.
  theme.entityAccentColorHex = QStringLiteral("80112233");
  theme.entityBackgroundColorHex = QStringLiteral("zzzzzz");
  const StatBlockThemeColors eight = statBlockThemeColors(&theme);
  const StatBlockCardColors colors = statBlockCardColors(s, eight);
  EXPECT_EQ(colors.icon.rgba(), 0x80112233u) << "its own alpha where the accent is used as it is";
  EXPECT_EQ(colors.badgeText.rgba(), 0x80112233u);
  // The outline and the header set their own opacity, so they start from the opaque form of the
  // accent. Its alpha of 80 does not multiply with theirs.
  EXPECT_EQ(colors.outline, cardOpacity(QColor::fromRgba(0xFF112233), 50));
  EXPECT_EQ(colors.headerBackground, cardOpacity(QColor::fromRgba(0xFF112233), 15));
  EXPECT_EQ(colors.background, s.surfaceContainerLow) << "an unreadable background falls back";
}

TEST(BlockCardRulesTest, CardsTakeTheColoursOfADesignPageWhoseGroundIsUnlikeTheLook) {
  const ColorScheme light = lightScheme();
  const ColorScheme dark = AppTheme::darkTheme().colorScheme.resolved();
  workspace::DesignTheme parchment;
  parchment.pageBackgroundTexture = workspace::PageBackgroundTexture::parchment;
  workspace::DesignTheme slate;
  slate.pageBackgroundTexture = workspace::PageBackgroundTexture::slate;
  workspace::DesignTheme night;
  night.pageBackgroundColorHex = QStringLiteral("#FF101418");
  const workspace::DesignTheme plain;  // no ground of its own
  struct Case {
    const char* name;
    const workspace::DesignTheme* theme;
    // A reference to one of the two schemes above, which outlive the table.
    const ColorScheme& look;
    std::optional<QColor> surface;  // the chosen scheme's, none for no change
  };
  // A scheme is returned only when the page's ground is at odds with the look, and then it is the
  // opposite look's scheme. Slate is dark, so it changes the cards under the light look; parchment
  // is light, so it changes them under the dark one.
  const std::vector<Case> cases = {
      {"no theme", nullptr, dark, std::nullopt},
      {"a theme without a ground", &plain, dark, std::nullopt},
      {"parchment under the dark look", &parchment, dark, light.surface},
      {"parchment under the light look", &parchment, light, std::nullopt},
      {"slate under the light look", &slate, light, dark.surface},
      {"a dark colour under the light look", &night, light, dark.surface},
      {"a dark colour under the dark look", &night, dark, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto scheme = designPageCardScheme(c.theme, c.look);
    EXPECT_EQ(scheme.has_value(), c.surface.has_value()) << c.name;
    // Both sides are tested before they are read, so a case that failed the check above does not
    // read an empty optional.
    if (scheme && c.surface) {
      EXPECT_EQ(scheme->surface, *c.surface) << c.name;
    }
  }
}

// The GM note on a parchment page under the dark look: its text is dark, as
// the page's own text is, never the look's light grey.
TEST(BlockCardsTest, ANoteOnAParchmentPageUnderTheDarkLookIsWrittenDark) {
  // The look belongs to the whole application, so the palette is saved here and put back below,
  // ahead of the checks.
  const QPalette before = QApplication::palette();
  applyTheme(*qApp, AppTheme::darkTheme());
  auto parchment = std::make_shared<workspace::DesignTheme>();
  parchment->pageBackgroundTexture = workspace::PageBackgroundTexture::parchment;
  static const auto document = blockCardsFixture();
  // Picks the label with the longest text, which is meant to be the note's body and not its short
  // heading or badge. A card without labels gives an invalid colour.
  const auto textColour = [](const CardUnderTest& card) {
    QLabel* longest = nullptr;
    for (QLabel* label : card.card()->findChildren<QLabel*>()) {
      if (!longest || label->text().size() > longest->text().size()) longest = label;
    }
    return longest ? longest->palette().color(QPalette::WindowText) : QColor();
  };
  // Both cards have to be built while the dark look is on. They show the same note, so the page
  // theme is the one difference between them.
  const auto onLook = cardFor(*document->getNodeById(QStringLiteral("note-full")));
  const auto onPage = cardFor(*document->getNodeById(QStringLiteral("note-full")), {}, {}, parchment);
  applyTheme(*qApp, AppTheme::lightTheme());
  QApplication::setPalette(before);
  // The colours are read after the light look is back, so this relies on each card keeping the
  // colours it was built with. The value 0.18 is the dividing line: above it the text counts as
  // light, below it as dark.
  EXPECT_GT(EditorPageContainer::relativeLuminance(textColour(onLook)), 0.18);
  EXPECT_LT(EditorPageContainer::relativeLuminance(textColour(onPage)), 0.18);
}

TEST(BlockCardsTest, TheFixtureCardsShowTheirValues) {
  struct Case {
    const char* id;
    QStringList shown;
    QStringList hidden;
  };
  // A text matches a whole label, not a part of one, which is why captions such as "Type: " stand
  // apart from their values. The hidden column proves absence: no "3. " means the quest has two
  // numbered tasks, and no "\"...\"" means the placeholder for an empty quote is not put in
  // quotation marks.
  const std::vector<Case> cases = {
      {"item-full", {"LEGENDARY", "Type: ", "Wondrous item", "500 gp", "Its light smells of rain."}, {}},
      {"quest-full",
       {"Main", "Source: ", "Mara the Ferrywoman", "Tasks", "1. ", "Reach the vault", "2. ", "Bring the map back",
        "Rewards: 3 UP, 50 currency"},
       {"3. "}},
      {"ability-full",
       {"Action", "Instant", "Reaction", "Self", "5 levels", "Costs", "Charges: ", "3", "Usage Cost: ", "3 mana, 10 gold",
        "Requirements", "Level Values (5 levels)", "Ranges by Level: ", "Lv1: 30-60-120"},
       {"Skill Requirements: "}},
      {"recipe-full",
       {"easy", "Output: ", "4× Healing Potion", "Skill: ", "Alchemy 12", "Ingredients:", "2× River Moss",
        "1× Smith's Hammer (tool)", "Boil slowly."},
       {}},
      {"recipe-empty", {"Unnamed Recipe"}, {"Ingredients:", "Skill: "}},
      {"table-full", {"Flooded Finds (d100)", "4 rows", "01-25", "76-100", "...", "A drowned journal"}, {}},
      {"table-empty", {"d6 Table", "0 rows"}, {}},
      {"room-full", {"Read Aloud", "Cold water laps at your ankles.", "Two giant eels", "A chest of silver coins"}, {}},
      {"dual-full", {"Dual Dialogue", "ANNA", "BEN", "We have to go now!"}, {}},
      {"dual-empty", {"ANNA / BEN"}, {}},
      {"callout-full", {"Tip"}, {}},
      {"callout-empty", {"Info", "..."}, {"Warning"}},
      {"npc-full", {"Mara", "\"The river keeps what it takes.\""}, {}},
      {"npc-empty", {"NPC", "..."}, {"\"...\"", "\"\""}},
      {"note-empty", {"DM Note", "GM ONLY", "..."}, {}},
      {"affiliation-full", {"River Guild", "+3", "Type: ", "Trust", "Returned the drowned map."}, {}},
      {"affiliation-empty", {"Affiliation Change", "-2", "Type: ", "Renown"}, {}},
      {"stat-full", {"Cave Troll", "PF2e"}, {}},
      {"footnote-empty", {"3.", "..."}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const CardUnderTest card = fixtureCard(c.id);
    const QStringList texts = card.texts();
    for (const QString& text : c.shown) EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " in " << texts.join('|').toStdString();
    for (const QString& text : c.hidden) EXPECT_FALSE(texts.contains(text)) << text.toStdString();
  }
  // The stored names keep their case.
  static const auto document = blockCardsFixture();
  // The card shows ANNA, so the capitals must be made for display and not written to the node.
  EXPECT_EQ(std::dynamic_pointer_cast<const DualDialogueNode>(document->getNodeById("dual-empty"))->character1(), "anna");
}

TEST(BlockCardsTest, OptionalPartsAndEmptyBodiesAreLeftOut) {
  const ColorScheme s = activeCardColorScheme();
  const CardUnderTest item = fixtureCard("item-empty");
  EXPECT_EQ(item.title(), "Unnamed Item");
  EXPECT_THAT(item.badges(), IsEmpty());
  EXPECT_EQ(item.iconColor(), s.onSurfaceVariant);
  EXPECT_FALSE(item.hasBody()) << "an expanded item with only a name shows its header alone";

  const CardUnderTest quest = fixtureCard("quest-empty");
  // An empty type and a missing type differ: the next card has no type field at all and gets the
  // badge "Side".
  EXPECT_THAT(quest.badges(), IsEmpty()) << "an empty quest type gives no badge";
  EXPECT_THAT(cardFor(QuestNode("q", BlockFields{{"name", "Q"}, {"tasks", "nope"}})).badges(), ElementsAre("Side"));
  EXPECT_FALSE(cardFor(QuestNode("q", BlockFields{{"name", "Q"}, {"tasks", "nope"}})).shows("Tasks"));

  EXPECT_FALSE(fixtureCard("table-empty").hasBody());
  // An empty hp counts as no value, so it makes no row and the card has no body.
  EXPECT_FALSE(cardFor(StatBlockNode("s", "dnd5e", BlockFields{{"name", "Wolf"}, {"hp", ""}})).hasBody())
      << "a stat block without values shows its header alone";
  EXPECT_FALSE(fixtureCard("affiliation-full").child("cardIcon") == nullptr);
  EXPECT_TRUE(fixtureCard("room-empty").hasBody()) << "the room entry keeps its empty body";
  EXPECT_FALSE(cardFor(AffiliationNode("a", BlockFields{{"affiliation_type", ""}})).shows("Type: "));
  // A change that is not a number reads as zero and is shown as such.
  EXPECT_TRUE(cardFor(AffiliationNode("a", BlockFields{{"change", "abc"}})).shows("0"));
  EXPECT_FALSE(cardFor(RecipeNode("r", BlockFields{{"skill_requirement", R"({"skill_name":"","min_value":3})"}})).shows("Skill: "));
}

TEST(BlockCardsTest, AbilitySectionsOpenByTheStoredSetAndLevelsGateTheLevelValues) {
  // Lists each section as its heading plus a sign for its open state, so one comparison covers
  // which sections exist, their order and which are open. It takes the first label inside a
  // section to be its heading.
  const auto sections = [](const CardUnderTest& card) {
    QStringList out;
    for (QWidget* section : card.card()->findChildren<QWidget*>(QStringLiteral("abilitySection"))) {
      out << section->findChildren<QLabel*>().first()->text() + (section->property("open").toBool() ? "+" : "-");
    }
    return out;
  };
  const BlockFields filled{{"name", "A"},        {"levels", "5"},     {"charges", "2"},
                           {"skill_check_options", "Athletics"},   {"charges_by_level", "1,2,3"}};
  // A null argument leaves the metadata without the key, which is how a card whose sections were
  // never opened is stored.
  const auto ability = [&](const BlockFields& fields, const char* open) {
    MetadataMap metadata;
    if (open) metadata.set("expandedSections", QString::fromLatin1(open));
    return cardFor(AbilityNode("a", fields, std::nullopt, false, metadata));
  };
  // The stored numbers are fixed per section: 1 is Costs, 2 is Requirements, 3 is Level Values.
  // Entries that are not numbers are ignored, so "x,2" opens Requirements alone, and without the
  // key all are closed.
  EXPECT_THAT(sections(ability(filled, "1,3")), ElementsAre("Costs+", "Requirements-", "Level Values (5 levels)+"));
  EXPECT_THAT(sections(ability(filled, "x,2")), ElementsAre("Costs-", "Requirements+", "Level Values (5 levels)-"));
  EXPECT_THAT(sections(ability(filled, nullptr)), ElementsAre("Costs-", "Requirements-", "Level Values (5 levels)-"));
  // Level Values needs more than one level, so 1, 0, unreadable and missing all remove it, even
  // though 3 is stored as open. The vector type is spelled out because a braced list of strings
  // and nullptr has no common type to deduce.
  for (const char* levels : std::vector<const char*>{"1", "0", "abc", nullptr}) {
    BlockFields fields = filled;
    if (levels) fields["levels"] = levels;
    else fields.remove("levels");
    const CardUnderTest card = ability(fields, "1,3");
    EXPECT_THAT(sections(card), ElementsAre("Costs+", "Requirements-")) << (levels ? levels : "missing");
    // The filter looks for the word inside each label, so this also rules out a badge such as "5
    // levels".
    EXPECT_FALSE(card.texts().filter("levels").size() > 0);
  }
}

TEST(BlockCardsTest, EditorCardsCallBackWhileReaderCardsOfferNothing) {
  const auto document = blockCardsFixture();
  for (const NodePtr& node : *document) {
    // Footnotes are not custom block nodes but have a card too, so they are let in by their id.
    // Other nodes are passed over.
    if (!dynamic_cast<const CustomBlockNode*>(node.get()) && !node->id().startsWith("footnote")) continue;
    SCOPED_TRACE(node->id().toStdString());
    const bool footnote = node->id().startsWith("footnote");
    const CardUnderTest reader = cardFor(*node);
    EXPECT_EQ(reader.child("editButton"), nullptr);
    // The reader keeps the collapse button but disables it. A footnote has none, and the else
    // branch makes sure that no other card lacks it.
    if (QWidget* collapse = reader.child("collapseButton")) {
      EXPECT_FALSE(collapse->isEnabled());
    }
    else EXPECT_TRUE(footnote);
    QWidget* readerTarget = footnote ? reader.card() : reader.child("cardHeader");
    // The event is made by hand so that its accepted flag can be read afterwards. A widget that
    // ignores a mouse event passes it to its parent, so a cleared flag means that nothing on the
    // way up took it.
    QMouseEvent ignored(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(readerTarget, &ignored);
    EXPECT_FALSE(ignored.isAccepted()) << "a double click in the reader changes nothing";

    // Declared before the editor card because the callbacks write to it by reference.
    QStringList calls;
    const CardUnderTest editor = cardFor(
        *node, [&](const QString& id) { calls << "toggle " + id; },
        [&](const QString& id, QWidget* context) { calls << QStringLiteral("edit %1 %2").arg(id).arg(context != nullptr); });
    auto* edit = dynamic_cast<BlockCardButton*>(editor.child("editButton"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toolTip(), "Edit");
    EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(edit, Qt::LeftButton);
    // A footnote has no header, so the card itself takes the double click.
    QWidget* target = footnote ? editor.card() : editor.child("cardHeader");
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    if (auto* collapse = dynamic_cast<BlockCardButton*>(editor.child("collapseButton"))) {
      EXPECT_TRUE(collapse->isEnabled());
      QTest::mouseClick(collapse, Qt::LeftButton);
    }
    const QString id = node->id();
    // The order follows the actions above: edit button, double click, collapse button. A double
    // click must give one edit call, not two, and the 1 says that a context widget came with it.
    QStringList expected{"edit " + id + " 1", "edit " + id + " 1"};
    if (!footnote) expected << "toggle " + id;
    EXPECT_EQ(calls, expected);
  }
}

TEST(BlockCardsTest, ACollapsedCardShowsItsHeaderAloneWithTheExpandTooltip) {
  // The last argument folds the block. The card further down has the same content without it, so
  // the difference in height comes from the body.
  const CardUnderTest folded = cardFor(RoomEntryNode("r", "Hall", "Read", "Desc", "", "", std::nullopt, true));
  EXPECT_FALSE(folded.hasBody());
  // The rule divides the header from the body, so it goes when the body does.
  EXPECT_FALSE(static_cast<BlockCardHeader*>(folded.child("cardHeader"))->hasRule());
  auto* collapse = static_cast<BlockCardButton*>(folded.child("collapseButton"));
  EXPECT_EQ(collapse->icon(), "chevron_right");
  EXPECT_EQ(collapse->toolTip(), "Expand room entry");
  const CardUnderTest open = cardFor(RoomEntryNode("r", "Hall", "Read", "Desc", "", ""));
  EXPECT_TRUE(static_cast<BlockCardHeader*>(open.child("cardHeader"))->hasRule());
  EXPECT_EQ(static_cast<BlockCardButton*>(open.child("collapseButton"))->toolTip(), "Collapse room entry");
  EXPECT_GT(open.hosted().size().height(), folded.hosted().size().height());
}

TEST(BlockCardsTest, ALongTitleIsCutWhileBadgesAndButtonsKeepTheirSize) {
  const QString longName = QString("An Exceedingly Long Name ").repeated(12);
  // The callbacks do nothing but must be present, or there would be no edit button competing for
  // the width. The name has 300 characters, far more than 320 pixels can hold.
  CardUnderTest card = cardFor(ItemNode("i", BlockFields{{"name", longName}, {"rarity", "rare"}}),
                               [](const QString&) {}, [](const QString&, QWidget*) {}, nullptr, 320);
  QWidget* frame = card.hosted().frame();
  // The frame needs a real size and has to be shown, with events processed, before the layout has
  // run; the cut text and the widths below are read after that.
  frame->resize(320, static_cast<int>(card.hosted().size().height()));
  frame->show();
  QCoreApplication::processEvents();
  auto* title = static_cast<BlockCardTitle*>(card.child("cardTitle"));
  EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << title->shownText().toStdString();
  EXPECT_LT(title->width(), 320);
  auto* badge = card.card()->findChild<QLabel*>("cardBadge");
  // A size equal to the hint shows that the layout took the missing room from the title and not
  // from the badge.
  EXPECT_EQ(badge->size(), badge->sizeHint());
  EXPECT_EQ(card.child("editButton")->width(), card.child("collapseButton")->width());
  EXPECT_EQ(card.child("editButton")->width(), card.child("editButton")->sizeHint().width());
}

TEST(BlockCardsTest, TheStatBlockCardShowsItsSystemsRows) {
  const ColorScheme s = activeCardColorScheme();
  const CardUnderTest card = fixtureCard("stat-full");
  ASSERT_TRUE(card.hasBody());
  QStringList rows;
  for (QWidget* w : card.card()->findChildren<QWidget*>()) {
    // Rows are read by accessible name, which holds plain text where the label holds markup. The
    // single ability cells are left out because their row already names them all.
    if (w->objectName().startsWith("statBlock") && w->objectName() != "statBlockAbility") rows << w->accessibleName();
  }
  EXPECT_EQ(rows, (QStringList{"AC 18", "HP 95"}));
  auto* row = card.card()->findChild<QLabel*>("statBlockRow");
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->text().contains("font-weight:700")) << "the label in bold";
  // The colour is written into the markup, so it is looked for there and not in the palette.
  EXPECT_TRUE(row->text().contains(s.onSurface.name()));
  EXPECT_EQ(row->styleSheet(), "font-size: 13px;");

  const CardUnderTest wolf = cardFor(StatBlockNode(
      "w", "dnd5e", BlockFields{{"name", "Wolf"}, {"ac", "13"}, {"abilities", "STR 12, DEX 15"}, {"traits", "Keen."}}));
  QStringList parts;
  for (QWidget* w : wolf.card()->findChildren<QWidget*>()) {
    if (w->objectName().startsWith("statBlock") && w->objectName() != "statBlockAbility") parts << w->accessibleName();
  }
  // This system spells out "Armor Class" where the troll's has "AC". The dash entries are the
  // dividers around the ability row, and the name is missing because it is the card's title.
  EXPECT_EQ(parts, (QStringList{"Armor Class 13", "\u2014", "STR 12  DEX 15", "\u2014", "Traits", "Keen."}));
  // The stored "STR 12, DEX 15" is split at the comma into one cell per ability.
  EXPECT_EQ(wolf.card()->findChildren<QLabel*>("statBlockAbility").size(), 2);
}

}  // namespace
}  // namespace tellwick::editor
