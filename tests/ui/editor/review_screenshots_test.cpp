/*
 * Draws the solo review overlay and the revision toolbar in the light and dark themes and saves
 * each as a PNG. The review sets a stored snapshot against a newer text, so a small repository
 * subclass hands back a prepared snapshot for it. The toolbar's state is built up by calls on its
 * cubit before the widget exists. The history menu is a separate window, so its picture is painted
 * together with the toolbar's.
 */
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/editor/presentation/widgets/revision_toolbar.h"
#include "features/editor/presentation/widgets/solo_review_overlay.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::editing {
namespace {

class ShotSnapshots : public binder::SnapshotRepository {
 public:
  using SnapshotRepository::SnapshotRepository;
  // Ignores the document id and answers from memory, so no snapshot has to be written to the
  // database.
  binder::DbResult<std::vector<binder::SnapshotEntity>> getSnapshots(const std::string&) override { return stored; }
  std::vector<binder::SnapshotEntity> stored;
};

// The database fixture is needed because the repository's inherited constructor takes a database.
class ReviewScreenshots : public testing::DatabaseTest {};

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*ReviewScreenshots*'.
// Writes docs/screenshots/solo-review-* and revision-toolbar-*.
TEST_F(ReviewScreenshots, DISABLED_LightAndDark) {
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  const auto file = [&docs](const QString& name) { return QDir(docs).filePath(name + QStringLiteral(".png")); };
  const fonts::FontRegistry registry(QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("fonts")));
  QCursor::setPos(3000, 3000);
  for (const auto& [mode, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(mode);
    applyTheme(*qApp, theme);
    const QString m = QLatin1String(mode);

    auto snapshots = std::make_shared<ShotSnapshots>(db());
    // Filled before startReview so that the review finds it. The two texts differ in a few places,
    // such as "by the time" against "long before", which gives the overlay changes to show.
    snapshots->stored = {binder::SnapshotEntity::create(
        "The rain had stopped by the time Mara reached the old mill. She waited by the gate, counting the lamps "
        "along the river.\nNobody came.",
        "d1", "auto", true)};
    auto cubit = std::make_shared<SoloReviewCubit>(snapshots);
    SoloReviewOverlay overlay(cubit, {}, {});
    cubit->startReview(
        "The rain had stopped long before Mara reached the mill. She waited by the gate, counting the lamps along "
        "the black river.\nNobody came, and nobody would.",
        "d1");
    overlay.resize(900, 420);
    overlay.show();
    // front() must not be called on an empty list, hence the check. The list is then asked for
    // again after the accept, since accepting can change what is still open.
    if (!overlay.actionable().empty()) {
      cubit->acceptChange(overlay.actionable().front());
      overlay.hoverChip(overlay.actionable().front());
    }
    QTest::qWait(80);
    EXPECT_TRUE(overlay.grab().save(file(QStringLiteral("solo-review-%1").arg(m))));
    overlay.hide();

    auto revisions = std::make_shared<RevisionModeCubit>();
    revisions->toggleRevisionMode();
    revisions->createNewRevision();
    revisions->createNewRevision();
    // Comes after both createNewRevision calls, as a revision has to exist before it can be
    // unlocked.
    revisions->unlockRevision(1);
    RevisionToolbar toolbar(revisions, [] {});
    toolbar.resize(900, 44);
    toolbar.show();
    // The menu is opened directly here and not by a click on the toolbar, so it is refreshed by
    // hand first.
    toolbar.refreshHistoryMenu();
    QMenu* menu = toolbar.historyMenu();
    // popup returns at once, where exec would block until the menu was closed and leave no chance
    // to grab it.
    menu->popup(toolbar.mapToGlobal(QPoint(560, 44)));
    QTest::qWait(80);
    // The menu is a window of its own: drawn under the strip where it opens.
    const QPixmap strip = toolbar.grab();
    const QPixmap list = menu->grab();
    // The toolbar is 44 high and 16 pixels stay free under the menu: a menu 200 high gives a
    // picture 260 high.
    QPixmap shot(900, 44 + list.height() + 16);
    shot.fill(theme.scaffoldBackgroundColor);
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, strip);
    painter.drawPixmap(560, 44, list);
    // Painting has to be finished before the pixmap is saved.
    painter.end();
    EXPECT_TRUE(shot.save(file(QStringLiteral("revision-toolbar-%1").arg(m))));
    menu->close();
  }
}

}  // namespace
}  // namespace tellwick::editing
