#pragma once

// The pieces the export progress dialogs share: the state icons, the tinted
// panels, plain-text labels, the row of actions and the modal layer they open on.

#include <QString>

class QColor;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tellwick {
struct ColorScheme;
struct TextStyle;
struct ThemeData;
class ModalLayer;
}  // namespace tellwick

namespace tellwick::exporting {

// The progress bar's range: a progress of 0 to 1 in thousandths.
inline constexpr int kProgressBarSteps = 1000;

// A 24-pixel icon in `color`.
QLabel* progressIcon(const QString& name, const QColor& color, QWidget* parent);
// A panel named `name` with rounded corners in `background`.
QWidget* progressBox(const QString& name, const QColor& background, QWidget* parent);
// A word-wrapped label that never reads its text as markup.
QLabel* plainLabel(const TextStyle& style, QWidget* parent, bool bold = false);

// What both dialogs show of a run: the title, the status row (the phase's
// 24-pixel icon, 12 pixels, the status text), the progress bar, and the
// panels of the saved file and of the failure.
struct ProgressDialogWidgets {
  QLabel* title = nullptr;
  QWidget* spinner = nullptr;
  QLabel* successIcon = nullptr;
  QLabel* errorIcon = nullptr;
  QLabel* status = nullptr;
  QProgressBar* progress = nullptr;
  QWidget* savedBox = nullptr;
  QLabel* savedHeading = nullptr;
  QLabel* savedPath = nullptr;
  QWidget* errorBox = nullptr;
  QLabel* errorText = nullptr;
};
// Adds the title, the status row and the progress bar to `column` (24-pixel
// margins); the two panels are made on `owner` for the caller to place.
ProgressDialogWidgets buildProgressDialog(QWidget* owner, QVBoxLayout* column, const ThemeData& theme);

// The row of actions below a 24-pixel gap, at the right: Cancel and Close as
// text buttons, then Retry and the dialog's own last action (`finishText`)
// filled, made on `owner` in that order.
struct ProgressDialogActions {
  QPushButton* cancel = nullptr;
  QPushButton* close = nullptr;
  QPushButton* retry = nullptr;
  QPushButton* finish = nullptr;
};
ProgressDialogActions addProgressActions(QWidget* owner, QVBoxLayout* column, const QString& finishText,
                                         const ColorScheme& scheme);

// Centred over the window holding `context`, on the window's modal layer,
// sized by the window's dialog widths; a press beside it and Escape leave it
// open. The caller connects the dialog's close to the layer's finish.
ModalLayer* openProgressLayer(QWidget* context, QWidget* dialog, const ThemeData& theme);

}  // namespace tellwick::exporting
