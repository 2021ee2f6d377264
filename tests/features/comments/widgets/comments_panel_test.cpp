/*
 * Shows the comments panel over a real cubit and an in-memory repository, then clicks its buttons
 * and reads its labels. A delivered list passes through the cubit into the panel, and clicks pass
 * back through the cubit into the repository, where the tests look for their effect. Widgets are
 * found by object name or exact button text. The lookup helpers settle pending events first,
 * because a rebuild leaves old widgets alive for a while, so card widgets should be looked up
 * again after a change.
 */
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/database/tables/database_error.h"
#include "features/comments/data/comment_repository.h"
#include "features/comments/fake_comment_repository.h"
#include "features/comments/presentation/comments_panel.h"

namespace tellwick::comments {
namespace {


// Serves as the panel's clock too, so a comment made 90 seconds before it reads "1m ago" on any
// day.
const DateTime kNow = DateTime::utc(2024, 6, 30, 12);

CommentEntity panelComment(const std::string& id, const std::string& parent = {}, bool resolved = false) {
  CommentEntity c;
  c.id = id;
  c.documentId = "doc";
  c.anchorNodeId = "n1";
  c.body = "Body of " + id;
  c.authorName = "ann";
  c.createdAt = kNow.addSeconds(-90);
  if (!parent.empty()) c.parentCommentId = parent;
  if (resolved) c.resolvedAt = kNow;
  return c;
}

class CommentsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repo = std::make_shared<testing::FakeCommentRepository>();
    cubit = std::make_shared<CommentsCubit>(repo);
    cubit->loadComments("doc");
  }
  void open(std::vector<CommentEntity> comments, CommentCard::Confirm confirm = [](QWidget*) { return true; }) {
    repo->comments = std::move(comments);
    repo->deliver();
    // The list is delivered before the panel exists, so the panel has to draw the state the cubit
    // already holds. The default confirm answers yes at once, which keeps a modal dialog from
    // blocking the test.
    panel = std::make_unique<CommentsPanel>(cubit, "doc", "Author", CommentsPanel::Callbacks{}, nullptr,
                                            [] { return kNow; }, std::move(confirm));
    panel->show();
  }
  // Rebuilt views drop their old widgets later; let that happen.
  static void settle() {
    QCoreApplication::processEvents();
    // processEvents alone does not carry out deleteLater, so these deletions are sent explicitly.
    // Without them cards() and buttons() would also count widgets from before the rebuild.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString text(const char* name) const {
    settle();
    auto* label = panel->findChild<QLabel*>(name);
    // A missing label and a hidden one both give an empty string, so an empty result does not tell
    // which it was.
    return label && label->isVisibleTo(panel.get()) ? label->text() : QString();
  }
  std::vector<QPushButton*> buttons(const QString& label) const {
    settle();
    std::vector<QPushButton*> out;
    for (auto* b : panel->findChildren<QPushButton*>()) {
      if (b->text() == label) out.push_back(b);
    }
    return out;
  }
  int cards() const {
    settle();
    return static_cast<int>(panel->findChildren<CommentCard*>().size());
  }

  std::shared_ptr<testing::FakeCommentRepository> repo;
  std::shared_ptr<CommentsCubit> cubit;
  std::unique_ptr<CommentsPanel> panel;
};

