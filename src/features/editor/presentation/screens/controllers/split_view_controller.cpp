/*
 * Manages a second editor pane beside the primary one, and a quick-reference layer over both. The
 * split has two halves that do not call each other here: toggle, close and openBeside change the
 * flag and report it through callbacks, while show and release build and take down the manager
 * widget that holds the panes. The page given to build moves from the editor stack into the
 * manager and back again. Whenever the panes' documents change, refreshDocumentsInPanes tells the
 * quick-reference overlay, if it exists. Services such as the database are completed on demand,
 * and the active pane decides where saving and editor commands go.
 */
#include "features/editor/presentation/screens/controllers/split_view_controller.h"

#include <QEvent>
#include <QStackedLayout>
#include <QTimer>

#include <set>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/research/data/research_file_storage.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/quick_reference_cubit.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/editor/presentation/widgets/quick_reference_overlay.h"

namespace tellwick::editor {

namespace {

// Keeps the quick-reference layer over the whole editor stack.
class QuickReferenceLayerFit : public QObject {
 public:
  // The filter is a child of the layer and so goes with it. The geometry is set once here because
  // installing a filter brings no resize event.
  QuickReferenceLayerFit(QWidget* stack, QWidget* layer) : QObject(layer), stack_(stack), layer_(layer) {
    stack->installEventFilter(this);
    layer->setGeometry(stack->rect());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == stack_ && event->type() == QEvent::Resize) layer_->setGeometry(stack_->rect());
    // The event is only observed; the stack must still handle its own resize.
    return false;
  }

 private:
  QWidget* stack_;
  QWidget* layer_;
};

}  // namespace

SplitViewController::SplitViewController(Inputs inputs) : inputs_(std::move(inputs)) {}

SplitViewController::~SplitViewController() { primaryWatch_.cancel(); }

void SplitViewController::build(QWidget* editorStack, QWidget* page) {
  editorStack_ = editorStack;
  page_ = page;
}

void SplitViewController::setServices(Services services) { services_ = std::move(services); }

const SplitViewController::Services& SplitViewController::services() {
  // The callback gets the stored services by reference to fill the gaps, and is asked again on
  // each call while one of the three is missing.
  if (inputs_.completeServices && (!services_.database || !services_.aiEdits || !services_.researchFiles)) {
    inputs_.completeServices(services_);
  }
  return services_;
}

void SplitViewController::registerPrimaryForAiEdits(const std::optional<QString>& documentId) {
  const std::optional<std::string> next =
      documentId ? std::optional<std::string>(documentId->toStdString()) : std::nullopt;
  if (!next && !aiEditsDocumentId_) return;
  const std::shared_ptr<ai::AiEditCoordinator> edits = services().aiEdits;
  // Returning before the id is recorded keeps aiEditsDocumentId_ to documents that were really
  // registered.
  if (!edits) return;
  // Each pane holds one pair: an edit of the document it left must not save or pull it back.
  if (aiEditsDocumentId_ && aiEditsDocumentId_ != next) edits->unregisterDocument(*aiEditsDocumentId_, inputs_.primaryBloc.get());
  aiEditsDocumentId_ = next;
  if (next) edits->registerEditor(inputs_.primaryBloc, *next);
}

void SplitViewController::show() {
  // Does nothing while a split is up or before build has supplied the stack and the page.
  if (manager_ || !editorStack_ || !page_) return;
  SplitEditorInputs inputs = inputs_.editorInputs ? inputs_.editorInputs() : SplitEditorInputs{};
  auto* stack = static_cast<QStackedLayout*>(editorStack_->layout());
  stack->removeWidget(page_);
  inputs.primaryView = page_;
  SplitEditorServices editorServices = inputs_.editorServices ? inputs_.editorServices() : SplitEditorServices{};
  const Services& shared = services();
  // The shared services replace whatever the editorServices callback put in these three fields.
  editorServices.database = shared.database;
  editorServices.aiEdits = shared.aiEdits;
  editorServices.researchFiles = shared.researchFiles;
  manager_ = new SplitEditorManager(std::move(inputs), std::move(editorServices), editorStack_);
  stack->addWidget(manager_);
  stack->setCurrentWidget(manager_);
  // Qt hides a widget that is given a new parent, so the page has to be shown explicitly.
  page_->show();
  std::weak_ptr<const int> alive = alive_;
  // After release the manager lives on until its save is done, and may then outlast this
  // controller, so the handler checks alive first.
  QObject::connect(manager_, &SplitEditorManager::secondaryDocumentChanged, manager_, [this, alive] {
    if (!alive.expired()) refreshDocumentsInPanes();
  });
  // A new document in the primary pane: the secondary pane refuses it from now on, and lets it go
  // if it shows it already (two editors on one row would overwrite each other's words).
  if (inputs_.primaryBloc) {
    // This runs for each state of the primary editor, not just for a change of document, so its
    // steps must bear repeating.
    primaryWatch_ = inputs_.primaryBloc->stream().listen([this, alive](const editing::EditorState&) {
      if (alive.expired() || !manager_) return;
      const QString primary = inputs_.primaryDocumentId ? inputs_.primaryDocumentId().value_or(QString()) : QString();
      manager_->setPrimaryDocumentId(primary);
      if (!primary.isEmpty() && manager_->state().secondaryDocumentId == primary) manager_->clearSecondaryDocument();
      refreshDocumentsInPanes();
    });
  }
  // The manager is a newer child of the stack and would otherwise lie above the quick-reference
  // layer.
  raiseQuickReference();
  refreshDocumentsInPanes();
}

