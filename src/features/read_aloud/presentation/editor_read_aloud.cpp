/*
 * Runs read-aloud for an editor screen: it turns the live document into one text, starts a
 * TtsCubit on it, and shows the states as a highlight, a bar of controls and messages. start and
 * retry both go through startAt; from then on the cubit's stream drives onState, which maps the
 * spoken word to its sentence and that to node ranges. The cubit counts from where the reading
 * began, so base_ is added before map_ is asked. The view follows the highlight unless the writer
 * scrolled shortly before. Callbacks given to the screen, the bar and the scroll controller check
 * alive_ first.
 */
#include "features/read_aloud/presentation/editor_read_aloud.h"

#include <QLayout>

#include <algorithm>

#include "brava_editor/presentation/highlight_fills.h"
#include "core/utils/app_snack_bar.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/read_aloud/presentation/tts_controls.h"

namespace tellwick::read_aloud {

namespace {

const QString kScrollListenerKey = QStringLiteral("readAloud");

editor::TtsStatus editorStatus(TtsStatus status) {
  switch (status) {
    case TtsStatus::playing:
      return editor::TtsStatus::playing;
    case TtsStatus::paused:
      return editor::TtsStatus::paused;
    case TtsStatus::idle:
      break;
  }
  return editor::TtsStatus::idle;
}

}  // namespace

EditorReadAloud::EditorReadAloud(Inputs inputs) : inputs_(std::move(inputs)) {
  if (!inputs_.timers) inputs_.timers = makeQtTimerSource();
  QColor tint = inputs_.tint.isValid() ? inputs_.tint : QColor(0x67, 0x50, 0xa4);
  tint.setAlphaF(0.18F);
  highlightData_ = std::make_shared<ReadAloudHighlightData>();
  layer_ = std::make_shared<ReadAloudHighlightLayerBuilder>(highlightData_, tint);
}

EditorReadAloud::~EditorReadAloud() {
  // Cancelled first, so that closing the cubit below cannot bring a state to an object that is
  // being destroyed.
  subscription_.cancel();
  if (followedView_) followedView_->scrollController().removeScrollChangeListener(kScrollListenerKey);
  // Closing the editor stops the reading.
  if (cubit_) cubit_->close();
  if (controls_) controls_->deleteLater();
}

void EditorReadAloud::attach(editor::EditorScreen* screen) {
  screen_ = screen;
  if (!screen) return;
  std::weak_ptr<const int> alive = alive_;
  screen->hooks().toggleReadAloud = [this, alive] {
    if (!alive.expired()) toggle();
  };
  screen->hooks().documentSwitched = [this, alive] {
    // The bar can still be there after a reading has ended, so an idle status alone does not mean
    // there is nothing to clear away.
    if (!alive.expired() && (status() != editor::TtsStatus::idle || controls_)) stop();
  };
}

editor::TtsStatus EditorReadAloud::status() const {
  return cubit_ ? editorStatus(cubit_->state().status) : editor::TtsStatus::idle;
}

void EditorReadAloud::toggle() {
  if (status() != editor::TtsStatus::idle) {
    stop();
  } else {
    start();
  }
}

void EditorReadAloud::showMessage(const QString& text) {
  lastMessage_ = text;
  if (screen_) showAppSnackBar(screen_, text);
}

void EditorReadAloud::start() { startAt(std::nullopt); }

// onState leaves sentenceStart_ alone when the state is idle, so after a stall it still names the
// last sentence highlighted.
void EditorReadAloud::retry() { startAt(sentenceStart_); }

void EditorReadAloud::startAt(std::optional<int> from) {
  if (!screen_) return;
  editor::BravaEditorWidget* view = screen_->editorView();
  if (!view) return;
  // The live document: what was typed a moment ago is read too.
  map_ = ReadAloudTextMap::build(view->document());
  if (map_.text().trimmed().isEmpty()) {
    showMessage(kNoTextToReadAloud);
    return;
  }
  // The service is asked for at the first start that has text and then kept; the cubit made from
  // it is reused by later starts as well.
  if (!service_ && inputs_.service) service_ = inputs_.service();
  if (!service_ || !service_->isAvailable()) {
    showMessage(kNoSpeechEngine);
    return;
  }
  if (!cubit_) {
    cubit_ = std::make_shared<TtsCubit>(service_);
    cubit_->loadVoices();
    subscription_ = cubit_->stream().listen([this](const TtsState& state) { onState(state); });
  }
  base_ = 0;
  const auto& selection = view->composer().selection();
  if (from) {
    // The map was just rebuilt and its text may be shorter than when the position was noted. The
    // upper bound is at least 0 because a blank text has already returned above.
    base_ = std::clamp(*from, 0, int(map_.text().size()) - 1);
  } else if (selection) {
    const int offset = map_.offsetOf(selection->extent(), view->document());
    // A caret at the end has nothing after it, so the reading starts from the beginning: in 40
    // characters, offset 12 gives base_ 12 and offset 40 leaves it 0.
    if (offset > 0 && offset < map_.text().size()) base_ = offset;
  }
  if (!controls_) {
    QWidget* slot = screen_->findChild<QWidget*>(QStringLiteral("readAloudSlot"));
    std::weak_ptr<const int> alive = alive_;
    controls_ = new TtsControls(cubit_, inputs_.theme ? inputs_.theme() : ThemeData(), [this, alive] {
      if (!alive.expired()) stop();
    }, slot);
    if (slot && slot->layout()) slot->layout()->addWidget(controls_);
    controls_->show();
  }
  // Comes before the start because keepInView ignores a view that is not followed, and the first
  // word may be reported during startReading.
  followScrolling(view);
  // Without this, an error with the same text as the last one would count as already shown.
  shownError_.reset();
  cubit_->startReading(map_.text().mid(base_));
  statusChanged();
}

void EditorReadAloud::stop() {
  if (cubit_) cubit_->stopReading();
  highlightData_->setRanges({});
  if (controls_) {
    controls_->hide();
    // stop can run from the bar's own callback, so the bar is deleted later and not while its code
    // is still running.
    controls_->deleteLater();
    controls_ = nullptr;
  }
  statusChanged();
  if (screen_ && screen_->editorView()) screen_->editorView()->requestFocus();
}

void EditorReadAloud::statusChanged() {
  const editor::TtsStatus now = status();
  // Several paths end here, and the screen is told only when the status differs from the last one
  // it heard.
  if (now == lastStatus_) return;
  lastStatus_ = now;
  if (screen_) screen_->readAloudStatusChanged();
}

void EditorReadAloud::onState(const TtsState& state) {
  // The error stays in the state until the next start, so later states carry it too; shownError_
  // keeps the message from appearing again.
  if (state.error && state.error != shownError_) {
    shownError_ = state.error;
    if (*state.error == kTtsStalledText) {
      lastMessage_ = *state.error;
      std::weak_ptr<const int> alive = alive_;
      if (screen_) {
        showAppSnackBar(screen_, *state.error, SnackBarLevel::error, std::chrono::seconds(10), true,
                        SnackBarAction{QStringLiteral("Try again"), [this, alive] {
                                         if (!alive.expired()) retry();
                                       }});
      }
    } else {
      showMessage(*state.error);
    }
  }
  std::vector<NodeTextRange> ranges;
  if (state.status != TtsStatus::idle) {
    if (const auto sentence = currentSentenceRange(cubit_->currentText(), state.currentWordStart, state.currentWordEnd)) {
      // With base_ 12, the sentence [4, 9) of the cubit's text is [16, 21) in map_.
      sentenceStart_ = base_ + sentence->start;
      ranges = map_.nodeRanges(base_ + sentence->start, base_ + sentence->end);
    }
  }
  // States that fall in the same sentence, such as a pause, leave the ranges equal and so do not
  // move the view.
  const bool moved = ranges != highlightData_->ranges();
  highlightData_->setRanges(ranges);
  if (moved && !ranges.empty()) keepInView(ranges);
  statusChanged();
}

void EditorReadAloud::followScrolling(editor::BravaEditorWidget* view) {
  if (followedView_ == view) return;
  if (followedView_) followedView_->scrollController().removeScrollChangeListener(kScrollListenerKey);
  followedView_ = view;
  // A scroll made in the view followed before must not hold back this one.
  lastWriterScroll_.reset();
  std::weak_ptr<const int> alive = alive_;
  lastOffset_ = view->scrollController().hasPosition() ? view->scrollController().offset() : 0;
  view->scrollController().addScrollChangeListener(kScrollListenerKey, [this, alive] {
    if (alive.expired() || !followedView_ || !followedView_->scrollController().hasPosition()) return;
    // Only a move of the offset that read-aloud did not make is the writer's (layout passes notify too).
    const double offset = followedView_->scrollController().offset();
    if (offset == lastOffset_) return;
    lastOffset_ = offset;
    // A jump made by keepInView still updates lastOffset_ but is not timed as the writer's.
    if (!scrolling_) lastWriterScroll_ = inputs_.timers->nowMs();
  });
}

void EditorReadAloud::keepInView(const std::vector<NodeTextRange>& ranges) {
  editor::BravaEditorWidget* view = screen_ ? screen_->editorView() : nullptr;
  if (!view || view != followedView_) return;
  // The writer's own scrolling wins for a while; a sentence skipped here is not tried again, and
  // the next change of highlight makes a new attempt.
  if (lastWriterScroll_ && inputs_.timers->nowMs() - *lastWriterScroll_ < kWriterScrollHoldMs) return;
  editor::DocumentLayout* layout = view->documentLayout();
  editor::ScrollController& scroll = view->scrollController();
  if (!layout || !scroll.hasPosition()) return;
  // Only the part of the sentence in its first node is measured.
  const auto boxes = editor::selectionLineBoxes(*layout, ranges.front().nodeId, ranges.front().start, ranges.front().end);
  if (boxes.empty()) return;
  const double top = boxes.front().top();
  const double bottom = boxes.back().bottom();
  const double viewport = scroll.viewportDimension();
  if (top >= scroll.offset() && bottom <= scroll.offset() + viewport) return;
  // Puts the top of the sentence three tenths down the viewport: with a height of 600 and a top at
  // 900 the target is 900 - 180 = 720, held within the scroll range.
  const double target = std::clamp(top - 0.3 * viewport, 0.0, std::max(0.0, scroll.maxScrollExtent()));
  // Set around the jump so that the scroll listener, if notified during it, does not take the move
  // for the writer's.
  scrolling_ = true;
  scroll.jumpTo(target);
  scrolling_ = false;
}

}  // namespace tellwick::read_aloud
