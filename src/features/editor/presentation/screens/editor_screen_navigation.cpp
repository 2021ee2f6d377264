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
#include "features/editor/presentation/screens/editor_screen.h"

#include "platform/state/continue_in.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/ttrpg/domain/compendium_document_metadata.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/json/json.h"
#include "platform/router/router.h"

namespace tellwick::editor {

namespace {

const std::vector<characters::CharacterEntity>& navigationNoCharacters() {
  static const std::vector<characters::CharacterEntity> none;
  return none;
}

const std::vector<locations::LocationEntity>& navigationNoLocations() {
  static const std::vector<locations::LocationEntity> none;
  return none;
}

// Depth first in binder order.
const binder::DocumentTreeNode* navigationFindTreeNode(const binder::DocumentTree& nodes, const std::string& id) {
  for (const auto& node : nodes) {
    if (node->document().id == id) return node.get();
    if (const binder::DocumentTreeNode* found = navigationFindTreeNode(node->children, id)) return found;
  }
  return nullptr;
}

// A folder's documents in binder order, sub-folders read through; a
// document's own children are not read.
void navigationCollectLeafDocuments(const binder::DocumentTreeNode& node, std::vector<binder::DocumentEntity>& out) {
  for (const auto& child : node.children) {
    if (child->document().isFolder) {
      navigationCollectLeafDocuments(*child, out);
    } else {
      out.push_back(child->document());
    }
  }
}

}  // namespace

const std::vector<characters::CharacterEntity>& EditorScreen::projectCharacters() const {
  return projectCharacters_ ? *projectCharacters_ : navigationNoCharacters();
}

const std::vector<locations::LocationEntity>& EditorScreen::projectLocations() const {
  return projectLocations_ ? *projectLocations_ : navigationNoLocations();
}

const workspace::DesignTheme* EditorScreen::designTheme() const { return designTheme_.get(); }

void EditorScreen::initNavigation() {
  navigation_ = std::make_unique<NavigationController>(NavigationController::Inputs{
      .projectId = projectId_,
      .binderState = [this]() -> const binder::BinderState* { return binderBloc_ ? &binderBloc_->state() : nullptr; },
      .database = services_.database,
      .goNamed =
          [this](const QString& routeName, const QMap<QString, QString>& parameters) {
            if (services_.goNamed) {
              services_.goNamed(routeName, parameters);
            } else if (router::Router* r = appRouter()) {
              r->goNamed(routeName, parameters);
            }
          },
      .saveFirst = [this] { saveOnLifecycleChange(); },
      .readThrough = [this](const std::string& folderId) { enterReadThroughMode(folderId); },
      .isReadThrough = [this] { return isReadThroughMode_; },
      .leaveReadThrough = [this] { exitReadThroughMode(); },
      .afterFrame = [this](std::function<void()> action) { afterFrame(std::move(action)); },
      .log = [this](const QString& message) { log(message); },
  });
}

void EditorScreen::goNamed(const char* routeName, const QMap<QString, QString>& parameters) {
  navigation_->goNamed(routeName, parameters);
}

// ---- Opening a document ----

// ---- Project context ----

void EditorScreen::loadProjectType() {
  if (!services_.projects) return;
  auto project = services_.projects->getProjectById(projectId_.toStdString());
  if (!project.ok() || !project.value()) return;
  const projects::ProjectEntity& entity = *project.value();
  std::optional<quick_insert::StatBlockSystem> system;
  std::optional<QString> font;
  // The first value of the wrong kind ends the reading; what came before it stays.
  if (entity.metadata && entity.metadata->is_object()) {
    const Json& metadata = *entity.metadata;
    bool readable = true;
    if (const Json* value = jsonFind(metadata, "ttrpgSystem")) {
      readable = value->is_string();
      if (value->is_string()) system = quick_insert::systemFromName(QString::fromStdString(value->get<std::string>()));
    }
    if (readable) {
      if (const Json* value = jsonFind(metadata, "fontFamily"); value && value->is_string()) {
        font = QString::fromStdString(value->get<std::string>());
      }
    }
  }
  projectType_ = entity.projectType;
  projectTitle_ = QString::fromStdString(entity.title);
  statBlockSystem_ = system;
  const bool fontChanged = font != projectFontFamily_;
  projectFontFamily_ = font;
  if (fontChanged && editorView_) {
    if (const editing::EditorLoaded* loaded = editorBloc_->loaded()) ensureEditorView(*loaded);
  }
  if (appBar_) refreshAppBar();
}

void EditorScreen::loadProjectEntities() {
  if (!services_.database) return;
  auto people = characters::CharacterRepositoryImpl(*services_.database).getCharacters(projectId_.toStdString());
  if (!people.ok()) return;
  auto places = locations::LocationRepositoryImpl(*services_.database).getLocations(projectId_.toStdString());
  if (!places.ok()) return;
  projectCharacters_ = std::make_shared<const std::vector<characters::CharacterEntity>>(std::move(people.value()));
  projectLocations_ = std::make_shared<const std::vector<locations::LocationEntity>>(std::move(places.value()));
}

void EditorScreen::loadSmartTypeNames() {
  if (!services_.database) return;
  auto people = characters::CharacterRepositoryImpl(*services_.database).getCharacters(projectId_.toStdString());
  auto places = locations::LocationRepositoryImpl(*services_.database).getLocations(projectId_.toStdString());
  if (!people.ok() || !places.ok()) return;
  QStringList characterNames;
  QStringList locationNames;
  for (const auto& c : people.value()) characterNames << QString::fromStdString(c.name);
  for (const auto& l : places.value()) locationNames << QString::fromStdString(l.name);
  smartTypeService_.loadNames(characterNames, locationNames);
}

void EditorScreen::checkAiConfigured() {
  auto apply = [this](bool configured) {
    if (configured == isAiConfigured_) return;
    isAiConfigured_ = configured;
    // The wide layout's AI slot shows the set-up hint itself until a provider is there.
    refreshLayout();
  };
  if (!services_.isAiConfigured) return apply(false);
  // An answer at hand applies at once; the key store's comes later, dropped if the screen is gone.
  continueIn(this, services_.isAiConfigured(), [apply](QFuture<bool> answer) {
    apply(!answer.isCanceled() && answer.resultCount() > 0 && answer.result());
  });
}

void EditorScreen::loadDesignThemeIfEnabled() {
  std::shared_ptr<const workspace::DesignTheme> theme;
  if (services_.designPreferences && services_.designPreferences->isDesignPreviewEnabled(projectId_) &&
      services_.designThemes) {
    if (auto active = services_.designThemes->getActiveTheme(projectId_.toStdString())) {
      theme = std::make_shared<const workspace::DesignTheme>(std::move(*active));
    }
  }
  designTheme_ = theme;
  designPreviewEnabled_ = bool(theme);
  if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
  if (toolbar_) refreshToolbar();
}

void EditorScreen::toggleDesignPreview() {
  const bool on = !designPreviewEnabled_;
  if (services_.designPreferences) (void)services_.designPreferences->setDesignPreviewEnabled(projectId_, on);
  if (!on) {
    designTheme_.reset();
    designPreviewEnabled_ = false;
  } else {
    std::optional<workspace::DesignTheme> active;
    if (services_.designThemes) active = services_.designThemes->getActiveTheme(projectId_.toStdString());
    if (!active) {
      if (services_.designPreferences) (void)services_.designPreferences->setDesignPreviewEnabled(projectId_, false);
      lastNotice_ = QStringLiteral("Visit the Design tab to set up a theme first");
      showAppSnackBar(this, lastNotice_, SnackBarLevel::info);
      return;
    }
    designTheme_ = std::make_shared<const workspace::DesignTheme>(std::move(*active));
    designPreviewEnabled_ = true;
  }
  if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
  if (split_->manager()) split_->manager()->setDesignTheme(designTheme_ ? std::optional(*designTheme_) : std::nullopt);
  refreshToolbar();
}

void EditorScreen::onAiChatToggle() {
  if (hooks_.collapseQuickInsertButton) hooks_.collapseQuickInsertButton();
  if (!isCompactLayout()) {
    const bool shown = isAiConfigured_ ? !menu_.isPanelOpen(EditorPanel::aiChat) : true;
    menu_.setPanelOpen(EditorPanel::aiChat, shown);
    if (!shown) releaseAiChatPanel();
    refreshLayout();
    return;
  }
  showPanelSheet([this](std::function<void()> close) -> QWidget* {
    if (isAiConfigured_) {
      if (QWidget* panel = aiChat_->panelView(close)) return panel;
      if (hooks_.panelContent) return hooks_.panelContent(EditorPanel::aiChat, std::move(close));
    }
    return buildAiNotConfiguredContent(std::move(close));
  });
}

// ---- Panes ----

void EditorScreen::onActivePaneChanged(editing::ActivePane pane) {
  if (pane == activePane_) return;
  // Without a split there is no second pane: a focus passing through the
  // one being taken down does not make it the active one.
  if (!isSplitView_ && pane == editing::ActivePane::secondary) return;
  activePane_ = pane;
}

void EditorScreen::saveActivePane() {
  if (activePane_ == editing::ActivePane::secondary && isSplitView_ && hooks_.saveSecondaryPane &&
      hooks_.saveSecondaryPane()) {
    return;
  }
  saveMain();
}

void EditorScreen::toggleSplit() {
  isSplitView_ = !isSplitView_;
  if (!isSplitView_) activePane_ = editing::ActivePane::primary;
  if (hooks_.splitViewChanged) hooks_.splitViewChanged(isSplitView_);
  refreshAppBar();
}

void EditorScreen::closeSplit() {
  if (hooks_.clearSecondaryDocument) hooks_.clearSecondaryDocument();
  isSplitView_ = false;
  activePane_ = editing::ActivePane::primary;
  if (hooks_.splitViewChanged) hooks_.splitViewChanged(false);
  refreshAppBar();
  afterFrame([this] { controller_.requestFocus(); });
}

void EditorScreen::openInSecondaryPane(const std::string& documentId) {
  if (documentId_ && documentId_->toStdString() == documentId) {
    lastNotice_ = QStringLiteral("Document already open in the primary pane");
    showAppSnackBar(this, lastNotice_, SnackBarLevel::info);
    return;
  }
  if (!isSplitView_) {
    isSplitView_ = true;
    if (hooks_.splitViewChanged) hooks_.splitViewChanged(true);
    refreshAppBar();
  }
  afterFrame([this, documentId] {
    if (hooks_.loadSecondaryDocument) hooks_.loadSecondaryDocument(documentId);
  });
}

EditorController* EditorScreen::activeSplitController() {
  if (activePane_ != editing::ActivePane::secondary || !isSplitView_) return &controller_;
  return hooks_.secondaryController ? hooks_.secondaryController() : nullptr;
}

// ---- Read-through ----

void EditorScreen::toggleReadThroughMode() {
  if (isReadThroughMode_) {
    exitReadThroughMode();
    return;
  }
  enterReadThroughForCurrentDoc();
  afterFrame([this] {
    if (services_.tutorials) tutorials::showTutorialIfNeeded(this, services_.tutorials, tutorials::TutorialId::readThrough);
  });
}

void EditorScreen::enterReadThroughForCurrentDoc() {
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (!loaded) return;
  if (loaded->document.parentId) {
    enterReadThroughMode(*loaded->document.parentId);
    return;
  }
  const auto* binder = binderBloc_ ? std::get_if<binder::BinderLoaded>(&binderBloc_->state()) : nullptr;
  if (!binder) return;
  std::vector<binder::DocumentEntity> roots;
  for (const binder::DocumentEntity& document : binder->documents()) {
    if (!document.parentId && !document.isFolder) roots.push_back(document);
  }
  // The binder's own order for equal sort orders: created first, then id.
  std::stable_sort(roots.begin(), roots.end(), [](const binder::DocumentEntity& a, const binder::DocumentEntity& b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    const auto at = a.createdAt.microsecondsSinceEpoch();
    const auto bt = b.createdAt.microsecondsSinceEpoch();
    if (at != bt) return at < bt;
    return a.id < b.id;
  });
  isReadThroughMode_ = true;
  readThroughDocuments_ = withStoredContent(std::move(roots));
  readThroughTitle_ = QStringLiteral("Root");
  refreshReadThrough();
}

void EditorScreen::enterReadThroughMode(const std::string& folderId) {
  const auto* binder = binderBloc_ ? std::get_if<binder::BinderLoaded>(&binderBloc_->state()) : nullptr;
  if (!binder) return;
  const binder::DocumentTreeNode* node = navigationFindTreeNode(binder->tree, folderId);
  if (!node) return;
  std::vector<binder::DocumentEntity> documents;
  navigationCollectLeafDocuments(*node, documents);
  isReadThroughMode_ = true;
  readThroughDocuments_ = withStoredContent(std::move(documents));
  readThroughTitle_ = QString::fromStdString(node->document().title);
  refreshReadThrough();
}

void EditorScreen::enterReadThroughWithDocuments(std::vector<binder::DocumentEntity> documents) {
  isReadThroughMode_ = true;
  readThroughDocuments_ = withStoredContent(std::move(documents));
  readThroughTitle_ = QStringLiteral("Selection");
  refreshReadThrough();
}

std::vector<binder::DocumentEntity> EditorScreen::withStoredContent(std::vector<binder::DocumentEntity> documents) const {
  // The binder's documents carry no content; read-through shows it.
  if (!binderBloc_) return documents;
  for (binder::DocumentEntity& document : documents) {
    if (document.content.empty()) document.content = binderBloc_->documentContent(document.id);
  }
  return documents;
}

void EditorScreen::exitReadThroughMode() {
  isReadThroughMode_ = false;
  readThroughDocuments_ = {};
  readThroughTitle_.reset();
  refreshReadThrough();
}

void EditorScreen::refreshReadThrough() {
  refreshAppBar();
  if (!hooks_.showReadThrough) return;
  if (!isReadThroughMode_) {
    hooks_.showReadThrough(nullptr);
    return;
  }
  EditorReadThroughRequest request;
  request.documents = readThroughDocuments_;
  request.label = readThroughTitle_;
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  request.fontSize = loaded ? loaded->fontSize : 16;
  std::weak_ptr<const int> alive = alive_;
  request.open = [this, alive](const std::string& documentId) {
    if (alive.expired()) return;
    exitReadThroughMode();
    goNamed(routes::projectEditorDoc, {{QStringLiteral("documentId"), QString::fromStdString(documentId)}});
  };
  hooks_.showReadThrough(&request);
}

}  // namespace tellwick::editor
