/*
 * Drives an overlay that marks the caret's surroundings according to the reading guide settings.
 * After start, each settings change runs refresh, which makes the overlay when needed and passes
 * it the mode and region. Caret lines arrive through cursorLine and are kept, so a later mode
 * change can compute its region without a new caret report.
 */
#include "features/editor/presentation/screens/controllers/reading_guide_controller.h"

#include "features/settings/bloc/reading_guide_settings_cubit.h"

namespace tellwick::editor {

using settings::ReadingGuideMode;

ReadingGuideController::ReadingGuideController(Inputs inputs) : inputs_(std::move(inputs)) {}

void ReadingGuideController::start() {
  if (!inputs_.settings) return;
  subscription_ = inputs_.settings->stream().listen([this](const auto&) { refresh(); });
  refresh();
}

const settings::ReadingGuideSettings& ReadingGuideController::settings() const {
  static const settings::ReadingGuideSettings off;
  return inputs_.settings ? inputs_.settings->state().settings : off;
}

std::optional<FocusRegion> ReadingGuideController::focusRegion() const {
  if (!cursorLine_) return std::nullopt;
  const CursorLineInfo& c = *cursorLine_;
  switch (settings().mode) {
    case ReadingGuideMode::focusParagraph:
      // Top and height fall back separately: with a line height of 20 and nothing measured, the
      // region is top 0, height 20.
      return FocusRegion{c.paragraphTop.value_or(0), c.paragraphHeight.value_or(c.lineHeight)};
    case ReadingGuideMode::focusSentence:
      if (c.sentenceTop && c.sentenceHeight) return FocusRegion{*c.sentenceTop, *c.sentenceHeight};
      return std::nullopt;
    default: return std::nullopt;
  }
}

void ReadingGuideController::cursorLine(const CursorLineInfo& info) {
  cursorLine_ = info;
  // With the guide off, refresh makes no overlay, hence the second test.
  if (!overlay_) refresh();  // the last one went with its view
  if (!overlay_) return;
  overlay_->setFocusRegion(focusRegion());
  overlay_->setCursorLine(info);
}

void ReadingGuideController::refresh() {
  const settings::ReadingGuideSettings& s = settings();
  const bool on = s.mode != ReadingGuideMode::off;
  if (on && !overlay_ && inputs_.controller) overlay_ = new ReadingGuideOverlay(*inputs_.controller, inputs_.owner);
  // The view reports its caret line only while a guide wants it.
  if (on != cursorLineReports_) {
    // Set before the callback, which may read wantsCursorLine.
    cursorLineReports_ = on;
    if (inputs_.reportsChanged) inputs_.reportsChanged();
  }
  if (!overlay_) return;
  overlay_->setScrollOffset(0);
  overlay_->setFocusRegion(focusRegion());
  overlay_->setSettings(s);
}

}  // namespace tellwick::editor
