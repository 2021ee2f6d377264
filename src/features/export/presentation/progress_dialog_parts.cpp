#include "features/export/presentation/progress_dialog_parts.h"

#include <QLabel>
#include <QPalette>

#include "core/theme/current_theme.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/modal_layer.h"

namespace tellwick::exporting {

QLabel* progressIcon(const QString& name, const QColor& color, QWidget* parent) {
  QLabel* icon = formIconLabel(name, 24, parent);
  QPalette palette = icon->palette();
  palette.setColor(QPalette::WindowText, color);
  icon->setPalette(palette);
  return icon;
}

QString filledButtonSheet(const ColorScheme& scheme) {
  return QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:20px;padding:8px 24px;}")
      .arg(scheme.primary.name(), scheme.onPrimary.name());
}

QString textButtonSheet(const ColorScheme& scheme) {
  return QStringLiteral("QPushButton{color:%1;border:none;padding:8px 12px;}").arg(scheme.primary.name());
}

QWidget* progressBox(const QString& name, const QColor& background, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(name);
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("QWidget#%1{background:%2;border-radius:8px;}").arg(name, background.name()));
  return box;
}

QLabel* plainLabel(const TextStyle& style, QWidget* parent, bool bold) {
  QLabel* label = styledLabel({}, style, parent, bold);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

ModalLayer* openProgressLayer(QWidget* context, QWidget* dialog, const ThemeData& theme) {
  auto* layer = new ModalLayer(context, nullptr, ModalLayer::Placement::center, theme);
  layer->setSizedByContent(true);
  applyResponsiveDialogConstraints(dialog, context);
  // A press beside the dialog never closes it.
  layer->setDismissGuard([] { return false; });
  layer->installEventFilter(dialog);
  layer->setContent(dialog);
  return layer;
}

}  // namespace tellwick::exporting
