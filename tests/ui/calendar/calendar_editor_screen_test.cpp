/*
 * Exercises the calendar editor page through its fields, buttons and templates, and then checks
 * what reaches the database. The fixture opens the calendar screen and pushes the editor over it,
 * either empty or on a stored calendar. Most checks come in pairs: one reads the editor's own
 * values and the other the text in the widgets, because the two must stay in step through typing,
 * moving, removing and applying a template. Saving closes the page and writes to storage some
 * event turns later, so the tests wait for both before reading the calendar back.
 */
#include <gmock/gmock.h>

#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include "calendar_ui_test_support.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/calendar/presentation/widgets/calendar_navigation_bar.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/domain/local_user.h"
#include "support/outside_programs.h"

namespace tellwick::calendar {
namespace {

using testing::CalendarScreenTest;
using testing::templateCalendar;
using testing::waitUntil;

// A backend that is reachable and has a session open.
class SessionAuthService final : public auth::AuthService {
 public:
  bool isBackendAvailable() const override { return true; }
  // The session is there from the start, so an AuthBloc over this service can become authenticated
  // without a sign-in.
  std::optional<auth::AuthUser> currentUser() const override {
    return auth::AuthUser{QStringLiteral("user-42"), QStringLiteral("ann@example.com")};
  }
};

// Adds to the shared screen fixture the ways to reach the editor, to fill its fields and to read
// back what was stored.
class CalendarEditorTest : public CalendarScreenTest {
 protected:
  // The editor pushed from the month view: for the shown calendar, else a new one.
  CalendarEditorScreen* edit(bool existing) {
    open();
    if (existing) {
      // The shown calendar is dereferenced, so a test has to store one before it calls edit(true).
      screen->openEditor(*loaded()->shownCalendar());
    } else {
      screen->openEditor(std::nullopt);
    }
    return screen->editor();
  }
  // A field the row does not have gives an empty list, so the comparison fails with a message
  // instead of crashing on a null pointer.
  static QStringList rowTexts(const CalendarEditorRow* row, const QString& label) {
    QStringList texts;
    if (QLineEdit* f = row->field(label)) texts << f->text();
    return texts;
  }
  // Selecting everything first makes the typed text replace the old. The keys arrive one by one,
  // so the editor also sees each unfinished value, such as the "-" on the way to "-2".
  static void type(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  // The whole text at once, as a paste puts it in.
  static void paste(QLineEdit* field, const QString& text) {
    QApplication::clipboard()->setText(text);
    field->selectAll();
    field->paste();
  }
  // Reads from the repository at every call and returns a new vector, so nothing may keep a
  // reference into an earlier result.
  std::vector<CalendarSystemEntity> stored() { return calendars->getCalendarsForProject("p1").value(); }
};

TEST_F(CalendarEditorTest, ANewCalendarStartsEmptyAndEarthFillsItAtOnce) {
  CalendarEditorScreen* editor = edit(false);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->titleLabel()->text(), "New Calendar");
  EXPECT_EQ(editor->hoursPerDay(), 24);
  EXPECT_EQ(editor->hoursValue()->text(), "24");
  EXPECT_EQ(editor->monthsHeading()->text(), "Months (0)");
  EXPECT_EQ(editor->leapSubtitle(), "No leap years");
  // Asks whether the summary would show inside the editor, whatever the state of the window around
  // it.
  EXPECT_FALSE(editor->leapSummary()->isVisibleTo(editor));
  EXPECT_FALSE(editor->leapTile()->isExpanded());
  EXPECT_EQ(editor->moonsState()->text(), "Disabled");
  EXPECT_EQ(editor->previewLine()->text(), "Add months and weekdays to see a preview");

