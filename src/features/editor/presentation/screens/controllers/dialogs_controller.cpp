/*
 * Opens the editor screen's dialogs, pop-overs, pickers and sheets, and carries their answers back
 * to the document, the blocs and the stores. What each one needs is read through `inputs_` when it
 * opens; the answer comes later through a callback that checks a weak copy of `alive_` before
 * using the controller. `setUp` has to run before an entity reference, a tracked change or the
 * document switcher is shown, since it creates their hosts. Problems usually go out twice, as a
 * notice and as a snack bar.
 */
#include "features/editor/presentation/screens/controllers/dialogs_controller.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QUuid>

#include <algorithm>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_node.h"
#include "core/errors/error_sanitizer.h"
#include "core/router/app_router_extension.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/modal_layer.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/presentation/snapshot_dialogs.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/named_styles_cubit.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/dialogs/add_comment_dialog.h"
#include "features/editor/presentation/dialogs/document_properties_dialog.h"
#include "features/editor/presentation/dialogs/link_dialog.h"
#include "features/editor/presentation/screens/editor_screen_services.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/editor/presentation/widgets/manage_styles_dialog/manage_styles_dialog.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/presentation/font_picker_sheet.h"
#include "platform/json/json.h"

namespace tellwick::editor {

namespace {

// Remembers where the last press inside the editor area (or the focus-mode
// page, which holds the view then) was, before the view under it handles the
// press: the entity-reference pop-over opens there.
class EditorAreaPressRecorder : public QObject {
 public:
  EditorAreaPressRecorder(QWidget* area, QWidget* focusPage, std::function<void(QPoint)> record)
      : area_(area), focusPage_(focusPage), record_(std::move(record)) {
    // Installed on the application, the filter sees a press before the widget it is meant for, so
    // the position is already stored when that widget reports a click.
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The type tests make both static casts valid: non-widget objects, such as the native window,
    // receive mouse presses as well.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      for (QWidget* root : {area_.data(), focusPage_.data()}) {
        // `isAncestorOf` stops at window borders, so a press in a separate window is not recorded
        // even if that window has the area as its parent.
        if (root && (widget == root || root->isAncestorOf(widget))) {
          record_(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
          break;
        }
      }
    }
    // The press is only observed; returning true would keep it from the view.
    return false;
  }

 private:
  // Guarded pointers, because the filter gets presses from the whole application and either widget
  // may be deleted before it. A deleted one reads as null and is skipped.
  QPointer<QWidget> area_;
  QPointer<QWidget> focusPage_;
  std::function<void(QPoint)> record_;
};

}  // namespace

DialogsController::DialogsController(Inputs inputs) : inputs_(std::move(inputs)) {}

DialogsController::~DialogsController() { tearDown(); }

void DialogsController::setUp(QWidget* area, QWidget* focusPage) {
  entityRefPopovers_ = std::make_unique<EntityRefPopoverHost>();
  trackChangeActions_ = std::make_unique<TrackChangeActionsHost>();
  documentSwitcher_ = std::make_unique<DocumentSwitcherHost>();
  pressRecorder_ = std::make_unique<EditorAreaPressRecorder>(area, focusPage,
                                                             [this](QPoint at) { lastPointerDownPosition_ = at; });
  if (inputs_.namedStyles) {
    namedStylesCubit_ = std::make_shared<editing::NamedStylesCubit>(*inputs_.namedStyles);
    // The listener is in place before `load` is called, so the first list reaches it as well.
    namedStylesSubscription_ = namedStylesCubit_->stream().listen([this](const auto&) {
      // Each change makes a new list instead of altering the old one, so whoever still holds the
      // earlier pointer keeps a consistent list.
      namedStyleList_ = std::make_shared<const std::vector<StyleDefinition>>(namedStylesCubit_->state());
      if (inputs_.namedStylesChanged) inputs_.namedStylesChanged();
    });
    namedStylesCubit_->load(inputs_.projectId);
  }
}

