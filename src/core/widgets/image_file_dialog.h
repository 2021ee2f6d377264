#pragma once

// The one file picker the app opens for pictures and research media: the
// app's own file dialog in the window's look (the platform's native one where
// the platform offers it), at a size whose name, size and date columns show
// whole; Qt's default is about 400 px wide and cuts them.

#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace tellwick {

// 760 x 480, kept inside the window of `context` (48 px to spare) and never
// below 360 x 320.
QSize imagePickerSize(const QWidget* context);

// The chosen file, or nothing when the writer cancels.
std::optional<QString> pickImageFile(QWidget* context, const QString& title, const QString& filter,
                                     const QString& objectName = QStringLiteral("imageFileDialog"));

}  // namespace tellwick
