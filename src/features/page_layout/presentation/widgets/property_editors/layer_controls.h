#pragma once

// Four compact buttons that restack the selected element; always enabled,
// the host decides what an action changes.

#include <QWidget>
#include <functional>

#include "features/page_layout/presentation/cubit/layout_view_cubits.h"

namespace tellwick {
class IconButton;
}

namespace tellwick::page_layout {

class LayerControls final : public QWidget {
  Q_OBJECT

 public:
  explicit LayerControls(std::function<void(LayerAction)> onAction, QWidget* parent = nullptr);

  // By tooltip: "Bring to Front", "Bring Forward", "Send Backward", "Send to Back".
  IconButton* button(const QString& tooltip) const;

 private:
  std::vector<IconButton*> buttons_;
};

}  // namespace tellwick::page_layout
