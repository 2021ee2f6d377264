#pragma once

// The feedback sheet as the rest of the application opens it: from the
// project shell, the settings screen and every reportable failure's "Report".

#include <QString>

#include <optional>

#include "features/feedback/domain/feedback_entry.h"

class QWidget;

namespace tellwick {

void openFeedbackSheet(QWidget* context, const QString& prefillMessage = {},
                       std::optional<feedback::FeedbackCategory> prefillCategory = std::nullopt);
// "Report" on a reportable failure opens the sheet as a bug report holding the failure's text.
void installFeedbackReporting();

}  // namespace tellwick
