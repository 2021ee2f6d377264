/*
 * Checks the two filters that take a writer's private remarks out of the blocks before export.
 * stripAnnotationSpans removes styling marks and leaves the text alone. withoutScriptNotes cuts
 * [[...]] notes out of the text itself, so it must also close up blanks, shift spans and drop
 * blocks left empty.
 */
#include <gtest/gtest.h>

#include "features/export/domain/usecases/compile/strip_annotation_spans.h"

namespace tellwick::exporting {
namespace {

TEST(StripAnnotationSpans, OnlyAnnotationSpansGo) {
  const ExportBlock plain(ExportBlockType::paragraph, "plain");
  // The bold span covers the same range as an annotation, so spans must be picked by style and not
  // by position.
  const ExportBlock mixed(ExportBlockType::dialogue, "mixed text", Json{{"k", 1}}, QString("A"),
                          {InlineSpan(0, 5, InlineStyle::annotation), InlineSpan(0, 5, InlineStyle::bold),
                           InlineSpan(6, 10, InlineStyle::annotation)});
  const std::vector<ExportBlock> input{plain, mixed};
  const auto out = stripAnnotationSpans(input);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], plain);
  ExportBlock expected = mixed;
  expected.spans = {InlineSpan(0, 5, InlineStyle::bold)};
  EXPECT_EQ(out[1], expected);
  // The input keeps its three spans: the filter works on a copy.
  EXPECT_EQ(input[1].spans.size(), 3u);
}

TEST(WithoutScriptNotes, NotesGoWithOneBlankAndTheTextAroundThemStays) {
  struct Case {
    const char* name;
    const char* text;
    const char* kept;  // nullptr: the block goes
  } cases[] = {
      {"inside a line", "Rain. [[about the rain]] More rain.", "Rain. More rain."},
      {"opening a line", "[[first]] She waits.", "She waits."},
      {"closing a line", "She waits. [[last]]", "She waits."},
      {"two in a line", "A [[x]] B [[y]] C", "A B C"},
      {"over two lines", "Dark. [[a note\nover two]] Light.", "Dark. Light."},
      {"unclosed is text", "A [[ lasting bracket", "A [[ lasting bracket"},
      {"nothing else", " [[only a note]] ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = withoutScriptNotes({ExportBlock(ExportBlockType::action, QString::fromUtf8(c.text))});
    if (!c.kept) {
      // Only blanks are left once the note is cut, so the whole block is dropped.
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, QString::fromUtf8(c.kept));
  }
  // A note block goes whole; a style after an inline note stays on its words.
  const ExportBlock styled(ExportBlockType::dialogue, "Hi [[soft]] there", Json::object(), QString("ANNA"),
                           {InlineSpan(12, 17, InlineStyle::bold)});
  const auto out = withoutScriptNotes({ExportBlock(ExportBlockType::note, "a note"), styled});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text, "Hi there");
  // The note's 8 characters and one blank go, so the span moves back by 9, from 12-17 to 3-8, and
  // still covers "there".
  EXPECT_EQ(out[0].spans, (std::vector<InlineSpan>{InlineSpan(3, 8, InlineStyle::bold)}));
  EXPECT_EQ(out[0].characterName, QString("ANNA"));
}

}  // namespace
}  // namespace tellwick::exporting
