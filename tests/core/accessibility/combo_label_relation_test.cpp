#include "core/accessibility/combo_label_relation.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tellwick {
namespace {

// What a screen reader takes as the combo's label: its "labelled by" relation.
QList<QAccessibleInterface*> labelsOf(QComboBox* combo) {
  QList<QAccessibleInterface*> labels;
  for (const auto& [target, relation] : QAccessible::queryAccessibleInterface(combo)->relations(QAccessible::Label)) {
    labels << target;
  }
  return labels;
}

// A shown combo box is labelled by its name: by the label beside it that
// reads the same, else by one of its own that no one sees; a name changed
// later is followed the next time it shows, and one relation is all it has.
TEST(ComboLabelRelationTest, AShownComboIsLabelledByItsName) {
  relateComboLabels();
  for (const bool visibleLabel : {true, false}) {
    SCOPED_TRACE(visibleLabel ? "a label beside it" : "no label beside it");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QLabel* title = nullptr;
    if (visibleLabel) column->addWidget(title = new QLabel(QStringLiteral("Theme"), &window));
    column->addWidget(new QLabel(QStringLiteral("Sepia"), &window));
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("Sepia"), QStringLiteral("Dark")});
    combo->setAccessibleName(QStringLiteral("Theme"));
    column->addWidget(combo);
    window.show();
    QList<QAccessibleInterface*> labels = labelsOf(combo);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(QAccessible::Name), QStringLiteral("Theme"));
    if (title) EXPECT_EQ(labels.front()->object(), title);

    combo->setAccessibleName(visibleLabel ? QStringLiteral("Theme") : QStringLiteral("Look & feel"));
    combo->hide();
    combo->show();
    labels = labelsOf(combo);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(QAccessible::Name), visibleLabel ? QStringLiteral("Theme") : QStringLiteral("Look & feel"));
  }
}

}  // namespace
}  // namespace tellwick