// The destructor runs this too, even if `setUp` was never called, which is why the hosts and the
// cubit are tested for null. The recorder and the subscription both hold callbacks into this
// object and are dropped here.
void DialogsController::tearDown() {
  dismissEntityRefPopover();
  dismissTrackChangeActions();
  dismissDocumentSwitcher();
  pressRecorder_.reset();
  namedStylesSubscription_.cancel();
  if (namedStylesCubit_) namedStylesCubit_->close();
}

void DialogsController::dismissEntityRefPopover() {
  if (entityRefPopovers_) entityRefPopovers_->dismiss();
}

void DialogsController::dismissTrackChangeActions() {
  if (trackChangeActions_) trackChangeActions_->dismiss();
}

void DialogsController::dismissDocumentSwitcher() {
  if (documentSwitcher_) documentSwitcher_->dismiss();
}

void DialogsController::rememberSelection(const DocumentSelection& selection, const std::optional<QString>& documentId) {
  lastSelection_ = selection;
  lastSelectionDocumentId_ = documentId;
}

std::optional<DocumentSelection> DialogsController::selectionFor(const std::optional<QString>& documentId) const {
  // Both sides are optional: a selection remembered in document "a" is withheld from "b", while
  // one remembered without a document is returned when none is asked for.
  return lastSelectionDocumentId_ == documentId ? lastSelection_ : std::nullopt;
}

void DialogsController::reloadNamedStyles() {
  if (namedStylesCubit_) namedStylesCubit_->load(inputs_.projectId);
}

void DialogsController::tell(const QString& message) {
  if (inputs_.notice) inputs_.notice(message);
}

// ---- Document properties and links ----

void DialogsController::showEditPropertiesDialog() {
  const editing::EditorLoaded* loaded = inputs_.editorBloc->loaded();
  if (!loaded) return;
  std::weak_ptr<const int> alive = alive_;
  // The callback holds the bloc by shared pointer, so the object outlasts the open dialog; it may
  // have been closed meanwhile, hence the `isClosed` test before the changes are sent.
  std::shared_ptr<editing::EditorBloc> bloc = inputs_.editorBloc;
  showDocumentPropertiesDialog(
      inputs_.host, loaded->document, inputs_.theme(),
      [bloc, alive](const DocumentPropertiesChanges& changes) {
        if (!alive.expired() && !bloc->isClosed()) sendDocumentPropertiesChanges(*bloc, changes);
      },
      [this, alive](const std::string& documentId, std::optional<std::string> sectionType) {
        if (alive.expired()) return;
        // The binder is looked up when the answer arrives, not when the dialog opens, so no
        // pointer to it is held in between.
        if (binder::BinderBloc* binder = inputs_.binderBloc()) {
          binder->add(binder::UpdateSectionTypeEvent(documentId, std::move(sectionType)));
        }
      });
}

void DialogsController::showLinkDialog() {
  std::weak_ptr<const int> alive = alive_;
  // The qualified name picks the free function; unqualified, the call would find this member of
  // the same name.
  editor::showLinkDialog(
      inputs_.host, inputs_.linkUrl(), inputs_.theme(),
      [this, alive](const QString& url) {
        if (!alive.expired()) inputs_.controller->insertLink(url);
      },
      [this, alive] {
        if (!alive.expired()) inputs_.controller->removeLink();
      });
}

// ---- Entity references ----

void DialogsController::onEntityRefClicked(const EntityRefAttribution& attribution) {
  dismissEntityRefPopover();
  // Without display text at the caret, the pop-over falls back to the entity's id.
  const QString text = inputs_.controller->getEntityRefDisplayText().value_or(attribution.entityId());
  std::weak_ptr<const int> alive = alive_;
  entityRefPopovers_->show(
      inputs_.host->window(), lastPointerDownPosition_, attribution, text,
      [this, alive, attribution] {
        if (!alive.expired()) onEntityRefActivated(attribution);
      },
      [this, alive] {
        if (!alive.expired()) inputs_.controller->removeEntityRef();
      });
}

