/*
 * Shows an error snack bar with a Report button on a real window, then clicks the button and
 * checks what its handler receives. The same message takes three forms: the bar adds a request to
 * try again, the log adds the error's detail, and the handler gets it bare.
 */
#include "core/utils/app_error_snack_bar.h"

#include <QAbstractButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/errors/error_sanitizer.h"
#include "platform/log/debug_log.h"

namespace tellwick {
namespace {

TEST(ReportableErrorSnackBarTest, ShowsAReportActionThatHandsOverTheMessage) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  // Capturing has to begin before the bar is shown, since showing it writes the log entry.
  LogCapture log;
  QWidget* reportedFrom = nullptr;
  QString reported;
  QPointer<AppSnackBar> bar = showReportableErrorSnackBar(
      &window, ErrorInfo(QStringLiteral("disk full")), QStringLiteral("Failed to import file"),
      [&](QWidget* context, const QString& message) {
        reportedFrom = context;
        reported = message;
      });
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->text(), QStringLiteral("Failed to import file. Please try again."));
  EXPECT_EQ(bar->level(), SnackBarLevel::error);
  EXPECT_NE(bar->closeButton(), nullptr);
  ASSERT_NE(bar->actionButton(), nullptr);
  EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("Report"));
  EXPECT_TRUE(log.contains(QStringLiteral("Failed to import file: disk full")));
  // A bar with an action waits for the user rather than for a timer.
  for (const QTimer* timer : bar->findChildren<QTimer*>()) EXPECT_FALSE(timer->isActive());

  QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
  EXPECT_EQ(reported, QStringLiteral("Failed to import file"));
  EXPECT_EQ(reportedFrom, &window);
  // Using the action also dismisses the bar.
  EXPECT_FALSE(bar->isVisible());
}

}  // namespace
}  // namespace tellwick
