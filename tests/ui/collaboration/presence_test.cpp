// Presence with nobody to show: the state stays empty through leaving, the
// editor layer draws nothing, and the avatar row takes no space until it
// has someone.

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "features/collaboration/bloc/presence_cubit.h"
#include "features/collaboration/presentation/widgets/presence_overlay.h"

namespace tellwick::collaboration {
namespace {

TEST(PresenceTest, NobodyIsShownAndTheLayerDrawsNothing) {
  PresenceCubit cubit;
  const PresenceState before = cubit.state();
  cubit.leaveDocument();
  EXPECT_EQ(cubit.state(), before);
  EXPECT_TRUE(cubit.state().collaborators.empty());
  EXPECT_FALSE(cubit.joinedDocumentId());

  PresenceOverlayLayer layer({});
  QImage canvas(40, 40, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    layer.paint(painter, QRectF(0, 0, 40, 40));
  }
  QImage white(40, 40, QImage::Format_ARGB32);
  white.fill(Qt::white);
  EXPECT_EQ(canvas, white);

  CollaboratorAvatars avatars;
  EXPECT_FALSE(avatars.isVisibleTo(nullptr));
  EXPECT_EQ(avatars.sizeHint(), QSize(0, 0));
  avatars.setCollaborators({{QStringLiteral("u2"), QStringLiteral("Ben")}, {QStringLiteral("u3"), {}}});
  EXPECT_TRUE(avatars.isVisibleTo(nullptr));
  EXPECT_EQ(avatars.sizeHint(), QSize(2 * 28 + 4 + 4, 28));
  avatars.setCollaborators({});
  EXPECT_EQ(avatars.sizeHint(), QSize(0, 0));
  EXPECT_FALSE(avatars.isVisibleTo(nullptr));
}

}  // namespace
}  // namespace tellwick::collaboration
