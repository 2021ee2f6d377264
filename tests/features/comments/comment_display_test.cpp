/*
 * Checks the functions that turn a comment into display text, a reply, a paint range and a colour,
 * and the Qt object that announces new highlights. The current time is passed in as a fixed UTC
 * value, so the expected texts do not depend on when the tests run. The last test changes one
 * comment step by step, so its later checks rest on the fields set before them.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "features/comments/bloc/comment_display.h"

namespace tellwick::comments {
namespace {

TEST(CommentDisplayTest, RelativeTimesCountWholeUnits) {
  const DateTime now = DateTime::utc(2024, 6, 30, 12);
  struct Case {
    std::int64_t secondsAgo;
    const char* text;
  };
  // Units are cut, not rounded: 90 seconds is one minute, 36 hours is one day, and one second
  // short of 24 hours is still 23h. A time 30 seconds ahead of now reads as "just now", and 45
  // days gives the plain date.
  const std::vector<Case> cases = {
      {-30, "just now"},  {59, "just now"},           {90, "1m ago"},         {59 * 60, "59m ago"},
      {36 * 3600, "1d ago"}, {23 * 3600 + 3599, "23h ago"}, {20 * 86400, "2w ago"}, {45 * 86400, "5/16/2024"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatRelativeTime(now.addSeconds(-c.secondsAgo), now).toStdString(), c.text) << c.secondsAgo;
  }
}

TEST(CommentDisplayTest, TitleShowsTheMutedTotalOnlyWhenItDiffers) {
  auto three = commentsPanelTitle(3, 5);
  EXPECT_EQ(three.title, "Comments (3)");
  EXPECT_EQ(three.mutedTotal, std::optional<QString>(" / 5"));
  EXPECT_FALSE(commentsPanelTitle(4, 4).mutedTotal);
}

TEST(CommentDisplayTest, ARepliesTakesTheParentsAnchorAndABlankOneIsNothing) {
  CommentEntity parent;
  parent.id = "p";
  parent.anchorNodeId = "n1";
  parent.anchorStartOffset = 3;
  parent.anchorEndOffset = 9;
  parent.isExternal = true;
  const DateTime now = DateTime::utc(2024, 6, 1);
  EXPECT_FALSE(buildCommentReply(parent, "  \n\t ", "doc", "Author", now));
  auto reply = buildCommentReply(parent, "  Agreed \n", "doc", "Author", now);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "Agreed");
  EXPECT_EQ(reply->parentCommentId, std::optional<std::string>("p"));
  EXPECT_EQ(reply->anchorNodeId, "n1");
  EXPECT_EQ(reply->anchorStartOffset, 3);
  EXPECT_EQ(reply->anchorEndOffset, 9);
  // Only the anchor comes from the parent. A reply written here is a local comment even under an
  // outside one.
  EXPECT_FALSE(reply->isExternal);
  EXPECT_FALSE(reply->authorId);
  EXPECT_NE(reply->id, buildCommentReply(parent, "x", "doc", "Author", now)->id);
}

TEST(CommentDisplayTest, HighlightRangesAndColours) {
  CommentEntity c;
  c.id = "c";
  c.anchorNodeId = "n1";
  struct Case {
    std::int64_t start, end, length;
    std::optional<std::pair<std::int64_t, std::int64_t>> painted;
  };
  const std::vector<Case> cases = {
      {2, 5, 10, std::pair<std::int64_t, std::int64_t>{2, 5}},
      {4, 99, 10, std::pair<std::int64_t, std::int64_t>{4, 10}},  // past the text: to its end
      {4, 4, 10, std::nullopt},
      {0, 3, 0, std::nullopt},
  };
  for (const auto& k : cases) {
    c.anchorStartOffset = k.start;
    c.anchorEndOffset = k.end;
    auto range = commentPaintRange(c, k.length);
    ASSERT_EQ(range.has_value(), k.painted.has_value()) << k.start << " " << k.end;
    if (range) {
      EXPECT_EQ(std::make_pair(range->start, range->end), *k.painted);
    }
  }
  c.anchorNodeId.clear();  // the whole document: never painted
  c.anchorEndOffset = 3;
  EXPECT_FALSE(commentPaintRange(c, 10));

  // The active comment's colour wins over both other states, and resolved wins over external, as
  // the checks after resolvedAt show.
  EXPECT_EQ(commentHighlightColor(c, std::string("c")), 0x50FFC107u);
  EXPECT_EQ(commentHighlightColor(c, std::nullopt), 0x30FFC107u);
  c.isExternal = true;
  EXPECT_EQ(commentHighlightColor(c, std::nullopt), 0x302196F3u);
  c.resolvedAt = DateTime::utc(2024, 1, 1);
  EXPECT_EQ(commentHighlightColor(c, std::nullopt), 0x20BDBDBDu);
  EXPECT_EQ(commentHighlightColor(c, std::string("c")), 0x50FFC107u);

  CommentHighlightData data;
  // The spy counts only signals sent after it is connected, so it must exist before update.
  QSignalSpy spy(&data, &CommentHighlightData::changed);
  data.update(std::string("c"), {c});
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(data.comments().size(), 1u);
  EXPECT_EQ(data.activeCommentId(), std::optional<std::string>("c"));
}

}  // namespace
}  // namespace tellwick::comments