void DialogsController::onEntityRefActivated(const EntityRefAttribution& attribution) {
  const EditorScreenServices& services = *inputs_.services;
  if (!services.entityRefs) return;
  const auto open = [this, &services](editing::EntityRefNavigationTarget target, const QString& id) {
    // An `openEntity` service takes precedence over the router. With neither of them, the
    // activation opens nothing.
    if (services.openEntity) {
      services.openEntity(target, id);
    } else if (auto router = AppRouterExtension::current()) {
      openEntityRefTarget(*router, inputs_.projectId, target, id);
    }
  };
  // A returned text is the message for a reference that could not be followed; an empty result
  // means there is nothing to report.
  if (const auto missing = activateEntityRef(*services.entityRefs, inputs_.projectId, attribution, open)) {
    tell(*missing);
    showAppSnackBar(inputs_.host, *missing, SnackBarLevel::warning, std::chrono::seconds(2));
  }
}

// ---- Named styles ----

void DialogsController::showManageStylesDialog() {
  if (inputs_.collapseQuickInsert) inputs_.collapseQuickInsert();
  const std::shared_ptr<editing::NamedStylesRepository> repository = inputs_.namedStyles;
  if (!repository) return;
  // The list is read from the repository instead of from `namedStyleList_`. A failed read stops
  // here, so the dialog never starts from an empty list that saving would then write over the
  // stored styles with `replaceAll`.
  auto styles = repository->getStyles(inputs_.projectId);
  if (!styles) {
    const QString message = QStringLiteral("Failed to load styles");
    tell(message);
    showAppErrorSnackBar(inputs_.host, message);
    return;
  }
  std::weak_ptr<const int> alive = alive_;
  auto* dialog = new ManageStylesDialog(
      inputs_.theme(), inputs_.projectId, std::move(styles.value()),
      [this, alive, repository](const std::vector<StyleDefinition>& edited) {
        // False goes back to the dialog both when the controller is gone and when the write
        // failed. After a write that succeeded, the reload runs through the cubit, whose listener
        // replaces `namedStyleList_` and runs `namedStylesChanged`.
        if (alive.expired() || !repository->replaceAll(inputs_.projectId, edited)) return false;
        reloadNamedStyles();
        return true;
      },
      inputs_.host);
  // `open` returns at once and no pointer is kept here, so the dialog has to delete itself when it
  // closes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

// ---- Comments and tracked changes ----

void DialogsController::showAddCommentDialog() {
  BravaEditorWidget* view = inputs_.view();
  if (!view) return;
  const std::optional<QString> documentId = inputs_.documentId();
  // The live selection is used if it spans text. Otherwise the one remembered for this document
  // stands in, for the case that the view's selection has collapsed on the way to this command.
  // The check is repeated afterwards, because the remembered one may be missing or collapsed too.
  std::optional<DocumentSelection> selection = view->composer().selection();
  // A selection remembered in another document is no anchor here.
  if (!selection || selection->isCollapsed()) {
    if (const std::optional<DocumentSelection> remembered = selectionFor(documentId)) selection = remembered;
  }
  if (!selection || selection->isCollapsed()) {
    const QString message = QStringLiteral("Highlight the text you want to comment on, then try again");
    tell(message);
    showAppSnackBar(inputs_.host, message, SnackBarLevel::info, std::chrono::seconds(3));
    return;
  }
  // The anchor is worked out before the dialog opens and is captured by copy, so a selection that
  // changes while the comment is being typed does not move it.
  const std::optional<CommentAnchor> anchor = commentAnchorFor(view->document(), *selection);
  if (!anchor || !documentId) return;
  std::weak_ptr<const int> alive = alive_;
  editor::showAddCommentDialog(inputs_.host, anchor->quote, inputs_.theme(), [this, alive, anchor = *anchor](const QString& body) {
    if (alive.expired()) return;
    const std::optional<QString> now = inputs_.documentId();
    if (!now) return;
    comments::CommentEntity comment;
    comment.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    comment.documentId = now->toStdString();
    comment.anchorNodeId = anchor.nodeId.toStdString();
    comment.anchorStartOffset = anchor.startOffset;
    comment.anchorEndOffset = anchor.endOffset;
    comment.body = body.toStdString();
    comment.authorName = "Author";
    comment.createdAt = DateTime::now();
    if (comments::CommentsCubit* holder = inputs_.comments()) holder->addComment(comment);
    // The panel shows the new comment.
    inputs_.setPanelOpen(EditorPanel::comments, true);
  });
}

void DialogsController::scrollToComment(const QString& commentId) {
  comments::CommentsCubit* holder = inputs_.comments();
  if (!holder) return;
  const std::string id = commentId.toStdString();
  const auto& all = holder->state().comments;
  const auto found = std::find_if(all.begin(), all.end(), [&](const comments::CommentEntity& c) { return c.id == id; });
  if (found == all.end()) return;
  // A copy, because `found` points into the cubit's state and `setActiveComment` may replace that
  // state.
  const comments::CommentEntity comment = *found;
  // The comment becomes active before its node is looked up, so one whose paragraph has been
  // deleted is still marked, while the caret stays where it was.
  holder->setActiveComment(id);
  MutableDocument* document = inputs_.controller->document();
  MutableDocumentComposer* composer = inputs_.controller->composer();
  if (!document || !composer) return;
  const NodePtr node = document->getNodeById(QString::fromStdString(comment.anchorNodeId));
  if (!node) return;
  // An anchor beyond a text shortened since puts the caret at its end.
  int offset = int(comment.anchorStartOffset);
  // With a stored offset of 40 and a text now 25 long, the caret goes to 25. Nodes that are not
  // text have no length to compare with and keep the stored offset.
  if (const auto* text = dynamic_cast<const TextNode*>(node.get())) {
    offset = std::clamp(offset, 0, int(text->text().plainText().size()));
  }
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text(node->id(), offset)),
                                   QStringLiteral("commentTap"));
}

