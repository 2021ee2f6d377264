/*
 * Drives the dialog that edits a project's styles, from the list through the per-style editor to
 * saving. The dialog works on its own list: editor changes reach that list at once, and Save
 * passes the whole of it to a store callback whose result decides whether the dialog closes. The
 * fixture plays the store, can be told to fail, and reads messages from the snack bars in its
 * window. A style has to be selected before the editor is used.
 */
#include "features/editor/presentation/widgets/manage_styles_dialog/manage_styles_dialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/utils/app_snack_bar.h"
#include "features/editor/presentation/widgets/manage_styles_dialog/font_family_picker.h"
#include "features/editor/presentation/widgets/manage_styles_dialog/style_editor_fields.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

// Leaves the type at its default, which the list shows as "Paragraph". The id and name must be
// Latin-1 text because of QLatin1String.
StyleDefinition dialogStyle(const char* id, const char* name, Json formatting = Json::object()) {
  StyleDefinition s;
  s.id = QLatin1String(id);
  s.projectId = QStringLiteral("p1");
  s.name = QLatin1String(name);
  s.formatting = std::move(formatting);
  return s;
}

// A window holding the dialog, and a store that keeps what Save hands it.
struct StylesFixture {
  QWidget window;
  std::vector<StyleDefinition> stored;
  bool storeFails = false;
  int saves = 0;
  // Declared last so that it is destroyed first, while the window it was given and the fields its
  // save callback writes to still exist.
  std::unique_ptr<ManageStylesDialog> dialog;

  explicit StylesFixture(std::vector<StyleDefinition> initial) : stored(initial) {
    const ThemeData theme = AppTheme::lightTheme();
    // The provider stays installed after the fixture is gone, so it captures the theme by value.
    setAppSnackBarColorSchemeProvider([theme] { return theme.colorScheme; });
    window.resize(900, 700);
    window.show();
    dialog = std::make_unique<ManageStylesDialog>(
        theme, QStringLiteral("p1"), initial,
        [this](const std::vector<StyleDefinition>& styles) {
          // Counts failed attempts too. Returning false leaves the stored list untouched and tells
          // the dialog that saving failed.
          ++saves;
          if (storeFails) return false;
          stored = styles;
          return true;
        },
        &window);
    dialog->show();
  }
  // Takes the last bar found, since an earlier one may still be in the window, and returns an
  // empty string when there is none.
  QString snackText() const {
    const auto bars = window.findChildren<AppSnackBar*>();
    return bars.isEmpty() ? QString() : bars.last()->text();
  }
  // Dereferences without a check, so call it only after selecting a style.
  StyleEditor& editor() { return *dialog->editor(); }
  // Reads the dialog's working list, not the stored one, so edits show up here before Save.
  const Json& formatting(std::size_t i = 0) const { return dialog->styles()[i].formatting; }
};

TEST(ManageStylesDialogTest, AnEmptyProjectShowsHintsAndSavingItRemovesEveryStyle) {
  StylesFixture f({});
  EXPECT_EQ(f.dialog->listRows(), QStringList{"No styles defined.\nTap + to create one."});
  EXPECT_EQ(f.dialog->placeholderText(), "Select a style to edit");
  // The store gets a style after the dialog opened with none. Saving replaces the stored list with
  // the dialog's empty one, so a merge would fail this test.
  f.stored = {dialogStyle("old", "Old")};
  f.dialog->saveButton()->click();
  EXPECT_TRUE(f.stored.empty());
  EXPECT_EQ(f.snackText(), "Styles saved");
  EXPECT_FALSE(f.dialog->isVisible());
}

