/*
 * Covers the font field of the style editor and the chooser dialog it opens. The picker turns a
 * stored value into a shown name, family and slant; the dialog groups the fonts, filters them as
 * text is typed and marks the row of the current value. Choosing a row reports through the
 * picker's callback, with an empty optional standing for Default, while rejecting the dialog
 * reports nothing.
 */
#include "features/editor/presentation/widgets/manage_styles_dialog/font_family_picker.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "core/theme/app_theme.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

TEST(FontFamilyPickerTest, FieldShowsTheFontTheValueNames) {
  struct Case {
    const char* name;
    std::optional<QString> value;
    QString text;
    std::optional<QString> family;
    bool italic;
  };
  // A stored value may be the family or the display name, and both resolve to the same font. An
  // unknown name is shown as it stands but yields no family, and italics are kept for the case
  // where no value is set.
  const std::vector<Case> cases = {
      {"none reads Default", std::nullopt, "Default", std::nullopt, true},
      {"by family", QStringLiteral("EBGaramond"), "EB Garamond", QStringLiteral("EBGaramond"), false},
      {"by display name", QStringLiteral("EB Garamond"), "EB Garamond", QStringLiteral("EBGaramond"), false},
      {"not built in", QStringLiteral("Georgia"), "Georgia", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontFamilyPicker picker(AppTheme::lightTheme(), {});
    picker.setValue(c.value);
    EXPECT_EQ(picker.shownText(), c.text);
    EXPECT_EQ(picker.shownFamily(), c.family);
    EXPECT_EQ(picker.shownItalic(), c.italic);
  }
}

TEST(FontFamilyPickerTest, DialogGroupsSearchesAndChecksTheValue) {
  struct Case {
    const char* name;
    std::optional<QString> value;
    QString search;
    QStringList entries;
  };
  // In the expected rows "*" marks the checked entry and "# " a group heading. Matching ignores
  // case and looks at font names, not headings: "mono" finds JetBrains Mono but not Courier Prime,
  // though both sit under Monospace. Default survives any of these searches, and a heading stays
  // just while a font below it matches. With Georgia as value not even Default is checked.
  const std::vector<Case> cases = {
      {"capitals", std::nullopt, "GAR", {"*Default", "# Serif", "EB Garamond"}},
      {"mono: Courier Prime has no match", std::nullopt, "mono", {"*Default", "# Monospace", "JetBrains Mono"}},
      {"nothing matches", std::nullopt, "zzz", {"*Default"}},
      {"the value's row is checked", QStringLiteral("EB Garamond"), "gar", {"Default", "# Serif", "*EB Garamond"}},
      {"a family not built in checks nothing", QStringLiteral("Georgia"), "gar", {"Default", "# Serif", "EB Garamond"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontChooserDialog dialog(AppTheme::lightTheme(), c.value);
    QTest::keyClicks(dialog.searchField(), c.search);
    EXPECT_EQ(dialog.shownEntries(), c.entries);
  }
  // With no search the order of groups, and of fonts inside them, is part of the expectation, so
  // adding or moving a font means changing this list.
  FontChooserDialog all(AppTheme::lightTheme(), std::nullopt);
  EXPECT_EQ(all.shownEntries(),
            (QStringList{"*Default", "# Serif", "Merriweather", "Lora", "EB Garamond", "Libre Baskerville",
                         "Crimson Pro", "Source Serif 4", "Cinzel", "# Sans-Serif", "Inter", "Nunito", "Open Sans",
                         "# Monospace", "Courier Prime", "JetBrains Mono", "# Accessibility", "OpenDyslexic",
                         "Lexend", "Atkinson Hyperlegible", "Comic Neue"}));
}

TEST(FontFamilyPickerTest, ChoosingReportsTheFamilyAndCancelNothing) {
  // The window and the result vector are declared before the picker, so the picker is destroyed
  // first. It then leaves its parent before the parent deletes its children, and its callback
  // never outlives the vector.
  QWidget window;
  window.resize(800, 600);
  std::vector<std::optional<QString>> reported;
  FontFamilyPicker picker(AppTheme::lightTheme(), [&reported](const std::optional<QString>& f) { reported.push_back(f); },
                          &window);
  picker.setValue(QStringLiteral("EBGaramond"));
  window.show();

  FontChooserDialog* dialog = picker.showFontPicker();
  ASSERT_TRUE(testing::waitUntil([dialog] { return dialog->isVisible(); }));
  // focusWidget() names the child that has or would get the focus, so this holds even if the
  // window is not active.
  EXPECT_EQ(dialog->focusWidget(), dialog->searchField());
  // Rows are looked up by display name, but the callback receives the family, "EBGaramond".
  dialog->row(QStringLiteral("EB Garamond"))->click();
  ASSERT_EQ(reported.size(), 1U);
  EXPECT_EQ(reported[0], QStringLiteral("EBGaramond"));

  // Each opening takes the pointer afresh; the earlier dialog is not touched again once a row has
  // been chosen.
  dialog = picker.showFontPicker();
  ASSERT_TRUE(testing::waitUntil([dialog] { return dialog->isVisible(); }));
  dialog->row(QStringLiteral("Default"))->click();
  ASSERT_EQ(reported.size(), 2U);
  EXPECT_EQ(reported[1], std::nullopt);

  dialog = picker.showFontPicker();
  ASSERT_TRUE(testing::waitUntil([dialog] { return dialog->isVisible(); }));
  dialog->reject();
  // Still the two earlier reports: rejecting adds neither a value nor an empty optional.
  EXPECT_EQ(reported.size(), 2U);
}

}  // namespace
}  // namespace tellwick::editor
