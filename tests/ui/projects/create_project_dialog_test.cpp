/*
 * Checks how the choices made in the new-project dialog become a CreateProjectEvent, first through
 * createEventFor alone and then through a real dialog. The fixture gives the dialog a callback
 * that appends each event to a vector, so a test drives the widgets and then reads what was sent.
 * A title that trims to nothing stops the event in both routes. The last test passes a series id,
 * which changes the wording of the dialog and travels with the event.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/theme/app_theme.h"
#include "features/projects/presentation/create_project_dialog.h"
#include "support/focus_marks.h"
#include "support/field_look.h"

namespace tellwick::projects {
namespace {

using Opt = std::optional<std::string>;

TEST(CreateProjectEvent, FollowsTheDialogChoices) {
  // An expected field left as {} means the event must carry no value there, not an empty string.
  struct Case {
    const char* name;
    CreateProjectChoices choices;
    Opt description, formatId, storyId, system, seriesId;
  };
  // Starts from the default choices with a padded title, so each row also checks that the title is
  // trimmed, and edit changes only what the row is about.
  auto choices = [](auto&& edit) {
    CreateProjectChoices c;
    c.title = "  Title  ";
    edit(c);
    return c;
  };
  const std::vector<Case> cases = {
      {"blank with defaults", choices([](auto&) {}), {}, "blank", {}, {}, {}},
      {"description of spaces is sent as typed", choices([](auto& c) { c.description = "   "; }), "   ", "blank", {},
       {}, {}},
      {"novel with a story structure", choices([](auto& c) {
         c.formatId = "novel";
         c.projectType = ProjectType::novel;
         c.storyTemplateId = "heros_journey";
       }),
       {}, "novel", "heros_journey", {}, {}},
      {"no story without starter content", choices([](auto& c) {
         c.formatId = "novel";
         c.projectType = ProjectType::novel;
         c.storyTemplateId = "heros_journey";
         // The story id stays in the choices, but with starter content off the event must leave it
         // out.
         c.starterContent = false;
       }),
       {}, "novel", {}, {}, {}},
      {"quests module type picks its template", choices([](auto& c) {
         c.formatId = "ttrpg_module";
         c.projectType = ProjectType::ttrpgModule;
         // Index 3 turns the general ttrpg_module format into qob_hexcrawl. The row sets no game
         // system, so the default one is sent, as "qob".
         c.moduleTypeIndex = 3;
       }),
       {}, "qob_hexcrawl", {}, "qob", {}},
      {"another game system keeps the general template", choices([](auto& c) {
         c.formatId = "ttrpg_module";
         c.projectType = ProjectType::ttrpgModule;
         // With this system the same index 3 has no effect on the format, which stays
         // ttrpg_module.
         c.gameSystem = quick_insert::StatBlockSystem::pathfinder2e;
         c.moduleTypeIndex = 3;
       }),
       {}, "ttrpg_module", {}, "pathfinder2e", {}},
      {"tabletop without starter content", choices([](auto& c) {
         c.formatId = "ttrpg_module";
         c.projectType = ProjectType::ttrpgModule;
         c.starterContent = false;
       }),
       {}, "ttrpg_module", {}, "qob", {}},
      {"a system chosen earlier is not sent for prose", choices([](auto& c) {
         // The format is still blank here, so the system must be dropped while the series id goes
         // through.
         c.gameSystem = quick_insert::StatBlockSystem::callOfCthulhu;
         c.seriesId = "s1";
       }),
       {}, "blank", {}, {}, "s1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto event = createEventFor(c.choices);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->title, "Title");
    // Unlike the title, the description is not trimmed: three spaces arrive as three spaces.
    EXPECT_EQ(event->description, c.description);
    EXPECT_EQ(event->formatTemplateId, c.formatId);
    EXPECT_EQ(event->storyTemplateId, c.storyId);
    EXPECT_EQ(event->ttrpgSystem, c.system);
    EXPECT_EQ(event->seriesId, c.seriesId);
    EXPECT_EQ(event->starterContentEnabled, c.choices.starterContent);
  }
  CreateProjectChoices blank;
  // A title of only a space and a tab gives no event at all, rather than one with an empty title.
  blank.title = " \t ";
  EXPECT_FALSE(createEventFor(blank).has_value());
}

// The callback writes to sent_, so sent_ is declared before dialog_: members are destroyed in
// reverse order, and the vector outlives the dialog that refers to it.
class CreateProjectDialogTest : public ::testing::Test {
 protected:
  std::vector<CreateProjectEvent> sent_;
  CreateProjectDialog dialog_{[this](const CreateProjectEvent& e) { sent_.push_back(e); }, AppTheme::lightTheme()};
};

TEST_F(CreateProjectDialogTest, TitleOfSpacesShowsTheErrorAndSendsNothing) {
  dialog_.show();
  // Comparing with an empty list, rather than checking a count, makes a failure print the
  // offending entries.
  EXPECT_EQ(tellwick::testing::unnamedTabStops(&dialog_), QStringList{}) << "every Tab stop has a name";
  QTest::keyClicks(dialog_.titleField(), "   ");
  QTest::mouseClick(dialog_.createButton(), Qt::LeftButton);
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_EQ(dialog_.titleHelper()->text(), "Project title is required.");

  // The field now holds three spaces and an x. Typing replaces the error with the usual hint, and
  // the event below carries the trimmed "x".
  QTest::keyClicks(dialog_.titleField(), "x");
  EXPECT_EQ(dialog_.titleHelper()->text(), "Required");
  // Return in the title field submits as the button does, and a successful submit also closes the
  // dialog.
  QTest::keyClick(dialog_.titleField(), Qt::Key_Return);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].title, "x");
  EXPECT_FALSE(dialog_.isVisible());
}

TEST_F(CreateProjectDialogTest, SectionsFollowFormatAndStarterContent) {
  EXPECT_EQ(dialog_.titleLabel()->text(), "New Project");
  EXPECT_EQ(dialog_.createButton()->text(), "Create Project");
  EXPECT_EQ(dialog_.templateCards().size(), 9);
  EXPECT_TRUE(tellwick::testing::combosTakeTheFieldLook(&dialog_));
  // This dialog is never shown, so isVisible would be false for every section. isVisibleTo tells
  // whether the section would appear once the dialog does.
  EXPECT_FALSE(dialog_.storySection()->isVisibleTo(&dialog_));

  dialog_.selectFormat("novel");
  EXPECT_TRUE(dialog_.storySection()->isVisibleTo(&dialog_));
  dialog_.storyStructureBox()->setCurrentIndex(1);
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
  // emits it by hand.
  emit dialog_.storyStructureBox()->activated(1);
  ASSERT_TRUE(dialog_.choices().storyTemplateId.has_value());

  // Off clears the structure; on again does not bring it back.
  dialog_.setStarterContent(false);
  EXPECT_FALSE(dialog_.storySection()->isVisibleTo(&dialog_));
  dialog_.setStarterContent(true);
  EXPECT_FALSE(dialog_.choices().storyTemplateId.has_value());

  dialog_.selectFormat("ttrpg_module");
  EXPECT_TRUE(dialog_.gameSystemSection()->isVisibleTo(&dialog_));
  EXPECT_TRUE(dialog_.moduleTypeSection()->isVisibleTo(&dialog_));
  EXPECT_EQ(dialog_.gameSystemBox()->count(), 12);
  EXPECT_EQ(dialog_.gameSystemBox()->itemText(7), "Pathfinder 2e");
  EXPECT_EQ(dialog_.moduleTypeBox()->itemText(3), "Hexcrawl");
  // The box keeps its current index here, so the choice has to come from the index in the signal:
  // 7 is Pathfinder 2e, which has no module types to pick.
  emit dialog_.gameSystemBox()->activated(7);
  EXPECT_FALSE(dialog_.moduleTypeSection()->isVisibleTo(&dialog_));

  dialog_.selectFormat("poetry");
  EXPECT_FALSE(dialog_.gameSystemSection()->isVisibleTo(&dialog_));
  EXPECT_FALSE(dialog_.storySection()->isVisibleTo(&dialog_));
  // Switching to poetry hides the system but keeps it in the choices. Leaving it out of the event
  // is the work of createEventFor.
  EXPECT_EQ(dialog_.choices().gameSystem, quick_insert::StatBlockSystem::pathfinder2e);
}

TEST(CreateBookDialog, CarriesTheSeries) {
  std::vector<CreateProjectEvent> sent;
  CreateProjectDialog dialog([&](const CreateProjectEvent& e) { sent.push_back(e); }, AppTheme::lightTheme(), "s9");
  EXPECT_EQ(dialog.titleLabel()->text(), "New Book");
  EXPECT_EQ(dialog.createButton()->text(), "Create Book");
  dialog.titleField()->setText("Book Two");
  dialog.createProject();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].seriesId, Opt("s9"));
}

}  // namespace
}  // namespace tellwick::projects