TEST(ManageStylesDialogTest, ListOperationsKeepTheSelectionOnTheSameStyle) {
  StylesFixture f({dialogStyle("a", "A"), dialogStyle("b", "B"), dialogStyle("c", "C")});
  EXPECT_FALSE(f.dialog->selectedIndex());
  f.dialog->addStyle();
  f.dialog->addStyle();
  const auto& s = f.dialog->styles();
  ASSERT_EQ(s.size(), 5U);
  EXPECT_EQ(s[3].name, "New Style");
  EXPECT_EQ(s[4].name, "New Style");
  // Both styles share a name and were added back to back, so the id is what tells them apart.
  EXPECT_NE(s[3].id, s[4].id);
  EXPECT_EQ(s[4].type, StyleType::paragraph);
  EXPECT_EQ(s[4].projectId, "p1");
  EXPECT_EQ(f.dialog->selectedIndex(), 4U);

  // The list is A, B, C and two new styles, with C selected at index 2. Deleting A moves C to
  // index 1, so the index must shift with it. Deleting index 3 removes the last new style and
  // leaves the selection alone. Deleting C itself clears the selection and does not pass it to a
  // neighbour.
  f.dialog->selectStyle(2);
  f.dialog->deleteStyle(0);  // above the selection
  EXPECT_EQ(f.dialog->selectedIndex(), 1U);
  EXPECT_EQ(f.dialog->editor()->styleId(), "c");
  f.dialog->deleteStyle(3);  // below it
  EXPECT_EQ(f.dialog->selectedIndex(), 1U);
  f.dialog->deleteStyle(1);  // the selected one
  EXPECT_FALSE(f.dialog->selectedIndex());
  EXPECT_EQ(f.dialog->placeholderText(), "Select a style to edit");
  EXPECT_EQ(f.dialog->listRows(), (QStringList{"B / Paragraph", "New Style / Paragraph"}));
}

TEST(ManageStylesDialogTest, EditorWritesItsKeysAndKeepsTheOthers) {
  // No control used here edits "color", so it stands for keys the editor must carry through
  // unchanged.
  StylesFixture f({dialogStyle("a", "Body", Json{{"color", "#112233"}, {"fontSize", 12.5}})});
  f.dialog->selectStyle(0);
  StyleEditor& e = f.editor();
  // Shown as a whole number; plus steps from the stored value.
  EXPECT_EQ(e.sizeField()->box()->text(), "12");
  e.sizeField()->plusButton()->click();
  // The step is added to the stored 12.5, not to the shown 12: the style gets 13.5 and the box
  // shows 13.
  EXPECT_EQ(e.sizeField()->box()->text(), "13");
  EXPECT_DOUBLE_EQ(f.formatting()["fontSize"].get<double>(), 13.5);

  e.toggle("bold")->click();
  e.alignmentButton("center")->click();
  e.fontPicker()->showFontPicker()->row(QStringLiteral("EB Garamond"))->click();
  EXPECT_EQ(f.formatting(), (Json{{"color", "#112233"}, {"fontSize", 13.5}, {"bold", true}, {"alignment", "center"},
                                  {"fontFamily", "EBGaramond"}}));
  EXPECT_TRUE(e.toggle("bold")->isActive());
  // Going back to a default removes the key; it does not write false, "left" or an empty family.
  // Comparing the whole object would expose any such leftover.
  e.toggle("bold")->click();
  e.alignmentButton("left")->click();
  e.fontPicker()->showFontPicker()->row(QStringLiteral("Default"))->click();
  EXPECT_EQ(f.formatting(), (Json{{"color", "#112233"}, {"fontSize", 13.5}}));
  EXPECT_TRUE(e.alignmentButton("left")->isChecked());

  // An empty name is stored as "Untitled" while the field itself stays empty, so the fallback does
  // not get in the way of typing. The "*" marks the selected row.
  e.nameField()->selectAll();
  QTest::keyClick(e.nameField(), Qt::Key_Delete);
  EXPECT_EQ(f.dialog->styles()[0].name, "Untitled");
  EXPECT_EQ(e.nameField()->text(), "");
  EXPECT_EQ(f.dialog->listRows(), QStringList{"*Untitled / Paragraph"});
  // Outer spaces are trimmed in the stored name.
  QTest::keyClicks(e.nameField(), "  Quote ");
  EXPECT_EQ(f.dialog->styles()[0].name, "Quote");
}

