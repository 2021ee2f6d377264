// The entry forms' field kit, the chip input and the row list, driven with
// key events on the focused field. The chip input and row list pictures
// (ttrpg-chip-input-light.png, ttrpg-list-builder-light.png) are written only
// when TELLWICK_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/form_controls.h"
#include "features/ttrpg/presentation/widgets/forms/compendium_form_table.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_dynamic_list_builder.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"
#include "platform/fonts/font_registry.h"
#include "ui/ttrpg/ttrpg_form_host.h"

namespace tellwick::ttrpg {
namespace {

// Sends key, mouse and wheel events to the shared form widgets and compares what they show with
// what they store or report. The field tests run on FormHost, mostly as tables whose cases each
// get a fresh host and a function that acts on it. ChipHost and ListHost play the owner of a chip
// input and a row list: they note each reported list and hand it straight back to the widget, so
// the next step works on the updated state. The last test grabs both widgets as pictures, which
// are saved when a folder is set.
void writeShot(QWidget* widget, const QString& name) {
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  // QPixmap::save does not create folders, so the path has to exist first.
  QDir().mkpath(dir);
  widget->grab().save(QDir(dir).filePath(name));
}

TEST(TtrpgFormFields, StoreAsTypedHoldTypingOnlyAndRefreshSilently) {
  using K = CompendiumDocumentType;
  // Both texts are longer than their field's limit, 255 for one line and 2000 for several. Some
  // cases capture them by reference, so they must stay alive until the loop has run.
  const QString longLine(300, u'r');
  const QString longText(3000, u't');
  struct Case {
    const char* name;
    K kind;
    Json stored;
    std::function<void(FormHost&)> check;
  };
  const Case cases[] = {
      {"an emptied field stores the empty text", K::affiliation, Json::object(),
       [](FormHost& h) {
         QWidget* change = h.focus("change");
         QTest::keyClicks(change, "+5");
         QTest::keyClick(change, Qt::Key_Backspace);
         QTest::keyClick(change, Qt::Key_Backspace);
         // Asked first, because reading a missing key with [] would add it. The emptied field must
         // keep its key with an empty text, not lose it.
         ASSERT_TRUE(h.fields.contains("change"));
         EXPECT_EQ(h.fields["change"], "");
       }},
      {"blanks around a typed text are stored with it", K::roomEntry, Json::object(),
       [](FormHost& h) {
         QTest::keyClicks(h.focus("roomName"), "  The Vault ");
         // The blanks at the front and the end are part of the value; nothing is trimmed.
         EXPECT_EQ(h.fields["roomName"], "  The Vault ");
       }},
      {"the 256th character is refused and a longer stored value shows whole", K::roomEntry,
       Json{{"roomName", longLine.toStdString()}},
       [&](FormHost& h) {
         // The limit holds for typing, not for loading, so all 300 characters are shown.
         EXPECT_EQ(h.text("roomName"), longLine);
         QWidget* name = h.focus("roomName");
         QTest::keyClick(name, Qt::Key_End);
         QTest::keyClick(name, Qt::Key_X);
         EXPECT_EQ(h.text("roomName"), longLine);
         QTest::keyClick(name, Qt::Key_Backspace);
         // Deleting one character gives 299. The first edit must not cut the rest down to 255.
         EXPECT_EQ(h.fields["roomName"].get<std::string>().size(), 299u);
         QWidget* monsters = h.focus("monsters");
         QTest::keyClicks(monsters, QString(256, u'm'));
         EXPECT_EQ(h.fields["monsters"].get<std::string>().size(), 255u);
       }},
      {"a paste past the limit is cut there, never inside a surrogate pair", K::roomEntry, Json::object(),
       [](FormHost& h) {
         paste(h.focus("treasure"), QString(254, u'c') + QStringLiteral("😀"));
         // The emoji takes two UTF-16 units, so 254 + 2 = 256 is one too many. Cutting at 255
         // would leave half a pair, so the whole emoji is dropped.
         EXPECT_EQ(h.text("treasure"), QString(254, u'c'));
         paste(h.focus("readAloud"), QString(3000, u'a'));
         EXPECT_EQ(h.text("readAloud").size(), 2000);
         // Turned back into a QString to count UTF-16 units, as the limit does, and not UTF-8
         // bytes.
         EXPECT_EQ(QString::fromStdString(h.fields["readAloud"].get<std::string>()).size(), 2000);
         QWidget* aloud = h.focus("readAloud");
         QTest::keyClick(aloud, Qt::Key_Z);
         // A line break counts as a character too, so Return is refused in a full text.
         QTest::keyClick(aloud, Qt::Key_Return);
         EXPECT_EQ(h.text("readAloud").size(), 2000);
       }},
      {"a stored text longer than a several-line limit is shown and kept until edited", K::roomEntry,
       Json{{"notes", longText.toStdString()}},
       [&](FormHost& h) {
         EXPECT_EQ(h.text("notes"), longText);
         QTest::keyClicks(h.focus("monsters"), "2 bats");
         EXPECT_EQ(h.fields["notes"], longText.toStdString());
         // "2 bats" is six keystrokes and gives six reports, each for the field typed in and none
         // for the long notes.
         EXPECT_EQ(h.changes, QStringList(6, QStringLiteral("monsters")));
       }},
      {"a refresh after a keystroke keeps text and caret and reports nothing", K::dmNote, Json::object(),
       [](FormHost& h) {
         auto* title = static_cast<QLineEdit*>(h.focus("gmTitle"));
         QTest::keyClicks(title, "Pacing");
         QTest::keyClick(title, Qt::Key_Left);
         // Six letters and two steps to the left put the caret at 4. Setting the text again would
         // move it to the end, at 6.
         QTest::keyClick(title, Qt::Key_Left);
         // The spy starts after the typing, so it counts just what the refresh sends.
         QSignalSpy edits(h.form->textField("gmTitle"), &TtrpgTextField::edited);
         h.form->refresh();
         EXPECT_EQ(title->text(), "Pacing");
         EXPECT_EQ(title->cursorPosition(), 4);
         QTest::keyClicks(h.focus("noteText"), "Slow");
         QPlainTextEdit* note = h.form->textField("noteText")->textEdit();
         QSignalSpy noteEdits(h.form->textField("noteText"), &TtrpgTextField::edited);
         h.form->refresh();
         // Here the caret stands at the end of "Slow". Resetting the text of a QPlainTextEdit
         // would move it to 0.
         EXPECT_EQ(note->textCursor().position(), 4);
         EXPECT_EQ(edits.count() + noteEdits.count(), 0);
       }},
      {"a stored choice outside the list shows none and stays stored", K::affiliation,
       Json{{"affiliation_type", "renown"}, {"change", 5}, {"reason", Json::array({"a", "b"})}},
       [](FormHost& h) {
         QComboBox* type = h.form->choiceField("affiliation_type")->dropDown()->comboBox();
         // Letter case counts: "renown" is not the listed "Renown", so no item is selected.
         EXPECT_EQ(type->currentIndex(), -1);
         EXPECT_EQ(h.text("change"), "5");
         // Values that are no texts are shown as text, a list in brackets, without being stored
         // that way.
         EXPECT_EQ(h.text("reason"), "[a, b]");
         QTest::keyClicks(h.focus("affiliation_name"), "Watch");
         EXPECT_EQ(h.fields["affiliation_type"], "renown");
         // Editing another field leaves the number 5 a number and does not store the "5" on
         // screen.
         EXPECT_EQ(h.fields["change"], 5);
         EXPECT_EQ(type->currentIndex(), -1);
       }},
      {"picking a choice stores it and a refresh keeps it", K::affiliation, Json::object(),
       [](FormHost& h) {
         QComboBox* type = h.form->choiceField("affiliation_type")->dropDown()->comboBox();
         EXPECT_EQ(type->itemText(2), "Standing");
         Q_EMIT type->activated(2);
         EXPECT_EQ(h.fields["affiliation_type"], "Standing");
         // The refresh reads the stored value back into the list, so it would undo a choice that
         // had been shown but not stored.
         h.form->refresh();
         EXPECT_EQ(type->currentText(), "Standing");
       }},
      {"the wheel over a choice list without the focus leaves the choice", K::affiliation,
       Json{{"affiliation_type", "Renown"}},
       [](FormHost& h) {
         QComboBox* type = h.form->choiceField("affiliation_type")->dropDown()->comboBox();
         // Moves the focus away from the choice list, which is the condition under test.
         h.focus("change");
         const QPointF at(type->width() / 2.0, type->height() / 2.0);
         // -120 is one notch of the wheel downwards, which a plain QComboBox would take as a step
         // to the next item.
         QWheelEvent wheel(at, type->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                           false);
         QApplication::sendEvent(type, &wheel);
         EXPECT_EQ(type->currentText(), "Renown");
         EXPECT_EQ(h.fields["affiliation_type"], "Renown");
       }},
      {"right-to-left and emoji text are stored as typed", K::npcDialogue, Json::object(),
       [](FormHost& h) {
         typeText(h.focus("npcName"), QStringLiteral("שלום 🐉"));
         typeText(h.focus("dialogueText"), QStringLiteral("مرحبا"));
         EXPECT_EQ(h.fields["npcName"], "שלום 🐉");
         EXPECT_EQ(h.fields["dialogueText"], "مرحبا");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own host, so stored values and recorded changes do not carry over.
    FormHost host(c.kind, c.stored);
    c.check(host);
  }
}

TEST(TtrpgFormFields, AnEntryWithoutFieldsShowsThemEmptyAndWritesNothing) {
  using K = CompendiumDocumentType;
  for (K kind : {K::affiliation, K::feat, K::npcDialogue, K::roomEntry, K::dmNote, K::item, K::spell, K::handout}) {
    FormHost host(kind, Json::object());
    for (TtrpgTextField* field : host.form->findChildren<TtrpgTextField*>()) {
      SCOPED_TRACE(field->objectName().toStdString());
      EXPECT_EQ(field->text(), "");
      EXPECT_EQ(field->errorText(), "");
    }
    host.form->refresh();
    EXPECT_TRUE(host.changes.isEmpty());
    // Neither building nor refreshing the form may add defaults, or an untouched entry would count
    // as changed.
    EXPECT_EQ(host.fields, Json::object());
  }
}

TEST(TtrpgFormFields, NumberFieldsTakeOnlyTheirCharactersAndReadTheCLocale) {
  struct Case {
    TtrpgCharacters characters;
    const char* typed;
    const char* shown;
  };
  // Refused characters are left out and typing goes on. A sign is taken at the front, so "-1-2+"
  // gives "-12", and one decimal point is allowed, so the second point and the comma in "+1.5.2,"
  // are dropped.
  const Case cases[] = {
      {TtrpgCharacters::digits, "12a3-", "123"},
      {TtrpgCharacters::signedInteger, "-1-2+", "-12"},
      {TtrpgCharacters::decimal, "+1.5.2,", "+1.52"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TtrpgTextField::Options options;
    options.label = QStringLiteral("Value");
    options.limit = 4;
    options.characters = c.characters;
    TtrpgTextField field(options);
    QTest::keyClicks(field.lineEdit(), c.typed);
    // The limit of four also applies: "+1.5" is full before the 2 arrives, so the expected "+1.52"
    // is cut to the same length.
    EXPECT_EQ(field.text().toStdString(), std::string(c.shown).substr(0, 4));
  }
  TtrpgTextField::Options options;
  options.characters = TtrpgCharacters::decimal;
  TtrpgTextField field(options);
  QTest::keyClicks(field.lineEdit(), "-2.5");
  EXPECT_EQ(field.decimalValue(), -2.5);
  // A decimal is not rounded or cut to -2; there is simply no integer value.
  EXPECT_EQ(field.integerValue(), std::nullopt);
}

TEST(TtrpgFormFields, ASectionDecidesItsFirstOpenStateWhenFirstShown) {
  bool hasContent = false;
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  // The function sees `hasContent` by reference. The flag turns true after the section is built
  // but before it is shown, so an open section proves the question is put at the first showing.
  auto* section = new TtrpgCollapsibleSection(QStringLiteral("Details"), [&] { return hasContent; }, &window);
  column->addWidget(section);
  hasContent = true;
  window.show();
  EXPECT_TRUE(section->isOpen());
  section->setOpen(false);
  window.hide();
  window.show();
  // `hasContent` is still true, so asking again would have reopened the section. What was set by
  // hand outlasts hiding and showing.
  EXPECT_FALSE(section->isOpen());
}

// ---- chip input ----

struct ChipHost {
  // Plays the owner of the chip input. Reports are noted before they are handed back, and the
  // window is made active so that the text field can take the focus for the first key. The 50 is
  // the longest text the field accepts.
  explicit ChipHost(QStringList start) {
    window.resize(480, 200);
    auto* column = new QVBoxLayout(&window);
    chips = new TtrpgChipInputField(
        QStringLiteral("Tags"), start,
        [this](const QStringList& next) {
          reports.push_back(next);
          // Handing the list back lets the chips on screen be compared with the last report.
          chips->setValues(next);
        },
        {}, 50, &window);
    column->addWidget(chips);
    column->addStretch(1);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    chips->textField()->setFocus(Qt::OtherFocusReason);
  }
  QWidget* focused() const { return QApplication::focusWidget(); }

  QWidget window;
  TtrpgChipInputField* chips = nullptr;
  std::vector<QStringList> reports;
};

// The chips stand under their own label, above the field they were typed into,
// so they are not read as part of the field above.
TEST(TtrpgChipInputField, TheChipsStandBetweenTheirLabelAndTheField) {
  ChipHost host({"Heavy"});
  // Lets the layout finish, since the positions compared below are not reliable before that.
  QApplication::processEvents();
  QLabel* label = nullptr;
  for (QLabel* l : host.chips->findChildren<QLabel*>()) {
    if (l->text() == QStringLiteral("Tags")) label = l;
  }
  // Stops here if no label was found, because the position check below would use a null pointer.
  ASSERT_NE(label, nullptr);
  const auto texts = host.chips->findChildren<QLabel*>(QStringLiteral("chipText"));
  ASSERT_EQ(texts.size(), 1);
  QWidget* chip = texts.front()->parentWidget();
  // The widgets have different parents, so their tops are converted to the chip input's
  // coordinates before they are compared.
  const auto top = [&host](QWidget* w) { return w->mapTo(host.chips, QPoint(0, 0)).y(); };
  EXPECT_LT(top(label), top(chip));
  EXPECT_LT(top(chip), top(host.chips->textField()));
}

TEST(TtrpgChipInputField, TakesTextsAtCommasAndEnterAndReportsWholeLists) {
  using L = QStringList;
  using Reports = std::vector<QStringList>;
  // `reports` lists each report in order, and each one is the whole list of chips, not the
  // difference. An empty `reports` means that nothing was reported at all.
  struct Case {
    const char* name;
    QStringList start;
    std::function<void(ChipHost&)> act;
    Reports reports;
    QString left;  // the text left in the field
  };
  // A repeat is checked against the chips already there and not within one paste: with "a"
  // present, "x, x" adds two chips, while "a," is refused and stays in the field. Typing "b,c"
  // takes "b" at the comma and leaves "c" waiting.
  const Case cases[] = {
      {"a paste of two texts", {"a"}, [](ChipHost& h) { paste(h.focused(), "x, y"); }, Reports{L{"a", "x", "y"}}, ""},
      {"a text repeated in one paste", {"a"}, [](ChipHost& h) { paste(h.focused(), "x, x"); }, Reports{L{"a", "x", "x"}}, ""},
      {"a text already a chip", {"a"}, [](ChipHost& h) { QTest::keyClicks(h.focused(), "a,"); }, Reports{}, "a,"},
      {"letter case counts", {"a"}, [](ChipHost& h) { QTest::keyClicks(h.focused(), "A,"); }, Reports{L{"a", "A"}}, ""},
      {"typed texts are taken at each comma", {}, [](ChipHost& h) { QTest::keyClicks(h.focused(), "b,c"); }, Reports{L{"b"}},
       "c"},
      {"a lone comma", {"a"}, [](ChipHost& h) { QTest::keyClicks(h.focused(), ","); }, Reports{}, ","},
      {"Enter on a blank field keeps the focus",
       {"a"},
       [](ChipHost& h) {
         // Two blanks are no text to take, so Enter reports nothing and leaves them in the field.
         QTest::keyClicks(h.focused(), "  ");
         QTest::keyClick(h.focused(), Qt::Key_Return);
         EXPECT_EQ(h.focused(), h.chips->textField());
       },
       Reports{},
       "  "},
      {"Enter takes the text without a comma",
       {"a"},
       [](ChipHost& h) {
         QTest::keyClicks(h.focused(), "b");
         QTest::keyClick(h.focused(), Qt::Key_Return);
         // Taking a text must keep the focus in the field, so that the next tag can be typed at
         // once.
         EXPECT_EQ(h.focused(), h.chips->textField());
       },
       Reports{L{"a", "b"}},
       ""},
      {"deleting the only chip", {"a"}, [](ChipHost& h) { QTest::mouseClick(h.chips->removeButtons().at(0), Qt::LeftButton); },
       Reports{L{}}, ""},
      {"deleting a middle chip", {"a", "b", "c"},
       [](ChipHost& h) { QTest::mouseClick(h.chips->removeButtons().at(1), Qt::LeftButton); }, Reports{L{"a", "c"}}, ""},
      {"a 51st character is refused", {}, [](ChipHost& h) { QTest::keyClicks(h.focused(), QString(51, u'z')); }, Reports{},
       QString(50, u'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChipHost host(c.start);
    c.act(host);
    EXPECT_EQ(host.reports, c.reports);
    EXPECT_EQ(host.chips->textField()->text(), c.left);
    // Without a report the chips are still the starting ones; otherwise they match the last list
    // handed back.
    EXPECT_EQ(host.chips->chipTexts(), c.reports.empty() ? c.start : c.reports.back());
  }
}

// ---- row list ----

struct ListHost {
  // Plays the owner of a row list whose rows are maps with a `name`, each edited in one line edit.
  // `numbers` turns the number badges on.
  ListHost(std::vector<Json> start, bool numbers) {
    window.resize(520, 360);
    auto* column = new QVBoxLayout(&window);
    TtrpgDynamicListBuilder::Options options;
    options.itemBuilder = [](const Json& row, int, TtrpgDynamicListBuilder::RowChanged changed, QWidget* parent) {
      auto* edit = new QLineEdit(QString::fromStdString(row.value("name", std::string())), parent);
      // The object name is what editors() searches for, so other line edits would not be counted
      // as rows.
      edit->setObjectName(QStringLiteral("rowName"));
      // The row is captured by value, so a change starts from the row as it stood when its editor
      // was built. textEdited sends the full text each time, so later keystrokes still give the
      // right name.
      QObject::connect(edit, &QLineEdit::textEdited, edit, [row, changed](const QString& text) {
        // The captured row is const inside this lambda, so a copy is changed. The copy brings
        // along keys without an editor, such as `done`.
        Json next = row;
        next["name"] = text.toStdString();
        changed(next);
      });
      return edit;
    };
    options.createItem = [] { return Json{{"name", ""}}; };
    options.onChanged = [this](const std::vector<Json>& next) {
      reports.push_back(next);
      // Gives the reported list back even while a row is being typed in, so setItems has to cope
      // with an editor in use.
      list->setItems(next);
    };
    options.addLabel = QStringLiteral("Add Task");
    options.showNumbers = numbers;
    list = new TtrpgDynamicListBuilder(std::move(start), options, &window);
    column->addWidget(list);
    column->addStretch(1);
    window.show();
  }
  QList<QLineEdit*> editors() const { return list->findChildren<QLineEdit*>(QStringLiteral("rowName")); }

  QWidget window;
  TtrpgDynamicListBuilder* list = nullptr;
  std::vector<std::vector<Json>> reports;
};

TEST(TtrpgDynamicListBuilder, ReportsWholeListsForAddRemoveAndRowChanges) {
  {
    ListHost host({}, false);
    // An empty list has no rows to remove, but the add button must be there or no first row could
    // be made.
    EXPECT_TRUE(host.list->removeButtons().isEmpty());
    EXPECT_TRUE(host.list->addButton()->isVisible());
    EXPECT_EQ(host.list->addButton()->text(), "Add Task");
    QTest::mouseClick(host.list->addButton(), Qt::LeftButton);
    ASSERT_EQ(host.reports.size(), 1u);
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(host.reports[0], (std::vector<Json>{Json{{"name", ""}}}));
    ASSERT_EQ(host.list->removeButtons().size(), 1);
    // A single row can be removed as well, so the list can go back to empty, and the report is
    // then an empty list.
    EXPECT_TRUE(host.list->removeButtons().at(0)->isEnabled());
    QTest::mouseClick(host.list->removeButtons().at(0), Qt::LeftButton);
    EXPECT_EQ(host.reports.back(), std::vector<Json>{});
    EXPECT_EQ(host.list->rowCount(), 0);
  }
  {
    // `done` has no editor, so it shows whether a name change keeps the rest of the row.
    const std::vector<Json> start{Json{{"name", "Find"}}, Json{{"name", "Ring"}, {"done", true}},
                                  Json{{"name", "Flee"}}};
    ListHost host(start, true);
    EXPECT_EQ(host.list->badgeTexts(), (QStringList{"1", "2", "3"}));
    // The pointer is kept from before the typing, to be compared with the editor found afterwards.
    QLineEdit* second = host.editors().at(1);
    second->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(second, "!?");
    // Two keystrokes give two reports, each with all three rows.
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_EQ(host.reports.back(),
              (std::vector<Json>{start[0], Json{{"name", "Ring!?"}, {"done", true}}, start[2]}));
    // The editor being typed in survives the owner's rebuild.
    EXPECT_EQ(host.editors().at(1), second);
  }
}

TEST(TtrpgInputPictures, ChipInputAndRowListInTheLightLook) {
  // Being static, the registry is built once and lives until the program ends, past the end of
  // this test.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  const ThemeData theme = AppTheme::lightTheme();
  // Applied before the hosts are made, so both windows are built under the theme.
  applyTheme(*qApp, theme);
  // Gives the bare window the theme's background colour, then processes events so that layout and
  // styling are done before the grab.
  const auto paint = [&](QWidget& window) {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, theme.scaffoldBackgroundColor);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    QApplication::processEvents();
  };
  ChipHost chips({"Heavy", "Two-Handed", "Magical", "Finesse", "Versatile"});
  // No comma follows, so "Sil" stays in the field as unfinished text and the count remains five
  // chips.
  QTest::keyClicks(chips.focused(), "Sil");
  paint(chips.window);
  EXPECT_EQ(chips.chips->chipTexts().size(), 5);
  writeShot(&chips.window, QStringLiteral("ttrpg-chip-input-light.png"));

  ListHost rows({Json{{"name", "Find the sexton"}}, Json{{"name", "Ring the drowned bell"}}, Json{{"name", "Leave before the tide"}}},
                true);
  paint(rows.window);
  EXPECT_EQ(rows.list->badgeTexts(), (QStringList{"1", "2", "3"}));
  writeShot(&rows.window, QStringLiteral("ttrpg-list-builder-light.png"));
}

}  // namespace
}  // namespace tellwick::ttrpg