void SplitViewController::release() {
  if (!manager_) return;
  // manager_ is emptied first, so callbacks during the takedown see no split and
  // refreshDocumentsInPanes no longer counts the secondary document. It also lets show build a new
  // manager while this one is still saving.
  SplitEditorManager* closing = std::exchange(manager_, nullptr);
  primaryWatch_.cancel();
  auto* stack = static_cast<QStackedLayout*>(editorStack_->layout());
  // The primary page must leave the manager before the manager is deleted, or it would be deleted
  // along with it as its child.
  QWidget* primary = closing->releasePrimary();
  stack->removeWidget(closing);
  closing->hide();
  if (primary) {
    primary->setParent(editorStack_);
    stack->insertWidget(0, primary);
    stack->setCurrentWidget(primary);
    primary->show();
  }
  if (inputs_.raiseOverlays) inputs_.raiseOverlays();
  raiseQuickReference();
  // The secondary document's save finishes before the pane goes.
  QPointer<SplitEditorManager> pending(closing);
  closing->clearSecondaryDocument([pending] {
    if (pending) pending->deleteLater();
  });
  refreshDocumentsInPanes();
  if (inputs_.focusPrimary) inputs_.focusPrimary();
}

void SplitViewController::raiseQuickReference() {
  if (quickReferenceOverlay_) quickReferenceOverlay_->raise();
}

void SplitViewController::refreshDocumentsInPanes() {
  // Updates skipped here are made up for by ensureQuickReferenceOverlay, which calls this method
  // once the overlay exists.
  if (!quickReferenceOverlay_) return;
  std::set<std::string> ids;
  if (const std::optional<QString> primary = inputs_.primaryDocumentId ? inputs_.primaryDocumentId() : std::nullopt) {
    ids.insert(primary->toStdString());
  }
  if (manager_ && manager_->state().secondaryDocumentId) ids.insert(manager_->state().secondaryDocumentId->toStdString());
  quickReferenceOverlay_->setDocumentsInPanes(std::move(ids));
}

// ---- Quick reference ----

editing::QuickReferenceCubit& SplitViewController::quickReferenceCubit() {
  if (!quickReferenceCubit_) quickReferenceCubit_ = std::make_shared<editing::QuickReferenceCubit>();
  return *quickReferenceCubit_;
}

void SplitViewController::ensureQuickReferenceOverlay() {
  if (quickReferenceOverlay_) return;
  // Called for its side effect: the overlay below takes quickReferenceCubit_, which has to exist
  // by then.
  quickReferenceCubit();
  // Fetched once, when the overlay is made. The callbacks below keep this pointer, so the database
  // has to outlive the overlay.
  database::AppDatabase* db = services().database;
  editing::QuickReferenceServices services;
  if (db) services.write = editing::quickReferenceDatabaseWriter(*db);
  std::weak_ptr<const int> alive = alive_;
  services.onWriteFailed = [this, alive](const QString& message) {
    if (!alive.expired() && inputs_.notice) inputs_.notice(message, SnackBarLevel::error);
  };
  // Only the kinds the split editor edits.
  services.canEdit = [db](const std::string& id) {
    // No database, a failed read, a missing row and an unsupported type all count as not editable.
    if (!db) return false;
    auto row = database::DocumentOperations(*db).getDocumentById(id);
    return row.ok() && row.value() && SplitEditorManager::isEditableInSecondaryPane(row.value()->documentType);
  };
  auto theme = std::make_shared<const ThemeData>(inputs_.theme ? inputs_.theme() : ThemeData{});
  auto factory = [theme](const editing::QuickReferenceDescriptor& d, QWidget* parent,
                         std::function<void(const std::string&)> changed) {
    // The view keeps the edited text across the switch between reading and editing.
    auto latest = std::make_shared<std::string>(d.content);
    BravaEditorWidgetInputs in;
    in.content = d.content;
    in.fontSize = 14;
    in.readOnly = !d.isEditable;
    in.entityHighlightEnabled = true;
    in.theme = theme;
    // d.content stays as it was when the panel opened, so edits are kept in latest, which the
    // switch below reads. Text opened as "a" and edited to "ab" is still "ab" after turning to
    // reading.
    in.onContentChanged = [latest, changed](const std::string& content) {
      *latest = content;
      if (changed) changed(content);
    };
    auto* view = new BravaEditorWidget(std::move(in), parent);
    view->setObjectName(QStringLiteral("qr_") + QString::fromStdString(d.id));
    QPointer<BravaEditorWidget> shown(view);
    return editing::QuickReferenceContent{view, [shown, latest](bool editable) {
                                            // Equal means the view is already in the wanted state:
                                            // readOnly false with editable true compares false to
                                            // false and returns.
                                            if (!shown || shown->inputs().readOnly == !editable) return;
                                            BravaEditorWidgetInputs next = shown->inputs();
                                            next.content = *latest;
                                            next.readOnly = !editable;
                                            shown->setInputs(std::move(next));
                                          }};
  };
  quickReferenceOverlay_ = new editing::QuickReferenceOverlay(quickReferenceCubit_, factory, services, editorStack_);
  quickReferenceOverlay_->setObjectName(QStringLiteral("quickReferenceOverlay"));
  // Owned by the overlay as its QObject parent, so no pointer is kept.
  new QuickReferenceLayerFit(editorStack_, quickReferenceOverlay_);
  refreshDocumentsInPanes();
}

