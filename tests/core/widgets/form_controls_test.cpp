// The shared form controls and the vertical stepper: a setter that mirrors a
// stored value stays silent, only a user's action emits.

#include "core/widgets/form_controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/vertical_stepper.h"

namespace tellwick {
namespace {

TEST(FormControls, SettersStaySilentUserActionsEmit) {
  SwitchRow row("Title", "Sub", "title", false);
  QSignalSpy toggled(&row, &SwitchRow::toggled);
  // The silent setter leaves the switch on, so the click below turns it off and the one signal
  // carries false.
  row.setChecked(true);
  EXPECT_TRUE(row.isChecked());
  EXPECT_EQ(toggled.count(), 0);
  row.resize(300, 48);
  row.show();
  QTest::mouseClick(&row, Qt::LeftButton);
  ASSERT_EQ(toggled.count(), 1);
  EXPECT_FALSE(toggled.at(0).at(0).toBool());

  // The range 1.0 to 3.0 in 20 steps makes each step (3.0 - 1.0) / 20 = 0.1. The callback only
  // words the caption, so 2.44 reads "2.4".
  SliderRow slider("format_size", 1.0, 3.0, 20, [](double v) { return QString::number(v, 'f', 1); });
  QSignalSpy moved(&slider, &SliderRow::valueChanged);
  slider.setValue(2.44);
  EXPECT_EQ(slider.caption(), "2.4");
  EXPECT_EQ(moved.count(), 0);
  slider.setValue(9);  // outside: shown at the end, named as stored
  EXPECT_EQ(slider.slider()->value(), 20);
  // Moving the inner slider stands for the user's drag. Position 5 is 1.0 + 5 * 0.1 = 1.5, the
  // value emitted.
  slider.slider()->setValue(5);
  ASSERT_EQ(moved.count(), 1);
  EXPECT_DOUBLE_EQ(moved.at(0).at(0).toDouble(), 1.5);

  DropDownField drop("Font", "font_download", {{"Georgia", "Georgia"}, {"Arial", "Arial"}});
  QSignalSpy chosen(&drop, &DropDownField::chosen);
  drop.setCurrentValue("Arial");
  EXPECT_EQ(drop.currentText(), "Arial");
  // A stored value that is not among the entries clears the selection; leaving "Arial" on show
  // would name the wrong font.
  drop.setCurrentValue("Merriweather");
  EXPECT_EQ(drop.comboBox()->currentIndex(), -1);
  EXPECT_FALSE(drop.currentValue().isValid());
  EXPECT_EQ(chosen.count(), 0);
  // QComboBox emits activated only for a user's choice, not for a change made in code, so emitting
  // it by hand stands for a pick from the list.
  drop.comboBox()->activated(0);
  EXPECT_EQ(chosen.count(), 1);

  SegmentedButton segments({{"A", "code"}, {"B", "science"}}, 0);
  QSignalSpy changed(&segments, &SegmentedButton::selectionChanged);
  segments.show();
  // Segment 0 is already selected, so this click changes nothing and must not emit.
  QTest::mouseClick(segments.segment(0), Qt::LeftButton);
  EXPECT_EQ(segments.selectedIndex(), 0);
  EXPECT_EQ(changed.count(), 0);
  segments.setSelectedIndex(1);
  EXPECT_EQ(changed.count(), 0);
  // The same click is a real change now, because the setter has moved the selection to segment 1.
  QTest::mouseClick(segments.segment(0), Qt::LeftButton);
  EXPECT_EQ(changed.count(), 1);

  DenseTextField field("Find", "search", "hint");
  field.setErrorText("Invalid regex");
  EXPECT_EQ(field.errorText(), "Invalid regex");
  field.setErrorText({});
  EXPECT_EQ(field.errorText(), "");
}

TEST(FormControls, StepperOpensOneStepAndCarriesTheControls) {
  VerticalStepper stepper;
  auto* first = new QWidget;
  auto* second = new QWidget;
  stepper.addStep("One", "first", first);
  stepper.addStep("Two", {}, second);
  auto* controls = new QWidget;
  stepper.setControls(controls);
  stepper.show();
  QSignalSpy tapped(&stepper, &VerticalStepper::stepTapped);
  // A header click only reports its index. The open step stays as it is until the owner calls
  // setCurrentStep().
  QTest::mouseClick(stepper.header(1), Qt::LeftButton);
  ASSERT_EQ(tapped.count(), 1);
  EXPECT_EQ(tapped.at(0).at(0).toInt(), 1);
  EXPECT_EQ(stepper.currentStep(), 0);  // the owner decides
  EXPECT_TRUE(first->isVisible());
  stepper.setCurrentStep(1);
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(second->isVisible());
  // The controls travel with the open step: they now sit in the same container as the second
  // step's content.
  EXPECT_TRUE(second->parentWidget()->isAncestorOf(controls));
  // The title and subtitle are joined into one name for assistive tools.
  EXPECT_EQ(stepper.header(0)->accessibleName(), "One, first");
}

TEST(FormControls, FlowLayoutWraps) {
  QWidget host;
  auto* flow = new FlowLayout(&host, 8, 8);
  std::vector<ChoiceChip*> chips;
  for (const char* label : {"Alpha", "Beta", "Gamma", "Delta"}) {
    chips.push_back(new ChoiceChip(label, {}, &host));
    flow->addWidget(chips.back());
  }
  // Wide enough for the four chips side by side, so the height is that of a single chip.
  const int oneRow = flow->heightForWidth(2000);
  EXPECT_EQ(oneRow, chips[0]->sizeHint().height());
  // Just 4 pixels more than the first chip needs, which forces the chips to wrap. Four rows are
  // higher than three times oneRow, even before the gaps are counted.
  const int narrow = chips[0]->sizeHint().width() + 4;
  EXPECT_GT(flow->heightForWidth(narrow), 3 * oneRow);

  // The height at a width is kept between passes, and follows each change of the items.
  const int fourRows = flow->heightForWidth(narrow);
  flow->addWidget(new ChoiceChip(QStringLiteral("Epsilon"), {}, &host));
  EXPECT_GT(flow->heightForWidth(narrow), fourRows);
  // takeAt() hands the layout item to the caller, who must delete it. The chip itself remains a
  // child of host, but the layout must stop counting it.
  delete flow->takeAt(flow->count() - 1);
  EXPECT_EQ(flow->heightForWidth(narrow), fourRows);
  host.show();
  // A hidden chip gives up its row, and showing it again takes the row back.
  chips[3]->hide();
  EXPECT_LT(flow->heightForWidth(narrow), fourRows);
  chips[3]->show();
  EXPECT_EQ(flow->heightForWidth(narrow), fourRows);
  chips[0]->setText(QStringLiteral("Alpha, much longer than the width now"));
  // Announces the changed size hint to the layout, whose minimum width must now cover the longer
  // chip.
  chips[0]->updateGeometry();
  EXPECT_GE(flow->minimumSize().width(), chips[0]->sizeHint().width());
}

// A labelled drop-down is drawn like a text field in the look on screen, and
// follows a switch of look without being rebuilt.
TEST(FormControls, DropDownWearsTheFieldLookInEachTheme) {
  // The application palette is shared by the whole process, so it is put back at the end for the
  // tests that follow.
  const QPalette saved = QApplication::palette();
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* field = new DropDownField("Rarity", {}, {{"Common", 1}, {"Rare", 2}}, &page);
  column->addWidget(field);
  page.resize(240, 80);
  page.show();
  auto* combo = qobject_cast<FieldComboBox*>(field->comboBox());
  ASSERT_NE(combo, nullptr);
  for (const ThemeData& theme : {AppTheme::lightTheme(), AppTheme::darkTheme(), AppTheme::sepiaTheme()}) {
    SCOPED_TRACE(theme.colorScheme.surface.name().toStdString());
    QApplication::setPalette(toPalette(theme));
    QApplication::processEvents();  // the refresh comes after the change has reached every child
    const QImage image = combo->grab().toImage();
    // Inside the border, left of the text: the field's own fill.
    EXPECT_EQ(image.pixelColor(6, image.height() / 2).rgb(), theme.inputDecorationTheme.fillColor.rgb());
  }
  QApplication::setPalette(saved);
}

}  // namespace
}  // namespace tellwick
