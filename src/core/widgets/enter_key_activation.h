#pragma once

// Enter does what Space does on the focused control: a button, a menu entry,
// a sidebar destination or a card. Qt leaves Enter to the dialog's default
// button only; desktop users expect it on whatever has the focus. Check
// boxes and radio buttons keep Qt's meaning (Enter confirms the dialog).

#include <QObject>

namespace tellwick {

class EnterKeyActivation : public QObject {
  Q_OBJECT

 public:
  // Watches the whole application while it lives.
  explicit EnterKeyActivation(QObject* parent = nullptr);
  ~EnterKeyActivation() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tellwick