TEST_F(CommentsPanelTest, TitleCountsOpenThreadsBesideTheMutedTotal) {
  open({panelComment("a"), panelComment("b"), panelComment("c"), panelComment("r", "a"),
        panelComment("done", {}, true)});
  // The 3 counts the open threads a, b and c; the 5 counts every comment, including the reply r
  // and the resolved thread.
  EXPECT_EQ(text("commentsTitle"), "Comments (3)");
  EXPECT_EQ(text("commentsTotal"), " / 5");
  EXPECT_EQ(cards(), 5);
  EXPECT_EQ(panel->findChild<QLabel*>("commentTime")->text(), "1m ago");
  // Narrow, the title is cut with an ellipsis and says the whole of it as a tooltip.
  auto* title = panel->findChild<QLabel*>("commentsTitle");
  panel->setFixedWidth(150);
  settle();
  // The label is narrower than its text needs, while text() still returns the full title: the cut
  // affects only what is painted.
  EXPECT_LT(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
  EXPECT_EQ(title->text(), "Comments (3)");
  EXPECT_EQ(title->toolTip(), "Comments (3)");
  panel->setFixedWidth(600);
  settle();
  EXPECT_TRUE(title->toolTip().isEmpty()) << "whole, no tooltip";
  // A little short of the header's room, the title gives up only what is missing.
  const int whole = title->fontMetrics().horizontalAdvance(title->text());
  // The panel's width outside the header plus the header's preferred width is an exact fit, and 10
  // less makes it slightly short. The title may then lose those 10 pixels and a little slack, 16
  // in all.
  panel->setFixedWidth(panel->width() - title->parentWidget()->width() + title->parentWidget()->sizeHint().width() - 10);
  settle();
  EXPECT_GE(title->width(), whole - 16);
}

TEST_F(CommentsPanelTest, HidingResolvedWhenEveryThreadIsResolvedShowsTheEmptyState) {
  open({panelComment("done", {}, true)});
  EXPECT_EQ(text("commentsTotal"), " / 1");
  auto* toggle = panel->findChild<QToolButton*>("resolvedToggle");
  EXPECT_EQ(toggle->toolTip(), "Hide resolved");
  // The toggle itself outlives the change of view, so the same pointer can be read again after the
  // click.
  toggle->click();
  EXPECT_EQ(toggle->toolTip(), "Show resolved");
  EXPECT_TRUE(text("commentsEmpty").contains("No unresolved comments"));
  EXPECT_EQ(cards(), 0);
}

TEST_F(CommentsPanelTest, RepliesShowTwoLevelsAndOfferNoReplyAtTheSecond) {
  open({panelComment("a"), panelComment("r1", "a"), panelComment("r2", "r1"), panelComment("r3", "r2")});
  EXPECT_EQ(cards(), 3);  // r3 is three levels down
  EXPECT_EQ(buttons("Reply").size(), 2u);
  EXPECT_EQ(buttons("Resolve Thread").size(), 1u);
  // Button texts are compared whole, so the "Resolve Thread" button is not among these two.
  EXPECT_EQ(buttons("Resolve").size(), 2u);
}

TEST_F(CommentsPanelTest, AReplyOfBlanksDoesNothingAndAReplyIsAddedOnTheParentsAnchor) {
  open({panelComment("a")});
  buttons("Reply")[0]->click();
  ASSERT_NE(panel->replyField(), nullptr);
  QTest::keyClicks(panel->replyField(), "   ");
  buttons("Reply").back()->click();
  EXPECT_EQ(repo->comments.size(), 1u);
  ASSERT_NE(panel->replyField(), nullptr);  // still open

  panel->replyField()->setPlainText(" Agreed ");
  // The fake delivers its list as soon as a comment is added, so the second card is there without
  // a separate deliver(). The blanks around the text are trimmed before it is stored.
  panel->submitReply();
  ASSERT_EQ(repo->comments.size(), 2u);
  EXPECT_EQ(repo->comments[1].body, "Agreed");
  EXPECT_EQ(repo->comments[1].authorName, "Author");
  EXPECT_EQ(repo->comments[1].parentCommentId, std::optional<std::string>("a"));
  EXPECT_EQ(panel->replyField(), nullptr);
  EXPECT_EQ(cards(), 2);
}

TEST_F(CommentsPanelTest, DeleteAsksFirst) {
  bool answer = false;
  // The answer is captured by reference, so changing it later alters what the same panel hears on
  // the second click.
  open({panelComment("a"), panelComment("r", "a")}, [&](QWidget*) { return answer; });
  auto* remove = panel->findChildren<QToolButton*>("deleteComment").front();
  remove->click();
  EXPECT_TRUE(repo->deleted.empty());
  answer = true;
  remove->click();
  // The reply goes before its parent, in the order the cubit deletes a thread.
  EXPECT_EQ(repo->deleted, (std::vector<std::string>{"r", "a"}));
}

TEST(CommentCardDialogTest, TheConfirmationNamesTheDeleteAndItsButtons) {
  QString title, body;
  bool deleted = false;
  // confirmDelete blocks in the dialog's own event loop, so the timer has to be set beforehand and
  // fires inside that loop. Clicking Delete ends the loop and lets the call return true.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    body = box->text();
    for (auto* b : box->buttons()) {
      if (b->text() == "Delete") b->click();
    }
  });
  deleted = CommentCard::confirmDelete(nullptr);
  EXPECT_EQ(title, "Delete Comment");
  EXPECT_EQ(body, "Are you sure you want to delete this comment? This action cannot be undone.");
  EXPECT_TRUE(deleted);
}

}  // namespace
}  // namespace tellwick::comments
