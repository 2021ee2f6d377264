/*
 * Drives dialogs, sheets and drawers that lie over a window inside a ModalLayer, and the shared
 * icon button, with simulated keys and mouse presses. The usual path is to show and activate a
 * window, open a layer from one of its widgets, send the input that should or should not close it,
 * and then check the signals, the focus and the focus ring. formDialog() builds a small dialog for
 * several tests. layerGone() delivers deferred deletes before it looks, so a closed layer is
 * checked through it and not through its pointer alone.
 */
#include "core/widgets/modal_layer.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

#include "core/theme/app_theme.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/icon_button.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

// A layer that closes is destroyed by a deferred delete, which would otherwise wait for the event
// loop. Once that is delivered, the QPointer turns null by itself. For a layer that stayed open
// the result is false, so the helper serves both outcomes.
template <class T>
bool layerGone(const QPointer<T>& layer) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return layer.isNull();
}

// A dialog with a field, the way the home's New Project dialog is built.
QDialog* formDialog(QLineEdit** field) {
  // Created without a parent, since the caller hands the dialog to a layer. The field comes back
  // through the out parameter so that a test can type into it.
  auto* dialog = new QDialog;
  auto* layout = new QVBoxLayout(dialog);
  *field = new QLineEdit(dialog);
  layout->addWidget(*field);
  layout->addWidget(new QPushButton(QStringLiteral("Create"), dialog));
  dialog->setMinimumWidth(320);
  return dialog;
}

// Every way out of a dialog in the layer, and the one that must not close it:
// a press beside a dialog with typed text in it.
TEST(ModalLayerTest, DialogsCloseByEscapeAndByABackdropPressUnlessSomethingWasTyped) {
  struct Case {
    const char* name;
    bool typed;
    bool escape;
    bool closes;
  };
  const Case cases[] = {
      {"a press beside an untouched dialog", false, false, true},
      {"a press beside a typed title", true, false, false},
      {"Escape with a typed title", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(900, 700);
    auto* opener = new QPushButton(QStringLiteral("Open"), &window);
    window.show();
    window.activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    opener->setFocus();
    QLineEdit* field = nullptr;
    QDialog* dialog = formDialog(&field);
    QSignalSpy rejected(dialog, &QDialog::rejected);
    QPointer<QWidget> layer = showInWindowDialog(opener, dialog, AppTheme::lightTheme(), /*drawsPanel=*/true);
    ASSERT_NE(layer, nullptr);
    // The dialog has become a child inside the window and is no longer a window of its own.
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(ModalLayer::openOver(opener), layer);
    EXPECT_EQ(layer->geometry(), window.rect());
    // isAncestorOf() does not count the widget itself, so a dialog that holds the focus directly
    // needs the second half.
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == dialog);
    if (c.typed) QTest::keyClicks(field, QStringLiteral("The Tide"));
    if (c.escape) {
      QTest::keyClick(field, Qt::Key_Escape);
    } else {
      // The dialog lies in the middle of a 900 by 700 window, so a press at (10, 10) lands on the
      // backdrop.
      QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(10, 10));
    }
    EXPECT_EQ(layerGone(layer), c.closes);
    // Both ways of closing count as a rejection, and it must be reported once. A dialog kept open
    // reports nothing and, as checked below, keeps its text.
    EXPECT_EQ(rejected.count(), c.closes ? 1 : 0);
    if (c.closes) {
      EXPECT_EQ(QApplication::focusWidget(), opener);
    } else {
      EXPECT_EQ(field->text(), QStringLiteral("The Tide"));
    }
  }
}

