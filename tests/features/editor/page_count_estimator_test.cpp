/*
 * Checks the page label: characters divided by 3410, rounded to one decimal, with small positive
 * counts raised to 0.1 and negative ones shown as 0.
 */
#include "features/editor/data/services/page_count_estimator.h"

#include "support/test_support.h"

namespace tellwick::editing {
namespace {

TEST(PageCountEstimatorTest, LabelsTheEstimate) {
  // 6670 characters are 1.956 pages and read 2; 6620 are 1.941 and read 1.9.
  const std::vector<std::pair<int, QString>> cases = {
      {-5, "~0 pg"}, {0, "~0 pg"}, {1, "~0.1 pg"}, {100, "~0.1 pg"}, {3410, "~1 pg"},
      {5115, "~1.5 pg"}, {3410 * 10 + 100, "~10 pg"}, {3410 * 2 - 150, "~2 pg"}, {3410 * 2 - 200, "~1.9 pg"},
  };
  for (const auto& [characters, label] : cases) {
    EXPECT_EQ(PageCountEstimator::label(characters), label) << characters;
  }
}

}  // namespace
}  // namespace tellwick::editing
