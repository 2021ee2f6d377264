#pragma once

// The revision-mode strip of the editor column. It takes no space while
// revision mode is off; on, it shows the active set's colour dot and name
// ("Blue Revision", or "Revision Mode" with none active) and, at its right,
// the history menu (two or more sets), "New Revision", help and exit.

#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/editor/bloc/revision_mode_cubit.h"
#include "platform/stream/stream.h"

class QLabel;
class QMenu;

namespace tellwick::editing {

// "#" removed wherever it stands; six hexadecimal digits are an opaque
// colour, anything else the grey CCCCCC.
QColor revisionColor(const QString& hex);

class RevisionToolbar : public QWidget {
 public:
  // `help` opens the revision-mode tutorial; unset, the help button is hidden.
  explicit RevisionToolbar(std::shared_ptr<RevisionModeCubit> cubit, std::function<void()> help = {},
                           QWidget* parent = nullptr);
  ~RevisionToolbar() override;

  QLabel* dot() const { return dot_; }
  QLabel* titleLabel() const { return title_; }
  QToolButton* historyButton() const { return history_; }
  QToolButton* newRevisionButton() const { return newRevision_; }
  QToolButton* helpButton() const { return help_; }
  QToolButton* closeButton() const { return close_; }
  QMenu* historyMenu() const { return menu_; }
  // The sets as they stand, newest first; runs each time the menu opens.
  void refreshHistoryMenu();
  // What choosing the history item of a set does.
  void chooseRevision(int index);
  // The colour the dot is drawn in.
  QColor dotColor() const { return dotColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void onState(const RevisionModeState& state);

  std::shared_ptr<RevisionModeCubit> cubit_;
  std::function<void()> helpAction_;
  QLabel* dot_;
  QLabel* title_;
  QToolButton* history_;
  QToolButton* newRevision_;
  QToolButton* help_;
  QToolButton* close_;
  QMenu* menu_;
  QColor dotColor_;
  Subscription subscription_;
};

}  // namespace tellwick::editing