  editor->choosePreset(0);
  // Nothing has been entered, so there is nothing to lose and the template is applied without a
  // question.
  EXPECT_FALSE(editor->applyQuestion());
  EXPECT_EQ(editor->monthColumn()->rowCount(), 12);
  EXPECT_EQ(editor->weekdayColumn()->rowCount(), 7);
  EXPECT_EQ(editor->eraColumn()->findChildren<EraRow*>().size(), 2);
  EXPECT_EQ(editor->monthsHeading()->text(), "Months (12)");
  EXPECT_EQ(editor->weekdaysHeading()->text(), "Weekdays (7)");
  EXPECT_EQ(editor->erasHeading()->text(), "Eras (2)");
  EXPECT_EQ(editor->leapSubtitle(), "Every 4 years");
  EXPECT_EQ(editor->leapSummary()->text(), "Leap years occur every 4 years, except every 100, except every 400.");
  EXPECT_FALSE(editor->moons());
  EXPECT_EQ(editor->moonsState()->text(), "Disabled");
  EXPECT_EQ(editor->previewLine()->text(), "12 months, 7 weekdays, 365 days/year");
  // A template leaves the name alone; the user still has to give one.
  EXPECT_TRUE(editor->nameField()->lineEdit()->text().isEmpty());
  EXPECT_EQ(editor->monthColumn()->row(0)->objectName(), "month_1_0");
}

TEST_F(CalendarEditorTest, WithEntriesATemplateAsksFirstAndRestoresItsOwnValues) {
  CalendarEditorScreen* editor = edit(false);
  // One weekday is enough to count as an entry, so the template now has to ask.
  QTest::mouseClick(editor->addWeekdayButton(), Qt::LeftButton);
  editor->choosePreset(1);
  ASSERT_TRUE(editor->applyQuestion());
  EXPECT_EQ(editor->applyQuestion()->findChildren<QLabel*>().size() >= 2, true);
  QStringList labels;
  for (QLabel* l : editor->applyQuestion()->findChildren<QLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains("Apply Template?"));
  EXPECT_TRUE(labels.contains("This will replace all current form values with the template. Continue?"));
  editor->applyQuestion()->reject();
  QApplication::processEvents();
  // Refusing keeps the form as it was: the one weekday and no months.
  EXPECT_EQ(editor->weekdays().size(), 1u);
  EXPECT_TRUE(editor->months().empty());

  editor->choosePreset(1);
  ASSERT_TRUE(editor->applyQuestion());
  editor->applyQuestion()->accept();
  QApplication::processEvents();
  EXPECT_EQ(editor->previewLine()->text(), "13 months, 7 weekdays, 365 days/year");
  // Typed values give way to the next template's in every row and leap field.
  type(editor->monthColumn()->row(0)->field("Days"), "99");
  EXPECT_EQ(editor->months()[0].daysNormal, 99);
  type(editor->leapField("leap_interval_"), "7");
  EXPECT_EQ(editor->leapRules().interval, 7);
  editor->choosePreset(2);
  editor->applyQuestion()->accept();
  QApplication::processEvents();
  // Stale rows would still read "99" here, and a stale leap field "7".
  EXPECT_EQ(rowTexts(editor->monthColumn()->row(0), "Days"), QStringList{"30"});
  EXPECT_EQ(editor->leapField("leap_interval_")->text(), "0");
  // Checked before the moons are dereferenced: the first template left them unset, while this one
  // brings one moon.
  ASSERT_TRUE(editor->moons());
  EXPECT_EQ(editor->moons()->size(), 1u);
  EXPECT_EQ(editor->moonColumn()->findChildren<MoonRow*>().size(), 1);
  EXPECT_EQ(editor->moonsState()->text(), "Enabled");
  EXPECT_EQ(rowTexts(editor->moonColumn()->findChildren<MoonRow*>()[0], "Cycle (days)"), QStringList{"30.0"});
  // The templates themselves never change.
  EXPECT_EQ(calendarEditorPresets()[1].months[0].daysNormal, 28);
}

// Follows three months named M0, M1 and M2 through edits, moves and a removal. M0 carries its own
// days and abbreviation, so a field that ends up on another row shows at once.
TEST_F(CalendarEditorTest, FieldRulesMovesAndRemovalsKeepEveryFieldOnItsRow) {
  CalendarEditorScreen* editor = edit(false);
  for (int i = 0; i < 3; ++i) QTest::mouseClick(editor->addMonthButton(), Qt::LeftButton);
  for (int i = 0; i < 3; ++i) type(editor->monthColumn()->row(i)->field("Name"), QStringLiteral("M%1").arg(i));
  QLineEdit* days = editor->monthColumn()->row(0)->field("Days");
  // Text that is no number leaves the month at the 30 days it started with.
  paste(days, "3x");
  EXPECT_EQ(editor->months()[0].daysNormal, 30);
  // Thirty digits do not fit a 64-bit integer, whose largest value has nineteen. The old value
  // stays, with no wrapping or cutting to a limit.
  paste(days, "123456789012345678901234567890");
  EXPECT_EQ(editor->months()[0].daysNormal, 30);
  // A negative count is accepted while typing and is stored as it stands.
  type(days, "-2");
  EXPECT_EQ(editor->months()[0].daysNormal, -2);
  QLineEdit* abbreviation = editor->monthColumn()->row(0)->field("Abbr");
  // The field takes four characters, so the last two keys have no effect.
  type(abbreviation, "Abcdef");
  EXPECT_EQ(abbreviation->text(), "Abcd");
  EXPECT_EQ(editor->months()[0].abbreviation, "Abcd");

  // The first of three to the end, as a drag reports it.
  editor->reorderMonths(0, 3);
  ASSERT_EQ(editor->months().size(), 3u);
  EXPECT_EQ(editor->months()[0].name, "M1");
  EXPECT_EQ(editor->months()[2].name, "M0");
  for (int i = 0; i < 3; ++i) {
    // The sort order is numbered afresh from 0 after a move, so it always equals the position.
    EXPECT_EQ(editor->months()[static_cast<std::size_t>(i)].sortOrder, i);
    EXPECT_EQ(editor->monthColumn()->row(i)->field("Name")->text(),
              QString::fromStdString(editor->months()[static_cast<std::size_t>(i)].name));
  }
  EXPECT_EQ(editor->monthColumn()->row(2)->field("Days")->text(), "-2");
  // Row 1 is M2 at this point, which leaves M1 and M0.
  QTest::mouseClick(editor->monthColumn()->row(1)->removeButton(), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(editor->months().size(), 2u);
  EXPECT_EQ(editor->monthColumn()->row(1)->field("Name")->text(), "M0");
  EXPECT_EQ(editor->monthColumn()->row(1)->field("Abbr")->text(), "Abcd");
  QTest::mouseClick(editor->addMonthButton(), Qt::LeftButton);
  // The new month takes the next free position after the removal, 2, and leaves no gap.
  EXPECT_EQ(editor->months()[2].sortOrder, 2);
  // Alt+Up on a handle moves its row by one, as a drag would.
  QTest::keyClick(editor->monthColumn()->row(1)->handle(), Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(editor->months()[0].name, "M0");
  EXPECT_EQ(editor->months()[1].name, "M1");
  EXPECT_EQ(editor->monthColumn()->row(0)->field("Name")->text(), "M0");
  // Alt+Down undoes the step before: M0, M1 becomes M1, M0 again.
  QTest::keyClick(editor->monthColumn()->row(0)->handle(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(editor->months()[1].name, "M0");
  EXPECT_EQ(editor->months()[1].sortOrder, 1);

  // Leap fields: "abc" is 0, an emptied pattern is none; eras: an emptied year is no bound.
  editor->leapTile()->setExpanded(true);
  // Unlike the days of a month, where unreadable text keeps the old number, a leap field falls
  // back to 0.
  type(editor->leapField("leap_offset_"), "abc");
  EXPECT_EQ(editor->leapRules().offset, 0);
  type(editor->leapField("leap_exclude_"), "100");
  EXPECT_EQ(editor->leapRules().excludePattern, std::optional<std::int64_t>(100));
  editor->leapField("leap_exclude_")->selectAll();
  QTest::keyClick(editor->leapField("leap_exclude_"), Qt::Key_Delete);
  // An emptied pattern has to become no value at all, which differs from a pattern of 0.
  EXPECT_EQ(editor->leapRules().excludePattern, std::nullopt);
  QTest::mouseClick(editor->addEraButton(), Qt::LeftButton);
  auto* era = editor->eraColumn()->findChildren<EraRow*>().front();
  type(era->field("Start Year"), "-40");
  EXPECT_EQ(editor->eras()[0].startYear, std::optional<std::int64_t>(-40));
  era->field("Start Year")->selectAll();
  QTest::keyClick(era->field("Start Year"), Qt::Key_Backspace);
  EXPECT_EQ(editor->eras()[0].startYear, std::nullopt);
  QTest::mouseClick(era->directionChoice()->segment(1), Qt::LeftButton);
  // The direction is kept as a word, not as the index of the chosen segment.
  EXPECT_EQ(editor->eras()[0].direction, "backward");
}

TEST_F(CalendarEditorTest, SaveChecksTheNameFirstThenMonthsAndWeekdays) {
  CalendarEditorScreen* editor = edit(false);
  // A name of blanks counts as missing. The check stops there, so the missing months and weekdays
  // raise no snack bar yet.
  editor->nameField()->lineEdit()->setText("   ");
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  EXPECT_EQ(editor->nameField()->errorText(), "Please enter a name");
  EXPECT_TRUE(testing::snackBarTexts(window).isEmpty());
  editor->nameField()->lineEdit()->setText("Elven");
  // With one month added, the month check passes and the weekday check is the one to complain.
  QTest::mouseClick(editor->addMonthButton(), Qt::LeftButton);
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  EXPECT_EQ(editor->nameField()->errorText(), "");
  EXPECT_EQ(testing::snackBarTexts(window), QStringList{"Please add at least one weekday."});
  // The new month brings its 30 days into the yearly total.
  EXPECT_EQ(editor->previewLine()->text(), "1 months, 0 weekdays, 30 days/year");
  EXPECT_TRUE(stored().empty());
  // A refused save keeps the same editor open with what was typed.
  EXPECT_EQ(screen->editor(), editor);
  // A name longer than the table takes cannot be typed.
  editor->nameField()->lineEdit()->setText(QString(300, QLatin1Char('x')));
  // Even a text set by code is cut: 300 characters become 255.
  EXPECT_EQ(editor->nameField()->lineEdit()->text().size(), 255);
}

TEST_F(CalendarEditorTest, SignedOutTheCalendarIsStoredUnderTheLocalUserAndThePageCloses) {
  CalendarEditorScreen* editor = edit(false);
  // Applies the template directly, without the step that may ask first.
  editor->applyPreset(0);
  type(editor->nameField()->lineEdit(), "  Earth  ");
  editor->descriptionField()->setPlainText("  ");
  // A second press before the page has gone stores nothing more.
  editor->save();
  editor->save();
  ASSERT_TRUE(waitUntil([&] { return !screen->editor() && stored().size() == 1; }));
  // A copy, because stored() returns a temporary vector and a reference to its first element would
  // dangle after this line.
  const CalendarSystemEntity saved = stored().front();
  EXPECT_EQ(saved.userId, auth::kLocalUserId);
  // The blanks around the name are dropped, and a description of blanks becomes empty.
  EXPECT_EQ(saved.name, "Earth");
  EXPECT_EQ(saved.description, "");
  EXPECT_EQ(saved.projectId, std::optional<std::string>("p1"));
  EXPECT_EQ(saved.months.size(), 12u);
  EXPECT_FALSE(saved.moons);
  EXPECT_FALSE(saved.isDefault);
  // Once the page has closed, the month view takes its place and shows the new calendar, which
  // starts in year 1.
  ASSERT_TRUE(waitUntil([&] { return screen->currentBody() == screen->monthView(); }));
  EXPECT_EQ(screen->navigationBar()->yearLine(), "Year 1 CE");
}

TEST_F(CalendarEditorTest, SignedInANewCalendarCarriesTheUsersId) {
  auth::AuthBloc authBloc(std::make_shared<SessionAuthService>());
  // The bloc reaches its authenticated state later, and std::get below throws if any other state
  // is held.
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<auth::AuthAuthenticated>(authBloc.state()); }));
  CalendarEditorScreen* editor = edit(false);
  // Read once, as the route reads the application's AuthBloc.
  signedInUser = std::get<auth::AuthAuthenticated>(authBloc.state()).user.id.toStdString();
  editor->applyPreset(2);
  type(editor->nameField()->lineEdit(), "Fantasy");
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->editor() && stored().size() == 1; }));
  EXPECT_EQ(stored().front().userId, "user-42");
  ASSERT_TRUE(stored().front().moons);
  EXPECT_EQ(stored().front().moons->size(), 1u);
}

