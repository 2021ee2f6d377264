/*
 * Turns a failure message into a snack bar at error level through showAppSnackBar. Where an error
 * is passed, its text goes to the log and the bar shows only the message. A reportable bar adds an
 * action that chooses its handler when pressed.
 */
#include "core/utils/app_error_snack_bar.h"

#include "core/errors/error_sanitizer.h"
#include "platform/log/debug_log.h"

namespace tellwick {

namespace {
// A static inside a function is built on first use, so the handler can be set during start-up
// whatever the order of initialisation.
ReportErrorHandler& defaultReportHandler() {
  static ReportErrorHandler handler;
  return handler;
}
}  // namespace

void setDefaultReportErrorHandler(ReportErrorHandler handler) { defaultReportHandler() = std::move(handler); }

QString errorSnackBarText(const QString& message) { return message + QStringLiteral(". Please try again."); }

QPointer<AppSnackBar> showAppErrorSnackBar(QWidget* host, const ErrorInfo& error, const QString& message) {
  logDebug(QStringLiteral("%1: %2").arg(message, error.text));
  return showAppErrorSnackBar(host, message);
}

QPointer<AppSnackBar> showAppErrorSnackBar(QWidget* host, const QString& message) {
  return showAppSnackBar(host, errorSnackBarText(message), SnackBarLevel::error, std::chrono::seconds(4),
                         /*showCloseIcon=*/true);
}

QPointer<AppSnackBar> showReportableErrorSnackBar(QWidget* host, const ErrorInfo& error, const QString& message,
                                                  ReportErrorHandler onReport) {
  // Logged before the host is checked, so the failure is on record even when no bar can be shown.
  logDebug(QStringLiteral("%1: %2").arg(message, error.text));
  if (!host) return {};
  QPointer<QWidget> window(host->window());
  // Without a handler of its own the bar takes the application's at the press.
  SnackBarAction report{QStringLiteral("Report"), [window, message, onReport = std::move(onReport)] {
                          const ReportErrorHandler& handler = onReport ? onReport : defaultReportHandler();
                          if (handler && window) handler(window, message);
                        }};
  return showAppSnackBar(host, errorSnackBarText(message), SnackBarLevel::error, std::chrono::seconds(6),
                         /*showCloseIcon=*/true, std::move(report));
}

}  // namespace tellwick
