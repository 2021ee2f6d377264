/*
 * Turns a list of collaborators into a row of round initials and supplies the editor's presence
 * layer. setCollaborators filters the list once, and sizeHint and paintEvent both work from the
 * filtered list, so the width and the drawing agree. The builder gives each layer its own copy of
 * the list.
 */
#include "features/collaboration/presentation/widgets/presence_overlay.h"

#include <QPainter>
#include <QSet>

namespace tellwick::collaboration {

namespace {

constexpr int kAvatarSize = 28;
constexpr int kAvatarSpacing = 4;
constexpr int kAvatarsRightMargin = 4;

}  // namespace

void PresenceOverlayLayer::paint(QPainter&, const QRectF&) const {}

editor::ContentLayerPtr PresenceOverlayBuilder::build(QWidget*, const editor::BravaEditorContext&) {
  return std::make_shared<PresenceOverlayLayer>(collaborators_);
}

CollaboratorAvatars::CollaboratorAvatars(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setVisible(false);
}

void CollaboratorAvatars::setCollaborators(std::vector<CollaboratorPresence> collaborators) {
  // One avatar per writer: a writer in the document from two windows shows once, and an entry
  // without a user is nobody to show.
  collaborators_.clear();
  QSet<QString> seen;
  for (CollaboratorPresence& c : collaborators) {
    // The first entry of a writer wins: ids A, B, A and an empty one leave A and B. The id is
    // recorded before the move, which may empty it.
    if (c.userId.isEmpty() || seen.contains(c.userId)) continue;
    seen.insert(c.userId);
    collaborators_.push_back(std::move(c));
  }
  setVisible(!collaborators_.empty());
  updateGeometry();
  update();
}

QSize CollaboratorAvatars::sizeHint() const {
  if (collaborators_.empty()) return {0, 0};
  const int n = static_cast<int>(collaborators_.size());
  // Gaps lie only between avatars: three take 3 * 28 + 2 * 4 + 4 = 96 pixels.
  return {n * kAvatarSize + (n - 1) * kAvatarSpacing + kAvatarsRightMargin, kAvatarSize};
}

void CollaboratorAvatars::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  int x = 0;
  for (const CollaboratorPresence& c : collaborators_) {
    const QRect circle(x, 0, kAvatarSize, kAvatarSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.drawEllipse(circle);
    painter.setPen(palette().color(QPalette::HighlightedText));
    // The filter leaves no empty ids, so there is an initial even without a display name.
    const QString name = c.displayName.isEmpty() ? c.userId : c.displayName;
    painter.drawText(circle, Qt::AlignCenter, name.left(1).toUpper());
    x += kAvatarSize + kAvatarSpacing;
  }
}

}  // namespace tellwick::collaboration