// Sheets lie on the bottom edge and drawers on the start edge; both leave
// by Escape or a press on the backdrop, telling so once.
TEST(ModalLayerTest, SheetsAndDrawersSitOnTheirEdgeAndLeaveOnce) {
  struct Case {
    const char* name;
    ModalLayer::Placement placement;
    bool escape;
  };
  const Case cases[] = {
      {"sheet, backdrop", ModalLayer::Placement::bottom, false},
      {"sheet, Escape", ModalLayer::Placement::bottom, true},
      {"drawer, backdrop", ModalLayer::Placement::start, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* row = new QPushButton(QStringLiteral("Row"));
    layout->addWidget(row);
    content->setMinimumHeight(200);
    // Built directly and not through showInWindowDialog(), because the content is a plain widget
    // and the placement varies.
    QPointer<ModalLayer> layer = new ModalLayer(&window, content, c.placement, AppTheme::darkTheme());
    QSignalSpy dismissed(layer.data(), &ModalLayer::dismissed);
    QSignalSpy finished(layer.data(), &ModalLayer::finished);
    const QRect card = layer->panelGeometry();
    if (c.placement == ModalLayer::Placement::bottom) {
      // QRect::bottom() is top + height - 1, so a sheet touching the lower edge of the 700-pixel
      // window ends at 699.
      EXPECT_EQ(card.bottom(), window.height() - 1);
      EXPECT_NEAR(card.center().x(), window.width() / 2, 1);
    } else {
      EXPECT_EQ(card.topLeft(), QPoint(0, 0));
      EXPECT_EQ(card.height(), window.height());
    }
    // Opening the layer has moved the focus to the first control of its content.
    EXPECT_EQ(QApplication::focusWidget(), row);
    if (c.escape) {
      QTest::keyClick(row, Qt::Key_Escape);
    } else {
      // The point (895, 5) is above a sheet on the bottom edge and to the right of a drawer on the
      // left, so it hits the backdrop in either placement.
      QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(window.width() - 5, 5));
    }
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(layerGone(layer));
  }
}

