#pragma once

// The failure message bar: "<message>. Please try again." in the error
// colours for 4 seconds, with the close icon and no action.

#include <QPointer>
#include <QString>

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

}  // namespace tellwick
