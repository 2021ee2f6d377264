/*
 * Checks the reading bar from two sides: the helpers that word the rates and voices, and the
 * widget on a real cubit and service over a fake engine. Moving the slider or choosing a voice
 * changes the cubit's state, and state changes show in the labels by the next line, with no event
 * loop run between. The test ends each sentence itself through the engine.
 */
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include "features/read_aloud/presentation/tts_controls.h"
#include "support/fake_tts_engine.h"

namespace tellwick::read_aloud {
namespace {

TEST(TtsControlsText, RateLabelsAndVoiceItems) {
  // One decimal is shown and ties go up: 1.25 is exact in binary, so rounding half to even would
  // give 1.2x.
  const std::pair<double, const char*> rates[] = {{0.5, "0.5x"}, {0.75, "0.8x"}, {1.0, "1.0x"}, {1.25, "1.3x"},
                                                  {1.5, "1.5x"}, {1.75, "1.8x"}, {2.0, "2.0x"}};
  for (const auto& [rate, label] : rates) EXPECT_EQ(rateLabel(rate), QLatin1String(label)) << rate;

  std::vector<VoiceMap> voices;
  for (int i = 0; i < 40; ++i) voices.push_back({{"name", QStringLiteral("v%1").arg(i)}, {"locale", "en_US"}});
  // A missing name becomes Unknown, while an empty locale drops the brackets from the label.
  voices[0] = {{"locale", "de_DE"}};
  voices[1] = {{"name", "<b>Bold</b>"}, {"locale", ""}};
  const auto items = voiceItems(voices);
  // The list is cut to 30 of the 40 voices.
  ASSERT_EQ(items.size(), 30u);
  EXPECT_EQ(items[0].value, QStringLiteral("Unknown"));
  EXPECT_EQ(items[0].label, QStringLiteral("Unknown (de_DE)"));
  EXPECT_EQ(items[1].label, QStringLiteral("<b>Bold</b>"));
  EXPECT_EQ(items[2].label, QStringLiteral("v2 (en_US)"));
}

TEST(TtsControlsView, FollowsTheStateAndDrivesTheHolder) {
  auto engine = std::make_shared<FakeTtsEngine>();
  engine->voiceList.clear();
  for (int i = 0; i < 40; ++i) engine->voiceList.push_back({QStringLiteral("v%1").arg(i), QStringLiteral("en_US")});
  auto service = std::make_shared<TtsService>(engine, nullptr);
  auto cubit = std::make_shared<TtsCubit>(service);
  cubit->loadVoices();
  int closed = 0;
  TtsControls bar(cubit, ThemeData(), [&] { ++closed; });
  bar.resize(700, 80);
  bar.show();
  EXPECT_EQ(bar.voiceChoice()->count(), 30);
  EXPECT_EQ(bar.rateText()->text(), QStringLiteral("1.0x"));
  EXPECT_FALSE(bar.sentenceLabel()->isVisible());
  EXPECT_EQ(bar.sentenceLabel()->textFormat(), Qt::PlainText);

  // Position 6 is six quarter steps above 0.5: 0.5 + 6 x 0.25 = 2.0.
  bar.rateSlider()->setValue(6);
  EXPECT_DOUBLE_EQ(cubit->state().rate, 2.0);
  EXPECT_EQ(bar.rateText()->text(), QStringLiteral("2.0x"));
  // Emitted by hand because QComboBox sends activated for a user's pick, not for an index set in
  // code.
  bar.voiceChoice()->activated(3);
  EXPECT_EQ(cubit->state().currentVoiceName, QStringLiteral("v3"));

  cubit->startReading(QStringLiteral("One. Two three. Four"));
  EXPECT_TRUE(bar.sentenceLabel()->isVisible());
  EXPECT_EQ(bar.sentence(), QStringLiteral("One."));
  engine->finishPiece();
  EXPECT_EQ(bar.sentence(), QStringLiteral("Two three."));
  engine->finishPiece();
  engine->finishPiece();
  // The end of speech takes the sentence line away; the bar stays until it is closed.
  EXPECT_FALSE(bar.sentenceLabel()->isVisible());
  EXPECT_EQ(closed, 0);
  bar.closeButton()->click();
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace tellwick::read_aloud
