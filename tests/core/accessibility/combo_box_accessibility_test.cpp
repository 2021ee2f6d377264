/*
 * Checks what a screen reader is told about a combo box once installComboBoxAccessibility has run.
 * Each case builds a shown window with one combo, asks Qt for its accessible interface and
 * compares that interface with the widget. The first test covers role, name, value, text, state
 * flags and children before and after the choice changes; the second drives the action interface
 * and watches the pop-up list and the state flags together. The install call comes first, before a
 * combo exists to be queried.
 */
#include "core/accessibility/combo_box_accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <functional>

#include "core/widgets/form_controls.h"

namespace tellwick {
namespace {

// Reads the whole text by asking for the range from 0 to the character count. An interface that
// offers no text gives a marker string instead, so the comparison fails with a readable message
// rather than a null dereference.
QString textOf(QAccessibleInterface* made) {
  QAccessibleTextInterface* text = made->textInterface();
  return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text>");
}

// A combo is named by its label and holds its choice as its value, whichever
// way it was named and whatever kind of combo it is.
TEST(ComboBoxAccessibilityTest, NamedByItsLabelWithItsChoiceAsItsValue) {
  installComboBoxAccessibility();
  struct Case {
    const char* what;
    std::function<QComboBox*(QWidget*)> make;
    bool editable;
    bool byBuddy;
  };
  const Case cases[] = {
      {"a plain combo with a name", [](QWidget* parent) { return new QComboBox(parent); }, false, false},
      {"a field combo with a name", [](QWidget* parent) { return new FieldComboBox(parent); }, false, false},
      {"a field combo a label is the buddy of", [](QWidget* parent) { return new FieldComboBox(parent); }, false,
       true},
      {"an editable combo", [](QWidget* parent) { return new QComboBox(parent); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The ampersand marks a mnemonic and is not part of the spoken name, so the buddy case must
    // yield "Theme" without it.
    auto* label = new QLabel(QStringLiteral("&Theme"), &window);
    column->addWidget(label);
    QComboBox* combo = c.make(&window);
    combo->setEditable(c.editable);
    // The first item added to an empty combo becomes the current one, which is why "Sepia" is
    // expected below without any index being set.
    combo->addItems({QStringLiteral("Sepia"), QStringLiteral("Dark")});
    if (c.byBuddy) {
      label->setBuddy(combo);
    } else {
      combo->setAccessibleName(QStringLiteral("Theme"));
    }
    column->addWidget(combo);
    window.show();

    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(combo);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->role(), QAccessible::ComboBox);
    EXPECT_EQ(made->text(QAccessible::Name), QStringLiteral("Theme"));
    EXPECT_EQ(made->text(QAccessible::Value), QStringLiteral("Sepia"));
    EXPECT_EQ(textOf(made), QStringLiteral("Sepia"));
    EXPECT_EQ(made->state().editable, c.editable);
    EXPECT_TRUE(made->state().expandable);
    EXPECT_TRUE(made->state().focusable);

    // The interface obtained earlier is kept on purpose: its value and text must follow the
    // widget's current choice, not a copy taken when the interface was made.
    combo->setCurrentIndex(1);
    EXPECT_EQ(made->text(QAccessible::Name), QStringLiteral("Theme"));
    EXPECT_EQ(made->text(QAccessible::Value), QStringLiteral("Dark"));
    EXPECT_EQ(textOf(made), QStringLiteral("Dark"));
    QAccessibleTextInterface* text = made->textInterface();
    ASSERT_NE(text, nullptr);
    // The end offset is exclusive and both ends are clamped to the text. In "Dark", 1 to 3 gives
    // "ar", 3 to 99 stops at the end with "k", and -4 to 2 starts at 0 with "Da".
    EXPECT_EQ(text->text(1, 3), QStringLiteral("ar"));
    EXPECT_EQ(text->text(3, 99), QStringLiteral("k"));
    EXPECT_EQ(text->text(-4, 2), QStringLiteral("Da"));

    // The pop-up list, and an editable combo's line, are its children.
    ASSERT_EQ(made->childCount(), c.editable ? 2 : 1);
    QAccessibleInterface* list = made->child(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->object(), combo->view());
    EXPECT_EQ(made->indexOfChild(list), 0);
    if (c.editable) {
      QAccessibleInterface* line = made->child(1);
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->object(), combo->lineEdit());
      EXPECT_EQ(made->indexOfChild(line), 1);
    }
    // Index 2 is past the end for both kinds, since an editable combo has children 0 and 1 and a
    // plain one has only 0.
    EXPECT_EQ(made->child(2), nullptr);
    // The label is a sibling in the window, so it must not be found among the combo's children,
    // even when it is the combo's buddy.
    EXPECT_EQ(made->indexOfChild(QAccessible::queryAccessibleInterface(label)), -1);
  }
}

// Press (and ShowMenu) opens the list of choices and closes it again, with
// the combo's state following; SetFocus is still offered.
TEST(ComboBoxAccessibilityTest, PressOpensAndClosesTheList) {
  installComboBoxAccessibility();
  // Each action gets its own window and combo, so both start from a closed list.
  for (const QString& action : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()}) {
    SCOPED_TRACE(action.toStdString());
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* combo = new FieldComboBox(&window);
    combo->addItems({QStringLiteral("Chapter"), QStringLiteral("Scene")});
    combo->setAccessibleName(QStringLiteral("Type"));
    column->addWidget(combo);
    window.show();
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(combo);
    ASSERT_NE(made, nullptr);
    QAccessibleActionInterface* actions = made->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(action));
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    EXPECT_TRUE(made->state().collapsed);

    actions->doAction(action);
    EXPECT_TRUE(combo->view()->isVisible());
    EXPECT_TRUE(made->state().expanded);
    EXPECT_FALSE(made->state().collapsed);
    // The same action is a toggle: its second call has to hide the list that the first one opened.
    actions->doAction(action);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_FALSE(made->state().expanded);
    EXPECT_EQ(made->text(QAccessible::Name), QStringLiteral("Type"));
  }
}

}  // namespace
}  // namespace tellwick
