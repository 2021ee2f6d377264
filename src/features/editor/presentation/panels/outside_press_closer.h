#pragma once

// Closes a pop-over on a press anywhere outside it without taking that
// press, so it still reaches whatever lies below (the caret moves there).

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tellwick::editor {

class OutsidePressCloser : public QObject {
  Q_OBJECT

 public:
  // Watches the whole application while it lives.
  OutsidePressCloser(QWidget* popover, std::function<void()> close, QObject* parent = nullptr);
  ~OutsidePressCloser() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> popover_;
  std::function<void()> close_;
};

}  // namespace tellwick::editor