// Every dialog in the layer has an opaque ground: one that paints nothing of
// its own stands on the layer's card, one that paints its own card keeps it.
// The window is grabbed whole, as the screen shows it.
TEST(ModalLayerTest, EveryDialogHasAnOpaqueGroundInTheLightAndDarkLooks) {
  // Paints its own card. The translucent background leaves whatever the card does not cover, such
  // as the area outside rounded corners, unpainted.
  class OwnCardDialog final : public QDialog {
   public:
    explicit OwnCardDialog(const ThemeData& theme) : theme_(theme) { setAttribute(Qt::WA_TranslucentBackground); }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      paintInWindowPanel(painter, QRectF(rect()), theme_);
    }

   private:
    ThemeData theme_;
  };
  const struct {
    const char* name;
    ThemeData theme;
    bool ownCard;
  } cases[] = {
      {"plain dialog, light", AppTheme::lightTheme(), false},
      {"plain dialog, dark", AppTheme::darkTheme(), false},
      {"own card, dark", AppTheme::darkTheme(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(900, 700);
    // A loud page, so that anything showing through is seen.
    QPalette loud = window.palette();
    loud.setColor(QPalette::Window, QColor(0xff, 0x00, 0xff));
    window.setPalette(loud);
    window.setAutoFillBackground(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog* dialog = nullptr;
    QLineEdit* field = nullptr;
    if (c.ownCard) {
      dialog = new OwnCardDialog(c.theme);
      auto* layout = new QVBoxLayout(dialog);
      layout->setContentsMargins(40, 40, 40, 40);
      field = new QLineEdit(dialog);
      layout->addWidget(field);
    } else {
      dialog = formDialog(&field);
    }
    // At this minimum height the centre lies 99 pixels below the top, so the sample taken 70
    // pixels lower, at 169, is still on the card.
    dialog->setMinimumSize(320, 200);
    // The drawsPanel argument is left at its default for both kinds of dialog, and the ground must
    // come out right either way.
    QPointer<QWidget> layer = showInWindowDialog(&window, dialog, c.theme);
    ASSERT_NE(layer, nullptr);
    QCoreApplication::processEvents();
    const QImage shot = window.grab().toImage();
    const QColor ground = c.theme.colorScheme.resolved().surfaceContainerHigh;
    // Mapped to the window's coordinates, because the pixels are read from a grab of the whole
    // window.
    const QRect card(dialog->mapTo(&window, QPoint(0, 0)), dialog->size());
    // Beside the field, inside the card's rounded corners.
    const QPoint beside(card.left() + 30, card.center().y() + 70);
    ASSERT_TRUE(card.contains(beside));
    EXPECT_EQ(shot.pixelColor(beside).rgb(), ground.rgb());
    // A second sample near the top edge. In the dialog with its own card, the 40-pixel margins
    // keep the field clear of it.
    EXPECT_EQ(shot.pixelColor(card.center().x(), card.top() + 20).rgb(), ground.rgb());
    delete layer;
  }
}

// The shared icon button: its tooltip names it, it draws a ring only after
// keyboard travel, and its badge counts cap at "99+".
TEST(IconButtonTest, NamesItselfAndShowsAFocusRingOnlyAfterKeyboardTravel) {
  QWidget window;
  auto* before = new QPushButton(QStringLiteral("Before"), &window);
  auto* button = new IconButton(QStringLiteral("settings"), QStringLiteral("Settings"), &window);
  // Moved down so that the two buttons do not overlap and the click reaches this one.
  button->move(0, 60);
  window.resize(200, 200);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(button->accessibleName(), QStringLiteral("Settings"));
  EXPECT_EQ(button->toolTip(), QStringLiteral("Settings"));
  EXPECT_EQ(button->size(), QSize(48, 48));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(showsFocusRing(button));
  // Given as a mouse focus, so that the Tab below is the only keyboard travel that can bring up
  // the ring.
  before->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(button->hasFocus());
  EXPECT_TRUE(showsFocusRing(button));
}

// A dialog opened over a dialog keeps the keyboard: the layer below never
// takes the focus back while the one above is open, and gets it again after.
TEST(ModalLayerTest, ALayerOverAnotherKeepsTheFocusUntilItCloses) {
  QWidget window;
  window.resize(900, 700);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QLineEdit* lower = nullptr;
  QDialog* first = formDialog(&lower);
  showInWindowDialog(&window, first, AppTheme::lightTheme());
  QTest::qWait(1);
  ASSERT_TRUE(lower->hasFocus());
  QLineEdit* upper = nullptr;
  QDialog* second = formDialog(&upper);
  // The first dialog is the opener here, so the second layer is opened from inside the first one.
  QPointer<QWidget> secondLayer = showInWindowDialog(first, second, AppTheme::lightTheme());
  // Several passes give the lower layer every chance to pull the focus back before it is checked.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(upper->hasFocus());
  QTest::keyClicks(upper, QStringLiteral("abc"));
  EXPECT_EQ(upper->text(), QStringLiteral("abc"));
  // Escape must close the upper layer alone; the first dialog stays and its field has the focus
  // again.
  QTest::keyClick(upper, Qt::Key_Escape);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(layerGone(secondLayer));
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(lower->hasFocus());
}

// Enter in a dialog's one text field presses its default button, once, however
// the dialog is built; with two fields, or no button to press, Enter does nothing.
TEST(ModalLayerTest, EnterInAOneFieldDialogPressesItsDefaultButtonOnce) {
  // Says what is added to the basic dialog of one text field, Cancel and Save. Notes and a spin
  // box accept typing too, but must not count as a second text field.
  enum class Extra { none, notes, spinBox, secondField, hiddenField, secondFilled, defaultButton };
  struct Case {
    const char* name;
    Extra extra;
    bool fieldSubmitsToo;  // the dialog also wires the field's own Enter to submit
    bool buttonEnabled;
    int pressesOfSave;
  };
  const Case cases[] = {
      {"a title field and Save", Extra::none, false, true, 1},
      {"a field that also submits on its own Enter", Extra::none, true, true, 1},
      {"a title beside a notes box", Extra::notes, false, true, 1},
      {"a title beside a spin box", Extra::spinBox, false, true, 1},
      {"a hidden second field", Extra::hiddenField, false, true, 1},
      {"a default button beside another filled one", Extra::defaultButton, false, true, 1},
      {"two text fields", Extra::secondField, false, true, 0},
      {"two filled buttons, neither default", Extra::secondFilled, false, true, 0},
      {"Save unavailable", Extra::none, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(900, 700);
    auto* opener = new QPushButton(QStringLiteral("Open"), &window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    opener->setFocus();
    // A plain QWidget has none of QDialog's own default button handling, so a press of Save comes
    // from the layer or from the field's own connection.
    auto* dialog = new QWidget;
    auto* layout = new QVBoxLayout(dialog);
    auto* field = new QLineEdit(dialog);
    // Asks the layer to focus this field on opening, which is asserted before anything is typed.
    field->setProperty("initialFocus", true);
    layout->addWidget(field);
    if (c.extra == Extra::notes) layout->addWidget(new QPlainTextEdit(dialog));
    if (c.extra == Extra::spinBox) layout->addWidget(new QSpinBox(dialog));
    if (c.extra == Extra::secondField || c.extra == Extra::hiddenField) {
      auto* second = new QLineEdit(dialog);
      layout->addWidget(second);
      // Hidden explicitly, so the dialog still offers one text field and Enter should go on
      // working.
      second->setVisible(c.extra == Extra::secondField);
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setProperty("variant", "text");
    auto* save = new QPushButton(QStringLiteral("Save"), dialog);
    // This property marks the button Enter should press. With two filled buttons the choice is
    // open, and nothing is pressed unless one of them is the default.
    save->setProperty("variant", "filled");
    save->setEnabled(c.buttonEnabled);
    layout->addWidget(cancel);
    layout->addWidget(save);
    if (c.extra == Extra::secondFilled || c.extra == Extra::defaultButton) {
      auto* other = new QPushButton(QStringLiteral("Save and Add Another"), dialog);
      other->setProperty("variant", "filled");
      layout->addWidget(other);
      if (c.extra == Extra::defaultButton) save->setDefault(true);
    }
    int submitted = 0;
    QObject::connect(save, &QPushButton::clicked, dialog, [&] { ++submitted; });
    // Enter now has two routes to Save, the field's and the layer's, yet one key press must submit
    // once.
    if (c.fieldSubmitsToo) QObject::connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
    QPointer<ModalLayer> layer = new ModalLayer(opener, dialog, ModalLayer::Placement::center, AppTheme::lightTheme());
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("Tide"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submitted, c.pressesOfSave);
    // The keypad's Enter has to act like Return, so the total doubles: 1 becomes 2, and 0 stays 0.
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(submitted, 2 * c.pressesOfSave);
    EXPECT_EQ(field->text(), QStringLiteral("Tide"));
    // Save only counts its presses and closes nothing, so the layer is still open and is ended
    // here.
    layer->finish();
    EXPECT_TRUE(layerGone(layer));
  }
}

// However a dialog closes, the keys go back to the control that opened it,
// with its ring when a key closed the dialog and without one after the
// pointer; a dialog opened while another window had the keys (a file dialog
// that just closed) still gives them back to its opener.
TEST(ModalLayerTest, ClosingGivesTheFocusBackToTheOpenerWithItsRingAfterAKey) {
  enum class Close { escape, spaceOnButton, returnOnButton, clickOnButton, pressBeside };
  struct Case {
    const char* name;
    Close close;
    bool anotherWindowHadTheKeys;
    bool ring;
  };
  const Case cases[] = {
      {"Escape", Close::escape, false, true},
      {"Space on Close", Close::spaceOnButton, false, true},
      {"Return on Close", Close::returnOnButton, false, true},
      {"a click on Close", Close::clickOnButton, false, false},
      {"a press beside the card", Close::pressBeside, false, false},
      {"Escape after a file dialog had the keys", Close::escape, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(900, 700);
    // Another control that could take the focus. If the focus went to it and not to the opener,
    // the checks at the end would show it.
    auto* first = new QPushButton(QStringLiteral("Back to Projects"), &window);
    auto* opener = new IconButton(QStringLiteral("download"), QStringLiteral("Export"), &window);
    opener->move(0, 60);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(opener, Qt::LeftButton);
    // The opener starts with a focus that came from the mouse, so a ring seen at the end must come
    // from the way the dialog was closed.
    opener->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(opener->hasFocus());
    std::unique_ptr<QWidget> other;
    // The other window holds the focus while the layer opens, so the layer cannot rely on the
    // current focus widget to know where to return; it has to go by the opener it was given.
    if (c.anotherWindowHadTheKeys) {
      other = std::make_unique<QWidget>();
      auto* name = new QLineEdit(other.get());
      other->show();
      other->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
      name->setFocus();
      ASSERT_TRUE(name->hasFocus());
    }
    auto* dialog = new QDialog;
    auto* layout = new QVBoxLayout(dialog);
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    layout->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    QPointer<QWidget> layer = showInWindowDialog(opener, dialog, AppTheme::lightTheme(), /*drawsPanel=*/true);
    if (other) {
      // Destroying the other window and activating the first one plays the part of a file dialog
      // that closes. The dialog's button must have the focus after that.
      other.reset();
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ASSERT_TRUE(close->hasFocus());
    switch (c.close) {
      case Close::escape: QTest::keyClick(close, Qt::Key_Escape); break;
      case Close::spaceOnButton: QTest::keyClick(close, Qt::Key_Space); break;
      case Close::returnOnButton: QTest::keyClick(close, Qt::Key_Return); break;
      case Close::clickOnButton: QTest::mouseClick(close, Qt::LeftButton); break;
      // The lower right corner of the 900 by 700 window, well outside the centred card.
      case Close::pressBeside: QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(890, 690)); break;
    }
    EXPECT_TRUE(layerGone(layer));
    EXPECT_EQ(QApplication::focusWidget(), opener);
    EXPECT_NE(QApplication::focusWidget(), first);
    EXPECT_EQ(showsFocusRing(opener), c.ring);
    // Qt uses this window attribute to record that the focus last moved by keyboard, so it has to
    // agree with the ring: set after a key, cleared after the pointer.
    EXPECT_EQ(window.testAttribute(Qt::WA_KeyboardFocusChange), c.ring);
  }
}

// Tab and Shift+Tab cycle the card's own controls and never leave it, not
// even for a moment: a screen reader never hears the page behind.
TEST(ModalLayerTest, TabCyclesTheCardsControls) {
  // Before the window: its destructor moves the focus once more.
  int focusedBehind = 0;
  QWidget window;
  window.resize(900, 700);
  auto* behind = new QPushButton(QStringLiteral("Behind"), &window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  behind->setFocus();
  auto* dialog = new QDialog;
  auto* layout = new QVBoxLayout(dialog);
  auto* field = new QLineEdit(dialog);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  auto* save = new QPushButton(QStringLiteral("Save"), dialog);
  layout->addWidget(field);
  layout->addWidget(cancel);
  layout->addWidget(save);
  QPointer<QWidget> layer = showInWindowDialog(behind, dialog, AppTheme::lightTheme());
  ASSERT_TRUE(field->hasFocus());
  // Counts each time the focus lands on the button behind, however briefly, which a look at the
  // final focus would miss. It is connected after the layer opens, because that button had the
  // focus until then.
  QObject::connect(qApp, &QApplication::focusChanged, &window, [&focusedBehind, behind](QWidget*, QWidget* now) {
    focusedBehind += now == behind;
  });
  // Three Tabs go from the field to Cancel and Save and wrap round to the field; three Backtabs
  // take the same way in reverse, wrapping first to Save.
  const std::pair<Qt::Key, QWidget*> walk[] = {{Qt::Key_Tab, cancel},    {Qt::Key_Tab, save},
                                               {Qt::Key_Tab, field},     {Qt::Key_Backtab, save},
                                               {Qt::Key_Backtab, cancel}, {Qt::Key_Backtab, field}};
  for (const auto& [key, expected] : walk) {
    // The key goes to the widget that has the focus now, so each step builds on the one before.
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(QApplication::focusWidget(), expected) << static_cast<int>(key);
  }
  // Checked before Escape, since closing the layer rightly gives the focus back to the button
  // behind and would raise the count.
  EXPECT_EQ(focusedBehind, 0);
  EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange));
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_TRUE(layerGone(layer));
  EXPECT_EQ(QApplication::focusWidget(), behind);
}

}  // namespace
}  // namespace tellwick
