/*
 * Drives the goal form through its own fields and checks the goal it hands to the save callback.
 * The fixture supplies the clock, the day picker and that callback, so no calendar opens and the
 * result lands in saved_. Tests set picked_ before asking for a deadline, and read saved_ after
 * saving; an empty saved_ means the form refused. A second open() replaces the dialog, so
 * references to the first are dead.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <optional>

#include "core/theme/app_theme.h"
#include "features/goals/presentation/goal_dialog.h"

namespace tellwick::goals {
namespace {

class GoalDialogTest : public ::testing::Test {
 protected:
  // Held in an optional so that the zone begins here and ends in TearDown(), after the dialog is
  // gone.
  void SetUp() override { zone_.emplace(0); }
  void TearDown() override {
    dialog_.reset();
    zone_.reset();
  }
  // Without an argument the form makes a new goal; with one it edits that goal. The project's 4200
  // words and 3 final documents are the starting counts the tests expect back.
  GoalDialog& open(std::optional<GoalEntity> editing = std::nullopt) {
    GoalDialogInputs inputs{.projectId = "p", .projectWordCount = 4200, .finalDocCount = 3, .editing = editing,
                            .now = [this] { return now_; },
                            .pickDay = [this](QWidget*, QDate initial, QDate earliest, QDate latest) {
                              // Keeps the range the form offered and answers at once. An empty
                              // picked_ plays the part of a dismissed calendar.
                              offered_ = {initial, earliest, latest};
                              return picked_;
                            }};
    dialog_ = std::make_unique<GoalDialog>(AppTheme::lightTheme(), inputs,
                                           [this](const GoalEntity& goal) { saved_ = goal; });
    dialog_->show();
    return *dialog_;
  }
  // Qt sends activated only for a choice made by the user, not for setCurrentIndex(), so it is
  // emitted by hand. The index is the enum value, so the box must list the metrics in enum order.
  void chooseMetric(GoalMetric metric) {
    dialog_->metricBox()->setCurrentIndex(int(metric));
    emit dialog_->metricBox()->activated(int(metric));
  }

  std::optional<ScopedLocalTimeZone> zone_;
  DateTime now_ = DateTime::local(2024, 7, 3, 15, 20);
  std::optional<QDate> picked_;
  std::tuple<QDate, QDate, QDate> offered_;
  std::optional<GoalEntity> saved_;
  std::unique_ptr<GoalDialog> dialog_;
};

TEST_F(GoalDialogTest, AnUnchangedNewGoalIsADailyWordsGoalOfAThousand) {
  GoalDialog& dialog = open();
  EXPECT_EQ(dialog.windowTitle(), "New Goal");
  EXPECT_EQ(dialog.targetField()->text(), "1000");
  EXPECT_EQ(dialog.targetLabel()->text(), "Target Word Count");
  EXPECT_EQ(dialog.deadlineText()->text(), "Not set (will use default)");
  QTest::keyClick(dialog.titleField(), Qt::Key_Return);  // Enter saves
  ASSERT_TRUE(saved_);
  EXPECT_EQ(saved_->type, GoalType::daily);
  EXPECT_EQ(saved_->metric, GoalMetric::words);
  EXPECT_EQ(saved_->targetWords, 1000);
  // Start and current count are both the project's count, so a new goal begins with no progress.
  EXPECT_EQ(saved_->startingWords, 4200);
  EXPECT_EQ(saved_->currentWords, 4200);
  // A daily goal spans the whole day of now_, from midnight to 23:59:59, although the form was
  // opened at 15:20.
  EXPECT_EQ(saved_->startDate.toLocalIso8601(), "2024-07-03T00:00:00.000");
  EXPECT_EQ(saved_->endDate->toLocalIso8601(), "2024-07-03T23:59:59.000");
  EXPECT_TRUE(saved_->notificationsEnabled);
  EXPECT_EQ(saved_->projectId, std::optional<std::string>("p"));
}

TEST_F(GoalDialogTest, MetricsSetTheirTargetsAndPagesAreStoredAsWords) {
  GoalDialog& dialog = open();
  chooseMetric(GoalMetric::pages);
  EXPECT_EQ(dialog.targetField()->text(), "4");
  EXPECT_EQ(dialog.targetLabel()->text(), "Target Pages");
  EXPECT_EQ(dialog.suffixLabel()->text(), "pages");
  EXPECT_EQ(dialog.explanationLabel()->text(), "1 page = 250 words");
  // A typed number survives the change to custom, but coming back to pages sets 4 again. The saved
  // target is therefore 4 * 250 = 1000 words and not 750 pages' worth.
  dialog.targetField()->setText("750");
  chooseMetric(GoalMetric::custom);
  EXPECT_EQ(dialog.targetField()->text(), "750");
  chooseMetric(GoalMetric::pages);
  dialog.save();
  ASSERT_TRUE(saved_);
  EXPECT_EQ(saved_->targetWords, 1000);
  // Editing it shows pages again.
  const GoalEntity stored = *saved_;
  GoalDialog& edit = open(stored);
  EXPECT_EQ(edit.windowTitle(), "Edit Goal");
  EXPECT_EQ(edit.targetField()->text(), "4");
}

TEST_F(GoalDialogTest, RefusedTargetsKeepTheFormOpen) {
  GoalDialog& dialog = open();
  // setText() gets past the limits on typing, so save() itself has to refuse these. "1e3" would
  // pass as a number in a looser parser.
  for (const char* text : {"abc", "", "0", "-5", "1e3"}) {
    SCOPED_TRACE(text);
    dialog.targetField()->setText(QString::fromLatin1(text));
    dialog.save();
    EXPECT_FALSE(saved_);
    EXPECT_EQ(dialog.lastWarning(), "Please enter a valid target");
    EXPECT_TRUE(dialog.isVisible());
  }
  // Typing takes digits only, nine at most.
  dialog.targetField()->clear();
  // The letters are dropped, which leaves ten digits, and the last one, 0, no longer fits.
  QTest::keyClicks(dialog.targetField(), "12ab34567890");
  EXPECT_EQ(dialog.targetField()->text(), "123456789");
}

TEST_F(GoalDialogTest, APickedDeadlineIsDueAtTheEndOfItsDay) {
  GoalDialog& dialog = open();
  picked_ = QDate(2024, 7, 3);
  dialog.pickDeadline();
  // The form suggests a week from today, allows today as the earliest day and ends two years
  // ahead.
  EXPECT_EQ(std::get<0>(offered_), QDate(2024, 7, 10));
  EXPECT_EQ(std::get<1>(offered_), QDate(2024, 7, 3));
  EXPECT_EQ(std::get<2>(offered_), QDate(2026, 7, 3));
  EXPECT_EQ(dialog.deadlineText()->text(), "7/3/2024");
  // Dismissed, the deadline stays.
  picked_.reset();
  dialog.pickDeadline();
  EXPECT_EQ(dialog.deadlineText()->text(), "7/3/2024");
  dialog.save();
  ASSERT_TRUE(saved_);
  EXPECT_EQ(saved_->endDate->toLocalIso8601(), "2024-07-03T23:59:59.000");
  // Today is a valid choice: the deadline is the last second of the day, and now_ is 15:20.
  EXPECT_FALSE(saved_->isPastDeadline(now_));
}

TEST_F(GoalDialogTest, EditingAGlobalGoalKeepsItGlobalAndANewMetricStartsAtItsCount) {
  // No projectId is set, which is what makes the goal global.
  GoalEntity global;
  global.id = "g";
  global.type = GoalType::weekly;
  global.metric = GoalMetric::words;
  global.targetWords = 5000;
  global.startingWords = 1000;
  global.startDate = DateTime::local(2024, 7, 1);
  GoalDialog& dialog = open(global);
  chooseMetric(GoalMetric::scenes);
  dialog.save();
  ASSERT_TRUE(saved_);
  EXPECT_FALSE(saved_->projectId.has_value());
  EXPECT_EQ(saved_->metric, GoalMetric::scenes);
  // Scenes count final documents, so the new start is 3, not the 1000 words stored before. The old
  // target of 5000 words would make no sense as scenes and becomes 1.
  EXPECT_EQ(saved_->startingWords, 3);
  EXPECT_EQ(saved_->targetWords, 1);
  // The id is kept, so saving changes this goal instead of adding another.
  EXPECT_EQ(saved_->id, "g");
}

}  // namespace
}  // namespace tellwick::goals
