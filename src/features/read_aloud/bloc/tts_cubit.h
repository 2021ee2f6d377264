/*
 * Declares the reading state as a plain value and the cubit that replaces it as a whole. The
 * public methods pass the work to a shared TtsService; the private handlers take what the service
 * reports and emit the next state, built from the current one through copyWith.
 */
#pragma once

// The state of one read-aloud bar: what it is doing, its speed and voice,
// and the word being spoken in the text it was started with.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "features/read_aloud/domain/tts_service.h"
#include "platform/state/cubit.h"

namespace tellwick::read_aloud {

enum class TtsStatus { idle, playing, paused };

inline const QString kTtsEngineErrorText =
    QStringLiteral("Read-aloud stopped: the speech engine reported an error.");
// The editor compares a state's error with this text to tell a stall, for which it offers another
// try, from other failures.
inline const QString kTtsStalledText = QStringLiteral("The speech engine stopped answering");

struct TtsState {
  TtsStatus status = TtsStatus::idle;
  double rate = 1.0;
  std::optional<QString> currentVoiceName;
  std::vector<VoiceMap> availableVoices;
  // Offsets into the text handed to startReading, the end exclusive. Both are empty until the
  // first word is reported and again after the reading ends.
  std::optional<int> currentWordStart;
  std::optional<int> currentWordEnd;
  // Why reading stopped by itself; cleared by the next start.
  std::optional<QString> error;

  bool operator==(const TtsState&) const = default;

  struct Changes {
    std::optional<TtsStatus> status{};
    std::optional<double> rate{};
    std::optional<QString> currentVoiceName{};
    std::optional<std::vector<VoiceMap>> availableVoices{};
    std::optional<int> currentWordStart{};
    std::optional<int> currentWordEnd{};
    bool clearWordPositions = false;
  };
  TtsState copyWith(const Changes& changes) const;
};

class TtsCubit : public Cubit<TtsState> {
 public:
  explicit TtsCubit(std::shared_ptr<TtsService> service);
  ~TtsCubit() override;

  const QString& currentText() const { return currentText_; }
  TtsService& service() const { return *service_; }

  void loadVoices();
  void startReading(const QString& text);
  void pauseReading();
  void resumeReading();
  void stopReading();
  void setRate(double rate);
  void selectVoice(const VoiceMap& voice);

 protected:
  void onClose() override;

 private:
  void onPlaybackProgress(int start, int end);
  void onPlaybackComplete();
  void onPlaybackFailed(const QString& error);
  void stopWith(const QString& error);

  std::shared_ptr<TtsService> service_;
  QString currentText_;
  // The number means nothing; the service callbacks only watch whether it still exists.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::read_aloud
