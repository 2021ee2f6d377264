/*
 * Ties the find-and-replace bloc to the bar widget and the match highlights. Requests from the
 * keys and the app bar enter through Holder and become bloc events; the resulting states come back
 * to onState, which updates the highlight data first and then builds or removes the bar. The bloc
 * is shared with the holder, so a holder that lives on keeps the bloc alive too. shown_ holds the
 * open state last acted on, so a state that only brings new matches leaves the bar alone.
 */
#include "features/editor/presentation/screens/controllers/find_controller.h"

#include <QLayout>
#include <QVBoxLayout>

#include "features/editor/presentation/controllers/editor_keyboard_handler.h"
#include "features/editor/presentation/panels/editor_neighbours.h"
#include "features/find_replace/bloc/find_replace_bloc.h"
#include "features/find_replace/presentation/find_highlight_layer.h"
#include "features/find_replace/presentation/find_replace_bar.h"

namespace tellwick::editor {

// What the keyboard handler drives and what the app bar's find button reads.
class FindController::Holder final : public EditorFindBar, public FindBarSource {
 public:
  Holder(std::shared_ptr<find_replace::FindReplaceBloc> bloc, std::function<void()> reopened)
      : bloc_(std::move(bloc)), reopened_(std::move(reopened)) {}
  bool isOpen() const override { return bloc_->state().isOpen; }
  bool isReplaceMode() const override { return bloc_->state().replaceMode; }
  void open(MutableDocument& document, Editor& editor, MutableDocumentComposer& composer) override {
    // Read before the event is added, because afterwards the state may already say open and a
    // first opening would look like a repeated one.
    const bool wasOpen = isOpen();
    bloc_->add(find_replace::FindOpened(document, editor, composer));
    if (wasOpen && reopened_) reopened_();
  }
  void toggleReplaceMode() override { bloc_->add(find_replace::ReplaceModeToggled()); }
  void close() override { bloc_->add(find_replace::FindClosed()); }

 private:
  std::shared_ptr<find_replace::FindReplaceBloc> bloc_;
  std::function<void()> reopened_;
};

FindController::FindController(Inputs inputs)
    : inputs_(std::move(inputs)),
      bloc_(std::make_shared<find_replace::FindReplaceBloc>()),
      highlightData_(std::make_shared<find_replace::FindHighlightData>()),
      highlightLayer_(std::make_shared<find_replace::FindHighlightLayerBuilder>(highlightData_)) {
  holder_ = std::make_shared<Holder>(bloc_, [this] {
    if (bar_) bar_->focusFindField();
  });
  // Both this subscription and the listener below capture this, so close() ends the two together.
  subscription_ = bloc_->stream().listen([this](const find_replace::FindReplaceState& state) { onState(state); });
  bloc_->setMatchSelectedListener([this](Editor& editor) {
    if (inputs_.revealMatch) inputs_.revealMatch(editor);
  });
}

// The holder may outlive the controller through the app bar's adapter.
FindController::~FindController() { bloc_->setMatchSelectedListener(nullptr); }

// The bar is removed only in onState, so one still on screen at this point stays in its slot.
void FindController::close() {
  subscription_.cancel();
  bloc_->setMatchSelectedListener(nullptr);
}

find_replace::FindReplaceBar* FindController::bar() const { return bar_; }

// Not owned by the caller: valid while the controller or a copy of barSource() holds the holder.
EditorFindBar* FindController::keys() const { return holder_.get(); }

std::shared_ptr<FindBarSource> FindController::barSource() const { return holder_; }

void FindController::onState(const find_replace::FindReplaceState& state) {
  if (state.isOpen && !state.matches.isEmpty()) {
    highlightData_->update(state.matches, state.activeMatchIndex);
  } else if (!highlightData_->matches().isEmpty()) {
    // Reached when find closes or nothing matches; data that is already empty is not cleared
    // again.
    highlightData_->clear();
  }
  if (state.isOpen == shown_) return;
  // Set before the callbacks run, so that isShown() already gives the new answer inside them.
  shown_ = state.isOpen;
  // Without a slot an opening finds no container either, and only shownChanged runs.
  if (state.isOpen && slot_) {
    // An accessible frame around the bar tells assistive technology how to leave it.
    auto* container = new QWidget(slot_);
    container->setObjectName(QStringLiteral("findReplaceContainer"));
    container->setAccessibleName(QStringLiteral("Find and replace bar"));
    container->setAccessibleDescription(
        QStringLiteral("Use search and replace controls. Press Escape to close and return to the editor."));
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    // The theme is asked for once per opening. The container owns the bar and the slot owns the
    // container.
    bar_ = new find_replace::FindReplaceBar(*bloc_, inputs_.theme ? inputs_.theme() : ThemeData{}, container);
    layout->addWidget(bar_);
    slot_->layout()->addWidget(container);
    container_ = container;
    container->show();
  } else if (container_) {
    // The bar may be inside its own key handler: it goes after this event.
    container_->hide();
    container_->deleteLater();
    // A QPointer empties itself only when the widget is destroyed; clearing both by hand keeps
    // bar() from returning one that awaits deletion.
    container_ = nullptr;
    bar_ = nullptr;
    if (inputs_.closed) inputs_.closed();
  }
  if (inputs_.shownChanged) inputs_.shownChanged();
}

}  // namespace tellwick::editor
