/*
 * Shows a project's binder tree beside the destination area. The area exists from construction,
 * but the tree needs the shell scope around the page, so construction, a change of parent and each
 * show try to build it until one succeeds. The build gathers the project's type and layout,
 * callbacks and registered services into one set of inputs and hands them to the tree with the
 * scope's blocs. Later route changes only move the selection.
 */
#include "features/shell/presentation/project_write_page.h"

#include <QEvent>
#include <QHBoxLayout>

#include "core/router/app_router.h"
#include "core/router/placeholder_page.h"
#include "features/binder/bloc/binder_bloc.h"
#include "core/database/app_database.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/research/data/research_repository.h"
#include "features/research/data/web_clipper_service.h"
#include "features/templates/data/template_repository.h"
#include "platform/di/service_locator.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/data/templates/document_format_template.h"
#include "features/shell/presentation/project_shell_scope.h"
#include "core/widgets/shell_style.h"
#include "platform/json/json.h"
#include "platform/router/router.h"

namespace tellwick::projects {

namespace {

struct WriteProjectKind {
  std::optional<ProjectType> type;
  WritingLayoutType layout = WritingLayoutType::prose;
};

// The project's type, and the writing layout its format template chose.
WriteProjectKind writeProjectKind(const std::shared_ptr<ProjectRepository>& projects, const QString& projectId) {
  // Each early return leaves the defaults, no type and prose. A project with a missing or unknown
  // template id still gets its type, as that is set before the metadata is read.
  WriteProjectKind kind;
  if (!projects) return kind;
  auto project = projects->getProjectById(projectId.toStdString());
  // Two checks, as the call itself can fail and a successful call can still bring no project.
  if (!project || !project.value()) return kind;
  kind.type = project.value()->projectType;
  if (const auto& metadata = project.value()->metadata; metadata && metadata->is_object()) {
    if (const Json* id = jsonFind(*metadata, "formatTemplateId"); id && id->is_string()) {
      if (const auto* format = findFormatTemplateById(std::string_view(id->get_ref<const std::string&>()))) kind.layout = format->layoutType;
    }
  }
  return kind;
}

}  // namespace

ProjectWritePage::ProjectWritePage(QString projectId, std::optional<QString> documentId, WritePageServices services,
                                   QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), documentId_(std::move(documentId)),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("projectWritePage"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  destination_ = new PlaceholderPage(QStringLiteral("Editor"), this);
  destination_->setFocusPolicy(Qt::StrongFocus);
  row->addWidget(destination_, 1);
  buildWhenInShell();
}

binder::BinderTree* ProjectWritePage::binderTree() const { return binderTree_; }

// The id is stored even while there is no tree, so that a tree built later starts with the right
// document selected. A route without a document gives an empty id, which clears the selection.
void ProjectWritePage::routeStateChanged(const router::RouterState& state) {
  const QString id = state.param(QStringLiteral("documentId"));
  documentId_ = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
  if (binderTree_) binderTree_->setSelectedDocumentId(documentId_ ? std::optional(documentId_->toStdString()) : std::nullopt);
}

bool ProjectWritePage::event(QEvent* event) {
  // The parent change event reaches only the widget that was moved. Showing covers the case where
  // an ancestor of the page joined the shell instead.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) buildWhenInShell();
  return QWidget::event(event);
}

void ProjectWritePage::buildWhenInShell() {
  if (binderTree_) return;
  ProjectShellScope* scope = ProjectShellScope::of(this);
  if (!scope || !ProjectShellScope::binderAvailable()) return;
  const WriteProjectKind kind = writeProjectKind(services_.projects, projectId_);
  binder::BinderTreeInputs inputs;
  inputs.projectId = projectId_.toStdString();
  if (documentId_ && !documentId_->isEmpty()) inputs.selectedDocumentId = documentId_->toStdString();
  inputs.projectType = kind.type;
  inputs.layoutType = kind.layout;
  const QString base = QStringLiteral("/app/project/") + encodePathSegment(projectId_);
  auto go = services_.go;
  // Captures copies and not the page. Project p1 and document d7 give
  // /app/project/p1/editor/document/d7, sent to the given callback or, without one, to the
  // application's router.
  inputs.onDocumentSelected = [go, base](const std::string& id) {
    const QString path = base + QStringLiteral("/editor/document/") + encodePathSegment(QString::fromStdString(id));
    if (go) go(path);
    else if (router::Router* r = appRouter()) r->go(path);
  };
  inputs.showTutorialIfNeeded = services_.showTutorialIfNeeded;
  inputs.onReadThrough = services_.onReadThrough;
  inputs.onReadThroughSelection = services_.onReadThroughSelection;
  QPointer<QWidget> area(destination_);
  inputs.onEscape = [area] {
    if (area) area->setFocus(Qt::OtherFocusReason);
  };
  if (getIt.isRegistered<database::AppDatabase>()) {
    // The trash section's own queries, keeping the database open while they live.
    auto db = getIt.get<database::AppDatabase>();
    // The deleter holds its own copy of the database pointer, so the queries, which were built on
    // *db, are deleted before that copy is released.
    inputs.trashQueries = std::shared_ptr<binder::BinderDocumentQueries>(
        new binder::BinderDocumentQueries(*db), [db](binder::BinderDocumentQueries* q) { delete q; });
  }
  if (getIt.isRegistered<research::ResearchRepository>()) inputs.research = getIt.get<research::ResearchRepository>();
  if (getIt.isRegistered<research::WebClipperService>()) inputs.webClipper = getIt.get<research::WebClipperService>();
  if (getIt.isRegistered<templates::TemplateRepository>()) inputs.templates = getIt.get<templates::TemplateRepository>();
  inputs.tagsBloc = scope->tagsBloc();
  inputs.collectionsBloc = scope->collectionsBloc();
  binder::BinderBloc& bloc = scope->binderBloc();
  // The bloc belongs to the shell scope and may be loaded already, so only one still in its
  // initial state is asked to load. The id has to be read here, before inputs is moved into the
  // tree.
  if (std::holds_alternative<binder::BinderInitial>(bloc.state())) bloc.add(binder::LoadBinderEvent(inputs.projectId));
  binderTree_ = new binder::BinderTree(bloc, &scope->statusLabelCubit(), currentAppTheme(services_.theme),
                                       std::move(inputs), this);
  binderTree_->setFixedWidth(kBinderWidth);
  // Index 0 puts the tree left of the area. The cast relies on the constructor having installed a
  // QHBoxLayout.
  static_cast<QHBoxLayout*>(layout())->insertWidget(0, binderTree_);
}

}  // namespace tellwick::projects
