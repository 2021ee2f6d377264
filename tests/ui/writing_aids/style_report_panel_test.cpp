// The style report's views: the header count, the readability grade bands and
// scores, the pacing bar's shares, sections that make their rows only when
// opened, and the sheet's texts for each state.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTextLayout>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "core/widgets/auto_scroll_expansion_tile.h"
#include "features/writing_aids/presentation/style_report_panel.h"
#include "features/writing_aids/data/pro_writing_aid_service.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/fake_pro_writing_aid.h"
#include "support/test_support.h"

namespace tellwick::writing_aids {
namespace {

// Collects labels at any depth below root, hidden ones too. Where visibility matters, the tests
// below check the labels themselves.
QStringList labelTexts(const QWidget& root) {
  QStringList out;
  for (const QLabel* label : root.findChildren<QLabel*>()) out << label->text();
  return out;
}

// Without a suggestion the item keeps an empty one, and for that the panel makes no suggestion
// label.
StyleItem item(const QString& text, const QString& suggestion = {}) {
  StyleItem out;
  out.text = text;
  out.suggestion = suggestion;
  return out;
}

// Uses one grammar issue and a set of scores, with no pacing and no style items. One report thus
// shows both a filled kind and the empty ones.
TEST(StyleReportPanelTest, HeaderChipsAndCards) {
  StyleReport report;
  GrammarIssue issue;
  issue.message = QStringLiteral("<b>Their</b> is wrong");
  issue.replacements = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                        QStringLiteral("e")};
  report.grammarIssues.push_back(issue);
  // The five values come back in order in the texts below: the grade 8.05 as "8.1", 10.25 as
  // "10.3", 9 as "9.0", then 14 words and 5 chars.
  report.readability = ReadabilityScores{8.05, 10.25, 9, 14, 5};
  bool closed = false;
  StyleReportPanel panel(report, [&] { closed = true; });
  panel.resize(StyleReportPanel::kWidth, 700);
  panel.show();
  EXPECT_EQ(panel.width(), StyleReportPanel::kWidth);
  const QStringList texts = labelTexts(panel);
  // The word is the same for any count, so one issue reads "1 issues".
  EXPECT_TRUE(texts.contains(QStringLiteral("1 issues")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Grade 9-12 (High School)")));  // 8.05 is above 8
  EXPECT_TRUE(texts.contains(QStringLiteral("8.1")));
  EXPECT_TRUE(texts.contains(QStringLiteral("10.3")));
  EXPECT_TRUE(texts.contains(QStringLiteral("9.0")));
  EXPECT_TRUE(texts.contains(QStringLiteral("14 words")));
  EXPECT_TRUE(texts.contains(QStringLiteral("5 chars")));
  EXPECT_FALSE(texts.contains(QStringLiteral("No issues found. Nice writing!")));
  // A report without pacing has no bar at all, not even an empty one.
  EXPECT_EQ(panel.findChild<PacingBar*>(), nullptr);

  // Five chips in table order; the empty kinds in the outline colour.
  const auto chips = panel.findChildren<QWidget*>(QStringLiteral("summaryChip"));
  ASSERT_EQ(chips.size(), 5);
  // The accessible name holds the count and the kind, so this list checks the numbers and the
  // order of the chips together.
  QStringList names;
  for (QWidget* chip : chips) names << chip->accessibleName();
  EXPECT_EQ(names, (QStringList{"1 Grammar", "0 Overused", "0 Cliches", "0 Sticky", "0 Dialogue"}));
  // Chip 0 has an issue and chip 1 has none, so their colours differ. Chips 1 and 4 are both empty
  // and share one.
  EXPECT_NE(chips[0]->property("chipColour").value<QColor>(), chips[1]->property("chipColour").value<QColor>());
  EXPECT_EQ(chips[1]->property("chipColour").value<QColor>(), chips[4]->property("chipColour").value<QColor>());

  // Reply text is never read as markup; three of five replacements are shown.
  ASSERT_EQ(panel.sections().size(), 1u);
  // The section is opened before the labels are examined, because its rows do not exist until then
  // and the message with the tags in it would go unchecked.
  panel.sections()[0]->setExpanded(true);
  for (const QLabel* label : panel.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  EXPECT_EQ(panel.findChildren<QLabel*>(QStringLiteral("replacementChip")).size(), 3);

  auto* close = panel.findChild<QAbstractButton*>(QStringLiteral("styleReportClose"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
  // The click calls the panel's callback before it returns, so the flag can be read on the next
  // line.
  close->click();
  EXPECT_TRUE(closed);
}

TEST(StyleReportPanelTest, ANarrowedPanelKeepsItsContentInside) {
  // The editor narrows side panels when the window is crowded.
  StyleReport report;
  report.readability = ReadabilityScores{7.46, 9.25, 8.1, 14, 5};
  report.overused = {item(QStringLiteral("very"), QStringLiteral("Cut it"))};
  StyleReportPanel panel(report, {});
  // The width is fixed, so content that wants more room cannot push the panel wider and has to fit
  // or be cut.
  panel.setFixedWidth(240);
  panel.resize(240, 700);
  panel.show();
  QCoreApplication::processEvents();
  auto* scroll = panel.findChild<QScrollArea*>(QStringLiteral("styleReportScroll"));
  ASSERT_NE(scroll, nullptr);
  // Content wider than the viewport would have its right side cut off, so the inner widget may be
  // as wide as the viewport at most.
  EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
  auto* count = panel.findChild<QLabel*>(QStringLiteral("styleReportCount"));
  ASSERT_NE(count, nullptr);
  // Maps the right edge of the count into the panel's coordinates, as the label's own position is
  // relative to its direct parent.
  EXPECT_LE(count->mapTo(&panel, QPoint(count->width(), 0)).x(), panel.width());
  // Narrower still, the title is cut with an ellipsis and whole in its tooltip.
  panel.setFixedWidth(180);
  QCoreApplication::processEvents();
  // Draws the panel into a picture, so that layout and painting have been done before the title is
  // measured.
  panel.grab();
  auto* title = panel.findChild<QLabel*>(QStringLiteral("styleReportTitle"));
  ASSERT_NE(title, nullptr);
  // text() still returns the whole title, and it needs more room than the label has. The cut is
  // therefore a matter of drawing, and the label's text must not be replaced by the shortened one.
  EXPECT_LT(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
  EXPECT_EQ(title->toolTip(), "Style Analysis");
}

// Every card of a report, pacing among them, fits a panel narrowed beside
// the page at 1280 px: nothing reaches past the panel's edge, and the
// scores read whole.
TEST(StyleReportPanelTest, EveryCardOfANarrowedPanelFitsItsWidth) {
  StyleReport report;
  report.readability = ReadabilityScores{7.46, 10.25, 8.1, 14, 5};
  // Three stretches with three different paces bring in the pacing card with its bar; the other
  // tests of narrow panels leave it out.
  report.pacing = PacingAnalysis{{PacingSegment{0, 40, QStringLiteral("slow")}, PacingSegment{40, 90, QStringLiteral("medium")},
                                  PacingSegment{90, 120, QStringLiteral("fast")}}};
  report.overused = {item(QStringLiteral("very"), QStringLiteral("Cut it"))};
  report.cliches = {item(QStringLiteral("dark and stormy"))};
  // The full width runs through the same checks as the narrowed one, so a fix for one cannot
  // quietly break the other.
  for (int width : {StyleReportPanel::kWidth, 250}) {
    SCOPED_TRACE(width);
    StyleReportPanel panel(report, {});
    panel.setFixedWidth(width);
    panel.resize(width, 900);
    panel.show();
    QCoreApplication::processEvents();
    panel.grab();
    auto* scroll = panel.findChild<QScrollArea*>(QStringLiteral("styleReportScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
    for (QLabel* value : panel.findChildren<QLabel*>(QStringLiteral("value"))) {
      // The label must be at least as wide as its text, or a score would be shown cut. The check
      // after it makes sure that the right edge is still inside the visible part.
      EXPECT_GE(value->width(), value->fontMetrics().horizontalAdvance(value->text())) << value->text().toStdString();
      EXPECT_LE(value->mapTo(scroll->viewport(), QPoint(value->width(), 0)).x(), scroll->viewport()->width())
          << value->text().toStdString();
    }
  }
}

TEST(StyleReportPanelTest, GradeBandsAndRounding) {
  // The upper bound belongs to the band: 5.0, 8.0 and 12.0 stay in the lower one, while 5.01 and
  // 12.1 move up. A grade below zero falls into the lowest band.
  const struct {
    double grade;
    const char* band;
  } bands[] = {{5.0, "Grade 5 (Easy)"},
               {-3, "Grade 5 (Easy)"},
               {5.01, "Grade 6-8 (Middle School)"},
               {8.0, "Grade 6-8 (Middle School)"},
               {12.0, "Grade 9-12 (High School)"},
               {12.1, "College+"}};
  // Each grade gets a panel of its own that is never shown, so the badge has to be complete when
  // the constructor returns.
  for (const auto& c : bands) {
    StyleReport report;
    report.readability = ReadabilityScores{c.grade, 0, 0, 0, 0};
    StyleReportPanel panel(report, {});
    auto* badge = panel.findChild<QLabel*>(QStringLiteral("gradeBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), QString::fromLatin1(c.band)) << c.grade;
  }
  // 0.25 is an exact tie and becomes "0.3", where printf-style rounding to even would give "0.2".
  // -0.04 must not read "-0.0", and 99.95 carries over into "100.0".
  const struct {
    double value;
    const char* shown;
  } rounding[] = {{8.05, "8.1"}, {8.04, "8.0"}, {0.25, "0.3"}, {12, "12.0"}, {-0.04, "0.0"}, {99.95, "100.0"}};
  for (const auto& c : rounding) EXPECT_EQ(oneDecimal(c.value), QString::fromLatin1(c.shown)) << c.value;
}

TEST(StyleReportPanelTest, PacingWeightsAndBlocks) {
  // Builds segments from start and end pairs. They all get the same pace, as weights and block
  // widths are checked by length alone.
  const auto segments = [](std::initializer_list<std::pair<int, int>> spans) {
    std::vector<PacingSegment> out;
    for (const auto& [start, end] : spans) out.push_back(PacingSegment{start, end, QStringLiteral("medium")});
    return out;
  };
  // A weight is the block's share of the summed lengths in percent, and at least 1. 10, 30 and 60
  // of 100 stay as they are. Two blocks without length have a sum of 0 and still get 1 each, so
  // there must be no division by that sum. {40, 10} counts as length 0, whereas {-20, -10} has a
  // real length of 10 and takes half.
  const struct {
    std::vector<PacingSegment> segments;
    std::vector<int> weights;
  } cases[] = {
      {segments({{0, 10}, {10, 40}, {40, 100}}), {10, 30, 60}},
      {segments({{0, 0}, {0, 1000}}), {1, 100}},      // a zero-length block stays visible
      {segments({{5, 5}, {7, 7}}), {1, 1}},           // a whole below 1
      {segments({{40, 10}, {0, 50}}), {1, 100}},      // reversed offsets count as no length
      {segments({{-20, -10}, {0, 10}}), {50, 50}},    // negative offsets, a real length
  };
  for (const auto& c : cases) EXPECT_EQ(pacingWeights(c.segments), c.weights);

  StyleReport report;
  report.pacing = PacingAnalysis{segments({{0, 10}, {10, 40}, {40, 100}})};
  StyleReportPanel panel(report, {});
  panel.resize(StyleReportPanel::kWidth, 600);
  panel.show();
  QCoreApplication::processEvents();
  auto* bar = panel.findChild<PacingBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->height(), 24);
  const std::vector<QRectF> blocks = bar->blockRects();
  ASSERT_EQ(blocks.size(), 3u);
  // The weights 10, 30 and 60 must show as widths in the ratio 1 to 3 to 6. The rectangles are
  // fractional, so widths rounded to whole pixels would miss the tolerance.
  EXPECT_NEAR(blocks[1].width() / blocks[0].width(), 3.0, 1e-6);
  EXPECT_NEAR(blocks[2].width() / blocks[0].width(), 6.0, 1e-6);
  // The last block ends at the bar's right edge, so rounding leaves no gap there.
  EXPECT_NEAR(blocks[2].right(), bar->width(), 1e-6);
  // No issues but scores absent: the empty report's line.
  EXPECT_TRUE(labelTexts(panel).contains(QStringLiteral("No issues found. Nice writing!")));
}

// Guards the cost of opening a long report: a row for each of 5000 issues at the start would make
// thousands of widgets that nobody has asked to see.
TEST(StyleReportPanelTest, AHugeReportMakesRowsOnlyForTheOpenedSection) {
  StyleReport report;
  for (int i = 0; i < 5000; ++i) {
    GrammarIssue issue;
    issue.message = QStringLiteral("Issue %1").arg(i);
    report.grammarIssues.push_back(issue);
  }
  report.cliches = {item(QStringLiteral("dark and stormy"), QStringLiteral("Say what it was")), item(QStringLiteral("x"))};
  report.readability = ReadabilityScores{};
  StyleReportPanel panel(report, {});
  panel.resize(StyleReportPanel::kWidth, 700);
  panel.show();
  QCoreApplication::processEvents();
  // Kinds without entries get no section, so grammar is section 0 and cliches are section 1.
  ASSERT_EQ(panel.sections().size(), 2u);
  for (AutoScrollExpansionTile* section : panel.sections()) EXPECT_FALSE(section->isExpanded());
  // Counts the rows built so far. The header still says 5002, which is 5000 issues and 2 cliches,
  // so the total comes from the report and not from the rows.
  EXPECT_EQ(panel.rowsMade(), 0);
  EXPECT_TRUE(panel.findChildren<QWidget*>(QStringLiteral("grammarIssueTile")).isEmpty());
  EXPECT_TRUE(labelTexts(panel).contains(QStringLiteral("5002 issues")));

  // Opening the second section makes its two rows and must leave the 5000 of the first one unmade.
  panel.sections()[1]->setExpanded(true);
  EXPECT_EQ(panel.rowsMade(), 2);
  EXPECT_TRUE(panel.findChildren<QWidget*>(QStringLiteral("grammarIssueTile")).isEmpty());
  const auto texts = panel.findChildren<QLabel*>(QStringLiteral("itemText"));
  ASSERT_EQ(texts.size(), 2);
  // The text stands between U+2068 and U+2069, which keep its writing direction apart from the
  // quotes around it. A plain comparison with the quoted words would fail on these unseen
  // characters.
  EXPECT_EQ(texts[0]->text(), QStringLiteral("\"") + QChar(0x2068) + QStringLiteral("dark and stormy") + QChar(0x2069) +
                                  QStringLiteral("\""));
  // The item "x" came without a suggestion, so two rows give one suggestion label.
  EXPECT_EQ(panel.findChildren<QLabel*>(QStringLiteral("itemSuggestion")).size(), 1);
  // Closed and opened again: the rows are not made twice.
  panel.sections()[1]->setExpanded(false);
  panel.sections()[1]->setExpanded(true);
  EXPECT_EQ(panel.rowsMade(), 2);
}

// The service's items are shown as text: a bidi override or isolate in one
// reverses neither it nor the quotes around it.
TEST(StyleReportPanelTest, BidiControlsInStyleItemsAreShownAsTheSameCharactersInOrder) {
  // The first forces right-to-left order, the second opens a right-to-left isolate, and the third
  // starts a left-to-right embedding. The last two open and close the isolate that the panel
  // itself puts around an item.
  const QChar rlo(0x202E), rli(0x2067), lre(0x202A), fsi(0x2068), pdi(0x2069);
  struct Case {
    QString text, visible;
  };
  // The stray closing mark in the third row matters: left in, it would end the panel's own isolate
  // early and let the rest of the text act on the closing quote.
  const std::vector<Case> cases = {{rlo + QStringLiteral("dark night"), QStringLiteral("dark night")},
                                   {QStringLiteral("in ") + rli + QStringLiteral("the end"), QStringLiteral("in the end")},
                                   {QString(lre) + rlo + QStringLiteral("old hat") + pdi, QStringLiteral("old hat")}};
  StyleReport report;
  // The same string is used as text and as suggestion, so both labels have to clean it.
  for (const Case& c : cases) report.cliches.push_back(item(c.text, c.text));
  report.readability = ReadabilityScores{};
  StyleReportPanel panel(report, {});
  panel.resize(StyleReportPanel::kWidth, 700);
  panel.show();
  // Rows are made on opening, so without this the searches below would find no labels.
  for (AutoScrollExpansionTile* section : panel.sections()) section->setExpanded(true);
  const auto texts = panel.findChildren<QLabel*>(QStringLiteral("itemText"));
  const auto suggestions = panel.findChildren<QLabel*>(QStringLiteral("itemSuggestion"));
  ASSERT_EQ(texts.size(), int(cases.size()));
  ASSERT_EQ(suggestions.size(), int(cases.size()));
  // Puts the text on one very wide line and follows the caret from the first position to the one
  // behind the last character. In text drawn left to right its x does not go back; in a reversed
  // run it falls as the index rises. The 0.01 allows for rounding.
  const auto inOrder = [](const QString& shown) {
    QTextLayout layout(shown, QFont());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    qreal last = -1;
    for (int i = 0; i <= shown.size(); ++i) {
      if (line.cursorToX(i) + 0.01 < last) return false;
      last = line.cursorToX(i);
    }
    return true;
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].visible.toStdString());
    // The control characters are gone and the panel's own pair is the only one left. The tooltip
    // carries the cleaned words without quotes or isolate marks.
    EXPECT_EQ(texts[int(i)]->text(), QStringLiteral("\"") + fsi + cases[i].visible + pdi + QStringLiteral("\""));
    EXPECT_EQ(suggestions[int(i)]->text(), fsi + cases[i].visible + pdi);
    EXPECT_TRUE(inOrder(texts[int(i)]->text()));
    EXPECT_EQ(texts[int(i)]->toolTip(), cases[i].visible);
  }
  // Feeds in a string that still has its override and expects a no. Without this, a check that
  // accepted everything would let the test pass.
  EXPECT_FALSE(inOrder(QStringLiteral("\"") + rlo + QStringLiteral("dark night\""))) << "the check itself";
}

TEST(StyleReportPanelTest, TheSheetFollowsTheAnalysis) {
  testing::FakeProWritingAid fake;
  auto prefs = std::make_shared<InMemoryPreferenceStore>();
  auto keys = std::make_shared<InMemorySecureStore>();
  // The endpoint is stored before the service is made from the same prefs, so the analysis goes to
  // the local fake.
  ASSERT_TRUE(prefs->setString(kProWritingAidEndpointKey, fake.url().toStdString()).ok());
  auto service = std::make_shared<ProWritingAidService>(ProWritingAidServiceOptions{keys, prefs});
  // The sheet and the test share this object. The test calls analyze() on it, and the sheet has to
  // pick up the new state by itself.
  auto cubit = std::make_shared<StyleAnalysisCubit>(service);
  bool closed = false;
  StyleReportSheetContent sheet(cubit, [&] { closed = true; });
  sheet.resize(500, 600);
  sheet.show();
  // Initial: nothing.
  EXPECT_TRUE(labelTexts(sheet).isEmpty());
  EXPECT_EQ(sheet.panel(), nullptr);

  // Without a key: the holder's message under the header.
  cubit->analyze(QStringLiteral("Some text."));
  // The outcome is awaited because analyze() does not hand it back; the label is looked up after
  // the state has changed.
  ASSERT_TRUE(testing::waitUntil([&] { return cubit->state().status == StyleAnalysisStatus::notConfigured; }));
  auto* message = sheet.findChild<QLabel*>(QStringLiteral("styleSheetMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), QString::fromLatin1(kStyleNotConfiguredMessage));
  EXPECT_TRUE(labelTexts(sheet).contains(QStringLiteral("Style Analysis")));
  sheet.findChild<QAbstractButton*>()->click();
  EXPECT_TRUE(closed);

  // Saving runs on its own, so its end is awaited. A second analysis started earlier could still
  // find no key and report the same state as before.
  auto saved = service->saveApiKey(testing::kMadeUpProWritingAidKey);
  ASSERT_TRUE(testing::waitUntil([&] { return saved.isFinished(); }));
  cubit->analyze(QStringLiteral("Some text."));
  // Waits for the panel itself and not for a status, so the checks below cannot run before the
  // sheet has built it.
  ASSERT_TRUE(testing::waitUntil([&] { return sheet.panel() != nullptr; }));
  EXPECT_TRUE(labelTexts(*sheet.panel()).contains(QStringLiteral("5 issues")));
  EXPECT_EQ(sheet.panel()->sections().size(), 5u);
}

// The sheet is built without a cubit, so nothing but showState() changes it and each state can be
// given by hand.
TEST(StyleReportPanelTest, AnErrorWithoutAMessageIsUnknown) {
  StyleReportSheetContent sheet(nullptr, {});
  // A missing message and an empty one must both end in the same fallback text. The third row has
  // tags in its message, and they must appear as typed.
  const struct {
    StyleAnalysisStatus status;
    std::optional<QString> message;
    const char* shown;
  } cases[] = {{StyleAnalysisStatus::error, std::nullopt, "Unknown error"},
               {StyleAnalysisStatus::error, QString(), "Unknown error"},
               {StyleAnalysisStatus::notConfigured, QStringLiteral("<i>No key</i>"), "<i>No key</i>"}};
  for (const auto& c : cases) {
    sheet.showState(StyleAnalysisState{c.status, std::nullopt, c.message});
    const auto messages = sheet.findChildren<QLabel*>(QStringLiteral("styleSheetMessage"));
    QStringList shown;
    for (QLabel* label : messages) {
      // The sheet is not shown in this test, so isVisible() would be false for all its labels.
      // isVisibleTo() asks whether a label would be seen if the sheet were, which also leaves out
      // hidden ones.
      if (label->isVisibleTo(&sheet)) shown << label->text();
    }
    // Compares the whole list, so a second visible message left from the row before would fail as
    // well.
    EXPECT_EQ(shown, QStringList{QString::fromLatin1(c.shown)});
  }
  // Loading: the progress text, and no report.
  sheet.showState(StyleAnalysisState{StyleAnalysisStatus::loading, std::nullopt, std::nullopt});
  EXPECT_TRUE(labelTexts(sheet).contains(QStringLiteral("Analyzing style...")));
  EXPECT_EQ(sheet.panel(), nullptr);
}

TEST(StyleReportPanelTest, TheSheetKeepsItsHeaderAndCloseWhileLoadingAndOnAnError) {
  // A counter and not a flag, because one sheet is closed three times and each press has to be
  // seen separately.
  int closed = 0;
  StyleReportSheetContent sheet(nullptr, [&closed] { ++closed; });
  sheet.resize(560, 400);
  sheet.show();
  const StyleAnalysisStatus statuses[] = {StyleAnalysisStatus::loading, StyleAnalysisStatus::error,
                                          StyleAnalysisStatus::notConfigured};
  for (StyleAnalysisStatus status : statuses) {
    SCOPED_TRACE(int(status));
    // No message is passed, so the title and the button must be there without any text from the
    // analysis.
    sheet.showState(StyleAnalysisState{status, std::nullopt, std::nullopt});
    QCoreApplication::processEvents();
    QStringList titles;
    for (auto* label : sheet.findChildren<QLabel*>()) {
      if (label->isVisibleTo(&sheet)) titles << label->text();
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("Style Analysis")));
    QAbstractButton* close = nullptr;
    for (auto* button : sheet.findChildren<QAbstractButton*>()) {
      // The button is told apart by its tooltip, and hidden ones are passed over, so a close
      // button belonging to a state not on show cannot satisfy the test.
      if (button->isVisibleTo(&sheet) && button->toolTip() == QStringLiteral("Close")) close = button;
    }
    ASSERT_NE(close, nullptr);
    const int before = closed;
    close->click();
    // Exactly one more call: a callback connected again at each change of state would add two or
    // three here.
    EXPECT_EQ(closed, before + 1);
  }
}

}  // namespace
}  // namespace tellwick::writing_aids
