#pragma once

// The revision-mode strip of the editor column: the on/off toggle, a button
// that starts the next revision set, and a history menu of the sets, each in
// its colour (a locked set is unlocked from there, an unlocked one made
// active). It shows the active set's colour and name.

#include <QToolButton>
#include <QWidget>
#include <memory>

#include "features/editor/bloc/revision_mode_cubit.h"
#include "platform/stream/stream.h"

class QLabel;
class QMenu;

namespace tellwick::editing {

class RevisionToolbar : public QWidget {
 public:
  explicit RevisionToolbar(std::shared_ptr<RevisionModeCubit> cubit, QWidget* parent = nullptr);
  ~RevisionToolbar() override;

  QToolButton* toggleButton() const { return toggle_; }
  QToolButton* newRevisionButton() const { return newRevision_; }
  QToolButton* historyButton() const { return history_; }
  QMenu* historyMenu() const { return menu_; }
  QLabel* activeLabel() const { return active_; }
  // The sets as they stand; runs each time the menu opens.
  void refreshHistoryMenu();

 private:
  void onState(const RevisionModeState& state);

  std::shared_ptr<RevisionModeCubit> cubit_;
  QToolButton* toggle_;
  QToolButton* newRevision_;
  QToolButton* history_;
  QMenu* menu_;
  QLabel* active_;
  Subscription subscription_;
};

}  // namespace tellwick::editing
