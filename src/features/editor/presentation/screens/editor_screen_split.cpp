// The editor screen's split view (a second document beside the first) and
// its floating quick-reference panels.

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/quick_reference_cubit.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/split_editor_manager.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/widgets/quick_reference_overlay.h"
#include "features/research/data/research_file_storage.h"
#include "platform/di/service_locator.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"

namespace tellwick::editor {

namespace {

// Keeps the quick-reference layer over the whole editor stack.
class QuickReferenceLayerFit : public QObject {
 public:
  QuickReferenceLayerFit(QWidget* stack, QWidget* layer) : QObject(layer), stack_(stack), layer_(layer) {
    stack->installEventFilter(this);
    layer->setGeometry(stack->rect());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == stack_ && event->type() == QEvent::Resize) layer_->setGeometry(stack_->rect());
    return false;
  }

 private:
  QWidget* stack_;
  QWidget* layer_;
};

template <class T>
std::shared_ptr<T> splitLocated() {
  return getIt.isRegistered<T>() ? getIt.get<T>() : nullptr;
}

}  // namespace

void EditorScreen::initSplit() {
  // The screen keeps the split flag and the active pane; the manager is the view behind them.
  hooks_.splitViewChanged = [this](bool on) {
    if (on && !splitEditor_) toggleSplitView();
    if (!on) closeSplitView();
  };
  // A read-only or research document has no controller: the keys then act on the screen's own editor.
  hooks_.secondaryController = [this]() -> EditorController* {
    return splitEditor_ && splitEditor_->isSecondaryEditable() && splitEditor_->secondaryEditor()
               ? &splitEditor_->secondaryController()
               : nullptr;
  };
  hooks_.saveSecondaryPane = [this] { return splitEditor_ && splitEditor_->saveSecondary(); };
  hooks_.loadSecondaryDocument = [this](const std::string& documentId) {
    if (splitEditor_) splitEditor_->loadSecondaryDocument(QString::fromStdString(documentId));
  };
}

void EditorScreen::setSplitScreenServices(SplitScreenServices services) { splitScreenServices_ = std::move(services); }

EditorScreen::SplitScreenServices& EditorScreen::splitScreenServices() {
  if (!splitScreenServices_) splitScreenServices_ = SplitScreenServices{};
  SplitScreenServices& s = *splitScreenServices_;
  if (!s.database) {
    // Held by the locator for the whole run.
    if (auto db = splitLocated<database::AppDatabase>()) s.database = db.get();
  }
  if (!s.aiEdits) s.aiEdits = services_.aiEdits ? services_.aiEdits : splitLocated<ai::AiEditCoordinator>();
  if (!s.researchFiles) s.researchFiles = splitLocated<research::ResearchFileStorage>();
  return s;
}

void EditorScreen::registerPrimaryForAiEdits(const std::optional<QString>& documentId) {
  const std::optional<std::string> next =
      documentId ? std::optional<std::string>(documentId->toStdString()) : std::nullopt;
  if (!next && !aiEditsDocumentId_) return;
  const std::shared_ptr<ai::AiEditCoordinator> edits = splitScreenServices().aiEdits;
  if (!edits) return;
  // Each pane holds one pair: an edit of the document it left must not save or pull it back.
  if (aiEditsDocumentId_ && aiEditsDocumentId_ != next) edits->unregisterDocument(*aiEditsDocumentId_, editorBloc_.get());
  aiEditsDocumentId_ = next;
  if (next) edits->registerEditor(editorBloc_, *next);
}

void EditorScreen::toggleSplitView() {
  if (splitEditor_) {
    closeSplitView();
    return;
  }
  SplitScreenServices& shared = splitScreenServices();
  SplitEditorServices services;
  services.database = shared.database;
  services.createEditorBloc = services_.createEditorBloc;
  services.binderBloc = binderBloc_;
  services.aiEdits = shared.aiEdits;
  services.researchFiles = shared.researchFiles;
  services.dyslexia = services_.dyslexia;
  services.fonts = services_.fonts;
  services.timers = services_.timers;
  std::weak_ptr<const int> alive = alive_;
  services.notify = [this, alive](const QString& message) {
    if (!alive.expired()) showAppSnackBar(this, message, SnackBarLevel::info);
  };
  SplitEditorInputs inputs;
  inputs.projectId = projectId_;
  inputs.primaryDocumentId = documentId_.value_or(QString());
  auto* stack = static_cast<QStackedLayout*>(editorStack_->layout());
  stack->removeWidget(page_);
  inputs.primaryView = page_;
  inputs.onClose = [this, alive] {
    // Later: the close button is still inside its own signal.
    QTimer::singleShot(0, this, [this, alive] {
      if (!alive.expired()) closeSplit();
    });
  };
  inputs.onActivePane = [this, alive](ActivePane pane) {
    if (!alive.expired()) onActivePaneChanged(pane);
  };
  // The project's font and the design preview; the primary document's own font is not the second one's.
  inputs.fontFamily = projectFontFamily_;
  if (services_.preferences) {
    const auto touch = services_.preferences->getString(kTouchProfilePreference.toStdString());
    if (touch.ok() && touch.value()) inputs.touchProfile = QString::fromStdString(*touch.value());
  }
  if (designPreviewEnabled_ && designTheme_) inputs.designTheme = *designTheme_;
  if (const editing::EditorLoaded* loaded = editorBloc_->loaded()) {
    inputs.primaryEntityHighlight = loaded->entityHighlightEnabled;
  }
  inputs.theme = theme_;
  splitEditor_ = new SplitEditorManager(std::move(inputs), std::move(services), editorStack_);
  stack->addWidget(splitEditor_);
  stack->setCurrentWidget(splitEditor_);
  page_->show();
  connect(splitEditor_, &SplitEditorManager::secondaryDocumentChanged, this, [this] { refreshDocumentsInPanes(); });
  // A new document in the primary pane: the secondary pane refuses it from now on, and lets it go
  // if it shows it already (two editors on one row would overwrite each other's words).
  splitPrimaryWatch_ = editorBloc_->stream().listen([this, alive](const editing::EditorState&) {
    if (alive.expired() || !splitEditor_) return;
    const QString primary = documentId_.value_or(QString());
    splitEditor_->setPrimaryDocumentId(primary);
    if (!primary.isEmpty() && splitEditor_->state().secondaryDocumentId == primary) {
      splitEditor_->clearSecondaryDocument();
    }
    refreshDocumentsInPanes();
  });
  if (quickReferenceOverlay_) quickReferenceOverlay_->raise();
  refreshDocumentsInPanes();
}

