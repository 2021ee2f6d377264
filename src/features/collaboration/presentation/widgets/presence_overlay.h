#pragma once

// Presence drawn over the editor and in its app bar. With no presence data
// on the channel the lists are empty: the layer has no size and draws
// nothing, and the avatar row takes no space.

#include <QWidget>
#include <vector>

#include "brava_editor/views/brava_editor.h"
#include "features/collaboration/domain/entities/collaborator_presence.h"

namespace tellwick::collaboration {

class PresenceOverlayLayer final : public editor::ContentLayer {
 public:
  explicit PresenceOverlayLayer(std::vector<CollaboratorPresence> collaborators)
      : collaborators_(std::move(collaborators)) {}
  void paint(QPainter& painter, const QRectF& exposed) const override;
  const std::vector<CollaboratorPresence>& collaborators() const { return collaborators_; }

 private:
  std::vector<CollaboratorPresence> collaborators_;
};

class PresenceOverlayBuilder final : public editor::BravaEditorLayerBuilder {
 public:
  explicit PresenceOverlayBuilder(std::vector<CollaboratorPresence> collaborators = {})
      : collaborators_(std::move(collaborators)) {}
  editor::ContentLayerPtr build(QWidget* context, const editor::BravaEditorContext& editContext) override;

 private:
  std::vector<CollaboratorPresence> collaborators_;
};

// A row of the collaborators' initials, one per writer, as wide as its
// avatars with 4 pixels after them; hidden and without size when nobody is
// admitted.
class CollaboratorAvatars final : public QWidget {
 public:
  explicit CollaboratorAvatars(QWidget* parent = nullptr);
  void setCollaborators(std::vector<CollaboratorPresence> collaborators);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<CollaboratorPresence> collaborators_;
};

}  // namespace tellwick::collaboration