TEST_F(CalendarEditorTest, MoonsSwitchedOffOnAnExistingCalendarStoreNull) {
  CalendarSystemEntity fantasy = templateCalendar("fantasy", "Fantasy", 2);
  // This template comes with one moon, so its list may be dereferenced, and the added moon makes
  // two rows.
  fantasy.moons->push_back(MoonDefinition{"Red", 12.5, 1.0});
  fantasy.hoursPerDay = 500;
  // Has to be stored before the editor opens, since edit(true) takes the calendar the screen
  // shows.
  store(fantasy);
  CalendarEditorScreen* editor = edit(true);
  EXPECT_EQ(editor->titleLabel()->text(), "Edit Calendar");
  EXPECT_EQ(editor->moonColumn()->findChildren<MoonRow*>().size(), 2);
  EXPECT_EQ(editor->moonsState()->text(), "Enabled");
  // A stored 500 sits at the slider's end and stays until the slider moves.
  EXPECT_EQ(editor->hoursSlider()->value(), 100);
  EXPECT_EQ(editor->hoursPerDay(), 500);
  QTest::mouseClick(editor->moonsSwitch(), Qt::LeftButton);
  EXPECT_FALSE(editor->moons());
  EXPECT_EQ(editor->moonsState()->text(), "Disabled");
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->editor(); }));
  // The page can close before the new row is written, so the stored value gets a wait of its own.
  ASSERT_TRUE(waitUntil([&] { return !stored().front().moons; }));
  // The untouched slider stood at 100, but saving keeps the original 500.
  EXPECT_EQ(stored().front().hoursPerDay, 500);
  const auto run = tellwick::testing::runOutsideProgram(
      "sqlcipher",
      {"-cmd", QString::fromStdString(keyPragma()), path("tables.db"),
       QStringLiteral("SELECT quote(moons_json) FROM calendar_systems WHERE id = 'fantasy';")},
      "sqlcipher");
  ASSERT_TRUE(run);
  ASSERT_EQ(run->exitCode, 0) << run->errors.toStdString();
  EXPECT_EQ(QString::fromUtf8(run->output).trimmed(), "NULL");
}

