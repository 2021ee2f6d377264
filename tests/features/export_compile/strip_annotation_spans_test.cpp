#include <gtest/gtest.h>

#include "features/export/domain/usecases/compile/strip_annotation_spans.h"

namespace tellwick::exporting {
namespace {

TEST(StripAnnotationSpans, OnlyAnnotationSpansGo) {
  const ExportBlock plain(ExportBlockType::paragraph, "plain");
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
  EXPECT_EQ(input[1].spans.size(), 3u);
}

}  // namespace
}  // namespace tellwick::exporting
