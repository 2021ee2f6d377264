/*
 * Renders the comments panel in the light and the dark theme and saves one image of each. The four
 * sample comments include a reply, an outside comment and a resolved one. Both panels share one
 * cubit, so the two images show the same state. The test is disabled by its name and is skipped in
 * ordinary runs.
 */
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/database/tables/database_error.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/comments/data/comment_repository.h"
#include "features/comments/fake_comment_repository.h"
#include "features/comments/presentation/comments_panel.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::comments {
namespace {

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*CommentsScreenshots*'.
// Writes docs/screenshots/editor-comments-light.png and editor-comments-dark.png.
TEST(CommentsScreenshotsTest, DISABLED_CommentsScreenshots) {
  const DateTime now = DateTime::utc(2024, 6, 30, 12).toLocal();
  // Ages are given in minutes: 60 * 30 is 30 hours, which the panel shows as one day. The LL
  // suffix makes the product 64 bits wide.
  const auto made = [&](const std::string& id, const std::string& author, const std::string& body, int minutesAgo,
                        const std::string& parent = {}) {
    CommentEntity c;
    c.id = id;
    c.documentId = "doc";
    c.anchorNodeId = "n1";
    c.authorName = author;
    c.body = body;
    c.createdAt = now.addSeconds(-60LL * minutesAgo);
    if (!parent.empty()) c.parentCommentId = parent;
    return c;
  };
  auto repo = std::make_shared<testing::FakeCommentRepository>();
  repo->comments = {made("a", "Mara", "Does she know about the letter yet? This reads as if she does.", 95),
                    made("r", "Tom", "Not until chapter nine. I'll soften the hint.", 40, "a"),
                    made("b", "Rita Okafor", "Lovely image — keep it.", 60 * 30),
                    made("c", "Mara", "Check the date against the timeline.", 60 * 24 * 3)};
  // These indexes follow the order of the list above, and the marks must be set before deliver()
  // sends it out.
  repo->comments[2].isExternal = true;
  repo->comments[3].resolvedAt = now;
  auto cubit = std::make_shared<CommentsCubit>(repo);
  cubit->loadComments("doc");
  repo->deliver();
  // The active thread and the open reply live in the cubit, so each panel starts with both.
  cubit->setActiveComment(std::string("a"));
  cubit->startReply("r");

  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  for (const auto& [name, theme] :
       {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    // The theme applies to the whole application, so it is set before the panel is built, and the
    // last one stays in force afterwards.
    applyTheme(*qApp, theme);
    CommentsPanel panel(cubit, "doc", "Author", {}, nullptr, [&] { return now; });
    panel.resize(320, 720);
    panel.show();
    // The first wait lets the panel show its reply field; the second lets the layout settle round
    // the new text before the picture is taken.
    QTest::qWait(100);
    if (panel.replyField()) panel.replyField()->setPlainText(QStringLiteral("Agreed, and the ring too"));
    QTest::qWait(100);
    EXPECT_TRUE(panel.grab().save(QDir(docs).filePath(QStringLiteral("editor-comments-%1.png").arg(QLatin1String(name)))));
  }
}

}  // namespace
}  // namespace tellwick::comments