TEST_F(CalendarEditorTest, AnEmptyMoonListOpensSwitchedOnAndTheSliderWritesWhenMoved) {
  CalendarSystemEntity fantasy = templateCalendar("fantasy", "Fantasy", 2);
  // An empty list differs from no list: it means moons are switched on with none defined yet, and
  // the editor has to keep the two apart.
  fantasy.moons = std::vector<MoonDefinition>{};
  fantasy.hoursPerDay = 0;
  store(fantasy);
  CalendarEditorScreen* editor = edit(true);
  EXPECT_TRUE(editor->moons());
  EXPECT_EQ(editor->moonsState()->text(), "Enabled");
  EXPECT_TRUE(editor->moonColumn()->findChildren<MoonRow*>().isEmpty());
  // A stored 0 lies below the slider's range, so the handle stands at its lowest value, 1.
  EXPECT_EQ(editor->hoursSlider()->value(), 1);
  editor->hoursSlider()->setFocus();
  QTest::keyClick(editor->hoursSlider(), Qt::Key_Right);
  // The step counts from the 1 the slider shows, which gives 2; counted from the stored 0 it would
  // give 1.
  ASSERT_TRUE(waitUntil([&] { return editor->hoursPerDay() == 2; }));
  EXPECT_EQ(editor->hoursValue()->text(), "2");
}

}  // namespace
}  // namespace tellwick::calendar
