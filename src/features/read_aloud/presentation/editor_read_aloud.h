#pragma once

// Read-aloud on one editor screen: its menu entry reads the live document
// from the caret on, the bar under the editor follows the reading, and the
// sentence being spoken is highlighted and kept in view.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "core/theme/theme_data.h"
#include "features/editor/presentation/panels/editor_neighbours.h"
#include "features/read_aloud/bloc/tts_cubit.h"
#include "features/read_aloud/domain/read_aloud_text_map.h"
#include "features/read_aloud/presentation/read_aloud_highlight.h"
#include "features/read_aloud/presentation/tts_controls.h"
#include "platform/time/timer_source.h"

namespace tellwick::editor {
class EditorScreen;
class BravaEditorWidget;
}  // namespace tellwick::editor

namespace tellwick::read_aloud {

inline const QString kNoTextToReadAloud = QStringLiteral("No text to read aloud.");
inline const QString kNoSpeechEngine = QStringLiteral(
    "Read-aloud needs a speech engine. Install speech-dispatcher with espeak-ng, or the flite voice.");
// A scroll of the writer's own keeps the page where they put it this long.
inline constexpr qint64 kWriterScrollHoldMs = 5000;

class EditorReadAloud final : public QObject, public editor::ReadAloudSource {
  Q_OBJECT

 public:
  struct Inputs {
    // The process's speech client, asked for at the first reading (making the
    // engine's client may take a moment); null when the machine has no engine.
    std::function<std::shared_ptr<TtsService>()> service;
    std::shared_ptr<TimerSource> timers;  // unset: Qt timers
    QColor tint;                          // the selection's colour
    std::function<ThemeData()> theme;     // the bar's colours; unset, the default look
  };
  explicit EditorReadAloud(Inputs inputs);
  ~EditorReadAloud() override;

  // The layer the screen puts among its document layers.
  editor::BravaEditorLayerBuilderPtr layerBuilder() const { return layer_; }
  // Takes the screen's "tts" entry and its document switches.
  void attach(editor::EditorScreen* screen);

  editor::TtsStatus status() const override;
  // "Read Aloud" / "Stop Read Aloud".
  void toggle();
  // Reads from the caret, restarting a reading under way.
  void start();
  // After the engine stopped answering: reads again from the sentence it stopped in.
  void retry();
  // Stops, closes the bar and gives the editor the focus.
  void stop();

  TtsCubit* cubit() const { return cubit_.get(); }
  TtsControls* controls() const { return controls_; }
  const ReadAloudHighlightData& highlight() const { return *highlightData_; }
  const QString& lastMessage() const { return lastMessage_; }
  // Where the text read starts in the document's text.
  int startOffset() const { return base_; }

 private:
  void showMessage(const QString& text);
  void startAt(std::optional<int> from);
  void onState(const TtsState& state);
  void keepInView(const std::vector<NodeTextRange>& ranges);
  void followScrolling(editor::BravaEditorWidget* view);
  void statusChanged();

  Inputs inputs_;
  std::shared_ptr<TtsService> service_;
  std::shared_ptr<ReadAloudHighlightData> highlightData_;
  editor::BravaEditorLayerBuilderPtr layer_;
  QPointer<editor::EditorScreen> screen_;
  std::shared_ptr<TtsCubit> cubit_;
  Subscription subscription_;
  QPointer<TtsControls> controls_;
  ReadAloudTextMap map_;
  int base_ = 0;
  // Where the sentence being spoken starts in the document's text.
  std::optional<int> sentenceStart_;
  QString lastMessage_;
  std::optional<QString> shownError_;
  QPointer<editor::BravaEditorWidget> followedView_;
  bool scrolling_ = false;
  double lastOffset_ = 0;
  std::optional<qint64> lastWriterScroll_;
  editor::TtsStatus lastStatus_ = editor::TtsStatus::idle;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::read_aloud
