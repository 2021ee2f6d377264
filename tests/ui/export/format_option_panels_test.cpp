// The Format step's panels on their own: each reports one edit as new
// settings, follows settings it is given without reporting, and keeps the
// caret of a field being typed in.

#include "features/export/presentation/format_option_panels.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/widgets/form_controls.h"

namespace tellwick::exporting {
namespace {

// Every report, fed back into the panel as the screen would.
template <class Panel>
struct PanelHarness {
  std::vector<CompileSettings> reports;
  std::unique_ptr<Panel> panel;

  // Records the report first, then hands the settings back, still inside the panel's own callback.
  // A panel that reported from `setSettings` would therefore call itself without end. Nor may it
  // report from its constructor, as `panel` is still null until `make_unique` returns.
  explicit PanelHarness(const CompileSettings& start) {
    panel = std::make_unique<Panel>(start, [this](const CompileSettings& s) {
      reports.push_back(s);
      panel->setSettings(s);
    });
    panel->resize(600, 800);
    panel->show();
  }
};

// Visibility relative to the panel: true if the widget would show whenever the panel does, so a
// row hidden through a parent inside the panel counts as hidden.
bool panelShows(const QWidget* w, const QWidget* panel) { return w->isVisibleTo(panel); }

TEST(FormatOptionPanels, FormattingFollowsFormatAndUnknownFont) {
  CompileSettings start;
  start.fontFamily = "Merriweather";
  start.pageSize = PdfPageSize::a5;
  PanelHarness<FormattingOptions> h(start);
  // A family missing from the list selects nothing and shows an empty text, instead of falling
  // back to the first entry and so seeming to be chosen.
  EXPECT_EQ(h.panel->fontField()->comboBox()->currentIndex(), -1);
  EXPECT_EQ(h.panel->fontField()->currentText(), "");
  EXPECT_EQ(h.panel->pageSizeField()->currentText(), "A5");
  EXPECT_EQ(h.panel->fontSizeSlider()->caption(), "Font Size: 12pt");
  EXPECT_EQ(h.panel->lineSpacingSlider()->caption(), "Line Spacing: 1.5");
  EXPECT_TRUE(panelShows(h.panel->pageSizeField(), h.panel.get()));

  // The new format hides the page size but must not clear it: the later slider report still
  // carries A5.
  h.panel->setSettings(start.copyWith({.format = ExportFormat::epub}));
  EXPECT_FALSE(panelShows(h.panel->pageSizeField(), h.panel.get()));
  EXPECT_TRUE(h.reports.empty());

  // Choosing an item replaces the unknown family; a slider step reports at once.
  h.panel->fontField()->comboBox()->activated(1);
  ASSERT_EQ(h.reports.size(), 1u);
  EXPECT_EQ(h.reports.back().fontFamily, "Georgia");
  // The slider works in whole steps, and position 6 has to come out as a spacing of 1.6. The
  // caption follows because the harness feeds the report back.
  h.panel->lineSpacingSlider()->slider()->setValue(6);
  EXPECT_DOUBLE_EQ(h.reports.back().lineHeight, 1.6);
  EXPECT_EQ(h.reports.back().pageSize, PdfPageSize::a5);
  EXPECT_EQ(h.panel->lineSpacingSlider()->caption(), "Line Spacing: 1.6");
}

TEST(FormatOptionPanels, ContentRowsByFormatAndRevisionPass) {
  CompileSettings start;
  start.showRevisionMarks = true;
  start.currentRevisionIndex = 12;
  PanelHarness<ContentOptions> h(start);
  ContentOptions& p = *h.panel;
  EXPECT_EQ(p.revisionPassText()->text(), "Mark revisions from pass 12 onward");
  // Pass 12 has no entry in the list, so nothing is selected there, while the sentence beside it
  // still names the real number.
  EXPECT_EQ(p.revisionPassField()->comboBox()->currentIndex(), -1);
  EXPECT_TRUE(panelShows(p.revisionPassRow(), &p));

  const ExportFormat others[] = {ExportFormat::epub,     ExportFormat::docx, ExportFormat::markdown,
                                 ExportFormat::plainText, ExportFormat::fountain, ExportFormat::fdx,
                                 ExportFormat::rtf};
  // Revision marks stay switched on in `start` throughout, so the rows disappear because of the
  // format and not because of the setting.
  for (ExportFormat format : others) {
    SCOPED_TRACE(exportFormatName(format).toStdString());
    p.setSettings(start.copyWith({.format = format}));
    EXPECT_FALSE(panelShows(p.row("Include Page Numbers"), &p));
    EXPECT_FALSE(panelShows(p.row("Revision Marks"), &p));
    EXPECT_FALSE(panelShows(p.revisionPassRow(), &p));
    EXPECT_TRUE(panelShows(p.row("Include Title Page"), &p));
    EXPECT_EQ(panelShows(p.row("Italics as Underline"), &p), format == ExportFormat::docx);
  }
  EXPECT_FALSE(panelShows(p.row("Italics as Underline"), &p));  // rtf, the last above
  // Eight format changes or fewer, it makes no difference: settings given from outside must never
  // come back as a report.
  EXPECT_TRUE(h.reports.empty());

  p.setSettings(start.copyWith({.currentRevisionIndex = 3}));
  EXPECT_EQ(p.revisionPassField()->currentText(), "Pass 3");
  // List positions count from 0 and passes from 1, so choosing position 0 reports pass 1.
  p.revisionPassField()->comboBox()->activated(0);
  ASSERT_EQ(h.reports.size(), 1u);
  EXPECT_EQ(h.reports.back().currentRevisionIndex, 1);

  // The Word file's italics: underlined unless the writer turns it off.
  p.setSettings(start.copyWith({.format = ExportFormat::docx}));
  EXPECT_TRUE(p.row("Italics as Underline")->isChecked());
  QTest::mouseClick(p.row("Italics as Underline")->toggle(), Qt::LeftButton);
  EXPECT_FALSE(h.reports.back().italicsAsUnderline);

  // Switching scene breaks off hides the marker field and keeps the marker.
  QTest::mouseClick(p.row("Scene Break Markers")->toggle(), Qt::LeftButton);
  EXPECT_FALSE(h.reports.back().sceneBreaks);
  // The marker was never set in this test, so this is the default, kept so that switching scene
  // breaks on again can bring it back.
  EXPECT_EQ(h.reports.back().sceneBreakMarker, "* * *");
  EXPECT_FALSE(panelShows(p.sceneBreakField(), &p));
}

TEST(FormatOptionPanels, SceneBreakTypingKeepsCaretAndClearStoresEmpty) {
  CompileSettings start;
  start.sceneBreakMarker = "";
  PanelHarness<ContentOptions> h(start);
  QLineEdit* field = h.panel->sceneBreakField()->lineEdit();
  field->setFocus();
  // Five characters give five reports, and the harness hands each one back to the panel while the
  // field is being typed in. Had the panel rewritten the text each time, `setText` would have
  // moved the caret to the end.
  QTest::keyClicks(field, "* * *");
  EXPECT_EQ(field->text(), "* * *");
  EXPECT_EQ(field->cursorPosition(), 5);
  EXPECT_EQ(h.reports.size(), 5u);
  EXPECT_EQ(h.reports.back().sceneBreakMarker, "* * *");
  // Typing in the middle stays in the middle.
  field->setCursorPosition(1);
  // Typing at the end could not reveal a jumping caret, but this can. Backspace at position 1
  // removes the first star and leaves the caret at 0; rewriting " * *" would put it at 4.
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->cursorPosition(), 0);
  EXPECT_EQ(h.reports.back().sceneBreakMarker, " * *");
  field->selectAll();
  // A cleared field is stored as an empty marker and not replaced by the default.
  QTest::keyClick(field, Qt::Key_Delete);
  EXPECT_EQ(h.reports.back().sceneBreakMarker, "");
  // A change made elsewhere shows.
  h.panel->setSettings(start.copyWith({.sceneBreakMarker = "#"}));
  EXPECT_EQ(field->text(), "#");
}

TEST(FormatOptionPanels, SelectorsReportTheTappedValue) {
  std::vector<ExportFormat> formats;
  FormatSelector selector(ExportFormat::pdf, [&](ExportFormat f) { formats.push_back(f); });
  EXPECT_TRUE(selector.chip(ExportFormat::pdf)->isSelected());
  // Tapping the chip that is already selected reports as well, which is why pdf is in the expected
  // list.
  QTest::mouseClick(selector.chip(ExportFormat::pdf), Qt::LeftButton);
  QTest::mouseClick(selector.chip(ExportFormat::fdx), Qt::LeftButton);
  EXPECT_EQ(formats, (std::vector<ExportFormat>{ExportFormat::pdf, ExportFormat::fdx}));

  std::vector<QString> ids;
  // An id that matches no preset is accepted and leaves every card unselected.
  LayoutPresetSelector layouts("no_such_layout", [&](const QString& id) { ids.push_back(id); });
  for (const auto& preset : builtInLayoutPresets()) EXPECT_FALSE(layouts.card(preset.id)->isSelected()) << preset.id.toStdString();
  // Selecting from code is silent: the list of ids checked below holds just the one entry from the
  // click.
  layouts.setPresetId("stage_play");
  EXPECT_TRUE(layouts.card("stage_play")->isSelected());
  layouts.resize(500, 900);
  layouts.show();
  QTest::mouseClick(layouts.card("stage_play"), Qt::LeftButton);
  EXPECT_EQ(ids, (std::vector<QString>{"stage_play"}));

  // Sizes show at least one decimal and a second where needed: 11 becomes 11.0, 8.5 stays as it
  // is, and 8.27 keeps both.
  const std::pair<QString, const char*> summaries[] = {{"prose_manuscript_us", "Times New Roman 12pt \u2022 8.5\u00d711.0\""},
                                                        {"prose_manuscript_a4", "Times New Roman 12pt \u2022 8.27\u00d711.69\""},
                                                        {"ttrpg_module", "Merriweather 10pt \u2022 8.5\u00d711.0\""}};
  for (const auto& [id, summary] : summaries) EXPECT_EQ(layoutPresetSummary(*getPresetById(id)), summary);
}

TEST(FormatOptionPanels, MarkdownFlavorNeverEmptyAndFrontMatterFields) {
  CompileSettings start;
  start.format = ExportFormat::markdown;
  start.customTitle = "Night Train";
  PanelHarness<MarkdownExportOptions> h(start);
  MarkdownExportOptions& p = *h.panel;
  // The first segment is already selected. Clicking it again must neither clear the choice nor
  // report, so there is always one flavor.
  QTest::mouseClick(p.flavorButton()->segment(0), Qt::LeftButton);
  EXPECT_EQ(p.flavorButton()->selectedIndex(), 0);
  EXPECT_TRUE(h.reports.empty());
  QTest::mouseClick(p.flavorButton()->segment(1), Qt::LeftButton);
  ASSERT_EQ(h.reports.size(), 1u);
  EXPECT_EQ(h.reports.back().markdownFlavor, MarkdownFlavor::quarto);

  EXPECT_FALSE(panelShows(p.frontMatterFields(), &p));
  QTest::mouseClick(p.frontMatterRow()->toggle(), Qt::LeftButton);
  EXPECT_TRUE(h.reports.back().includeFrontMatter);
  EXPECT_TRUE(panelShows(p.frontMatterFields(), &p));
  EXPECT_EQ(p.titleField()->lineEdit()->text(), "Night Train");
  EXPECT_EQ(p.authorField()->lineEdit()->text(), "");
  QTest::keyClicks(p.authorField()->lineEdit(), "Al");
  EXPECT_EQ(h.reports.back().authorName, QString("Al"));
  const CompileSettings before = h.reports.back();
  // The date has no effect on the settings: whether typing it sends no report or an unchanged one,
  // the last report must equal the one before.
  QTest::keyClicks(p.dateField()->lineEdit(), "2026");
  EXPECT_EQ(h.reports.back(), before);
  // The Preview step edits the same title; it shows here.
  p.setSettings(before.copyWith({.customTitle = "Day Train"}));
  EXPECT_EQ(p.titleField()->lineEdit()->text(), "Day Train");
}

// "Print notes" starts off (a script's notes are the writer's own), reports its
// turn, and follows settings it is given without reporting.
TEST(FormatOptionPanels, ScriptOptionsPrintNotesStartsOff) {
  CompileSettings start = withLayoutPreset(CompileSettings{}, QStringLiteral("screenplay"));
  PanelHarness<ScreenplayExportOptions> h(start);
  ScreenplayExportOptions& p = *h.panel;
  EXPECT_FALSE(p.printNotesRow()->isChecked());
  QTest::mouseClick(p.printNotesRow()->toggle(), Qt::LeftButton);
  ASSERT_EQ(h.reports.size(), 1u);
  EXPECT_TRUE(h.reports.back().printNotes);
  // Guards against a toggle that resets its neighbours: the other script option must come through
  // as the layout preset set it.
  EXPECT_EQ(h.reports.back().autoContd, start.autoContd);
  // Going back to `start` switches the row off again, and the count stays at 1 because this change
  // was given, not made in the panel.
  p.setSettings(start);
  EXPECT_FALSE(p.printNotesRow()->isChecked());
  EXPECT_EQ(h.reports.size(), 1u);
}

TEST(FormatOptionPanels, PresetCardTapAndDelete) {
  CompileSettings preset;
  preset.name = "Submission";
  preset.format = ExportFormat::markdown;
  preset.markdownFlavor = MarkdownFlavor::quarto;
  int taps = 0;
  int deletes = 0;
  PresetCard card(preset, true, [&] { ++taps; }, [&] { ++deletes; });
  card.resize(400, 72);
  card.show();
  EXPECT_TRUE(card.isSelected());
  EXPECT_DOUBLE_EQ(card.elevation(), 4);
  // The plain format label, also for a Quarto preset.
  const auto labels = card.findChildren<QLabel*>();
  // The card has other labels too, so it is enough that one of them reads exactly "Markdown".
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Markdown"; }));
  // The delete button lies inside the card, so its click must not reach the card as well and count
  // as a tap.
  QTest::mouseClick(card.deleteButton(), Qt::LeftButton);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(taps, 0);
  // Without a point QTest would click the centre; this one lies near the top left corner of the
  // 400 by 72 card.
  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace tellwick::exporting
