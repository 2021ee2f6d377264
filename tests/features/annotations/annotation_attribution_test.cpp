/*
 * Checks the highlight attribution that marks annotated text and the palette its colour keys come
 * from. An attribution is a colour key plus a group id, and that pair decides both equality and
 * whether two touching ranges of a text become one span. Entries read back from storage go through
 * fromStored, which fills in absent fields. The palette functions accept unknown keys and fall
 * back instead of failing.
 */
#include <gtest/gtest.h>

#include "features/annotations/domain/annotation_attribution.h"
#include "platform/text/spanned_text.h"

namespace tellwick::annotations {
namespace {

TEST(AnnotationAttribution, EqualityHashAndTextForm) {
  const AnnotationAttribution a("red", "g1");
  EXPECT_EQ(a.id(), "annotation");
  EXPECT_TRUE(a.equals(AnnotationAttribution("red", "g1")));
  // Equal attributions must hash alike, or a hashed container would treat them as two.
  EXPECT_EQ(a.hash(), AnnotationAttribution("red", "g1").hash());
  EXPECT_FALSE(a.equals(AnnotationAttribution("red", "g2")));
  EXPECT_FALSE(a.equals(AnnotationAttribution("blue", "g1")));
  // Another kind of attribution with the same id is not an annotation.
  EXPECT_FALSE(a.equals(NamedTextAttribution("annotation")));
  EXPECT_FALSE(a.canMergeWith(NamedTextAttribution("annotation")));
  EXPECT_EQ(a.toString(), "AnnotationAttribution(colorKey: red, groupId: g1)");
}

TEST(AnnotationAttribution, TouchingRangesJoinOnlyWithinOneGroup) {
  SpannedText text(QStringLiteral("one two three"));
  // Both ends of a range are included: 0 to 2 is "one", and 3 to 6 is the blank with "two". They
  // touch without overlapping, and one span from 0 to 6 remains.
  text.addAttribution(AnnotationAttribution::make("yellow", "g1"), {0, 2});
  text.addAttribution(AnnotationAttribution::make("yellow", "g1"), {3, 6});
  ASSERT_EQ(text.spans().spans().size(), 1u);
  EXPECT_EQ(text.spans().spans()[0].start, 0);
  EXPECT_EQ(text.spans().spans()[0].end, 6);

  // Two applications in one colour stay two groups even where they touch.
  text.addAttribution(AnnotationAttribution::make("yellow", "g2"), {7, 12});
  EXPECT_EQ(text.spans().spans().size(), 2u);
}

// Absent fields become yellow and an empty group id. Two such entries therefore count as the same
// group and can merge.
TEST(AnnotationAttribution, StoredEntryWithoutFieldsReadsAsOneYellowGroup) {
  const AttributionPtr a = AnnotationAttribution::fromStored(std::nullopt, std::nullopt);
  const AttributionPtr b = AnnotationAttribution::fromStored(std::nullopt, std::nullopt);
  const auto* annotation = asAnnotation(*a);
  ASSERT_NE(annotation, nullptr);
  EXPECT_EQ(annotation->colorKey(), "yellow");
  EXPECT_EQ(annotation->groupId(), "");
  EXPECT_TRUE(a->canMergeWith(*b));
  // A key outside the palette is kept as stored, not replaced by yellow, so reading an entry does
  // not lose its colour.
  const AttributionPtr stored = AnnotationAttribution::fromStored(QStringLiteral("teal"), QStringLiteral("g"));
  const auto* kept = asAnnotation(*stored);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->colorKey(), "teal");
  EXPECT_EQ(asAnnotation(NamedTextAttribution("bold")), nullptr);
}

TEST(AnnotationColors, PaletteOrderNamesAndFallback) {
  const struct {
    const char* key;
    std::uint32_t argb;
    const char* name;
  } expected[] = {{"yellow", 0xFFFFC107u, "General"}, {"red", 0xFFE53935u, "Flag"}, {"green", 0xFF43A047u, "Keep"},
                  {"blue", 0xFF1E88E5u, "Research"}, {"purple", 0xFF8E24AAu, "Style"}};
  const auto& palette = annotationColors();
  // Asserted first, because the loop indexes expected with the palette's size.
  ASSERT_EQ(palette.size(), std::size(expected));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    EXPECT_EQ(palette[i].key, expected[i].key);
    EXPECT_EQ(palette[i].argb, expected[i].argb) << expected[i].key;
    EXPECT_EQ(annotationColorDisplayName(expected[i].key), expected[i].name);
  }
  EXPECT_EQ(findAnnotationColor("teal"), nullptr);
  // An unknown key is drawn in yellow's colour but named by the key itself, so the two fallbacks
  // differ.
  EXPECT_EQ(annotationColorArgb("teal"), 0xFFFFC107u);
  EXPECT_EQ(annotationColorDisplayName("teal"), "teal");
  EXPECT_EQ(annotationColorDisplayName(""), "");
}

}  // namespace
}  // namespace tellwick::annotations
