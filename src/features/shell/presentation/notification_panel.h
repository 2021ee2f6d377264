#pragma once

// The sheet of notifications the shell opens from its bell, its overflow
// menu and its drawer: at most 480 high and as wide as a dialog may be.

#include <QPointer>
#include <QString>

#include <functional>

#include "core/theme/theme_data.h"

class QWidget;

namespace tellwick::projects {

class ModalOverlay;

using NotificationListFactory = std::function<QWidget*(std::function<void(const QString& documentId)> onTap)>;

// Tapping a notification closes the sheet and, when it names a document,
// runs `openDocument` with its id. Without a factory the sheet shows the
// empty list.
QPointer<ModalOverlay> showNotificationPanel(QWidget* context, const ThemeData& theme,
                                             const NotificationListFactory& listFactory,
                                             std::function<void(const QString& documentId)> openDocument);

}  // namespace tellwick::projects
