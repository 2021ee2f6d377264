#pragma once

// The window's own modal layer for dialogs: a dimmed backdrop over the whole
// window and the dialog centred on it. A press on the backdrop rejects the
// dialog while nothing has been typed into it (a modal top-level dialog
// would never see that press), Escape rejects it (QDialog), and the layer
// goes once the dialog has finished, handing the focus back.

class QDialog;
class QPainter;
class QRectF;
class QWidget;

namespace tellwick {

struct ThemeData;

// Shows `dialog` over the window holding `context`. The layer draws the
// rounded card behind it unless the dialog is translucent, which says it
// paints its own card (see paintInWindowPanel); `drawsPanel` draws it anyway.
// Returns the layer; it deletes itself and the dialog.
QWidget* showInWindowDialog(QWidget* context, QDialog* dialog, const ThemeData& theme, bool drawsPanel = false);

// The rounded card of a dialog in the layer: the theme's high container
// colour, radius 28, an outline in the e-ink looks.
void paintInWindowPanel(QPainter& painter, const QRectF& rect, const ThemeData& theme);

}  // namespace tellwick
