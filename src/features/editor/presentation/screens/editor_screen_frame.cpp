// The editor screen's frame: what the app bar reads beyond the screen's own
// flags, and the document switcher under the title chip.

#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/editor/bloc/revision_mode_cubit.h"
#include "features/editor/presentation/panels/document_switcher_popover.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/screens/controllers/navigation_controller.h"
#include "features/editor/presentation/screens/controllers/document_panels_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/binder_controller.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/review_controller.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/editor/presentation/side_panels/scratchpad_binder_conversion.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "platform/router/router.h"

namespace tellwick::editor {

void EditorScreen::completeFrameInputs(EditorAppBarInputs& in) {
  in.dyslexia = services_.dyslexia;
  in.neighbours = services_.neighbours;
  in.presence = services_.presence;
  in.readingGuide = services_.readingGuide;
  in.revisionMode = review_ ? review_->revisionMode() : nullptr;
  // Read when the menu opens, from the holder the comments panel shows.
  in.unresolvedCommentCount = [this] {
    const comments::CommentsCubit* holder = documentPanels_->comments();
    return holder ? holder->state().unresolvedCount() : 0;
  };
  in.onToggleCrossReferences = [this] {
    setPanelOpen(EditorPanel::crossReferences, !isPanelOpen(EditorPanel::crossReferences));
  };
  in.onShowCrossReferencesSheet = [this] { menu_->handleMenuAction(QStringLiteral("cross_ref")); };
  if (services_.readingGuide && !frameReadingGuideSubscription_.active()) {
    frameReadingGuideSubscription_ = services_.readingGuide->stream().listen([this](const auto&) { refreshAppBar(); });
  }
  if (review_ && review_->revisionMode() && !frameRevisionSubscription_.active()) {
    frameRevisionSubscription_ = review_->revisionMode()->stream().listen([this](const auto&) { refreshAppBar(); });
  }
}

void EditorScreen::openAiSettings(std::function<void()> whenBack) {
  router::Router* r = appRouter();
  if (!r) {
    goNamed(routes::aiSettings);
    return;
  }
  // Back means this page's location on top again, by the settings' back button or any other way.
  const QString here = r->location();
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(r, &router::Router::stackChanged, this, [r, here, connection, whenBack = std::move(whenBack)] {
    if (r->location() != here) return;
    disconnect(*connection);
    if (whenBack) whenBack();
  });
  r->pushNamed(QLatin1String(routes::aiSettings));
}

bool EditorScreen::isPanelOpen(EditorPanel panel) const { return menu_->isPanelOpen(panel); }

void EditorScreen::setPanelOpen(EditorPanel panel, bool open) {
  if (isPanelOpen(panel) == open) return;
  menu_->setPanelOpen(panel, open);
  // The chat's panel is made by its slot; closed, it lets go of it.
  if (panel == EditorPanel::aiChat) {
    if (!open) releaseAiChatPanel();
    refreshLayout();
    return;
  }
  // The binder folded for the panels' room comes back once they close.
  refreshLayout();
  refreshPanels();
  refreshAppBar();
}

void EditorScreen::refreshPanels() {
  if (!panels_) return;
  // A document panel's view is made when its flag turns on, and dropped when it turns off.
  for (EditorPanel panel : {EditorPanel::comments, EditorPanel::annotations, EditorPanel::sceneNavigator,
                            EditorPanel::dialogueStats}) {
    const bool open = isPanelOpen(panel);
    if (open && !panels_->panelView(panel)) panels_->setPanelView(panel, documentPanels_->view(panel));
    if (!open && panels_->panelView(panel)) panels_->setPanelView(panel, nullptr);
  }
  EditorPanelsInputs panels = panels_->inputs();
  applyPanelFlags(panels);
  // Compact windows show panels in sheets, never beside the page; the flags stay for a wider window.
  if (isCompactLayout()) panels.shown = {};
  panels.projectId = projectId_.toStdString();
  panels.documentId = documentId_ ? std::optional(documentId_->toStdString()) : std::nullopt;
  panels.onClose = [this](EditorPanel panel) { setPanelOpen(panel, false); };
  panels.openAiSettings = [this](std::function<void()> whenBack) { openAiSettings(std::move(whenBack)); };
  panels.onAiConfigurationChanged = [this] { project().checkAiConfigured(); };
  panels.projectType = project_->type();
  panels.onScratchpadConvert = [this, alive = std::weak_ptr<const int>(alive_)](
                                   const scratchpad::ConversionPreparation& item) {
    if (alive.expired()) return convertThroughBinder(nullptr, {}, item);
    return binder_->convertScratchpadItem(item);
  };
  std::weak_ptr<const int> alive = alive_;
  panels.onNavigateToDocument = [this, alive](const std::string& id) {
    if (!alive.expired()) navigation_->navigateToDocument(id);
  };
  panels_->setInputs(std::move(panels));
}

}  // namespace tellwick::editor
