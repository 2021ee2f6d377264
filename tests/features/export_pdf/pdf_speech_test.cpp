// A speech split by the page: where "(MORE)" and "(CONT'D)" go, and a cue
// that would stand alone at a page's foot.

#include <gtest/gtest.h>

#include "features/export/domain/usecases/pdf/pdf_speech.h"
#include "platform/pdf/pdf_rich_text.h"

namespace tellwick::export_pdf {
namespace {

using pdf::PdfBoxConstraints;
using pdf::PdfLayoutContext;

TEST(PdfSpeech, ContinuedCueIsMarkedOnce) {
  struct Case {
    const char* name;
    QString cue;
    QString expected;
  };
  for (const Case& c : {Case{"plain", "MARA", "MARA (CONT'D)"}, Case{"padded", "  MARA ", "MARA (CONT'D)"},
                        Case{"extension", "MARA (V.O.)", "MARA (V.O.) (CONT'D)"},
                        Case{"already marked", "MARA (CONT'D)", "MARA (CONT'D)"},
                        Case{"typographic apostrophe", QStringLiteral("MARA (CONT\u2019D)"), QStringLiteral("MARA (CONT\u2019D)")},
                        Case{"no speaker", "", " (CONT'D)"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(continuedSpeakerName(c.cue), c.expected);
  }
}

class PdfSpeechTest : public ::testing::Test {
 protected:
  // A cue, "(MORE)", the continued cue and ten lines of dialogue a line high each.
  std::shared_ptr<PdfSpeech> speech() {
    PdfSpeechParts parts;
    parts.cue = std::make_shared<pdf::PdfText>(QStringLiteral("MARA"));
    parts.continuedCue = std::make_shared<pdf::PdfText>(QStringLiteral("MARA (CONT'D)"));
    parts.more = std::make_shared<pdf::PdfText>(QStringLiteral("(MORE)"));
    QStringList lines;
    for (int i = 1; i <= 10; ++i) lines << QStringLiteral("Line %1").arg(i);
    parts.lines.push_back(std::make_shared<pdf::PdfText>(lines.join(QLatin1Char('\n'))));
    parts.minLinesWithCue = 2 * line_;
    return std::make_shared<PdfSpeech>(std::move(parts));
  }

  void SetUp() override {
    pdf::PdfText probe(QStringLiteral("Line"));
    probe.layout({}, PdfBoxConstraints{0, 300, 0, pdf::kPdfInfinity});
    line_ = probe.box().height();
    ASSERT_GT(line_, 0);
  }

  static PdfLayoutContext page(bool atTop) { return PdfLayoutContext{nullptr, 1000, atTop}; }

  double line_ = 0;
};

TEST_F(PdfSpeechTest, SplitsWhereThePageEndsAndContinuesUnderTheMarkedCue) {
  auto s = speech();
  // Room for the cue, three lines and "(MORE)".
  const double room = 5 * line_ + 0.5;
  s->layout(page(false), {0, 300, 0, room});
  ASSERT_TRUE(s->hasMoreContent());
  EXPECT_NEAR(s->box().height(), 5 * line_, 0.01);
  auto context = s->saveContext()->clone();
  s->restoreContext(*context);
  s->layout(page(true), {0, 300, 0, pdf::kPdfInfinity});
  // The continued cue and the seven lines left; nothing repeated.
  EXPECT_NEAR(s->box().height(), 8 * line_, 0.01);
}

TEST_F(PdfSpeechTest, ACueWithoutTwoLinesUnderItMovesToTheNextPage) {
  auto s = speech();
  const double room = 3 * line_ + 0.5;  // the cue, one line and "(MORE)"
  s->layout(page(false), {0, 300, 0, room});
  EXPECT_TRUE(s->hasMoreContent());
  EXPECT_EQ(s->box().height(), 0);
  s->restoreContext(*s->saveContext()->clone());
  // On the next page it starts afresh under its own cue.
  s->layout(page(true), {0, 300, 0, 1000});
  EXPECT_FALSE(s->hasMoreContent());
  EXPECT_NEAR(s->box().height(), 11 * line_, 0.01);

  // At a page's top it takes what room there is.
  auto top = speech();
  top->layout(page(true), {0, 300, 0, room});
  EXPECT_TRUE(top->hasMoreContent());
  EXPECT_NEAR(top->box().height(), 3 * line_, 0.01);
}

}  // namespace
}  // namespace tellwick::export_pdf
