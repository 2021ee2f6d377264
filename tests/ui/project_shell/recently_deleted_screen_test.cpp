/*
 * Checks the Recently Deleted screen through its widgets, its message bars and row counts read by
 * plain SQL. Projects are created and deleted through the repository, and where age matters their
 * deleted_at is then moved back by a direct UPDATE. All of that has to happen before openScreen(),
 * because the expiry rule runs as the screen opens and the tests read the list it loaded.
 * Recorders for bars and logs are also created before the step whose output they check.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>

#include "core/widgets/modal_overlay.h"
#include "platform/log/debug_log.h"
#include "platform/paths/app_paths.h"
#include "ui/project_shell/shell_test_support.h"

namespace tellwick::projects {
namespace {

using testing::ShellUiTest;
using testing::SnackBarRecorder;
using tellwick::testing::waitUntil;

class RecentlyDeletedTest : public ShellUiTest {
 protected:
  // The repository stamps deleted_at with the present moment, so a test that needs an older
  // deletion overwrites the column afterwards. Both calls act as whoever signedIn names at this
  // point.
  std::string addDeleted(const std::string& title) {
    const std::string id = addProject(title);
    EXPECT_TRUE(repository->deleteProject(id).ok());
    return id;
  }

  // Returns only once loading is over, so callers can read the body, the ids and the cards
  // straight away.
  RecentlyDeletedScreen* openScreen() {
    open(QStringLiteral("/app/recently-deleted"), 1000);
    RecentlyDeletedScreen* screen = recentlyDeleted();
    EXPECT_NE(screen, nullptr);
    if (screen) {
      EXPECT_TRUE(waitUntil([&] { return screen->body() != RecentlyDeletedScreen::Body::loading; }));
    }
    return screen;
  }

  // A missing card and a missing badge both give an empty string, so a comparison with the
  // expected text fails instead of crashing.
  QString badgeOf(RecentlyDeletedScreen* screen, const std::string& id) {
    QWidget* card = screen->cardFor(QString::fromStdString(id));
    if (!card) return {};
    auto* badge = card->findChild<QLabel*>(QStringLiteral("daysRemainingBadge"));
    return badge ? badge->text() : QString();
  }

  // One number for the project row and its documents: it is 0 only when both are gone. A project
  // from addProject() counts more than 1, because its default folders are rows in documents.
  int rowsOf(const std::string& id) {
    const auto row = rawRow(
        "SELECT (SELECT COUNT(*) FROM projects WHERE id = ?1) + (SELECT COUNT(*) FROM documents WHERE project_id = ?1) "
        "AS n",
        {id});
    return static_cast<int>(row["n"].asInt());
  }
};

// The days badge is a pill of its own colour on the card in the sepia look
// (the fixture's), as in the others: its corners show the card behind it.
TEST_F(RecentlyDeletedTest, TheDaysBadgeIsAPillOnTheCard) {
  const std::string id = addDeleted("Pill");
  RecentlyDeletedScreen* screen = openScreen();
  QWidget* card = screen->cardFor(QString::fromStdString(id));
  ASSERT_NE(card, nullptr);
  auto* badge = card->findChild<QLabel*>(QStringLiteral("daysRemainingBadge"));
  ASSERT_NE(badge, nullptr);
  // The grabbed image is in device pixels while widget positions are logical, so each sample is
  // scaled: at a ratio of 2, point (10, 5) reads pixel (20, 10).
  const QImage image = card->grab().toImage();
  const qreal dpr = image.devicePixelRatio();
  const QRect pill = badge->geometry();
  const auto at = [&](QPoint p) { return image.pixelColor(qRound(p.x() * dpr), qRound(p.y() * dpr)); };
  // Three samples: four pixels in at mid height lies on the fill past the rounded end, the top
  // left point lies outside the curve, and six pixels further left is plain card. The corner must
  // match the card, which a square badge would fail.
  const QColor inside = at(QPoint(pill.left() + 4, pill.center().y()));
  const QColor corner = at(pill.topLeft());
  const QColor beside = at(pill.topLeft() - QPoint(6, 0));
  EXPECT_NE(inside, beside);
  EXPECT_EQ(corner, beside);
}

TEST_F(RecentlyDeletedTest, ListsNewestDeletionFirstWithDaysLeft) {
  const std::string older = addDeleted("Older");
  // Only the older project is moved back. "Alive" is never deleted and must not be listed.
  ASSERT_TRUE(connection().execute("UPDATE projects SET deleted_at = ? WHERE id = ?",
                                   {DateTime::now().addDays(-2).toSqlText().value(), older}));
  const std::string fresh = addDeleted("Fresh");
  addProject("Alive");
  RecentlyDeletedScreen* screen = openScreen();
  ASSERT_EQ(screen->body(), RecentlyDeletedScreen::Body::list);
  EXPECT_EQ(screen->shownProjectIds(), (QStringList{QString::fromStdString(fresh), QString::fromStdString(older)}));
  // Deleted a moment ago: the 7 days the delete dialog promised.
  EXPECT_EQ(badgeOf(screen, fresh), QStringLiteral("7 days remaining"));
  // Slightly more than two days have passed by now, so slightly less than five are left, and the
  // badge still counts the day that has begun.
  EXPECT_EQ(badgeOf(screen, older), QStringLiteral("5 days remaining"));
}

TEST_F(RecentlyDeletedTest, ExpiredProjectsArePurgedByTheSameRule) {
  const std::string expired = addDeleted("Expired");
  const std::string lastDay = addDeleted("Last day");
  const DateTime now = DateTime::now();
  // One project is a minute past the limit and the other an hour short of it. The hour also leaves
  // room for the time the test itself takes, so the second cannot expire midway.
  ASSERT_TRUE(connection().execute("UPDATE projects SET deleted_at = ? WHERE id = ?",
                                   {now.addSeconds(-kDeletedProjectKeepSeconds - 60).toSqlText().value(), expired}));
  ASSERT_TRUE(connection().execute("UPDATE projects SET deleted_at = ? WHERE id = ?",
                                   {now.addSeconds(-kDeletedProjectKeepSeconds + 3600).toSqlText().value(), lastDay}));
  // The test calls no purge itself; opening the screen is what removes the expired project's rows.
  RecentlyDeletedScreen* screen = openScreen();
  EXPECT_EQ(screen->shownProjectIds(), QStringList{QString::fromStdString(lastDay)});
  EXPECT_EQ(badgeOf(screen, lastDay), QStringLiteral("Expires today"));
  EXPECT_EQ(rowsOf(expired), 0);
  EXPECT_GT(rowsOf(lastDay), 0);
}

TEST_F(RecentlyDeletedTest, DeletePermanentlyAsksThenRemovesEverything) {
  const std::string id = addDeleted("Old Draft");
  const QString assets = QDir(documentsDir()).filePath(QStringLiteral("assets/") + QString::fromStdString(id));
  ASSERT_TRUE(QDir().mkpath(assets));
  // An empty file is enough: it makes the folder non-empty, so removing it has to take the
  // contents too.
  QFile image(assets + QStringLiteral("/cover.png"));
  ASSERT_TRUE(image.open(QIODevice::WriteOnly));
  image.close();
  SnackBarRecorder bars;
  RecentlyDeletedScreen* screen = openScreen();
  // Guards the later check for 0, which would prove nothing if the rows had never been there.
  ASSERT_GT(rowsOf(id), 1) << "the project and its default folders";

  // Dismissing the question deletes nothing.
  click(screen->deleteButton(QString::fromStdString(id)));
  ASSERT_NE(screen->confirmation(), nullptr);
  // The key goes to whichever widget has focus, so this also relies on the question having taken
  // focus when it opened.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(screen->confirmation(), nullptr);
  EXPECT_GT(rowsOf(id), 1);

  click(screen->deleteButton(QString::fromStdString(id)));
  ModalOverlay* question = screen->confirmation();
  ASSERT_NE(question, nullptr);
  auto* content = question->content()->findChild<QLabel*>(QStringLiteral("dialogContent"));
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->text(), QStringLiteral("Permanently delete 'Old Draft'? This cannot be undone."));
  // Focus starts on the cancelling button, so a key pressed by reflex does not delete.
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("cancelButton"));
  click(question->content()->findChild<QAbstractButton*>(QStringLiteral("confirmDeleteButton")));

  EXPECT_EQ(rowsOf(id), 0);
  EXPECT_FALSE(QDir(assets).exists());
  EXPECT_EQ(bars.count(QStringLiteral("'Old Draft' permanently deleted")), 1);
  // The rows and the folder are checked right after the click, but the screen's change to its
  // empty state is waited for.
  ASSERT_TRUE(waitUntil([&] { return screen->body() == RecentlyDeletedScreen::Body::empty; }));
}

// The owner moved two shared projects to Recently Deleted, one long ago; in a
// member's library neither is purged, by the button or by age (and the age
// rule logs nothing about them), nor restored, and each refusal says why
// without "Please try again".
TEST_F(RecentlyDeletedTest, AMembersPurgeOrRestoreOfTheOwnersProjectIsRefused) {
  // The repository asks for signedIn on each use, so assigning it changes the writer without
  // building a new repository. The projects are made and deleted as the first writer, and
  // everything after the second assignment runs as another.
  signedIn = "8b0c3f1e-0a51-4c57-9d59-3c1f5a0c2d11";
  const std::string id = addDeleted("Owner's Draft");
  const std::string expired = addDeleted("Owner's Old Draft");
  ASSERT_TRUE(connection().execute(
      "UPDATE projects SET deleted_at = ? WHERE id = ?",
      {DateTime::now().addSeconds(-kDeletedProjectKeepSeconds - 60).toSqlText().value(), expired}));
  signedIn = "2f6e9a40-7d1b-4b8e-a0c3-55e2d9b17c42";
  const int rows = rowsOf(id);
  SnackBarRecorder bars;
  // The capture has to exist before the screen opens, since that is when the age rule meets the
  // expired project.
  LogCapture log;
  RecentlyDeletedScreen* screen = openScreen();
  EXPECT_EQ(screen->shownProjectIds().size(), 2);
  EXPECT_GT(rowsOf(expired), 1);
  EXPECT_FALSE(log.contains(QStringLiteral("Purge of an expired project failed"))) << log.lines().join('\n').toStdString();

  click(screen->deleteButton(QString::fromStdString(id)));
  ModalOverlay* question = screen->confirmation();
  ASSERT_NE(question, nullptr);
  click(question->content()->findChild<QAbstractButton*>(QStringLiteral("confirmDeleteButton")));

  // Comparing the whole list, not a count, also fails on any extra bar, such as a second message
  // for the same refusal.
  EXPECT_EQ(bars.shown(), QStringList{QStringLiteral("Only the project's owner can delete it")});
  EXPECT_EQ(rowsOf(id), rows);
  EXPECT_NE(screen->cardFor(QString::fromStdString(id)), nullptr);

  click(screen->restoreButton(QString::fromStdString(id)));
  EXPECT_EQ(bars.shown(), (QStringList{QStringLiteral("Only the project's owner can delete it"),
                                       QStringLiteral("Only the project's owner can restore it")}));
  settle();
  EXPECT_NE(screen->cardFor(QString::fromStdString(id)), nullptr);
  // The card alone could be stale, so the stored project is read again to show that it still
  // counts as deleted.
  EXPECT_TRUE(repository->getProjectById(id).value()->deletedAt.has_value());
}

TEST_F(RecentlyDeletedTest, RestoreReturnsTheProjectAndEmptiesTheList) {
  const std::string id = addDeleted("Second Chance");
  SnackBarRecorder bars;
  RecentlyDeletedScreen* screen = openScreen();
  click(screen->restoreButton(QString::fromStdString(id)));
  EXPECT_EQ(bars.count(QStringLiteral("'Second Chance' restored")), 1);
  ASSERT_TRUE(waitUntil([&] { return screen->body() == RecentlyDeletedScreen::Body::empty; }));
  auto restored = repository->getProjectById(id);
  // Two layers are checked: the query succeeded, and it found a project. Only then can deletedAt
  // be read.
  ASSERT_TRUE(restored.ok() && restored.value());
  EXPECT_EQ(restored.value()->deletedAt, std::nullopt);
}

}  // namespace
}  // namespace tellwick::projects