void DialogsController::showTrackChangeActions(const std::string& changeId) {
  showTrackChangeActions(inputs_.trackedChange(changeId));
}

void DialogsController::showTrackChangeActions(const collaboration::TrackedChangeEntity& change) {
  std::weak_ptr<const int> alive = alive_;
  // Builds the callback for one status, so accepting and rejecting share the same `alive` check
  // and differ only in the status handed to `decideChange`.
  const auto decision = [this, alive](collaboration::ChangeStatus status) {
    return [this, alive, status](const std::string& id) {
      if (!alive.expired()) inputs_.decideChange(id, status);
    };
  };
  trackChangeActions_->show(inputs_.host->window(), change, decision(collaboration::ChangeStatus::accepted),
                            decision(collaboration::ChangeStatus::rejected));
}

// ---- Switchers ----

void DialogsController::showDocumentSwitcher() {
  binder::BinderBloc* bloc = inputs_.binderBloc();
  QWidget* anchor = inputs_.switcherAnchor ? inputs_.switcherAnchor() : nullptr;
  if (!bloc || !anchor) return;
  std::optional<std::string> current;
  if (const std::optional<QString> documentId = inputs_.documentId()) current = documentId->toStdString();
  std::weak_ptr<const int> alive = alive_;
  // A binder still loading shows an empty list; the host closes a switcher already open.
  documentSwitcher_->show(
      inputs_.host->window(), anchor, [bloc] { return &bloc->state(); }, current, inputs_.theme(),
      [this, alive](const std::string& id) {
        if (!alive.expired()) inputs_.navigateToDocument(id);
      });
}

