#pragma once

// The read-aloud bar under the editor: the sentence being read, play or
// pause, stop, the speed, the voice and close. Space pauses and resumes,
// Escape stops and closes.

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>

#include "core/theme/theme_data.h"
#include "features/read_aloud/bloc/tts_cubit.h"
#include "platform/stream/stream.h"

class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace tellwick::read_aloud {

// "<rate>x" with one decimal, halves up: 1.25 reads "1.3x".
QString rateLabel(double rate);
// The slider's stop for a rate, 0 .. 6 in steps of 0.25 from 0.5.
int rateStep(double rate);
inline constexpr int kMaxListedVoices = 30;
// A voice's item: its value ("name", else "Unknown") and its label "<name> (<locale>)".
struct VoiceItem {
  QString value;
  QString label;
};
std::vector<VoiceItem> voiceItems(const std::vector<VoiceMap>& voices);

class TtsControls final : public QFrame {
  Q_OBJECT

 public:
  TtsControls(std::shared_ptr<TtsCubit> cubit, ThemeData theme, std::function<void()> onClose,
              QWidget* parent = nullptr);
  ~TtsControls() override;

  QLabel* sentenceLabel() const { return sentence_; }
  QToolButton* playPauseButton() const { return playPause_; }
  QToolButton* stopButton() const { return stop_; }
  QToolButton* closeButton() const { return close_; }
  QLabel* rateText() const { return rate_; }
  QSlider* rateSlider() const { return slider_; }
  QComboBox* voiceChoice() const { return voice_; }
  // The sentence as shown in full, before eliding.
  const QString& sentence() const { return sentenceText_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render(const TtsState& state);
  void elideSentence();
  void togglePlay();
  void stopAndClose();

  std::shared_ptr<TtsCubit> cubit_;
  ThemeData theme_;
  std::function<void()> onClose_;
  Subscription subscription_;
  QLabel* sentence_ = nullptr;
  QToolButton* playPause_ = nullptr;
  QToolButton* stop_ = nullptr;
  QLabel* rate_ = nullptr;
  QSlider* slider_ = nullptr;
  QComboBox* voice_ = nullptr;
  QToolButton* close_ = nullptr;
  QString sentenceText_;
  std::vector<VoiceMap> listedVoices_;
  bool rendering_ = false;
};

}  // namespace tellwick::read_aloud
