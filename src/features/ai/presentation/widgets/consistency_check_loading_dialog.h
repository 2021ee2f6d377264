#pragma once

// Shown while the consistency check waits for the provider: a spinner and
// what is happening. It has no buttons, and neither a press beside it nor
// Escape closes it: the editor waits for the check.

#include <QWidget>

#include "core/theme/theme_data.h"

namespace tellwick {
class ModalLayer;
}

namespace tellwick::ai {

class ConsistencyCheckLoadingDialog : public QWidget {
  Q_OBJECT

 public:
  explicit ConsistencyCheckLoadingDialog(const ThemeData& theme, QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// On the window's modal layer over `context`; finish the layer to close it.
ModalLayer* showConsistencyCheckLoadingDialog(QWidget* context, const ThemeData& theme);

}  // namespace tellwick::ai