void DialogsController::showBinderSheet() {
  binder::BinderBloc* bloc = inputs_.binderBloc();
  if (!bloc) return;
  const EditorScreenServices& services = *inputs_.services;
  const ThemeData theme = inputs_.theme();
  // The sheet is created empty, because the tree's callbacks need a layer to close; the tree is
  // put in once they are wired.
  auto* sheet = new ModalLayer(inputs_.host, nullptr, ModalLayer::Placement::bottom, theme);
  QPointer<ModalLayer> layer(sheet);
  std::weak_ptr<const int> alive = alive_;
  // Every answer closes the sheet first.
  const auto closing = [layer, alive](auto action) {
    // Wraps an action so that the sheet finishes before the action runs. The layer pointer is
    // guarded, as the sheet may be gone by then, and the sheet closes even when the controller no
    // longer exists and the action is skipped.
    return [layer, alive, action](const auto&... args) {
      if (layer) layer->finish();
      if (!alive.expired()) action(args...);
    };
  };
  // The screen's own inputs are the starting point; the callbacks assigned below replace whatever
  // they held.
  binder::BinderTreeInputs inputs = inputs_.binderTreeInputs();
  inputs.onDocumentSelected = closing([this](const std::string& id) { inputs_.navigateToDocument(id); });
  inputs.onDocumentCreated = inputs.onDocumentSelected;
  // The callbacks copy this pointer and run after the method has returned, when its local
  // variables no longer exist.
  const EditorScreenServices* shared = inputs_.services;
  inputs.onReadThrough = closing([shared](const std::string& id) {
    if (shared->enterReadThrough) shared->enterReadThrough(id);
  });
  inputs.onReadThroughSelection = closing([shared](const std::vector<const binder::DocumentEntity*>& documents) {
    // One document is no read-through: the sheet only closes.
    if (documents.size() < 2 || !shared->enterReadThroughWithDocuments) return;
    // The entities are copied out, so the receiver does not depend on pointers into the binder's
    // data.
    std::vector<binder::DocumentEntity> chosen;
    for (const binder::DocumentEntity* document : documents) chosen.push_back(*document);
    shared->enterReadThroughWithDocuments(chosen);
  });
  inputs.onEscape = closing([this] { inputs_.controller->requestFocus(); });
  // Runs after the callbacks above are set, so the service receives them in place and has the last
  // word on them.
  if (services.completeBinderInputs) services.completeBinderInputs(inputs);
  sheet->setSheetSize(0, 0, 0.85);
  sheet->setContent(new binder::BinderTree(*bloc, services.statusLabels, theme, std::move(inputs)));
  sheet->open();
}

// ---- Launchers ----

QString DialogsController::currentWritingFont() const {
  // The project's font comes first, then the font from the settings, then an empty string when
  // there is no font service.
  if (const std::optional<QString> project = inputs_.projectFont()) return *project;
  const EditorScreenServices& services = *inputs_.services;
  return services.fonts ? services.fonts->state().writingFontFamily : QString();
}

void DialogsController::showProjectFontPicker() {
  std::weak_ptr<const int> alive = alive_;
  showFontPickerSheet(inputs_.host, currentWritingFont(), [this, alive](const QString& family) {
    if (alive.expired()) return;
    // The choice is applied and the view refreshed before anything is stored, so the page shows it
    // even without a project store.
    inputs_.setProjectFont(family);
    inputs_.refreshView();
    const EditorScreenServices& services = *inputs_.services;
    if (!services.projects) return;
    // Stored in the background; a failed write leaves the choice for this session.
    const std::string projectId = inputs_.projectId.toStdString();
    auto project = services.projects->getProjectById(projectId);
    if (!project || !project.value()) return;
    // The update takes a whole metadata object, so the stored one is the base and its other keys
    // survive: {"a": 1} becomes {"a": 1, "fontFamily": "Serif"}. Metadata that is absent or not an
    // object starts as an empty object.
    Json metadata = project.value()->metadata && project.value()->metadata->is_object() ? *project.value()->metadata
                                                                                         : Json::object();
    metadata["fontFamily"] = family.toStdString();
    (void)services.projects->updateProjectMetadata(projectId, metadata);
  }, QStringLiteral("Project Font"));
}

void DialogsController::showDocumentFontPicker() {
  const editing::EditorLoaded* loaded = inputs_.editorBloc->loaded();
  if (!loaded) return;
  // A copy, because the loaded state may be replaced while the picker is open. Its id decides
  // which document the font is stored for.
  const binder::DocumentEntity opened = loaded->document;
  // The document's own font is shown as the current one if it has any; otherwise the project or
  // settings font applies.
  const std::optional<std::string> own = inputs_.documentFont();
  const QString current = own ? QString::fromStdString(*own) : currentWritingFont();
  std::weak_ptr<const int> alive = alive_;
  showFontPickerSheet(inputs_.host, current, [this, alive, opened](const QString& family) {
    if (alive.expired()) return;
    inputs_.setDocumentFont(family.toStdString());
    inputs_.refreshView();
    const EditorScreenServices& services = *inputs_.services;
    if (!services.projects) return;
    // The metadata as stored now: the binder's copy follows the store, the loaded one may be older.
    std::optional<Json> stored = opened.metadata;
    // The metadata captured at opening remains the fallback when there is no binder, it has not
    // loaded, or it does not list the document.
    if (binder::BinderBloc* bloc = inputs_.binderBloc()) {
      if (const auto* binder = std::get_if<binder::BinderLoaded>(&bloc->state())) {
        for (const binder::DocumentEntity& document : binder->documents()) {
          if (document.id == opened.id) stored = document.metadata;
        }
      }
    }
    Json metadata = stored && stored->is_object() ? *stored : Json::object();
    metadata["fontFamily"] = family.toStdString();
    (void)services.projects->updateDocumentMetadata(opened.id, metadata);
  }, QStringLiteral("Document Font"));
}

