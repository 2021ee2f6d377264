#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>

#include "platform/fonts/font_registry.h"
#include "ui/project_shell/shell_test_support.h"

namespace tellwick::projects {
namespace {

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'.
// Writes docs/screenshots/shell-<width>.png.
class ShellScreenshots : public testing::ShellUiTest {};

TEST_F(ShellScreenshots, DISABLED_AtTheFourWidths) {
  const std::string id = addProject("The Sunken Crown", ProjectType::ttrpgModule);
  showTutorial = [](QWidget*, const QString&) {};
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  for (int width : {599, 600, 900, 1200}) {
    SCOPED_TRACE(width);
    // The pointer rests outside the window, so no control shows a hover.
    QCursor::setPos(3000, 3000);
    open(projectBasePath(QString::fromStdString(id)) + QStringLiteral("/timeline"), width, 720);
    // Past the 200 ms transitions.
    QTest::qWait(400);
    const QString file = QDir(docs).filePath(QStringLiteral("shell-%1.png").arg(width));
    EXPECT_TRUE(window->grab().save(file));
  }
}

}  // namespace
}  // namespace tellwick::projects
