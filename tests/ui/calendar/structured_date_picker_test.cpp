/*
 * Drives a StructuredDatePicker by typing and choosing, and compares its notes, labels and
 * reported dates with what each calendar allows. PickerHost shows the picker and collects its
 * reports; a test acts through it and looks at the latest one. A report is either a date or empty,
 * and a date may be reported although a note says that its day or hour is too large. The dates are
 * written as year, month index from 0, day from 1 and an optional hour.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/widgets/form_controls.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/calendar/presentation/widgets/structured_date_picker.h"
#include "support/test_support.h"

namespace tellwick::calendar {
namespace {

using Reported = std::optional<CalendarDate>;

// A picker in a window of its own that records every report.
struct PickerHost {
  // The callback holds this host's address, so a host must stay where it was built and not be
  // copied or moved.
  explicit PickerHost(std::optional<CalendarSystemEntity> calendar, std::optional<CalendarDate> initial = {})
      : picker(AppTheme::lightTheme(), std::move(calendar), initial, [this](const Reported& d) { reports.push_back(d); }) {
    picker.resize(600, 240);
    picker.show();
  }
  // The keys arrive one by one, so the picker sees 2, 20 and 202 on the way to 2024. An empty text
  // leaves the field erased.
  void type(QLineEdit* field, const QString& text) {
    // As a writer would: select all, erase, type.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  // Empty both before the first report and when the latest report was no date, so the two cannot
  // be told apart here.
  Reported last() const { return reports.empty() ? Reported() : reports.back(); }

  // Declared before the picker, so it exists when the picker is built and outlives it; a report
  // made during either would still find the vector.
  std::vector<Reported> reports;
  StructuredDatePicker picker;
};

CalendarSystemEntity gregorian() { return CalendarPresets::gregorian("g", "u"); }

TEST(StructuredDatePickerTest, WholeNumbersAreReadWithOverflowDetection) {
  struct Case {
    QString text;
    // The largest 64-bit value is read and the next one is refused instead of wrapping round. A
    // lone minus, a leading plus and a digit from outside ASCII are no numbers either.
    std::optional<std::int64_t> expected;
  } cases[] = {{"2024", 2024},
               {"-44", -44},
               {"0", 0},
               {"-", std::nullopt},
               {"", std::nullopt},
               {"+3", std::nullopt},
               {"9223372036854775807", INT64_MAX},
               {"9223372036854775808", std::nullopt},
               {"123456789012345678901234567890", std::nullopt},
               {QString::fromUtf8("\u0663"), std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(parseWholeNumber(c.text), c.expected);
  }
}

TEST(StructuredDatePickerTest, ChoosingAMonthClampsTheDayToThatMonthInTheTypedYear) {
  struct Case {
    const char* year;
    const char* expectedDay;
  } cases[] = {{"2024", "29"}, {"2023", "28"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    PickerHost host(gregorian());
    host.type(host.picker.yearField(), c.year);
    host.type(host.picker.dayField(), "31");
    // Index 1 is February. The typed 31 drops to 29 in 2024, a leap year, and to 28 in 2023, so
    // the year must be in place before the month is chosen.
    host.picker.chooseMonth(1);
    EXPECT_EQ(host.picker.dayField()->text(), c.expectedDay);
    EXPECT_EQ(host.last(), (CalendarDate{std::stoll(c.year), 1, std::stoll(c.expectedDay), std::nullopt}));
  }
}

TEST(StructuredDatePickerTest, AYearChangeLeavesTheDayAndShowsTheMonthsMaximum) {
  PickerHost host(gregorian(), CalendarDate{2024, 1, 29, std::nullopt});
  EXPECT_EQ(host.picker.summary(), "Thursday -- Year 2024 AD");
  EXPECT_EQ(host.picker.dayNote(), "1-29");
  host.type(host.picker.dayField(), "29");
  host.type(host.picker.yearField(), "2023");
  // Unlike choosing a month, a change of year does not correct the day. The note names the limit,
  // and the report below still carries 29 February 2023, so a receiver cannot rely on the day
  // existing.
  EXPECT_EQ(host.picker.dayField()->text(), "29");
  EXPECT_EQ(host.picker.dayNote(), "Max 28");
  EXPECT_EQ(host.last(), (CalendarDate{2023, 1, 29, std::nullopt}));
}

TEST(StructuredDatePickerTest, FieldsThatMakeNoDateReportNone) {
  PickerHost host(gregorian(), CalendarDate{2024, 0, 5, 3});
  host.type(host.picker.yearField(), "-");
  // A lone minus is what a writer has on the way to a negative year, so it yields an empty report
  // and not an old date.
  EXPECT_EQ(host.last(), Reported());
  host.type(host.picker.yearField(), "123456789012345678901234567890");
  EXPECT_EQ(host.last(), Reported());
  EXPECT_EQ(host.picker.summary(), "");
  // Without a readable year no era can be named, so the label falls back to the bare word.
  EXPECT_EQ(host.picker.yearLabel(), "Year");
  host.type(host.picker.dayField(), "99999999999999999999");
  // A day that cannot be read at all is called invalid, unlike one that is merely above the
  // month's maximum.
  EXPECT_EQ(host.picker.dayNote(), "Invalid");
}

TEST(StructuredDatePickerTest, TheHourIsCheckedAgainstTheDayButStillReported) {
  PickerHost host(gregorian(), CalendarDate{2024, 0, 5, std::nullopt});
  EXPECT_EQ(host.picker.hourNote(), "0-23");
  host.type(host.picker.hourField(), "24");
  EXPECT_EQ(host.picker.hourNote(), "Max 23");
  // Hour 24 is above the limit of 23, yet it goes into the report; only the note objects.
  EXPECT_EQ(host.last(), (CalendarDate{2024, 0, 5, 24}));
  host.type(host.picker.hourField(), "");
  // The hour is optional, so erasing it leaves a complete date.
  EXPECT_EQ(host.last(), (CalendarDate{2024, 0, 5, std::nullopt}));
}

TEST(StructuredDatePickerTest, TheEraFollowsTheYearAndAChosenEraMovesTheYearIntoIt) {
  PickerHost host(gregorian());
  ASSERT_NE(host.picker.eraChoice(), nullptr);
  host.type(host.picker.yearField(), "2024");
  EXPECT_EQ(host.picker.yearLabel(), "Year (AD)");
  // Era 0 is BC and era 1 is AD; the typed year picks the era without a choice being made.
  EXPECT_EQ(host.picker.selectedEra(), 1);
  // "BC" has no start year: its last year, 0, is put in.
  host.picker.chooseEra(0);
  EXPECT_EQ(host.picker.yearField()->text(), "0");
  EXPECT_EQ(host.picker.yearLabel(), "Year (BC)");
  // With a day typed the fields make a date, so the latest report can be dereferenced.
  host.type(host.picker.dayField(), "1");
  EXPECT_EQ(host.last()->year, 0);
  host.type(host.picker.yearField(), "-44");
  // The year -44 lies outside AD, so the era's first year, 1, replaces it.
  host.picker.chooseEra(1);
  EXPECT_EQ(host.picker.yearField()->text(), "1");
}

TEST(StructuredDatePickerTest, WithoutACalendarFourPlainFieldsReport) {
  // Month 13 stays as given, because there is no calendar to limit it.
  PickerHost host(std::nullopt, CalendarDate{12, 13, 2, std::nullopt});
  ASSERT_NE(host.picker.plainMonthField(), nullptr);
  EXPECT_EQ(host.picker.plainMonthField()->text(), "13");
  EXPECT_EQ(host.picker.monthChoice(), nullptr);
  host.type(host.picker.yearField(), "-5");
  EXPECT_EQ(host.last(), (CalendarDate{-5, 13, 2, std::nullopt}));
  host.type(host.picker.plainMonthField(), "");
  host.type(host.picker.hourField(), "7");
  // An erased month is reported as 0, whereas an erased hour is reported as absent.
  EXPECT_EQ(host.last(), (CalendarDate{-5, 0, 2, 7}));
  // Digits only: a minus sign cannot be typed into the month.
  host.type(host.picker.plainMonthField(), "-3");
  EXPECT_EQ(host.picker.plainMonthField()->text(), "3");
}

TEST(StructuredDatePickerTest, OddCalendarsKeepTheMonthIndexInRange) {
  CalendarSystemEntity bare = gregorian();
  bare.months.clear();
  bare.weekdays.clear();
  bare.eras.clear();
  PickerHost empty(bare, CalendarDate{3, 4, 5, std::nullopt});
  // With no months the index falls to 0 instead of staying at 4, and the next report carries that
  // 0.
  EXPECT_EQ(empty.picker.selectedMonth(), 0);
  EXPECT_EQ(empty.picker.eraChoice(), nullptr);
  EXPECT_EQ(empty.picker.summary(), "");
  empty.type(empty.picker.dayField(), "6");
  EXPECT_EQ(empty.last(), (CalendarDate{3, 0, 6, std::nullopt}));

  CalendarSystemEntity many = gregorian();
  many.months.assign(2000, MonthDefinition{.name = "M", .daysNormal = 10, .daysLeap = 10});
  PickerHost large(many, CalendarDate{1, 5000, 1, std::nullopt});
  // The index stops at 999 although the list below offers all 2000 months; the given 5000 does not
  // become 1999.
  EXPECT_EQ(large.picker.selectedMonth(), 999);
  EXPECT_EQ(large.picker.monthChoice()->comboBox()->count(), 2000);
  EXPECT_LE(large.picker.monthChoice()->comboBox()->maxVisibleItems(), 12);

  // A rebuild with a shorter calendar moves the month to its last one.
  PickerHost switched(gregorian(), CalendarDate{2024, 11, 3, std::nullopt});
  CalendarSystemEntity three = gregorian();
  three.id = "three";
  three.months.resize(3);
  switched.picker.setCalendar(three);
  // Index 11 does not exist among three months, so it becomes 2, while the typed year survives the
  // rebuild.
  EXPECT_EQ(switched.picker.selectedMonth(), 2);
  EXPECT_EQ(switched.picker.yearField()->text(), "2024");
}

}  // namespace
}  // namespace tellwick::calendar
