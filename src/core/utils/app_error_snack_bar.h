#pragma once

// The failure message bars: "<message>. Please try again." in the error
// colours with the close icon; the plain one for 4 seconds without an action,
// the reportable one with a "Report" action.

#include <QPointer>
#include <QString>
#include <functional>

#include "core/utils/app_snack_bar.h"

namespace tellwick {

struct ErrorInfo;

// "<message>. Please try again."
QString errorSnackBarText(const QString& message);

// Logs "<message>: <error>" (through the log's redaction step), then shows
// the bar.
QPointer<AppSnackBar> showAppErrorSnackBar(QWidget* host, const ErrorInfo& error, const QString& message);
// Without an error nothing is logged.
QPointer<AppSnackBar> showAppErrorSnackBar(QWidget* host, const QString& message);

// Opens the feedback sheet with `message` filled in as a bug report;
// `context` is the window the bar was shown in.
using ReportErrorHandler = std::function<void(QWidget* context, const QString& message)>;

// What "Report" does when a caller gives no handler of its own: the
// composition root opens the feedback sheet. Unset, "Report" does nothing.
void setDefaultReportErrorHandler(ReportErrorHandler handler);

// A failure the user can report: logs "<message>: <error>", then shows
// "<message>. Please try again." in the error colours with a "Report" action
// that calls `onReport`. The bar stays until it is acted on or closed; the
// duration of 6 seconds applies should the action go.
QPointer<AppSnackBar> showReportableErrorSnackBar(QWidget* host, const ErrorInfo& error, const QString& message,
                                                  ReportErrorHandler onReport);

}  // namespace tellwick