void DialogsController::flushView() const {
  // Does nothing without a view. Callers that go on to use the editor's content flush first, so
  // that text still held by the view is included.
  if (BravaEditorWidget* view = inputs_.view ? inputs_.view() : nullptr) view->flushContent();
}

void DialogsController::showSnapshotDialog() {
  flushView();  // the dialog keeps the text as it is now
  // Read after the flush, not before it: the flush may replace the state this pointer leads into.
  const editing::EditorLoaded* loaded = inputs_.editorBloc->loaded();
  const EditorScreenServices& services = *inputs_.services;
  if (!loaded || !services.snapshots) return;
  std::weak_ptr<const int> alive = alive_;
  binder::showSnapshotDialog(inputs_.host, inputs_.theme(), services.snapshots, loaded->document.id,
                             QString::fromStdString(loaded->document.title), loaded->currentContent,
                             [this, alive](const std::string& content) {
                               // The bloc can be closed while the dialog is still open; a restore
                               // chosen after that is dropped.
                               if (alive.expired() || inputs_.editorBloc->isClosed()) return;
                               inputs_.editorBloc->add(editing::UpdateContentEvent(content));
                               // The view takes the restored text too (its undo starts afresh), or its
                               // next keystroke would write the old text back over the restore.
                               inputs_.refreshView();
                             });
}

void DialogsController::showSaveAsTemplateDialog() {
  // As with a snapshot, the flush must precede the reading of the loaded state, so the template is
  // built from the current text.
  flushView();
  const editing::EditorLoaded* loaded = inputs_.editorBloc->loaded();
  const EditorScreenServices& services = *inputs_.services;
  if (loaded && services.showSaveAsTemplate) services.showSaveAsTemplate(inputs_.host, saveAsTemplateArguments(*loaded));
}

void DialogsController::toggleCoEditing() {
  const editing::EditorLoaded* loaded = inputs_.editorBloc->loaded();
  if (!loaded) return;
  if (inputs_.collapseQuickInsert) inputs_.collapseQuickInsert();
  const EditorScreenServices& services = *inputs_.services;
  // Ending comes before the sign-in check, so a running session can be ended even when no user is
  // signed in any more.
  if (services.coEditingActive && services.coEditingActive()) {
    if (services.endCoEditing) services.endCoEditing();
    return;
  }
  const std::optional<std::string> user = services.signedInUserId ? services.signedInUserId() : std::nullopt;
  if (!user) {
    const QString message = QStringLiteral("Sign in to start a co-editing session.");
    tell(message);
    showAppSnackBar(inputs_.host, message);
    return;
  }
  MutableDocument* document = inputs_.controller->document();
  Editor* editor = inputs_.controller->editor();
  // The session receives the live document and editor by reference, so both have to exist; if
  // either is missing, nothing starts.
  if (document && editor && services.startCoEditing) services.startCoEditing(*document, loaded->document.id, *editor, *user);
}

