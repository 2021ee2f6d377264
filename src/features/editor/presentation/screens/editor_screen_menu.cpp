// What each entry of the editor's menu (and its pinned buttons) does, the
// bottom sheet that holds side panels on narrow windows, and the AI set-up
// hint shown where the chat would be.

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/modal_layer.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/screens/controllers/read_through_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/keyboard_controller.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/screens/controllers/ai_chat_controller.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/scratchpad/bloc/scratchpad_binder_conversion.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/router/router.h"

namespace tellwick::editor {

namespace {

// The sheet's body: the content's own height kept between 0.34 and 0.85 of
// the window's; a drag downwards closes it.
class EditorPanelSheetBody : public QWidget {
 public:
  static constexpr double kMaxFraction = 0.85;
  static constexpr double kMinOfMax = 0.4;
  static constexpr int kSwipeDistance = 64;

  EditorPanelSheetBody(QWidget* window, std::function<void()> close) : window_(window), close_(std::move(close)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
  }
  QSize sizeHint() const override {
    const int windowHeight = window_ ? window_->height() : 0;
    const int maximum = int(windowHeight * kMaxFraction);
    const int minimum = int(maximum * kMinOfMax);
    const QSize own = QWidget::sizeHint();
    return {own.width(), std::clamp(own.height(), minimum, std::max(minimum, maximum))};
  }
  bool hasHeightForWidth() const override { return false; }

