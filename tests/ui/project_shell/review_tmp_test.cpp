/*
 * Takes the project shell and the Recently Deleted screen through a chain of states and saves a
 * picture of each under /tmp, checking little else. The DISABLED_ prefix keeps it out of ordinary
 * runs. The steps depend on their order: Escape closes one overlay before the next state is set
 * up, and the projects deleted midway fill the later pictures.
 */
#include <gtest/gtest.h>
#include "features/projects/presentation/shell/project_top_bar.h"
#include "features/projects/presentation/shell/modal_overlay.h"
#include "ui/project_shell/shell_test_support.h"
namespace tellwick::projects {
namespace {
class Review : public testing::ShellUiTest {};
TEST_F(Review, DISABLED_Shots) {
  const std::string id = addProject("The Sunken Crown", ProjectType::ttrpgModule);
  // Set before open(), because the shell receives a copy of this function when it is built.
  showTutorial = [](QWidget*, const QString&) {};
  open(projectBasePath(QString::fromStdString(id)) + "/timeline", 560, 720);
  QTest::mouseMove(window.get(), QPoint(300, 400));
  shell()->openDrawer(); QTest::qWait(300);
  window->grab().save("/tmp/review-drawer.png");
  shell()->closeDrawer(); QTest::qWait(100);
  resize(1000);
  shell()->openGameSystemPicker(); QTest::qWait(300);
  window->grab().save("/tmp/review-picker.png");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); QTest::qWait(100);
  shell()->topBar()->setMode(ProjectTopBarMode::compact);
  shell()->showNotificationPanel(); QTest::qWait(300);
  window->grab().save("/tmp/review-notifications.png");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); QTest::qWait(100);
  const std::string a = addProject("Lost Chapters"); ASSERT_TRUE(repository->deleteProject(a).ok());
  const std::string b = addProject("A very long project title that will surely need to be cut somewhere"); ASSERT_TRUE(repository->deleteProject(b).ok());
  // Six days back leaves about one of the seven, so the two cards show different badges.
  ASSERT_TRUE(connection().execute("UPDATE projects SET deleted_at = ? WHERE id = ?", {DateTime::now().addDays(-6).toSqlText().value(), b}));
  open("/app/recently-deleted", 1000, 720); QTest::qWait(300);
  window->grab().save("/tmp/review-deleted.png");
  recentlyDeleted()->confirmPermanentDelete(QString::fromStdString(a)); QTest::qWait(300);
  window->grab().save("/tmp/review-confirm.png");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // Restores through the repository, not the screen's buttons; the wait gives the open screen time
  // to follow.
  repository->restoreDeletedProject(a); repository->restoreDeletedProject(b); QTest::qWait(300);
  window->grab().save("/tmp/review-empty.png");
  open("/app/recently-deleted", 500, 720); QTest::qWait(300);
}
}  // namespace
}  // namespace tellwick::projects