TEST(ManageStylesDialogTest, NumberFieldsClampWhenTheEntryIsCommitted) {
  StylesFixture f({dialogStyle("a", "Body")});
  f.dialog->selectStyle(0);
  StyleEditor& e = f.editor();
  QLineEdit* size = e.sizeField()->box();
  size->setFocus();
  QTest::keyClicks(size, "1");
  EXPECT_FALSE(f.formatting().contains("fontSize"));  // below the minimum: waits
  QTest::keyClicks(size, "2");
  EXPECT_EQ(size->text(), "12");
  EXPECT_DOUBLE_EQ(f.formatting()["fontSize"].get<double>(), 12);

  // Values in range are stored while typing: 4, then 40. The text 400 is above the maximum and is
  // not stored, so 40 remains until Return clamps the entry to 144, where plus is disabled.
  size->clear();
  QTest::keyClicks(size, "400");
  EXPECT_DOUBLE_EQ(f.formatting()["fontSize"].get<double>(), 40);
  QTest::keyClick(size, Qt::Key_Return);
  EXPECT_EQ(size->text(), "144");
  EXPECT_DOUBLE_EQ(f.formatting()["fontSize"].get<double>(), 144);
  EXPECT_FALSE(e.sizeField()->plusButton()->isEnabled());

  QTest::keyClicks(size, "1.2.");  // the validator lets dots through; unreadable text reports nothing
  EXPECT_DOUBLE_EQ(f.formatting()["fontSize"].get<double>(), 144);
  // Emptying the box removes the key. Minus is then disabled, and plus counts from the minimum: 4
  // + 1 = 5.
  size->selectAll();
  QTest::keyClick(size, Qt::Key_Backspace);
  EXPECT_FALSE(f.formatting().contains("fontSize"));
  EXPECT_FALSE(e.sizeField()->minusButton()->isEnabled());
  e.sizeField()->plusButton()->click();
  EXPECT_DOUBLE_EQ(f.formatting()["fontSize"].get<double>(), 5);
}

TEST(ManageStylesDialogTest, StepperButtonsFollowEachFieldsRange) {
  struct Case {
    const char* name;
    const char* key;
    std::optional<double> start;
    int plusses;
    double expected;
    QString shown;
  };
  // An empty field steps up from its minimum, so line height gives 0.5 + 0.1 = 0.6, and two indent
  // steps of 4 give 8.
  const std::vector<Case> cases = {
      {"line height from 1.5", "lineHeight", 1.5, 1, 1.6, "1.6"},
      {"line height from empty", "lineHeight", std::nullopt, 1, 0.6, "0.6"},
      {"indent from empty, twice", "indent", std::nullopt, 2, 8, "8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json formatting = Json::object();
    // Without a start value the key is left out altogether, which is not the same as storing 0.
    if (c.start) formatting[c.key] = *c.start;
    StylesFixture f({dialogStyle("a", "Body", formatting)});
    f.dialog->selectStyle(0);
    StepperNumberField* field =
        std::string(c.key) == "indent" ? f.editor().indentField() : f.editor().lineHeightField();
    for (int i = 0; i < c.plusses; ++i) field->plusButton()->click();
    EXPECT_DOUBLE_EQ(f.formatting()[c.key].get<double>(), c.expected);
    EXPECT_EQ(field->box()->text(), c.shown);
  }
  StylesFixture edges({dialogStyle("a", "Body", Json{{"lineHeight", 0.5}, {"indent", 200}})});
  edges.dialog->selectStyle(0);
  EXPECT_FALSE(edges.editor().lineHeightField()->minusButton()->isEnabled());
  EXPECT_FALSE(edges.editor().indentField()->plusButton()->isEnabled());
  // Extra decimals are cut off, not rounded: 12.7 reads "12", not "13".
  EXPECT_EQ(StepperNumberField::formatValue(12.7, 0), "12");
  EXPECT_EQ(StepperNumberField::formatValue(std::nullopt, 1), "");
}

TEST(ManageStylesDialogTest, AFailedStoreKeepsTheDialogAndCancelStoresNothing) {
  StylesFixture f({dialogStyle("a", "Body")});
  f.dialog->addStyle();
  // The added style exists only in the dialog. After the failed save it must still be there, so
  // that the user can try again, while the store keeps its single style.
  f.storeFails = true;
  f.dialog->saveButton()->click();
  EXPECT_EQ(f.saves, 1);
  EXPECT_TRUE(f.dialog->isVisible());
  EXPECT_EQ(f.dialog->styles().size(), 2U);
  EXPECT_TRUE(f.snackText().startsWith("Failed to save styles"));
  EXPECT_EQ(f.stored.size(), 1U);

  f.dialog->cancelButton()->click();
  EXPECT_FALSE(f.dialog->isVisible());
  // The count stays at 1, so Cancel did not even call the store.
  EXPECT_EQ(f.saves, 1);
  EXPECT_EQ(f.stored, std::vector<StyleDefinition>{dialogStyle("a", "Body")});
}

}  // namespace
}  // namespace tellwick::editor
