/*
 * Drives the property editor widgets the way a user would, by typing, pasting and pressing Enter,
 * and checks the text they show against the values they report. Each test builds its fields on a
 * shared host widget and hands them a clock that moves only when the test advances it, so the
 * quiet time before a report can be stepped to the millisecond. Reports arrive through callbacks
 * that append to a local vector. The later tests also call setValue, as a panel rebuild would, to
 * see when given values may replace typed text.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gmock/gmock.h>

#include "features/page_layout/layout_panel_test_support.h"
#include "features/page_layout/presentation/widgets/property_editors/color_picker_field.h"
#include "features/page_layout/presentation/widgets/property_editors/position_size_editor.h"
#include "features/page_layout/presentation/widgets/property_editors/style_editor.h"
#include "features/page_layout/presentation/widgets/property_editors/text_style_editor.h"

namespace tellwick::page_layout {
namespace {

using panel_testing::HandClock;
using panel_testing::retype;

// Members are destroyed in reverse order, so host goes before the fixture lets go of clock. The
// fields get host as their parent, which is why the tests create them with new and don't delete
// them.
class PropertyFieldsTest : public ::testing::Test {
 protected:
  // The host has to be shown before a test runs, because Qt gives keyboard focus only to visible
  // widgets.
  void SetUp() override {
    host.resize(300, 200);
    host.show();
  }
  // Pastes through the clipboard and the field's own shortcut.
  static void paste(QLineEdit* edit, const QString& text) {
    // The text goes in as an edit at the cursor, so what the field already holds counts towards
    // what it accepts. Setting the text directly would replace the whole content instead.
    edit->setFocus();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }
  std::shared_ptr<HandClock> clock = std::make_shared<HandClock>();
  QWidget host;
};

// Pins which typed strings count as a number. A point may lead or trail as long as there is a
// digit somewhere, while exponents, repeated signs and a sign in the middle give no value at all.
TEST_F(PropertyFieldsTest, TheNumberGrammar) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // The accepted values are exact in binary, so they can be compared without a tolerance.
  const Case cases[] = {{"5.", 5},     {".5", 0.5}, {"-0.5", -0.5}, {"12", 12}, {"", std::nullopt},
                        {"-", std::nullopt}, {".", std::nullopt}, {"1-2", std::nullopt}, {"1.2.3", std::nullopt},
                        {"-.", std::nullopt}, {"1e3", std::nullopt}, {"--1", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Compares optionals, so a refused text is told apart from one that parses as 0.
    EXPECT_EQ(parseLayoutNumber(QString::fromLatin1(c.text)), c.value);
  }
}

// Separates two ways of handling bad input: characters a field has no use for are filtered out of
// a paste, while a paste that would leave two decimal points is turned down whole.
TEST_F(PropertyFieldsTest, CharactersAreDroppedNotRefusedExceptASecondPoint) {
  std::vector<double> reported;
  auto* points = new PointsField(QStringLiteral("Border Width"), 0, [&](double v) { reported.push_back(v); }, clock, &host);
  auto* inch = new InchField(QStringLiteral("X"), 72, [&](double v) { reported.push_back(v); }, clock, &host);
  auto* color = new ColorPickerField(QStringLiteral("Fill Color"), std::nullopt, {}, clock, &host);
  struct Case {
    const char* name;
    QLineEdit* edit;
    const char* before;
    const char* pasted;
    const char* after;
  };
  // In the last row the # and both z's are dropped first, leaving ff880099aa, and only then is the
  // text cut to eight digits, giving ff880099. Cutting before filtering would have lost the 99.
  // The minus sign survives in inches but not in points, since a place may be negative.
  const Case cases[] = {
      {"units pasted into points", points->lineEdit(), "", "12px", "12"},
      {"a minus sign into points", points->lineEdit(), "", "-3", "3"},
      {"a second point into inches", inch->lineEdit(), "", "1.2.3", ""},
      {"a second point typed after one", inch->lineEdit(), "1.5", ".", "1.5"},
      {"a negative place", inch->lineEdit(), "", "-0.5in", "-0.5"},
      {"a colour cut to eight digits", color->lineEdit(), "", "#ff8800zz99aa", "ff880099"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows share the same line edits, so the starting text is set afresh to keep one row's result
    // out of the next.
    c.edit->setText(QString::fromLatin1(c.before));
    c.edit->setCursorPosition(static_cast<int>(c.edit->text().size()));
    paste(c.edit, QString::fromLatin1(c.pasted));
    EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.after));
  }
}

// Follows one inch field through the whole life of an edit. The steps build on each other: the
// counts and the value 144 expected later depend on the reports made earlier.
TEST_F(PropertyFieldsTest, AFinishedEditIsReportedOnceAfterItsQuietTimeOrOnEnter) {
  std::vector<double> reported;
  auto* inch = new InchField(QStringLiteral("X"), 72, [&](double v) { reported.push_back(v); }, clock, &host);
  // The field takes points and shows inches at 72 points to the inch, so 72 reads as 1.00.
  EXPECT_EQ(inch->lineEdit()->text(), QStringLiteral("1.00"));
  EXPECT_EQ(inch->findChild<QLabel*>(QStringLiteral("fieldUnit"))->text(), QStringLiteral("in"));
  retype(inch->lineEdit(), QStringLiteral("1.5"));
  // Stops one millisecond short of the quiet time, so that the next advance of 1 lands exactly on
  // the limit and proves the report comes then and not before.
  clock->advance(kLayoutEditQuietMs - 1);
  EXPECT_TRUE(reported.empty());
  clock->advance(1);
  // 1.5 inches times 72 is 108 points.
  EXPECT_EQ(reported, std::vector<double>{108});
  clock->advance(5000);
  QTest::keyClick(inch->lineEdit(), Qt::Key_Return);  // nothing new to report
  EXPECT_EQ(reported.size(), 1u);

  // Enter ends the wait at once; the timer then has nothing left to send.
  retype(inch->lineEdit(), QStringLiteral("2"));
  QTest::keyClick(inch->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(reported, (std::vector<double>{108, 144}));
  // Runs out the full quiet time after Enter, which would expose a timer that still sent the same
  // edit a second time.
  clock->advance(kLayoutEditQuietMs);
  EXPECT_EQ(reported.size(), 2u);

  // A lone minus sign and an emptied field report nothing and stay as typed;
  // a rebuild keeps the empty field and replaces the minus sign.
  for (const auto& [typed, rebuilt] : {std::pair{"-", "2.00"}, std::pair{"", ""}}) {
    SCOPED_TRACE(typed);
    retype(inch->lineEdit(), QString::fromLatin1(typed));
    clock->advance(kLayoutEditQuietMs);
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(inch->lineEdit()->text(), QString::fromLatin1(typed));
    // 144 points is 2.00 inches, the last value reported. The lone minus gives way to it, but an
    // empty inch field is left empty, unlike an empty points field.
    inch->setValue(144);
    EXPECT_EQ(inch->lineEdit()->text(), QString::fromLatin1(rebuilt));
  }
}

TEST_F(PropertyFieldsTest, WhatEachKindShowsAndReports) {
  // Holds optionals so that one list can serve all the fields and still record a cleared font size
  // as an entry of its own.
  std::vector<std::optional<double>> reported;
  // The true argument turns off the inch conversion: 45 shows as 45.00 and a typed 30 is reported
  // as 30, not 2160. The last argument replaces the "in" unit label.
  auto* raw = new InchField(QStringLiteral("Rotation"), 45, [&](double v) { reported.emplace_back(v); }, clock, &host,
                            true, QStringLiteral("°"));
  auto* points = new PointsField(QStringLiteral("Border Width"), 0, [&](double v) { reported.emplace_back(v); }, clock, &host);
  auto* padding = new PaddingField(8, [&](double v) { reported.emplace_back(v); }, clock, &host);
  auto* size = new FontSizeField(std::nullopt, [&](std::optional<double> v) { reported.push_back(v); }, clock, &host);
  // 90 divided by 72 is 1.25, a value that needs both decimals.
  auto* ninety = new InchField(QStringLiteral("Y"), 90, {}, clock, &host);
  EXPECT_EQ(raw->lineEdit()->text(), QStringLiteral("45.00"));
  EXPECT_EQ(raw->findChild<QLabel*>(QStringLiteral("fieldUnit"))->text(), QStringLiteral("°"));
  EXPECT_EQ(points->lineEdit()->text(), QStringLiteral("0.0"));
  EXPECT_EQ(padding->lineEdit()->text(), QStringLiteral("8.0"));
  EXPECT_EQ(padding->label(), QStringLiteral("Padding"));
  EXPECT_EQ(size->lineEdit()->text(), QString());
  EXPECT_EQ(ninety->lineEdit()->text(), QStringLiteral("1.25"));

  struct Case {
    const char* name;
    QLineEdit* edit;
    const char* typed;
    std::vector<std::optional<double>> expected;
  };
  // An empty list means no report was made, while a list holding nullopt means one report of "no
  // size". Emptying points is therefore silent, but emptying the font size is a real change. A
  // size of 0 is not reported either.
  const Case cases[] = {
      {"raw degrees", raw->lineEdit(), "30", {30.0}},
      {"points", points->lineEdit(), "2.5", {2.5}},
      {"emptied points", points->lineEdit(), "", {}},
      {"font size", size->lineEdit(), "12", {12.0}},
      {"a font size of 0", size->lineEdit(), "0", {}},
      {"an emptied font size", size->lineEdit(), "", {std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, so the expected list covers only what this row's edit sent.
    reported.clear();
    retype(c.edit, QString::fromLatin1(c.typed));
    clock->advance(kLayoutEditQuietMs);
    EXPECT_EQ(reported, c.expected);
  }
}

// Each row tries the same rebuild twice, once while the edit is still waiting and once after Enter
// has ended the wait. The first must leave the text alone; the second may rewrite it, depending on
// how far the text is from the given value.
TEST_F(PropertyFieldsTest, AGivenValueRewritesOnlyTextThatDoesNotFightTheUser) {
  auto* inch = new InchField(QStringLiteral("X"), 72, {}, clock, &host);
  auto* points = new PointsField(QStringLiteral("Border Width"), 0, {}, clock, &host);
  auto* size = new FontSizeField(std::nullopt, {}, clock, &host);
  struct Case {
    const char* name;
    QLineEdit* edit;
    const char* typed;
    std::function<void()> rebuild;
    const char* shown;
  };
  // The tolerance is half of the last decimal shown. 1.004 inches is 0.004 away from 1.00, under
  // 0.005, and 2.04 points is 0.04 away from 2.0, under 0.05, so both stay. A trailing point marks
  // a number still being typed and is kept even though 3 is far from the given value.
  const Case cases[] = {
      {"inches within a half hundredth", inch->lineEdit(), "1.004", [&] { inch->setValue(72); }, "1.004"},
      {"inches of another value", inch->lineEdit(), "0.2", [&] { inch->setValue(144); }, "2.00"},
      {"inches being typed with a point", inch->lineEdit(), "3.", [&] { inch->setValue(144); }, "3."},
      {"points that do not parse", points->lineEdit(), "", [&] { points->setValue(0); }, "0.0"},
      {"points being typed with a point", points->lineEdit(), "3.", [&] { points->setValue(0); }, "3."},
      {"points within a twentieth", points->lineEdit(), "2.04", [&] { points->setValue(2); }, "2.04"},
      {"a typed size while none is stored", size->lineEdit(), "12", [&] { size->setValue(std::nullopt); }, "12"},
      {"an empty size given a value", size->lineEdit(), "", [&] { size->setValue(14); }, "14.0"},
      {"a size of another value", size->lineEdit(), "9", [&] { size->setValue(14); }, "14.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    retype(c.edit, QString::fromLatin1(c.typed));
    // While the edit waits to be reported, nothing rewrites it.
    c.rebuild();
    EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.typed));
    // Ends the wait without moving the clock, so the next rebuild meets a field with no edit
    // pending.
    QTest::keyClick(c.edit, Qt::Key_Return);
    c.rebuild();
    EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.shown));
  }
}

// Covers the three sides of the colour field: what it reports, what its swatch paints, and when a
// given value replaces the typed text.
TEST_F(PropertyFieldsTest, TheColourFieldReportsUpperCaseAndShowsItsValuesSwatch) {
  std::vector<std::optional<QString>> reported;
  auto* field = new ColorPickerField(QStringLiteral("Fill Color"), std::nullopt,
                                     [&](std::optional<QString> v) { reported.push_back(v); }, clock, &host);
  EXPECT_EQ(field->findChild<QLabel*>(QStringLiteral("fieldPrefix"))->text(), QStringLiteral("#"));
  EXPECT_EQ(field->swatch()->accessibleName(), QStringLiteral("Fill Color color preview"));
  EXPECT_EQ(field->swatch()->size(), QSize(28, 28));
  retype(field->lineEdit(), QStringLiteral("ff8800"));
  // The swatch shows the value given, not the text being typed.
  EXPECT_EQ(field->swatchColor().alpha(), 0);
  clock->advance(kLayoutEditQuietMs);
  // Emptying the field is reported as nullopt, meaning no colour, rather than as an empty string.
  retype(field->lineEdit(), QString());
  clock->advance(kLayoutEditQuietMs);
  EXPECT_EQ(reported, (std::vector<std::optional<QString>>{QStringLiteral("FF8800"), std::nullopt}));

  struct Swatch {
    std::optional<QString> value;
    QColor colour;
  };
  // Eight digits are read as alpha, red, green, blue, so 80FF0000 is red at alpha 128. Short text
  // is read as a number with leading zeros: FFF becomes 00000FFF, which is green 0F, blue FF and
  // alpha 0. Text with a non-hex digit falls back to fully transparent black.
  const Swatch swatches[] = {{QStringLiteral("#00FF00"), QColor(0, 255, 0)},
                             {QStringLiteral("80FF0000"), QColor(255, 0, 0, 128)},
                             {QStringLiteral("FFF"), QColor(0x00, 0x0F, 0xFF, 0)},  // alpha 0: invisible
                             {QStringLiteral("zz0000"), QColor(0, 0, 0, 0)},
                             {QString(), QColor(0, 0, 0, 0)},
                             {std::nullopt, QColor(0, 0, 0, 0)}};
  for (const Swatch& s : swatches) {
    SCOPED_TRACE(s.value.value_or(QStringLiteral("none")).toStdString());
    field->setValue(s.value);
    // Compares the packed 8-bit channels, alpha included, since two invisible colours can still
    // differ in the rest.
    EXPECT_EQ(field->swatchColor().rgba(), s.colour.rgba());
  }

  // Only a difference beyond letter case rewrites the text.
  for (const auto& [typed, shown] : {std::pair{"ff8800", "ff8800"}, std::pair{"FF88", "FF8800"}}) {
    retype(field->lineEdit(), QString::fromLatin1(typed));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    field->setValue(QStringLiteral("FF8800"));
    EXPECT_EQ(field->lineEdit()->text(), QString::fromLatin1(shown));
  }
}

}  // namespace
}  // namespace tellwick::page_layout