void EditorScreen::openInSplitView(const QString& documentId) { openInSecondaryPane(documentId.toStdString()); }

void EditorScreen::closeSplitView() {
  if (!splitEditor_) return;
  SplitEditorManager* closing = std::exchange(splitEditor_, nullptr);
  splitPrimaryWatch_.cancel();
  auto* stack = static_cast<QStackedLayout*>(editorStack_->layout());
  QWidget* primary = closing->releasePrimary();
  stack->removeWidget(closing);
  closing->hide();
  if (primary) {
    primary->setParent(editorStack_);
    stack->insertWidget(0, primary);
    stack->setCurrentWidget(primary);
    primary->show();
  }
  if (smartTypeOverlay_) smartTypeOverlay_->raise();
  if (quickReferenceOverlay_) quickReferenceOverlay_->raise();
  // The secondary document's save finishes before the pane goes.
  QPointer<SplitEditorManager> pending(closing);
  closing->clearSecondaryDocument([pending] {
    if (pending) pending->deleteLater();
  });
  refreshDocumentsInPanes();
  if (editorView_) editorView_->setFocus(Qt::OtherFocusReason);
}

void EditorScreen::refreshDocumentsInPanes() {
  if (!quickReferenceOverlay_) return;
  std::set<std::string> ids;
  if (documentId_) ids.insert(documentId_->toStdString());
  if (splitEditor_ && splitEditor_->state().secondaryDocumentId) {
    ids.insert(splitEditor_->state().secondaryDocumentId->toStdString());
  }
  quickReferenceOverlay_->setDocumentsInPanes(std::move(ids));
}

// ---- Quick reference ----

editing::QuickReferenceCubit& EditorScreen::quickReferenceCubit() {
  if (!quickReferenceCubit_) quickReferenceCubit_ = std::make_shared<editing::QuickReferenceCubit>();
  return *quickReferenceCubit_;
}

void EditorScreen::ensureQuickReferenceOverlay() {
  if (quickReferenceOverlay_) return;
  quickReferenceCubit();
  database::AppDatabase* db = splitScreenServices().database;
  editing::QuickReferenceServices services;
  if (db) services.write = editing::quickReferenceDatabaseWriter(*db);
  std::weak_ptr<const int> alive = alive_;
  services.onWriteFailed = [this, alive](const QString& message) {
    if (!alive.expired()) showAppSnackBar(this, message, SnackBarLevel::error);
  };
  // Only the kinds the split editor edits.
  services.canEdit = [db](const std::string& id) {
    if (!db) return false;
    auto row = database::DocumentOperations(*db).getDocumentById(id);
    return row.ok() && row.value() && SplitEditorManager::isEditableInSecondaryPane(row.value()->documentType);
  };
  auto theme = std::make_shared<const ThemeData>(theme_);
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
    in.onContentChanged = [latest, changed](const std::string& content) {
      *latest = content;
      if (changed) changed(content);
    };
    auto* view = new BravaEditorWidget(std::move(in), parent);
    view->setObjectName(QStringLiteral("qr_") + QString::fromStdString(d.id));
    QPointer<BravaEditorWidget> shown(view);
    return editing::QuickReferenceContent{view, [shown, latest](bool editable) {
                                            if (!shown || shown->inputs().readOnly == !editable) return;
                                            BravaEditorWidgetInputs next = shown->inputs();
                                            next.content = *latest;
                                            next.readOnly = !editable;
                                            shown->setInputs(std::move(next));
                                          }};
  };
  quickReferenceOverlay_ = new editing::QuickReferenceOverlay(quickReferenceCubit_, factory, services, editorStack_);
  quickReferenceOverlay_->setObjectName(QStringLiteral("quickReferenceOverlay"));
  new QuickReferenceLayerFit(editorStack_, quickReferenceOverlay_);
  refreshDocumentsInPanes();
}

void EditorScreen::openQuickReference(const QString& documentId) {
  database::AppDatabase* db = splitScreenServices().database;
  auto row = db ? database::DocumentOperations(*db).getDocumentById(documentId.toStdString())
                : Result<std::optional<database::DocumentEntry>, database::DatabaseError>(std::nullopt);
  if (!row.ok() || !row.value()) {
    showAppSnackBar(this, QStringLiteral("Document not found — it may have been deleted"), SnackBarLevel::warning);
    return;
  }
  ensureQuickReferenceOverlay();
  quickReferenceCubit_->openPanel(row.value()->content, row.value()->id, QString::fromStdString(row.value()->title));
}

}  // namespace tellwick::editor
