#include "app/quit_guard.h"

#include "features/editor/data/pending_saves.h"
#include "features/editor/fake_editor_timers.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

TEST(QuitGuardTest, AsksOnlyWhileTextIsWaitingAndTriesAgainUntilItIsStored) {
  struct Case {
    const char* name;
    int failingWrites;  // writes that fail before one succeeds
    std::vector<QuitAnswer> answers;
    int questions;
    bool storedAtTheEnd;
  };
  const std::vector<Case> cases = {
      {"nothing waiting: no question", 0, {}, 0, true},
      {"try again stores it and quits", 1, {QuitAnswer::tryAgain, QuitAnswer::tryAgain}, 1, true},
      {"asked again while the retry fails", 2, {QuitAnswer::tryAgain, QuitAnswer::tryAgain}, 2, true},
      {"quit anyway leaves it", 5, {QuitAnswer::quitAnyway}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int writes = 0;
    auto timers = std::make_shared<editing::FakeEditorTimers>();
    editing::PendingSaves pending([&](const editing::PendingSave&) { return ++writes > c.failingWrites; }, timers);
    if (c.failingWrites > 0) {
      pending.add({.documentId = "d1", .content = "text", .wordCount = 1, .characterCount = 4});
      // The first write failed already: that is why the text is waiting.
      ++writes;
    }
    int questions = 0;
    writeBeforeQuit(&pending, [&] {
      EXPECT_LT(questions, int(c.answers.size()));
      return c.answers.at(std::min<std::size_t>(questions++, c.answers.size() - 1));
    });
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(!pending.hasPending(), c.storedAtTheEnd);
  }
  EXPECT_STREQ(kQuitPendingQuestion, "Some changes could not be saved yet.");
}

// The question says why the text waits when the writer can do something about it.
TEST(QuitGuardTest, TheQuestionSaysWhyTheTextWaits) {
  struct Case {
    editing::WriteFailure failure;
    const char* why;
  };
  const Case cases[] = {
      {editing::WriteFailure::diskFull, "The disk is full. Free some space on it, then choose Try Again."},
      {editing::WriteFailure::readOnly,
       "The library folder can no longer be written (it may have become read-only). Let it be written again, then "
       "choose Try Again."},
      {editing::WriteFailure::other, ""},
  };
  for (const Case& c : cases) {
    auto timers = std::make_shared<editing::FakeEditorTimers>();
    editing::PendingSaves pending([](const editing::PendingSave&) { return false; }, timers);
    pending.add({.documentId = "d1", .content = "text", .failure = editing::WriteFailure::other});
    pending.add({.documentId = "d2", .content = "text", .failure = c.failure});
    EXPECT_EQ(quitPendingReason(pending.failure()), QString::fromLatin1(c.why));
  }
}

}  // namespace
}  // namespace tellwick
