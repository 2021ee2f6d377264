#include "core/widgets/in_window_dialog.h"

#include "core/widgets/modal_layer.h"

#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>

#include <algorithm>

namespace tellwick {

namespace {

bool dialogHasTypedText(const QDialog* dialog) {
  const auto lines = dialog->findChildren<QLineEdit*>();
  if (std::any_of(lines.begin(), lines.end(), [](const QLineEdit* e) { return e->isModified(); })) return true;
  const auto texts = dialog->findChildren<QPlainTextEdit*>();
  return std::any_of(texts.begin(), texts.end(), [](const QPlainTextEdit* e) { return e->document()->isModified(); });
}

}  // namespace

QWidget* showInWindowDialog(QWidget* context, QDialog* dialog, const ThemeData& theme, bool drawsPanel) {
  if (context == nullptr || dialog == nullptr) return nullptr;
  auto* layer = new ModalLayer(context, nullptr, ModalLayer::Placement::center, theme);
  layer->setSizedByContent(true);
  // A child widget paints no ground of its own: a dialog that does not say it
  // draws its own card (a translucent one) would show the page through it.
  layer->setPanelPainted(drawsPanel || !dialog->testAttribute(Qt::WA_TranslucentBackground));
  QPointer<QDialog> guarded(dialog);
  // A press beside the dialog is a way out only while nothing typed would be lost.
  layer->setDismissGuard([guarded] { return guarded && !dialogHasTypedText(guarded); });
  QObject::connect(layer, &ModalLayer::dismissed, dialog, [guarded] {
    if (guarded) guarded->reject();
  });
  QObject::connect(dialog, &QDialog::finished, layer, &ModalLayer::finish);
  layer->setContent(dialog);
  layer->open();
  return layer;
}

void paintInWindowPanel(QPainter& painter, const QRectF& rect, const ThemeData& theme) {
  const ColorScheme s = theme.colorScheme.resolved();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  constexpr double kRadius = 28;
  painter.setBrush(s.surfaceContainerHigh);
  const bool outlined = theme.extension.isEink;
  painter.setPen(outlined ? QPen(s.outline, 2) : Qt::NoPen);
  painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), kRadius, kRadius);
  painter.restore();
}

}  // namespace tellwick
