// The Format step's editors: section rules, title page and replacements,
// each driven as a user would, its reports fed back as the screen does.

#include "features/export/presentation/compile_editors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "core/utils/app_snack_bar.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "core/widgets/form_controls.h"

namespace tellwick::exporting {
namespace {

using binder::SectionType;

// Plays the part of the screen that owns the rules: a report is stored and then handed straight
// back through setRules(). The callback captures this, so a harness must stay where it was built
// and not be copied or moved. A report holds the whole rule map, so reports.back() is the full
// current state.
struct RulesHarness {
  std::vector<SectionRules> reports;
  std::unique_ptr<SectionRulesEditor> editor;
  explicit RulesHarness(const SectionRules& start) {
    editor = std::make_unique<SectionRulesEditor>(start, [this](const SectionRules& r) {
      // Runs inside the editor's own change handling, so setRules() has to cope with being called
      // before that handling has returned. The editor pointer is still null while make_unique
      // runs, so a report sent from the constructor would crash here.
      reports.push_back(r);
      editor->setRules(r);
    });
    editor->resize(700, 900);
    editor->show();
    // The click opens the editor through its header as a user would; the isExpanded() check in the
    // first test rests on it.
    QTest::mouseClick(editor->header(), Qt::LeftButton);
  }
  SectionRuleCard* card(SectionType type) { return editor->card(type); }
  // The cast is unchecked, so the label must name a text field of that card. A label that belongs
  // to a drop-down would be undefined behaviour.
  QLineEdit* field(SectionType type, const QString& label) {
    return static_cast<DenseTextField*>(card(type)->control(label))->lineEdit();
  }
  // Emits the signal that Qt sends for a user's choice. Emitting it does not move the combo box's
  // own index, so what the field shows afterwards has to come from the report being stored and fed
  // back.
  void choose(SectionType type, const QString& label, int index) {
    static_cast<DropDownField*>(card(type)->control(label))->comboBox()->activated(index);
  }
};

// Starts from an empty map. The first edit must create a "chapter" entry filled with the complete
// default rule plus the changed value, not an entry that holds the one changed value alone.
TEST(SectionRulesEditorTest, FirstChangeStoresWholeRuleAndCustomizes) {
  RulesHarness h({});
  h.card(SectionType::chapter)->tile()->setExpanded(true);
  EXPECT_TRUE(h.editor->isExpanded());
  // isVisibleTo() asks whether the widget would show if the given ancestor were shown, so the
  // answer does not depend on the state of the window around it.
  EXPECT_FALSE(h.editor->counter()->isVisibleTo(h.editor.get()));
  EXPECT_EQ(h.card(SectionType::chapter)->summary(), "page break + title + numeric (1, 2, 3)");
  EXPECT_FALSE(h.card(SectionType::chapter)->isTinted());
  EXPECT_FALSE(h.card(SectionType::chapter)->resetButton()->isVisibleTo(h.card(SectionType::chapter)));

  // Bold is what none stands for: choosing "Normal" then "Bold" ends at none.
  h.choose(SectionType::chapter, "Title weight", 1);
  // Asserted rather than expected because back() on an empty vector is undefined. Exactly one
  // report also proves that feeding the rules back through setRules() does not set off another.
  ASSERT_EQ(h.reports.size(), 1u);
  SectionFormatRule expected = defaultSectionRule(SectionType::chapter);
  expected.titleFontWeight = "normal";
  EXPECT_EQ(h.reports.back().at("chapter"), expected);
  EXPECT_TRUE(h.card(SectionType::chapter)->isTinted());
  EXPECT_TRUE(h.card(SectionType::chapter)->resetButton()->isVisibleTo(h.card(SectionType::chapter)));
  EXPECT_EQ(h.editor->counter()->text(), "1 customized");

  // One drop-down choice: the control's label, the index to pick and the text the field must show
  // afterwards.
  struct Choice {
    const char* control;
    int index;
    const char* shows;
  };
  // Index 0 stands for the value that is stored as none. Weight is still "normal" from above, and
  // title alignment and case are moved off index 0 first, so these three really travel back from a
  // stored value; body alignment is picked at its default.
  const Choice implied[] = {{"Title weight", 0, "Bold"}, {"Title alignment", 0, "Left"},
                            {"Body alignment", 0, "Left"}, {"Title case", 0, "None"}};
  h.choose(SectionType::chapter, "Title alignment", 2);
  h.choose(SectionType::chapter, "Title case", 1);
  for (const Choice& c : implied) {
    SCOPED_TRACE(c.control);
    h.choose(SectionType::chapter, c.control, c.index);
    EXPECT_EQ(static_cast<DropDownField*>(h.card(SectionType::chapter)->control(c.control))->currentText(), c.shows);
  }
  // A reference into the last report. The reset click below adds a report, which may move the
  // vector's contents, so it must not be used after that click.
  const SectionFormatRule& stored = h.reports.back().at("chapter");
  EXPECT_FALSE(stored.titleFontWeight);
  EXPECT_FALSE(stored.titleAlignment);
  EXPECT_FALSE(stored.bodyAlignment);
  EXPECT_FALSE(stored.titleCase);
  // Back at the default values, still customized until reset.
  EXPECT_EQ(stored, defaultSectionRule(SectionType::chapter));
  // The count follows the entries in the map, not their difference from the defaults: a rule equal
  // to the default still counts as one.
  EXPECT_EQ(h.editor->counter()->text(), "1 customized");
  // Reset takes the entry out of the map, so the report is empty instead of holding a default
  // rule.
  QTest::mouseClick(h.card(SectionType::chapter)->resetButton(), Qt::LeftButton);
  EXPECT_TRUE(h.reports.back().empty());
  EXPECT_FALSE(h.card(SectionType::chapter)->isTinted());
}

TEST(SectionRulesEditorTest, TextAndNumberFields) {
  // An entry under a key that the test never edits. It counts as customized from the start and
  // must still be in the map after other sections are changed.
  SectionRules start{{"legacyType", SectionFormatRule{}}};
  RulesHarness h(start);
  EXPECT_EQ(h.editor->counter()->text(), "1 customized");

  QLineEdit* separator = h.field(SectionType::scene, "Separator text");
  // No scene rule is stored yet, so the text shown here comes from the default rule.
  EXPECT_EQ(separator->text(), "* * *");
  separator->setFocus();
  separator->selectAll();
  QTest::keyClick(separator, Qt::Key_Delete);
  // A cleared separator is kept as empty text, while a cleared title prefix below becomes none.
  // The two must not be merged into one rule for empty fields.
  EXPECT_EQ(h.reports.back().at("scene").separatorText, "");
  // Two entries now: the untouched one from the start and the scene rule created by this edit.
  EXPECT_EQ(h.editor->counter()->text(), "2 customized");
  EXPECT_TRUE(h.reports.back().contains("legacyType"));

  QLineEdit* prefix = h.field(SectionType::part, "Title prefix");
  EXPECT_EQ(prefix->objectName(), "titlePrefix_part");
  prefix->setFocus();
  QTest::keyClicks(prefix, "Part ");
  EXPECT_EQ(h.reports.back().at("part").titlePrefix, QString("Part "));
  // "Part " is five characters with its trailing space. The rules come back after each key, so
  // this shows that the round trip neither trims the text nor moves the cursor while the user
  // types.
  EXPECT_EQ(prefix->cursorPosition(), 5);
  prefix->selectAll();
  QTest::keyClick(prefix, Qt::Key_Delete);
  EXPECT_FALSE(h.reports.back().at("part").titlePrefix);
  // A prefix alone is not custom formatting.
  EXPECT_EQ(h.card(SectionType::part)->summary(), "page break + title");

  QLineEdit* size = h.field(SectionType::part, "Title font size (pt)");
  size->setFocus();
  // The keys arrive one at a time, so the size is first 1 and then 18. If the field were rewritten
  // as "1.0" after the first key, the second would give "1.08"; the typed text must therefore stay
  // as it is.
  QTest::keyClicks(size, "18");
  EXPECT_EQ(h.reports.back().at("part").titleFontSize, 18.0);
  EXPECT_EQ(size->text(), "18");
  // "18p" and "18pt" are not numbers, so neither key sends a report and the stored 18 stands,
  // although the field shows the extra letters.
  const std::size_t before = h.reports.size();
  QTest::keyClicks(size, "pt");
  EXPECT_EQ(h.reports.size(), before);
  EXPECT_EQ(h.reports.back().at("part").titleFontSize, 18.0);
  size->selectAll();
  QTest::keyClick(size, Qt::Key_Delete);
  EXPECT_FALSE(h.reports.back().at("part").titleFontSize);

  // A stored value changed from outside shows with a decimal point.
  SectionRules outside = h.reports.back();
  // The earlier edits left a "part" entry in the copied map, so this changes an existing rule and
  // keeps its other values.
  outside["part"].titleFontSize = 12;
  // Called directly, without a report from the field. The new value differs from what the empty
  // field means, so its text is replaced even though the user was last typing there.
  h.editor->setRules(outside);
  EXPECT_EQ(size->text(), "12.0");
  EXPECT_EQ(ruleNumberText(2.5), "2.5");
  EXPECT_EQ(ruleNumberText(std::nullopt), "");
}

// Same round trip as for the section rules, but with the complete CompileSettings, since the
// layout id decides which title page fields appear. No header click is needed before the fields
// can be used.
struct TitleHarness {
  std::vector<CompileSettings> reports;
  std::unique_ptr<TitlePageEditor> editor;
  explicit TitleHarness(const CompileSettings& start) {
    editor = std::make_unique<TitlePageEditor>(start, [this](const CompileSettings& s) {
      reports.push_back(s);
      editor->setSettings(s);
    });
    editor->resize(600, 1000);
    editor->show();
  }
  bool shows(TitlePageField f) { return editor->fieldBox(f)->isVisibleTo(editor.get()); }
};

TEST(TitlePageEditorTest, FieldsByLayoutAndHiddenTextsKept) {
  CompileSettings start;
  // An id that matches no layout falls back to the prose set of fields instead of showing none.
  start.layoutPresetId = "no_such_layout";
  TitleHarness h(start);
  EXPECT_EQ(h.editor->formatLine()->text(), "Fields for Prose format");
  using F = TitlePageField;
  for (F f : {F::title, F::creditLine, F::authors, F::copyrightNotice}) EXPECT_TRUE(h.shows(f));
  for (F f : {F::sourceMaterial, F::draftDate, F::contactInfo, F::agentInfo, F::wgaRegistration}) {
    EXPECT_FALSE(h.shows(f));
  }

  // One letter with no title page data gives data with the title alone.
  QTest::keyClicks(static_cast<QLineEdit*>(h.editor->fieldEditor(F::title)), "N");
  ASSERT_EQ(h.reports.size(), 1u);
  EXPECT_EQ(h.reports.back().titlePageData, (TitlePageData{.title = "N"}));

  // Title, layout and all the screenplay texts are set at once. The later calls copy these
  // settings and change the layout id alone, so a field that comes or goes does so because of the
  // layout.
  CompileSettings screenplay = start.copyWith({.layoutPresetId = "screenplay",
                                               .titlePageData = TitlePageData{.title = "N",
                                                                              .sourceMaterial = "Novel",
                                                                              .draftDate = "May",
                                                                              .contactInfo = "me\nhere",
                                                                              .agentInfo = "Agent",
                                                                              .wgaRegistration = "#1"}});
  h.editor->setSettings(screenplay);
  EXPECT_EQ(h.editor->formatLine()->text(), "Fields for Screenplay format");
  EXPECT_TRUE(h.shows(F::wgaRegistration));
  // The line break must survive the way into the multi-line editor.
  EXPECT_EQ(h.editor->fieldText(F::contactInfo), "me\nhere");
  h.editor->setSettings(screenplay.copyWith({.layoutPresetId = "prose_manuscript_us"}));
  EXPECT_FALSE(h.shows(F::agentInfo));
  // The stage play layout lies between the other two: it shows the extra screenplay fields except
  // the registration.
  h.editor->setSettings(screenplay.copyWith({.layoutPresetId = "stage_play"}));
  EXPECT_EQ(h.editor->formatLine()->text(), "Fields for Stage Play format");
  EXPECT_FALSE(h.shows(F::wgaRegistration));
  for (F f : {F::sourceMaterial, F::draftDate, F::contactInfo, F::agentInfo}) EXPECT_TRUE(h.shows(f));
  EXPECT_EQ(h.editor->fieldText(F::agentInfo), "Agent");
  // Still the single report from typing "N": settings put in from outside must not be reported
  // back as user edits.
  EXPECT_EQ(h.reports.size(), 1u);

  // Emptying a field stores the empty text, not none.
  auto* agent = static_cast<QPlainTextEdit*>(h.editor->fieldEditor(F::agentInfo));
  agent->selectAll();
  agent->setFocus();
  QTest::keyClick(agent, Qt::Key_Delete);
  EXPECT_EQ(h.reports.back().titlePageData->agentInfo, QString(""));
  // The registration field is hidden in this layout, yet its text is still in the report. An edit
  // to a visible field must carry the hidden texts along, or switching layouts would lose them.
  EXPECT_EQ(h.reports.back().titlePageData->wgaRegistration, QString("#1"));
}

// Reports are whole lists in row order, so an index into a report matches the row of the same
// index. As in the other harnesses, the callback's captured this ties the object to its place.
struct ReplacementsHarness {
  std::vector<std::vector<UserReplacement>> reports;
  std::unique_ptr<TokenReplacementsEditor> editor;
  explicit ReplacementsHarness(const std::vector<UserReplacement>& start) {
    editor = std::make_unique<TokenReplacementsEditor>(start, [this](const std::vector<UserReplacement>& r) {
      reports.push_back(r);
      editor->setReplacements(r);
    });
    editor->resize(800, 700);
    editor->show();
    QTest::mouseClick(editor->header(), Qt::LeftButton);
  }
};

TEST(TokenReplacementsEditorTest, AddRemoveAndBadge) {
  ReplacementsHarness h({});
  EXPECT_FALSE(h.editor->badge()->isVisibleTo(h.editor.get()));
  QTest::mouseClick(h.editor->addButton(), Qt::LeftButton);
  // Adding appends a blank replacement and reports it at once, before anything has been typed.
  ASSERT_EQ(h.reports.back().size(), 1u);
  EXPECT_EQ(h.reports.back()[0], UserReplacement{});
  EXPECT_EQ(h.editor->badge()->text(), "1");
  EXPECT_EQ(h.editor->row(0)->objectName(), "replacement_0");

  // The third value marks "c" as a regular expression, which its row shows by the label "Pattern
  // (regex)" checked below.
  h.editor->setReplacements({{"a", "1"}, {"b", "2"}, {"c", "3", true}});
  QTest::mouseClick(h.editor->row(1)->removeButton(), Qt::LeftButton);
  EXPECT_EQ(h.reports.back(), (std::vector<UserReplacement>{{"a", "1"}, {"c", "3", true}}));
  ASSERT_EQ(h.editor->rowCount(), 2);
  // Removing index 1 moves "c" from 2 to 1, so the row now at 1 must show its texts, its label and
  // its regex state, not those of the removed "b".
  EXPECT_EQ(h.editor->row(1)->findField()->lineEdit()->text(), "c");
  EXPECT_EQ(h.editor->row(1)->replaceField()->lineEdit()->text(), "3");
  EXPECT_EQ(h.editor->row(1)->findField()->label(), "Pattern (regex)");
  EXPECT_EQ(h.editor->badge()->text(), "2");
}

TEST(TokenReplacementsEditorTest, RegexCheckAndTokenCopy) {
  // "(" is fine as plain text but not as a pattern, because the group is never closed. Switching
  // the mode alone is therefore enough to bring up the error.
  ReplacementsHarness h(std::vector<UserReplacement>{{"(", "x"}});
  // This pointer is used through many reports, each followed by setReplacements(). The editor has
  // to keep the row widget while the number of rows stays the same, or the pointer would dangle.
  ReplacementRow* row = h.editor->row(0);
  QTest::mouseClick(row->regexToggle(), Qt::LeftButton);
  EXPECT_TRUE(h.reports.back()[0].isRegex);
  EXPECT_EQ(h.reports.back()[0].find, "(");  // kept; the compile skips it
  EXPECT_EQ(row->findField()->errorText(), "Invalid regex");
  EXPECT_TRUE(row->patternError()->isVisibleTo(row));
  EXPECT_EQ(row->patternError()->text(), "Invalid regex pattern");
  // Editing the replacement leaves the error alone; a valid pattern clears it.
  QTest::keyClicks(row->replaceField()->lineEdit(), "y");
  EXPECT_TRUE(row->hasRegexError());
  // The keys land after the existing "(": "(a" is still invalid and "(a)" is valid. The Backspace
  // below returns to "(a" and brings the error back.
  QTest::keyClicks(row->findField()->lineEdit(), "a)");
  EXPECT_FALSE(row->hasRegexError());
  QTest::keyClick(row->findField()->lineEdit(), Qt::Key_Backspace);
  EXPECT_TRUE(row->hasRegexError());
  // The find text is still "(a", so the error goes because the text is no longer read as a
  // pattern.
  QTest::mouseClick(row->regexToggle(), Qt::LeftButton);
  EXPECT_FALSE(h.reports.back()[0].isRegex);
  EXPECT_EQ(row->findField()->errorText(), "");
  EXPECT_FALSE(row->patternError()->isVisibleTo(row));
  EXPECT_EQ(row->findField()->label(), "Find");

  QTest::mouseClick(h.editor->tokenChip("<$wordcount>"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "<$wordcount>");
  const auto bars = h.editor->window()->findChildren<AppSnackBar*>();
  ASSERT_FALSE(bars.isEmpty());
  EXPECT_EQ(bars.back()->text(), "Copied <$wordcount>");
}

}  // namespace
}  // namespace tellwick::exporting
