/*
 * Lays out four icon buttons from a table that pairs each tooltip and icon with a layer action. A
 * click hands that action to the callback given at construction; nothing here touches an element.
 * The tooltips double as lookup keys, so changing one also changes what button() finds.
 */
#include "features/page_layout/presentation/widgets/property_editors/layer_controls.h"

#include <QHBoxLayout>

#include "core/widgets/icon_button.h"

namespace tellwick::page_layout {

LayerControls::LayerControls(std::function<void(LayerAction)> onAction, QWidget* parent) : QWidget(parent) {
  struct Entry {
    const char* tooltip;
    const char* icon;
    LayerAction action;
  };
  const Entry entries[] = {{"Bring to Front", "flip_to_front", LayerAction::bringToFront},
                           {"Bring Forward", "arrow_upward", LayerAction::bringForward},
                           {"Send Backward", "arrow_downward", LayerAction::sendBackward},
                           {"Send to Back", "flip_to_back", LayerAction::sendToBack}};
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  for (const Entry& entry : entries) {
    auto* button = new IconButton(QString::fromLatin1(entry.icon), QString::fromLatin1(entry.tooltip), this);
    button->setIconSize(20);
    button->setFixedSize(36, 36);
    // Copied by value because the lambda outlives the local table that `entry` refers to.
    const LayerAction action = entry.action;
    connect(button, &QAbstractButton::clicked, this, [onAction, action] {
      if (onAction) onAction(action);
    });
    row->addWidget(button);
    buttons_.push_back(button);
  }
  row->addStretch(1);
}

// Compares the whole tooltip, letter case included; any other text gives null.
IconButton* LayerControls::button(const QString& tooltip) const {
  for (IconButton* b : buttons_) {
    if (b->toolTip() == tooltip) return b;
  }
  return nullptr;
}

}  // namespace tellwick::page_layout