void DialogsController::showQuickReferencePicker() {
  binder::BinderBloc* bloc = inputs_.binderBloc();
  if (!bloc) return;
  const auto* binder = std::get_if<binder::BinderLoaded>(&bloc->state());
  if (!binder) return;
  const std::optional<QString> documentId = inputs_.documentId();
  // The open document's id goes into the selection of candidates; an empty result is answered with
  // a message instead of an empty picker.
  std::vector<binder::DocumentEntity> candidates =
      quickReferenceCandidates(*binder, documentId ? std::optional(documentId->toStdString()) : std::nullopt);
  if (candidates.empty()) {
    const QString message = QStringLiteral("No other documents to reference");
    tell(message);
    showAppSnackBar(inputs_.host, message, SnackBarLevel::info);
    return;
  }
  const ThemeData theme = inputs_.theme();
  auto* picker = new QuickReferencePicker(std::move(candidates), theme);
  auto* layer = new ModalLayer(inputs_.host, picker, ModalLayer::Placement::center, theme);
  layer->setSizedByContent(true);
  picker->searchField()->setFocus(Qt::OtherFocusReason);
  // The layer is the context object of both connections, so they end with it and the captured
  // pointer is not used after its deletion.
  QObject::connect(picker, &QuickReferencePicker::cancelled, layer, [layer] { layer->finish(); });
  std::weak_ptr<const int> alive = alive_;
  QObject::connect(picker, &QuickReferencePicker::chosen, layer, [this, alive, layer](const QString& id) {
    // The picker closes before the controller is checked, so it goes away even if the screen has
    // gone.
    layer->finish();
    if (alive.expired()) return;
    const EditorScreenServices& services = *inputs_.services;
    if (!services.readDocument) return;
    const EditorDocumentRead read = services.readDocument(id.toStdString());
    // A read that failed and a document that no longer exists are told apart: the first is shown
    // as an error, the second as a warning.
    if (read.failed) {
      const QString message = QStringLiteral("Failed to open reference panel");
      tell(message);
      showAppErrorSnackBar(inputs_.host, ErrorInfo("the document could not be read"), message);
      return;
    }
    if (!read.document) {
      const QString message = QStringLiteral("Document not found \u2014 it may have been deleted");
      tell(message);
      showAppSnackBar(inputs_.host, message, SnackBarLevel::warning);
      return;
    }
    const QString title = QString::fromStdString(read.document->title);
    // The service replaces the screen's own panel when it is set; only one of them opens.
    if (services.openQuickReference) {
      services.openQuickReference(read.document->content, read.document->id, title);
      return;
    }
    inputs_.openQuickReferencePanel(read.document->content, read.document->id, title);
  });
}

// ---- Block cards ----

void DialogsController::refocusPageLater() {
  // After a block's dialog has gone: its layer hands the keyboard back to what
  // had it, which is nothing visible when the dialog came from the editor menu.
  // The page takes it again once the layer is gone, where the caret still is.
  std::weak_ptr<const int> alive = alive_;
  QTimer::singleShot(0, inputs_.host, [this, alive] {
    if (alive.expired()) return;
    MutableDocumentComposer* composer = inputs_.controller->composer();
    // Without a selection there is no caret to return to, and the focus stays where it is.
    if (composer && composer->selection()) inputs_.controller->requestFocus();
  });
}