void SplitViewController::openQuickReference(const QString& documentId) {
  database::AppDatabase* db = services().database;
  // Without a database the result is a success holding no row, so it ends in the same notice as a
  // failed read or a deleted document.
  auto row = db ? database::DocumentOperations(*db).getDocumentById(documentId.toStdString())
                : Result<std::optional<database::DocumentEntry>, database::DatabaseError>(std::nullopt);
  if (!row.ok() || !row.value()) {
    if (inputs_.notice) inputs_.notice(QStringLiteral("Document not found — it may have been deleted"), SnackBarLevel::warning);
    return;
  }
  openQuickReferencePanel(row.value()->content, row.value()->id, QString::fromStdString(row.value()->title));
}

void SplitViewController::openQuickReferencePanel(const std::string& content, const std::string& documentId,
                                                  const QString& title) {
  ensureQuickReferenceOverlay();
  quickReferenceCubit_->openPanel(content, documentId, title);
}

void SplitViewController::later(std::function<void()> action) {
  // Without afterFrame the action runs at once, so callers must have finished their own state
  // changes before calling this.
  if (inputs_.afterFrame) {
    inputs_.afterFrame(std::move(action));
  } else {
    action();
  }
}

void SplitViewController::tellFlag() {
  if (inputs_.splitChanged) inputs_.splitChanged(splitView_);
  if (inputs_.flagChanged) inputs_.flagChanged();
}

void SplitViewController::toggle() {
  splitView_ = !splitView_;
  // Once the split is off, saving and commands must go to the primary pane again.
  if (!splitView_) activePane_ = editing::ActivePane::primary;
  tellFlag();
}

void SplitViewController::close() {
  // The secondary pane is cleared while the flag still says split, before listeners hear that it
  // is closing.
  if (inputs_.clearSecondary) inputs_.clearSecondary();
  splitView_ = false;
  activePane_ = editing::ActivePane::primary;
  tellFlag();
  later([this] {
    if (inputs_.requestPrimaryFocus) inputs_.requestPrimaryFocus();
  });
}

void SplitViewController::openBeside(const std::string& documentId) {
  const std::optional<QString> primary = inputs_.primaryDocumentId ? inputs_.primaryDocumentId() : std::nullopt;
  if (primary && primary->toStdString() == documentId) {
    if (inputs_.refused) inputs_.refused(QStringLiteral("Document already open in the primary pane"));
    return;
  }
  // The flag is reported before the load is queued, so the holder can put up the second pane
  // first. With the split already on, only the load follows.
  if (!splitView_) {
    splitView_ = true;
    tellFlag();
  }
  // The id is copied because the action may run after the caller's string is gone.
  later([this, documentId] {
    if (inputs_.loadSecondary) inputs_.loadSecondary(documentId);
  });
}

void SplitViewController::activePaneChanged(editing::ActivePane pane) {
  if (pane == activePane_) return;
  // Without a split there is no second pane: a focus passing through the
  // one being taken down does not make it the active one.
  if (!splitView_ && pane == editing::ActivePane::secondary) return;
  activePane_ = pane;
}

void SplitViewController::saveActivePane() {
  // When saveSecondary returns false, the call falls through and the primary pane is saved
  // instead.
  if (activePane_ == editing::ActivePane::secondary && splitView_ && inputs_.saveSecondary && inputs_.saveSecondary()) {
    return;
  }
  if (inputs_.savePrimary) inputs_.savePrimary();
}

EditorController* SplitViewController::activeController() const {
  if (activePane_ != editing::ActivePane::secondary || !splitView_) return inputs_.primaryController;
  // With the secondary pane active, a missing controller gives null, not the primary one, so that
  // a command cannot land in the wrong pane. Callers must handle null.
  return inputs_.secondaryController ? inputs_.secondaryController() : nullptr;
}

}  // namespace tellwick::editor
