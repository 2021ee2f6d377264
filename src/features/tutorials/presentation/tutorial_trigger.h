#pragma once

// Shows its child unchanged and, after its first frame, the tutorial of its
// id once (showTutorialIfNeeded). For screens that want their first-visit
// tutorial without code of their own.

#include <QWidget>

#include <memory>

#include "features/tutorials/domain/tutorial_id.h"

namespace tellwick::tutorials {

class TutorialCubit;

class TutorialTrigger : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `child`.
  TutorialTrigger(TutorialId id, std::shared_ptr<TutorialCubit> cubit, QWidget* child, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TutorialId id_;
  std::shared_ptr<TutorialCubit> cubit_;
  QWidget* child_ = nullptr;
  bool asked_ = false;
};

}  // namespace tellwick::tutorials