void DialogsController::editBlockNodeById(const QString& nodeId, QWidget* context) {
  EditorController& controller = *inputs_.controller;
  MutableDocument* document = controller.document();
  if (!document || !controller.editor()) return;
  const NodePtr node = document->getNodeById(nodeId);
  if (!node) return;
  const QString projectId = inputs_.projectId;
  // The plan describes how this kind of node is edited: its kind selects the dialog, `given` fills
  // it, and `request` turns the answer into an edit. A node without a plan, or a kind without a
  // registered dialog, is left alone.
  std::optional<BlockEditPlan> plan = blockEditPlan(*node, projectId);
  if (!plan) return;
  const EditorScreenServices& services = *inputs_.services;
  const auto dialog = services.blockEditDialogs.find(plan->kind);
  if (dialog == services.blockEditDialogs.end() || !dialog->second) return;
  std::weak_ptr<const int> alive = alive_;
  // The callback keeps the node's id, not the node, because an edit made while the dialog is open
  // can put another node under the same id.
  dialog->second(plan->given, context ? context : inputs_.host, [this, alive, nodeId, plan = *plan](std::optional<Json> answer) {
    if (alive.expired()) return;
    // Placed before the test of the answer, so a cancelled dialog gives the keyboard back to the
    // page as well.
    refocusPageLater();
    if (!answer) return;
    const EditRequestPtr request = plan.request(*answer);
    Editor* editor = inputs_.controller->editor();
    MutableDocument* now = inputs_.controller->document();
    if (!request || !editor || !now) return;
    // A block deleted (by sync or a co-editor) while its dialog was open: nothing to change, nothing to report.
    const NodePtr target = now->getNodeById(nodeId);
    // The plan is made again from the node as it is now, and the answer is dropped if its kind has
    // changed, since the request was built for the earlier kind.
    const std::optional<BlockEditPlan> still = target ? blockEditPlan(*target, inputs_.projectId) : std::nullopt;
    if (!still || still->kind != plan.kind) return;
    // One request: one step of undo.
    editor->execute(request);
    const EditorScreenServices& services = *inputs_.services;
    // Saved untouched, the block is the node it was: its entry is not sent either.
    const bool changed = now->getNodeById(nodeId) != target;
    // `changed` compares node pointers, not contents: an edit that alters the block puts a new
    // node under the id. The linked entry is updated only for such a change, while the success
    // message below is shown either way.
    if (changed && plan.copiesFields && plan.linkedCompendiumId && services.syncToCompendium) {
      if (const auto fields = blockEditAnswerFields(*answer)) services.syncToCompendium(*plan.linkedCompendiumId, plan.kind, *fields);
    }
    tell(plan.successText);
    showAppSnackBar(inputs_.host, plan.successText, SnackBarLevel::success);
  });
}

void DialogsController::editStatBlockById(const QString& nodeId, QWidget* context) {
  MutableDocument* document = inputs_.controller->document();
  Editor* editor = inputs_.controller->editor();
  const EditorScreenServices& services = *inputs_.services;
  if (!document || !editor || !services.editStatBlock) return;
  // The cast gives null for a missing node as well as for one of another kind, so one test covers
  // both.
  if (!std::dynamic_pointer_cast<const StatBlockNode>(document->getNodeById(nodeId))) return;
  std::weak_ptr<const int> alive = alive_;
  // Unlike the other blocks, the stat block is edited by the service, which gets the editor and
  // the node id for it. This method only reports the outcome.
  StatBlockEditRequest request{context ? context : inputs_.host, inputs_.host, editor, nodeId, inputs_.projectId,
                               inputs_.characters()};
  services.editStatBlock(request, [this, alive](StatBlockEditAnswer answer) {
    if (alive.expired()) return;
    refocusPageLater();
    // Nothing was altered, so nothing is announced; the keyboard has already been sent back to the
    // page.
    if (answer == StatBlockEditAnswer::unchanged) return;
    // The block's edit stands either way; a character left behind is said.
    if (answer == StatBlockEditAnswer::characterNotUpdated) {
      const QString message = QStringLiteral("Stat block updated, but the linked character could not be updated.");
      tell(message);
      showAppSnackBar(inputs_.host, message, SnackBarLevel::warning);
      return;
    }
    const QString message = QStringLiteral("Stat block updated");
    tell(message);
    showAppSnackBar(inputs_.host, message, SnackBarLevel::success);
  });
}

void DialogsController::editStatBlockAtCursor() {
  MutableDocument* document = inputs_.controller->document();
  MutableDocumentComposer* composer = inputs_.controller->composer();
  if (!document || !composer || !inputs_.controller->editor()) return;
  const auto& selection = composer->selection();
  // The extent is the moving end of a selection, where the caret stands, so with a range over
  // several nodes the node at that end is the one edited.
  const NodePtr node = selection ? document->getNodeById(selection->extent().nodeId()) : nullptr;
  // No selection, a node that no longer exists and a node of another kind all arrive here as a
  // failed cast and get the same hint.
  if (!std::dynamic_pointer_cast<const StatBlockNode>(node)) {
    const QString message = QStringLiteral("Place cursor on a stat block to edit it");
    tell(message);
    showAppSnackBar(inputs_.host, message);
    return;
  }
  editStatBlockById(node->id(), inputs_.host);
}

}  // namespace tellwick::editor
