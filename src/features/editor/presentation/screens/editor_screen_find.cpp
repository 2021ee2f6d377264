// The editor screen's side of find and replace: it makes the one holder when
// it is created, hands the keys and the app bar a small adapter over it, shows
// the bar above the editor while find is open, and keeps the highlight
// layer's data in step with every find state.

#include <QVBoxLayout>

#include "features/editor/presentation/screens/editor_screen.h"
#include "features/find_replace/bloc/find_replace_bloc.h"
#include "features/find_replace/presentation/find_highlight_layer.h"
#include "features/find_replace/presentation/find_replace_bar.h"

namespace tellwick::editor {

namespace {

// What the keyboard handler drives and what the app bar's find button reads.
class EditorScreenFindBar final : public EditorFindBar, public FindBarSource {
 public:
  EditorScreenFindBar(std::shared_ptr<find_replace::FindReplaceBloc> bloc, std::function<void()> reopened)
      : bloc_(std::move(bloc)), reopened_(std::move(reopened)) {}
  bool isOpen() const override { return bloc_->state().isOpen; }
  bool isReplaceMode() const override { return bloc_->state().replaceMode; }
  void open(MutableDocument& document, Editor& editor, MutableDocumentComposer& composer) override {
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

}  // namespace

void EditorScreen::initFind() {
  findBloc_ = std::make_shared<find_replace::FindReplaceBloc>();
  findHighlightData_ = std::make_shared<find_replace::FindHighlightData>();
  findHighlightBuilder_ = std::make_shared<find_replace::FindHighlightLayerBuilder>(findHighlightData_);
  auto holder = std::make_shared<EditorScreenFindBar>(findBloc_, [this] {
    // Find keys while the bar is open bring the keys back to its field.
    if (findBar_) findBar_->focusFindField();
  });
  findBarHolder_ = holder;
  hooks_.findBar = holder.get();
  if (!services_.neighbours.findBar) services_.neighbours.findBar = holder;
  findSubscription_ =
      findBloc_->stream().listen([this](const find_replace::FindReplaceState& state) { onFindState(state); });
}

find_replace::FindReplaceBar* EditorScreen::findReplaceBar() const { return findBar_; }

void EditorScreen::onFindState(const find_replace::FindReplaceState& state) {
  if (state.isOpen && !state.matches.isEmpty()) {
    findHighlightData_->update(state.matches, state.activeMatchIndex);
  } else if (!findHighlightData_->matches().isEmpty()) {
    findHighlightData_->clear();
  }
  if (state.isOpen == findShown_) return;
  findShown_ = state.isOpen;
  if (state.isOpen && findSlot_) {
    // An accessible frame around the bar tells assistive technology how to leave it.
    auto* container = new QWidget(findSlot_);
    container->setObjectName(QStringLiteral("findReplaceContainer"));
    container->setAccessibleName(QStringLiteral("Find and replace bar"));
    container->setAccessibleDescription(
        QStringLiteral("Use search and replace controls. Press Escape to close and return to the editor."));
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    findBar_ = new find_replace::FindReplaceBar(*findBloc_, theme_, container);
    layout->addWidget(findBar_);
    findSlot_->layout()->addWidget(container);
    findContainer_ = container;
    container->show();
  } else if (findContainer_) {
    // The bar may be inside its own key handler: it goes after this event.
    findContainer_->hide();
    findContainer_->deleteLater();
    findContainer_ = nullptr;
    findBar_ = nullptr;
    // However find closed, the keys go back to the text after the next frame.
    afterFrame([this] {
      if (EditorController* c = keyboardHandler_ ? keyboardHandler_->activeController() : &controller_) c->requestFocus();
    });
  }
  refreshAppBar();
}

}  // namespace tellwick::editor