 protected:
  void mousePressEvent(QMouseEvent* event) override { pressY_ = event->position().y(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (pressY_ && event->position().y() - *pressY_ > kSwipeDistance) {
      pressY_.reset();
      close_();
    }
  }
  void mouseReleaseEvent(QMouseEvent*) override { pressY_.reset(); }

 private:
  QPointer<QWidget> window_;
  std::function<void()> close_;
  std::optional<double> pressY_;
};

}  // namespace

void EditorScreen::flipPanel(EditorPanel panel) {
  menu_.flipPanel(panel);
  refreshLayout();
}

void EditorScreen::applyPanelFlags(EditorPanelsInputs& inputs) const {
  menu_.applyTo(inputs, documentId_.has_value());
  inputs.aiConfigured = project_->isAiConfigured();
}

QSet<QString> EditorScreen::absentActions() const {
  // Each action with what carries it out here; one whose part is not given
  // (a feature not built yet) has no button, entry or pinned place. Giving
  // the part puts the control back.
  const EditorNeighbours& next = services_.neighbours;
  const EditorWritingChecks* checks = services_.writingChecks.get();
  const std::pair<const char*, bool> actions[] = {
      {"find", hooks_.findBar != nullptr},
      {"keyboard_shortcuts", bool(hooks_.showKeyboardShortcuts)},
      {"bookmarks", bool(next.bookmarks)},
      {"scratchpad", bool(next.scratchpad)},
      {"cross_ref", bool(next.crossReferences)},
      {"ai_chat", bool(next.aiChat)},
      {"grammar", checks && checks->toggleGrammar && checks->grammarEnabled},
      {"style_analysis", checks && checks->analyzeStyle},
      {"consistency", checks && checks->chooseProvider},
      {"tts", bool(hooks_.toggleReadAloud)},
      {"co_editing", bool(services_.startCoEditing)},
      {"save_as_template", bool(services_.showSaveAsTemplate)},
      {"share", bool(hooks_.showShareDialog)},
      {"export_ymra", bool(hooks_.showYmraExport)},
  };
  return MenuController::absentActions(actions);
}

void EditorScreen::applyAppBarFlags(EditorAppBarInputs& in) {
  in.absentActions = absentActions();
  in.onToggleFindReplace = [this](bool open) {
    if (open) {
      keyboard_->handler().closeFindBar();
    } else {
      keyboard_->handler().openFindBar();
    }
  };
  menu_.applyTo(in, {.splitView = split_ && split_->isSplitView(),
                     .aiConfigured = project_->isAiConfigured(),
                     .readThrough = readThroughMode_->isActive()});
}

void EditorScreen::handleMenuAction(const QString& id) {
  // The dialogs are reached through their hooks, so the needs-loaded rule and the table's order hold for them too.
  // Actions that read the text (solo review among them) read the last keystroke's.
  controller_.flushContent();
  const editing::EditorLoaded* loaded = editorBloc_->isClosed() ? nullptr : editorBloc_->loaded();
  const bool compact = isCompactLayout();
  const bool document = documentId_.has_value();
  const auto run = [](const std::function<void()>& action) {
    if (action) action();
  };
  // A side panel: beside the page on wide windows, in a sheet on narrow ones.
  const auto panel = [&](EditorPanel kind, bool needsDocument, bool flipWithoutDocument) {
    if (compact && (document || !needsDocument)) {
      if (!hooks_.panelContent) return;
      showPanelSheet([this, kind](std::function<void()> close) { return hooks_.panelContent(kind, std::move(close)); });
      return;
    }
    if (document || flipWithoutDocument) flipPanel(kind);
  };
  if (id == QLatin1String("help")) {
    tutorials::showTutorial(this, tutorials::TutorialId::editor);
  } else if (id == QLatin1String("keyboard_shortcuts")) {
    run(hooks_.showKeyboardShortcuts);
  } else if (id == QLatin1String("read_through")) {
    toggleReadThroughMode();
  } else if (id == QLatin1String("split_view")) {
    split_->toggle();
  } else if (id == QLatin1String("bionic_preview")) {
    menu_.setBionicPreview(!menu_.isBionicPreview());
    if (hooks_.bionicPreviewChanged) hooks_.bionicPreviewChanged(menu_.isBionicPreview());
    refreshAppBar();
  } else if (id == QLatin1String("quick_ref_panel")) {
    run(hooks_.showQuickReferencePicker);
  } else if (id == QLatin1String("annotations_panel")) {
    panel(EditorPanel::annotations, false, true);
  } else if (id == QLatin1String("add_comment")) {
    run(hooks_.showAddCommentDialog);
  } else if (id == QLatin1String("comments")) {
    panel(EditorPanel::comments, false, true);
  } else if (id == QLatin1String("grammar")) {
    run(hooks_.toggleGrammarWithDisclosure);
  } else if (id == QLatin1String("style_analysis")) {
    if (loaded) run(hooks_.runStyleAnalysis);
  } else if (id == QLatin1String("consistency")) {
    run(hooks_.runConsistencyCheck);
  } else if (id == QLatin1String("ai_chat")) {
    aiChat_->toggle();
  } else if (id == QLatin1String("scratchpad")) {
    panel(EditorPanel::scratchpad, false, true);
  } else if (id == QLatin1String("cross_ref")) {
    panel(EditorPanel::crossReferences, true, false);
  } else if (id == QLatin1String("bookmarks")) {
    panel(EditorPanel::bookmarks, true, true);
  } else if (id == QLatin1String("scene_nav")) {
    panel(EditorPanel::sceneNavigator, true, false);
  } else if (id == QLatin1String("dialogue_stats")) {
    panel(EditorPanel::dialogueStats, true, false);
  } else if (id == QLatin1String("scene_numbers")) {
    toggleSceneNumbers();
  } else if (id == QLatin1String("reading_guide")) {
    if (services_.readingGuide) {
      const bool off = services_.readingGuide->state().settings.mode == settings::ReadingGuideMode::off;
      services_.readingGuide->setMode(off ? settings::ReadingGuideMode::highlight : settings::ReadingGuideMode::off);
    }
  } else if (id == QLatin1String("tts")) {
    if (loaded) run(hooks_.toggleReadAloud);
  } else if (id == QLatin1String("focus_mode")) {
    if (!editorBloc_->isClosed()) editorBloc_->add(editing::ToggleFocusModeEvent());
  } else if (id == QLatin1String("export_nav") || id == QLatin1String("export")) {
    goNamed(routes::compile);
  } else if (id == QLatin1String("export_ymra")) {
    run(hooks_.showYmraExport);
  } else if (id == QLatin1String("co_editing")) {
    if (loaded && !(hooks_.isCoEditingConnecting && hooks_.isCoEditingConnecting())) run(hooks_.toggleCoEditing);
  } else if (id == QLatin1String("edit_properties")) {
    if (loaded) run(hooks_.showEditPropertiesDialog);
  } else if (id == QLatin1String("snapshots")) {
    if (loaded) run(hooks_.showSnapshotDialog);
  } else if (id == QLatin1String("solo_review")) {
    if (loaded && hooks_.startSoloReview) hooks_.startSoloReview(loaded->currentContent, loaded->document.id);
  } else if (id == QLatin1String("save_as_template")) {
    if (loaded) run(hooks_.showSaveAsTemplateDialog);
  } else if (id == QLatin1String("share")) {
    run(hooks_.showShareDialog);
  } else if (id == QLatin1String("revision_mode")) {
    run(hooks_.toggleRevisionMode);
  } else if (id == QLatin1String("writing_mode_prose")) {
    setWritingLayoutType(exporting::WritingLayoutType::prose);
  } else if (id == QLatin1String("writing_mode_screenplay")) {
    setWritingLayoutType(exporting::WritingLayoutType::screenplay);
  } else if (id == QLatin1String("writing_mode_stagePlay")) {
    setWritingLayoutType(exporting::WritingLayoutType::stagePlay);
  } else if (id == QLatin1String("smart_type_prose")) {
    formatting_->setSmartTypeInProse(!formatting_->isSmartTypeInProse());
    formatting_->updateSmartType();
    refreshAppBar();
  } else if (id == QLatin1String("edit_stat_block")) {
    run(hooks_.editStatBlockAtCursor);
  } else if (id == QLatin1String("document_font")) {
    run(hooks_.showDocumentFontPicker);
  } else if (id == QLatin1String("project_font")) {
    run(hooks_.showProjectFontPicker);
  } else if (id == QLatin1String("named_styles")) {
    if (!loaded) return;
    run(hooks_.collapseQuickInsertButton);
    run(hooks_.showManageStylesDialog);
  }
}

void EditorScreen::returnFocusAfterMenuAction() {
  // After the menu has closed and given the focus back where it likes.
  std::weak_ptr<const int> alive = alive_;
  QTimer::singleShot(0, this, [this, alive] {
    if (alive.expired() || !editorView_ || !editorView_->isVisible()) return;
    // A dialog, a sheet, a pop-over or the find bar the action opened keeps the keys.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || ModalLayer::openOver(this)) return;
    if (hooks_.findBar && hooks_.findBar->isOpen()) return;
    QWidget* focused = QApplication::focusWidget();
    if (focused && editorView_->isAncestorOf(focused)) return;
    controller_.requestFocus();
  });
}

void EditorScreen::showPanelSheet(const std::function<QWidget*(std::function<void()> close)>& builder) {
  QWidget* window = this->window();
  auto* layer = new ModalLayer(this, nullptr, ModalLayer::Placement::bottom, theme_);
  QPointer<ModalLayer> guard = layer;
  const auto close = [guard] {
    if (guard) guard->finish();
  };
  auto* body = new EditorPanelSheetBody(window, close);
  body->setObjectName(QStringLiteral("editorPanelSheet"));
  if (QWidget* content = builder(close)) {
    // Panels with a side-panel width fill the sheet's.
    content->setMinimumWidth(0);
    content->setMaximumWidth(QWIDGETSIZE_MAX);
    body->layout()->addWidget(content);
  } else {
    delete body;
    delete layer;
    return;
  }
  layer->setContent(body);
  layer->setSheetSize(0, 0, EditorPanelSheetBody::kMaxFraction);
  layer->open();
}

void EditorScreen::openBookmarkFromSheet(const std::string& documentId, const std::function<void()>& closeSheet) {
  if (documentId_ && documentId_->toStdString() == documentId) {
    split_->openBeside(documentId);  // refused with its notice
    return;
  }
  if (closeSheet) closeSheet();
  split_->openBeside(documentId);
}

QWidget* EditorScreen::buildAiNotConfiguredContent(std::function<void()> close) {
  // The panels layout's own content; the sheet closes on the way to the settings, which it would outlive.
  std::weak_ptr<const int> alive = alive_;
  return EditorPanelsLayout::buildAiNotConfiguredContent(theme_, close, [this, alive, close] {
    if (alive.expired()) return;
    if (close) close();
    openAiSettings([this, alive] {
      if (!alive.expired()) project().checkAiConfigured();
    });
  });
}

}  // namespace tellwick::editor
