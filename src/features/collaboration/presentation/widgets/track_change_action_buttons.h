#pragma once

// The chip for one tracked change: its author's name in the pass colour, an
// accept check and a reject cross. The editor's pop-up for a change shows it.

#include <QFrame>

#include <functional>

#include "features/collaboration/domain/tracked_change_entity.h"

class QLabel;

namespace tellwick {
class IconButton;
}

namespace tellwick::collaboration {

class TrackChangeActionButtons : public QFrame {
  Q_OBJECT

 public:
  TrackChangeActionButtons(const TrackedChangeEntity& change, std::function<void()> accept,
                           std::function<void()> reject, QWidget* parent = nullptr);

  QLabel* authorLabel() const { return author_; }
  IconButton* acceptButton() const { return accept_; }
  IconButton* rejectButton() const { return reject_; }

 private:
  QLabel* author_ = nullptr;
  IconButton* accept_ = nullptr;
  IconButton* reject_ = nullptr;
};

}  // namespace tellwick::collaboration
