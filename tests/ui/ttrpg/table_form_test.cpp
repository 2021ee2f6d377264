// The random table form: its rows loaded once from the stored list, an older
// text or the die, and kept per position while dice, adds and removals
// change them.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include "core/widgets/form_controls.h"
#include "features/ttrpg/presentation/widgets/forms/table_form.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"
#include "ui/ttrpg/ttrpg_form_host.h"

namespace tellwick::ttrpg {
namespace {

// Loads random table entries into the form and compares three things: the rows on screen, the rows
// in `fields` and what was reported while loading. TableHost turns both sides into "range|result"
// texts, so one list comparison covers number, order and content of the rows. Its other helpers
// pick a die or add text to a result the way a user would. `storedRows` needs an edit that has
// written the entries first, since a new entry has no such key.
struct TableHost : FormHost {
  explicit TableHost(Json stored) : FormHost(CompendiumDocumentType::table, std::move(stored)) {}
  TableForm* table() const { return static_cast<TableForm*>(form); }
  // What every row editor shows, as "range|result".
  QStringList shownRows() const {
    QStringList rows;
    for (int i = 0; i < table()->rowEditors(); ++i) {
      // Row editors are asked for by position on each call, so the list follows additions and
      // removals.
      rows << table()->rangeField(i)->text() + u'|' + table()->resultField(i)->text();
    }
    return rows;
  }
  QStringList storedRows() const {
    QStringList rows;
    for (const Json& row : fields["entries"]) {
      // get<std::string>() throws for other kinds of value, so both parts must have been written
      // as texts.
      rows << QString::fromStdString(row["range"].get<std::string>() + "|" + row["result"].get<std::string>());
    }
    return rows;
  }
  void pickDie(const QString& die) {
    QComboBox* combo = form->choiceField(QStringLiteral("dice_expression"))->dropDown()->comboBox();
    // The die is found by its label and the signal is sent by hand, as Qt emits it for a user's
    // choice and not for a change made in code.
    Q_EMIT combo->activated(combo->findText(die));
  }
  void typeResult(int row, const QString& text) {
    QWidget* editor = table()->resultField(row)->editor();
    editor->setFocus(Qt::OtherFocusReason);
    // End puts the caret behind the existing text, so typing adds to the result.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), text);
  }
  int removeButtonsShown() const {
    int shown = 0;
    // isVisibleTo(form) asks whether the button itself is hidden, whether or not the form's window
    // is on screen.
    for (int i = 0; i < table()->rowEditors(); ++i) shown += table()->removeButton(i)->isVisibleTo(form) ? 1 : 0;
    return shown;
  }
};

// Rows past the end of `results` get an empty text from value(i): numbered(3, {"a"}) gives "1|a",
// "2|" and "3|".
QStringList numbered(int count, const QStringList& results = {}) {
  QStringList rows;
  for (int i = 0; i < count; ++i) rows << QString::number(i + 1) + u'|' + results.value(i);
  return rows;
}

TEST(TableForm, RowsComeFromTheStoredListAnOlderTextOrTheDieAndLoadingReportsNothing) {
  // In the older text a blank line is skipped and a line without a range gets its place among the
  // rows kept, so "A dragon" on line four becomes row 3. The colon after "Note" parts a range, but
  // the one after the eight characters of "12345678" does not, nor does a leading colon.
  const struct {
    const char* name;
    Json stored;
    QStringList rows;
  } cases[] = {
      {"a new entry", Json::object(), numbered(6)},
      {"d20", Json{{"dice_expression", "d20"}}, numbered(20)},
      {"an unknown die gives six", Json{{"dice_expression", "2d6"}}, numbered(6)},
      {"the older text", Json{{"entries_text", "1-2: Goblins\n3: Orcs\n\nA dragon"}},
       {"1-2|Goblins", "3|Orcs", "3|A dragon"}},
      {"only an early colon parts a range",
       Json{{"entries_text", "Note: 12345678: x\n12345678: far\n:x"}},
       {"Note|12345678: x", "2|12345678: far", "3|:x"}},
      {"an empty list wins over die and text",
       Json{{"entries", Json::array()}, {"dice_expression", "d8"}, {"entries_text", "a"}}, {}},
      {"elements that are no map show empty",
       Json{{"entries", Json::array({"x", 4, Json{{"range", 7}, {"result", "Owl"}, {"weight", 2}}})}},
       {"|", "|", "7|Owl"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableHost host(c.stored);
    EXPECT_EQ(host.shownRows(), c.rows);
    EXPECT_TRUE(host.sent.empty());
    // Rows made from a die or an older text are shown without being stored, and the extra `weight`
    // is still there.
    EXPECT_EQ(host.fields, c.stored);
  }
  TableHost unknown(Json{{"dice_expression", "2d6"}});
  // The rows fall back to six, but the list shows no die instead of claiming d6.
  EXPECT_EQ(unknown.form->choiceField(QStringLiteral("dice_expression"))->dropDown()->comboBox()->currentIndex(), -1);
}

TEST(TableForm, DiceAddsAndRemovalsRenumberAndEveryRowEditsItsOwnResult) {
  TableHost host(Json{{"entries_text", "1-2: a\n3: b\n4: c\n5: d\n6: e\n7: f"}});
  host.pickDie(QStringLiteral("d4"));
  EXPECT_EQ(host.fields["dice_expression"], "d4");
  // Six rows are cut to four. The ranges are numbered afresh, so "1-2" becomes "1", while the
  // results stay at their positions.
  EXPECT_EQ(host.storedRows(), numbered(4, {"a", "b", "c", "d"}));
  EXPECT_EQ(host.shownRows(), host.storedRows());
  host.pickDie(QStringLiteral("d8"));
  // Growing again adds empty rows; the results "e" and "f" cut by the d4 do not return.
  EXPECT_EQ(host.storedRows(), numbered(8, {"a", "b", "c", "d"}));
  EXPECT_EQ(host.shownRows(), host.storedRows());

  TableHost three(Json{{"entries", Json::array({Json{{"range", "1"}, {"result", "a"}},
                                                Json{{"range", "2"}, {"result", "b"}},
                                                Json{{"range", "3"}, {"result", "c"}}})}});
  three.table()->removeButton(1)->click();
  EXPECT_EQ(three.storedRows(), QStringList({"1|a", "2|c"}));
  EXPECT_EQ(three.shownRows(), three.storedRows());
  // The lower row is typed in first. "c" came from index 2, so its editor must write to its new
  // place and leave row 0 alone.
  three.typeResult(1, QStringLiteral("!"));
  three.typeResult(0, QStringLiteral("?"));
  EXPECT_EQ(three.storedRows(), QStringList({"1|a?", "2|c!"}));
  three.table()->removeButton(0)->click();
  EXPECT_EQ(three.shownRows(), QStringList({"1|c!"}));
  // The last row hides its remove button, so clicking cannot empty the table.
  EXPECT_EQ(three.removeButtonsShown(), 0);

  TableHost six(Json::object());
  six.table()->addButton()->click();
  EXPECT_EQ(six.storedRows(), numbered(7));
  // The accessible name counts from 1, so index 6 is called "Result 7".
  EXPECT_EQ(six.table()->resultField(6)->editor()->accessibleName(), "Result 7");
  EXPECT_EQ(six.removeButtonsShown(), 7);
}

TEST(TableForm, TypingInOneRowKeepsTheOtherEditorsAndStoresUntrimmedText) {
  TableHost host(Json{{"dice_expression", "d100"}});
  // The editors are noted before typing. Finding the same pointers afterwards shows that a
  // keystroke did not rebuild the rows, which would cost the focus.
  std::vector<QWidget*> editors;
  for (int i = 0; i < host.table()->rowEditors(); ++i) editors.push_back(host.table()->resultField(i)->editor());
  host.typeResult(39, QStringLiteral(" Wyvern "));
  EXPECT_EQ(host.fields["entries"][39]["result"], " Wyvern ");
  EXPECT_EQ(host.fields["entries"].size(), 100u);
  for (int i = 0; i < host.table()->rowEditors(); ++i) EXPECT_EQ(host.table()->resultField(i)->editor(), editors[i]);
  QWidget* range = host.table()->rangeField(0)->editor();
  range->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("-23456789012"));
  // "1" and the twelve typed characters make 13, and the range stops at ten: "1-23456789".
  EXPECT_EQ(host.fields["entries"][0]["range"], "1-23456789");
  host.typeResult(1, QString(501, u'r'));
  EXPECT_EQ(host.fields["entries"][1]["result"].get<std::string>().size(), 500u);
}

TEST(TableForm, TheSwitchIsOnOnlyForTrueAndTagsReadOnlyLists) {
  // The text "true" does not turn the switch on. A number in a tag list shows as its text, but a
  // tag value that is itself a text gives no chips.
  const struct {
    Json stored;
    bool on;
    QStringList chips;
  } cases[] = {
      {Json{{"reroll_duplicates", true}, {"tags", Json::array({1, "x"})}}, true, {"1", "x"}},
      {Json{{"reroll_duplicates", "true"}, {"tags", "a, b"}}, false, {}},
      {Json::object(), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    TableHost host(c.stored);
    auto* reroll = host.form->findChild<SwitchRow*>(QStringLiteral("reroll_duplicates"));
    EXPECT_EQ(reroll->isChecked(), c.on);
    EXPECT_EQ(host.form->chipField(QStringLiteral("tags"))->chipTexts(), c.chips);
  }
  TableHost host(Json{{"tags", "a, b"}});
  host.form->findChild<SwitchRow*>(QStringLiteral("reroll_duplicates"))->toggle()->click();
  EXPECT_EQ(host.fields["reroll_duplicates"], true);
  // The switch writes its own key and leaves the tags as the text they were, although no chips
  // were shown for them.
  EXPECT_EQ(host.fields["tags"], "a, b");
}

}  // namespace
}  // namespace tellwick::ttrpg
