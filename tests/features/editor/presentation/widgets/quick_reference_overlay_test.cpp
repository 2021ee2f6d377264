#include "features/editor/presentation/widgets/quick_reference_overlay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tellwick::editing {
namespace {

void referenceMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
  const QPointF global = widget->mapToGlobal(QPointF(local));
  QMouseEvent event(type, QPointF(local), global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// A drag from `from` by `by`, pressed, moved and released on one widget.
void referenceDrag(QWidget* widget, QPoint from, QPoint by) {
  referenceMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
  referenceMouse(widget, QEvent::MouseMove, from + by, Qt::LeftButton);
  referenceMouse(widget, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

class QuickReferenceOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    overlay = std::make_unique<QuickReferenceOverlay>(
        cubit, [](const QuickReferenceDescriptor& d, QWidget* parent) {
          auto* reader = new QLabel(QString::fromStdString(d.content), parent);
          reader->setObjectName("reader");
          return reader;
        });
    overlay->resize(1000, 800);
    overlay->setContent(new QLabel("editor area"));
    overlay->show();
  }
  std::shared_ptr<QuickReferenceCubit> cubit = std::make_shared<QuickReferenceCubit>();
  std::unique_ptr<QuickReferenceOverlay> overlay;
};

TEST_F(QuickReferenceOverlayTest, PanelsShowTheirDocumentAndFollowTheBarTheGripAndClose) {
  cubit->openPanel("Kara's notes", "a", "Kara");
  cubit->openPanel("Rules", "b", "Rules");
  ASSERT_EQ(overlay->panelCount(), 2);
  QuickReferencePanel* first = overlay->panel("a");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->titleLabel()->text(), "Kara");
  EXPECT_EQ(qobject_cast<QLabel*>(first->body())->text(), "Kara's notes");
  EXPECT_EQ(first->geometry(), QRect(100, 100, 400, 300));

  referenceDrag(first->bar(), QPoint(20, 5), QPoint(40, 25));
  EXPECT_EQ(cubit->state().panels[0].position, QPointF(140, 125));
  EXPECT_EQ(first->pos(), QPoint(140, 125));
  // The press raised it above the second panel.
  EXPECT_GT(cubit->state().panels[0].zOrder, cubit->state().panels[1].zOrder);

  referenceDrag(first->grip(), QPoint(5, 5), QPoint(60, -50));
  EXPECT_EQ(first->size(), QSize(460, 250));

  first->lockButton()->click();
  EXPECT_TRUE(cubit->state().panels[0].isEditable);

  overlay->panel("b")->closeButton()->click();
  EXPECT_EQ(overlay->panelCount(), 1);
  EXPECT_EQ(cubit->state().panels.size(), 1u);
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace tellwick::editing
