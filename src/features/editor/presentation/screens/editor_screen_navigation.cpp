// Where a chosen document opens, and what the editor knows of its project:
// type, title, game system, font, characters and locations, the names for
// smart typing, the assistant's readiness and the design preview. Also the
// screen's side of the split view and of read-through.

#include <QTimer>

#include <algorithm>

#include "core/database/operations/comment_operations.h"
#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/utils/app_snack_bar.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/panels/split_editor_manager.h"
#include "features/editor/presentation/screens/controllers/ai_chat_controller.h"
#include "features/editor/presentation/screens/controllers/navigation_controller.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/screens/controllers/read_through_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"

#include "platform/state/continue_in.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/ttrpg/domain/compendium_document_metadata.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/json/json.h"
#include "platform/router/router.h"

namespace tellwick::editor {

// Hands the controller callbacks instead of the screen, so each one reads the screen's state at
// the moment it is called: a binder that arrives later is picked up without building the
// controller again. They capture `this`, so navigation_ must not outlive the screen. The
// read-through entries reach readThroughMode_, so initReadingModes has to run before the
// controller can ask about read-through.
void EditorScreen::initNavigation() {
  navigation_ = std::make_unique<NavigationController>(NavigationController::Inputs{
      .projectId = projectId_,
      .binderState = [this]() -> const binder::BinderState* { return binderBloc_ ? &binderBloc_->state() : nullptr; },
      .database = services_.database,
      .goNamed =
          [this](const QString& routeName, const QMap<QString, QString>& parameters) {
            // The injected route function wins over the application's router. With neither of them
            // the request is dropped without a notice.
            if (services_.goNamed) {
              services_.goNamed(routeName, parameters);
            } else if (router::Router* r = appRouter()) {
              r->goNamed(routeName, parameters);
            }
          },
      .saveFirst = [this] { saveOnLifecycleChange(); },
      .readThrough = [this](const std::string& folderId) { readThroughMode().enterFolder(folderId); },
      .isReadThrough = [this] { return readThroughMode_->isActive(); },
      .leaveReadThrough = [this] { readThroughMode().exit(); },
      .afterFrame = [this](std::function<void()> action) { afterFrame(std::move(action)); },
      .log = [this](const QString& message) { log(message); },
  });
}

// Needs initNavigation to have run, since navigation_ is used unchecked. The quick switcher and
// read-through's openDocument also come through here, so they depend on the same order.
void EditorScreen::goNamed(const char* routeName, const QMap<QString, QString>& parameters) {
  navigation_->goNamed(routeName, parameters);
}

// ---- Opening a document ----

// ---- Project context ----

void EditorScreen::initProjectContext() {
  // The repositories and look-ups are passed on as they stand in services_, where each may be
  // unset. What the controller finds comes back through the three callbacks below, and the rest of
  // the screen then reads it from project_.
  project_ = std::make_unique<ProjectContextController>(ProjectContextController::Inputs{
      .projectId = projectId_,
      .projects = services_.projects,
      .database = services_.database,
      .designPreferences = services_.designPreferences,
      .designThemes = services_.designThemes,
      .isAiConfigured = services_.isAiConfigured,
      .owner = this,
      .projectLoaded =
          [this](bool fontChanged) {
            // A project load that leaves the font as it was does not touch the editor view. A
            // changed font passes the loaded document through ensureEditorView again, but only if
            // a view exists and the bloc holds a loaded document.
            if (fontChanged && editorView_) {
              if (const editing::EditorLoaded* loaded = editorBloc_->loaded()) ensureEditorView(*loaded);
            }
            // Runs after every load, whatever happened to the font, but a load can finish before
            // the app bar has been built.
            if (appBar_) refreshAppBar();
          },
      // The wide layout's AI slot shows the set-up hint itself until a provider is there.
      .aiConfiguredChanged = [this] { refreshLayout(); },
      .notice =
          [this](const QString& text) {
            // lastNotice_ keeps the text that was last shown, and the other notices of the screen
            // write to the same field.
            lastNotice_ = text;
            showAppSnackBar(this, lastNotice_, SnackBarLevel::info);
          },
  });
}

void EditorScreen::loadSmartTypeNames() {
  // No answer from the controller leaves the smart-typing service with the names it already had;
  // it is not cleared.
  if (const auto names = project_->smartTypeNames()) formatting_->smartTypeService().loadNames(names->first, names->second);
}

// Makes no check of its own before calling the controller. Afterwards the view and the toolbar are
// brought up to date, each only if it is there, so this can be called before either has been
// built.
void EditorScreen::loadDesignThemeIfEnabled() {
  project_->loadDesignTheme();
  if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
  if (toolbar_) refreshToolbar();
}

void EditorScreen::toggleDesignPreview() {
  // False from the controller means that nothing was switched, so the view, the split panes and
  // the toolbar are left alone.
  if (!project_->toggleDesignPreview()) return;
  if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
  // Read after the toggle, so it is the design that now applies; null means that none is shown.
  const workspace::DesignTheme* design = project_->shownDesign();
  // The split manager is given its own copy of the theme, not the controller's pointer, and an
  // empty optional takes the design away from its panes. There may be no manager, in which case
  // only the screen's own view changes.
  if (split_->manager()) split_->manager()->setDesignTheme(design ? std::optional(*design) : std::nullopt);
  refreshToolbar();
}

}  // namespace tellwick::editor
