// The editor screen's dialogs and launchers: document properties, links,
// comments, tracked-change decisions, entity references, the switchers and
// the binder sheet, fonts, snapshots, named styles, templates, co-editing and
// quick references. Each acts on the main editor and its document as they
// are when the writer asks.

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_node.h"
#include "core/router/app_router_extension.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/sync/download_apply.h"
#include "core/utils/app_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "core/widgets/modal_layer.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/presentation/snapshot_dialogs.h"
#include "features/collaboration/bloc/track_changes_bloc.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/named_styles_cubit.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/editor/presentation/dialogs/add_comment_dialog.h"
#include "features/editor/presentation/dialogs/document_properties_dialog.h"
#include "features/editor/presentation/dialogs/link_dialog.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"
#include <QStackedWidget>
#include "features/editor/presentation/screens/controllers/track_changes_controller.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/screens/controllers/dialogs_controller.h"
#include "features/editor/presentation/screens/controllers/navigation_controller.h"
#include "features/editor/presentation/screens/controllers/document_panels_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/widgets/manage_styles_dialog/manage_styles_dialog.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/presentation/font_picker_sheet.h"
#include "platform/json/json.h"
#include "features/editor/bloc/quick_reference_cubit.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"
#include <QStackedWidget>

namespace tellwick::editor {

namespace {

// After a block's dialog has gone: its layer hands the keyboard back to what
// had it, which is nothing visible when the dialog came from the editor menu.
// The page takes it again once the layer is gone, where the caret still is.
void refocusPageLater(EditorScreen* screen) {
  QTimer::singleShot(0, screen, [screen = QPointer<EditorScreen>(screen)] {
    if (!screen) return;
    MutableDocumentComposer* composer = screen->controller().composer();
    if (composer && composer->selection()) screen->controller().requestFocus();
  });
}

}  // namespace

void EditorScreen::setUpDialogs() {
  dialogs_ = std::make_unique<DialogsController>(DialogsController::Inputs{
      .projectId = projectId_,
      .namedStyles = services_.namedStyles,
      .namedStylesChanged = [this] { onNamedStylesChanged(); },
  });
  dialogs_->setUp(area_, focusOverlay_.data());
  // The other device's version of this document, kept before this device's
  // waiting change replaces it (last write wins): the writer is told and can open it.
  std::weak_ptr<const int> replacedAlive = alive_;
  replacedVersionsSubscription_ = sync::replacedVersions().listen([this, replacedAlive](const sync::ReplacedVersion& version) {
    if (replacedAlive.expired() || !documentId_ || documentId_->toStdString() != version.documentId) return;
    showAppSnackBar(this,
                    QStringLiteral("Another device changed this document too. Your version is kept; theirs is saved as "
                                   "the snapshot \"%1\".")
                        .arg(QString::fromLatin1(sync::kReplacedVersionSnapshotName)),
                    SnackBarLevel::warning, std::chrono::seconds(10), true,
                    SnackBarAction{QStringLiteral("Open snapshot"), [this, replacedAlive] {
                                     if (!replacedAlive.expired()) showSnapshotDialog();
                                   }});
  });
  // The same dialogs for the keys as for the menu.
  hooks_.showLinkDialog = [this] { showLinkDialog(); };
  hooks_.showAddCommentDialog = [this] { showAddCommentDialog(); };
  hooks_.dismissTrackChangeActions = [this] { dismissTrackChangeActions(); };
  hooks_.showEditPropertiesDialog = [this] { showEditPropertiesDialog(); };
  hooks_.showSnapshotDialog = [this] { showSnapshotDialog(); };
  hooks_.showSaveAsTemplateDialog = [this] { showSaveAsTemplateDialog(); };
  hooks_.toggleCoEditing = [this] { toggleCoEditing(); };
  hooks_.editStatBlockAtCursor = [this] { editStatBlockAtCursor(); };
  hooks_.showDocumentFontPicker = [this] { showDocumentFontPicker(); };
  hooks_.showProjectFontPicker = [this] { showProjectFontPicker(); };
  hooks_.showManageStylesDialog = [this] { showManageStylesDialog(); };
  hooks_.showQuickReferencePicker = [this] { showQuickReferencePicker(); };
}

void EditorScreen::tearDownDialogs() {
  replacedVersionsSubscription_.cancel();
  dialogs_->tearDown();
}

void EditorScreen::completeDialogInputs(BravaEditorWidgetInputs& in) {
  std::weak_ptr<const int> alive = alive_;
  in.onEntityRefClicked = [this, alive](const EntityRefAttribution& attribution) {
    if (!alive.expired()) onEntityRefClicked(attribution);
  };
  in.onEntityRefActivated = [this, alive](const EntityRefAttribution& attribution) {
    if (!alive.expired()) onEntityRefActivated(attribution);
  };
  in.namedStyles = dialogs_->namedStyleList();
  in.onEditBlockNode = [this, alive](const QString& nodeId, QWidget* context) {
    if (!alive.expired()) editBlockNodeById(nodeId, context);
  };
  in.onEditStatBlock = [this, alive](const QString& nodeId, QWidget* context) {
    if (!alive.expired()) editStatBlockById(nodeId, context);
  };
  // The last real selection, for a comment asked for after a click elsewhere collapsed it.
  in.onSelectionChanged = [this, alive, report = std::move(in.onSelectionChanged)](const QString& text) {
    if (report) report(text);
    if (alive.expired() || text.isEmpty()) return;
    if (MutableDocumentComposer* composer = controller_.composer(); composer && composer->selection()) {
      dialogs_->rememberSelection(*composer->selection(), documentId_);
    }
  };
}

void EditorScreen::completeDialogAppBarInputs(EditorAppBarInputs& in) {
  in.onEditProperties = [this] { showEditPropertiesDialog(); };
  in.onShowDocumentSwitcher = [this] { showDocumentSwitcher(); };
  in.onShowBinderSheet = [this] { showBinderSheet(); };
}

void EditorScreen::completeDialogToolbarCallbacks(EditorToolbarCallbacks& cb) {
  cb.onLink = [this] { showLinkDialog(); };
  cb.onManageStyles = [this] { showManageStylesDialog(); };
}

// ---- Document properties and links ----

void EditorScreen::showEditPropertiesDialog() {
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (!loaded) return;
  std::weak_ptr<const int> alive = alive_;
  showDocumentPropertiesDialog(
      this, loaded->document, theme_,
      [this, alive](const DocumentPropertiesChanges& changes) {
        if (!alive.expired() && !editorBloc_->isClosed()) sendDocumentPropertiesChanges(*editorBloc_, changes);
      },
      [this, alive](const std::string& documentId, std::optional<std::string> sectionType) {
        if (!alive.expired() && binderBloc_) binderBloc_->add(binder::UpdateSectionTypeEvent(documentId, std::move(sectionType)));
      });
}

void EditorScreen::showLinkDialog() {
  std::weak_ptr<const int> alive = alive_;
  editor::showLinkDialog(
      this, formatting_->state().linkUrl, theme_,
      [this, alive](const QString& url) {
        if (!alive.expired()) controller_.insertLink(url);
      },
      [this, alive] {
        if (!alive.expired()) controller_.removeLink();
      });
}

// ---- Entity references ----

void EditorScreen::onEntityRefClicked(const EntityRefAttribution& attribution) {
  dismissEntityRefPopover();
  const QString text = controller_.getEntityRefDisplayText().value_or(attribution.entityId());
  std::weak_ptr<const int> alive = alive_;
  dialogs_->entityRefPopovers().show(
      window(), dialogs_->lastPointerDownPosition(), attribution, text,
      [this, alive, attribution] {
        if (!alive.expired()) onEntityRefActivated(attribution);
      },
      [this, alive] {
        if (!alive.expired()) controller_.removeEntityRef();
      });
}

void EditorScreen::dismissEntityRefPopover() {
  if (dialogs_) dialogs_->dismissEntityRefPopover();
}

void EditorScreen::onEntityRefActivated(const EntityRefAttribution& attribution) {
  if (!services_.entityRefs) return;
  const auto open = [this](editing::EntityRefNavigationTarget target, const QString& id) {
    if (services_.openEntity) {
      services_.openEntity(target, id);
    } else if (auto router = AppRouterExtension::current()) {
      openEntityRefTarget(*router, projectId_, target, id);
    }
  };
  if (const auto missing = activateEntityRef(*services_.entityRefs, projectId_, attribution, open)) {
    lastNotice_ = *missing;
    showAppSnackBar(this, *missing, SnackBarLevel::warning, std::chrono::seconds(2));
  }
}

// ---- Named styles ----

void EditorScreen::onNamedStylesChanged() {
  EditorToolbarState state = toolbar_->state();
  state.namedStyles = *dialogs_->namedStyleList();
  toolbar_->setState(state);
  if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
}

void EditorScreen::showManageStylesDialog() {
  if (quickInsert_) quickInsert_->collapseFab();
  if (!services_.namedStyles) return;
  // Only a list really read opens the dialog: saving an empty stand-in would remove every style.
  auto styles = services_.namedStyles->getStyles(projectId_);
  if (!styles) {
    lastNotice_ = QStringLiteral("Failed to load styles");
    showAppErrorSnackBar(this, lastNotice_);
    return;
  }
  std::weak_ptr<const int> alive = alive_;
  auto* dialog = new ManageStylesDialog(
      theme_, projectId_, std::move(styles.value()),
      [this, alive](const std::vector<StyleDefinition>& edited) {
        if (alive.expired() || !services_.namedStyles->replaceAll(projectId_, edited)) return false;
        dialogs_->reloadNamedStyles();
        return true;
      },
      this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

// ---- Comments and tracked changes ----

void EditorScreen::showAddCommentDialog() {
  BravaEditorWidget* view = editorView_;
  if (!view) return;
  std::optional<DocumentSelection> selection = view->composer().selection();
  // A selection remembered in another document is no anchor here.
  if (!selection || selection->isCollapsed()) {
    if (const std::optional<DocumentSelection> remembered = dialogs_->selectionFor(documentId_)) selection = remembered;
  }
  if (!selection || selection->isCollapsed()) {
    lastNotice_ = QStringLiteral("Highlight the text you want to comment on, then try again");
    showAppSnackBar(this, lastNotice_, SnackBarLevel::info, std::chrono::seconds(3));
    return;
  }
  const std::optional<CommentAnchor> anchor = commentAnchorFor(view->document(), *selection);
  if (!anchor || !documentId_) return;
  std::weak_ptr<const int> alive = alive_;
  editor::showAddCommentDialog(this, anchor->quote, theme_, [this, alive, anchor = *anchor](const QString& body) {
    if (alive.expired() || !documentId_) return;
    comments::CommentEntity comment;
    comment.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    comment.documentId = documentId_->toStdString();
    comment.anchorNodeId = anchor.nodeId.toStdString();
    comment.anchorStartOffset = anchor.startOffset;
    comment.anchorEndOffset = anchor.endOffset;
    comment.body = body.toStdString();
    comment.authorName = "Author";
    comment.createdAt = DateTime::now();
    if (comments::CommentsCubit* holder = documentPanels_->comments()) holder->addComment(comment);
    // The panel shows the new comment.
    setPanelOpen(EditorPanel::comments, true);
  });
}

void EditorScreen::scrollToComment(const QString& commentId) {
  comments::CommentsCubit* holder = documentPanels_->comments();
  if (!holder) return;
  const std::string id = commentId.toStdString();
  const auto& all = holder->state().comments;
  const auto found = std::find_if(all.begin(), all.end(), [&](const comments::CommentEntity& c) { return c.id == id; });
  if (found == all.end()) return;
  const comments::CommentEntity comment = *found;
  holder->setActiveComment(id);
  MutableDocument* document = controller_.document();
  MutableDocumentComposer* composer = controller_.composer();
  if (!document || !composer) return;
  const NodePtr node = document->getNodeById(QString::fromStdString(comment.anchorNodeId));
  if (!node) return;
  // An anchor beyond a text shortened since puts the caret at its end.
  int offset = int(comment.anchorStartOffset);
  if (const auto* text = dynamic_cast<const TextNode*>(node.get())) {
    offset = std::clamp(offset, 0, int(text->text().plainText().size()));
  }
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text(node->id(), offset)),
                                   QStringLiteral("commentTap"));
}

void EditorScreen::showTrackChangeActions(const std::string& changeId) {
  showTrackChangeActions(trackChanges().change(changeId));
}

void EditorScreen::showTrackChangeActions(const collaboration::TrackedChangeEntity& change) {
  std::weak_ptr<const int> alive = alive_;
  const auto decision = [this, alive](collaboration::ChangeStatus status) {
    return [this, alive, status](const std::string& id) {
      if (!alive.expired()) trackChanges().decide(id, status);
    };
  };
  dialogs_->trackChangeActions().show(window(), change, decision(collaboration::ChangeStatus::accepted),
                            decision(collaboration::ChangeStatus::rejected));
}

void EditorScreen::dismissTrackChangeActions() {
  if (dialogs_) dialogs_->dismissTrackChangeActions();
}

// ---- Switchers ----

void EditorScreen::showDocumentSwitcher() {
  if (!binderBloc_ || !appBar_) return;
  binder::BinderBloc* bloc = binderBloc_;
  std::optional<std::string> current;
  if (documentId_) current = documentId_->toStdString();
  std::weak_ptr<const int> alive = alive_;
  // A binder still loading shows an empty list; the host closes a switcher already open.
  dialogs_->documentSwitcher().show(
      window(), appBar_->titleArea(), [bloc] { return &bloc->state(); }, current, theme_,
      [this, alive](const std::string& id) {
        if (!alive.expired()) navigation_->navigateToDocument(id);
      });
}

void EditorScreen::dismissDocumentSwitcher() {
  if (dialogs_) dialogs_->dismissDocumentSwitcher();
}

binder::BinderTreeInputs EditorScreen::binderTreeBaseInputs() const {
  binder::BinderTreeInputs inputs;
  inputs.projectId = projectId_.toStdString();
  if (documentId_) inputs.selectedDocumentId = documentId_->toStdString();
  inputs.projectType = project_->type();
  inputs.layoutType = formatting_->layoutType();
  return inputs;
}

void EditorScreen::showBinderSheet() {
  if (!binderBloc_) return;
  auto* sheet = new ModalLayer(this, nullptr, ModalLayer::Placement::bottom, theme_);
  QPointer<ModalLayer> layer(sheet);
  std::weak_ptr<const int> alive = alive_;
  // Every answer closes the sheet first.
  const auto closing = [layer, alive](auto action) {
    return [layer, alive, action](const auto&... args) {
      if (layer) layer->finish();
      if (!alive.expired()) action(args...);
    };
  };
  binder::BinderTreeInputs inputs = binderTreeBaseInputs();
  inputs.onDocumentSelected = closing([this](const std::string& id) { navigation_->navigateToDocument(id); });
  inputs.onDocumentCreated = inputs.onDocumentSelected;
  inputs.onReadThrough = closing([this](const std::string& id) {
    if (services_.enterReadThrough) services_.enterReadThrough(id);
  });
  inputs.onReadThroughSelection = closing([this](const std::vector<const binder::DocumentEntity*>& documents) {
    // One document is no read-through: the sheet only closes.
    if (documents.size() < 2 || !services_.enterReadThroughWithDocuments) return;
    std::vector<binder::DocumentEntity> chosen;
    for (const binder::DocumentEntity* document : documents) chosen.push_back(*document);
    services_.enterReadThroughWithDocuments(chosen);
  });
  inputs.onEscape = closing([this] { controller_.requestFocus(); });
  if (services_.completeBinderInputs) services_.completeBinderInputs(inputs);
  sheet->setSheetSize(0, 0, 0.85);
  sheet->setContent(new binder::BinderTree(*binderBloc_, services_.statusLabels, theme_, std::move(inputs)));
  sheet->open();
}

// ---- Launchers ----

QString EditorScreen::currentWritingFont() const {
  if (project_->fontFamily()) return *project_->fontFamily();
  return services_.fonts ? services_.fonts->state().writingFontFamily : QString();
}

void EditorScreen::showProjectFontPicker() {
  std::weak_ptr<const int> alive = alive_;
  showFontPickerSheet(this, currentWritingFont(), [this, alive](const QString& family) {
    if (alive.expired()) return;
    project_->setFontFamily(family);
    if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
    if (!services_.projects) return;
    // Stored in the background; a failed write leaves the choice for this session.
    auto project = services_.projects->getProjectById(projectId_.toStdString());
    if (!project || !project.value()) return;
    Json metadata = project.value()->metadata && project.value()->metadata->is_object() ? *project.value()->metadata
                                                                                         : Json::object();
    metadata["fontFamily"] = family.toStdString();
    (void)services_.projects->updateProjectMetadata(projectId_.toStdString(), metadata);
  }, QStringLiteral("Project Font"));
}

void EditorScreen::showDocumentFontPicker() {
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (!loaded) return;
  const binder::DocumentEntity opened = loaded->document;
  const QString current = documentFontFamily_ ? QString::fromStdString(*documentFontFamily_) : currentWritingFont();
  std::weak_ptr<const int> alive = alive_;
  showFontPickerSheet(this, current, [this, alive, opened](const QString& family) {
    if (alive.expired()) return;
    documentFontFamily_ = family.toStdString();
    if (const editing::EditorLoaded* now = editorBloc_->loaded(); now && editorView_) ensureEditorView(*now);
    if (!services_.projects) return;
    // The metadata as stored now: the binder's copy follows the store, the loaded one may be older.
    std::optional<Json> stored = opened.metadata;
    if (binderBloc_) {
      if (const auto* binder = std::get_if<binder::BinderLoaded>(&binderBloc_->state())) {
        for (const binder::DocumentEntity& document : binder->documents()) {
          if (document.id == opened.id) stored = document.metadata;
        }
      }
    }
    Json metadata = stored && stored->is_object() ? *stored : Json::object();
    metadata["fontFamily"] = family.toStdString();
    (void)services_.projects->updateDocumentMetadata(opened.id, metadata);
  }, QStringLiteral("Document Font"));
}

void EditorScreen::showSnapshotDialog() {
  controller_.flushContent();  // the dialog keeps the text as it is now
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (!loaded || !services_.snapshots) return;
  std::weak_ptr<const int> alive = alive_;
  binder::showSnapshotDialog(this, theme_, services_.snapshots, loaded->document.id,
                             QString::fromStdString(loaded->document.title), loaded->currentContent,
                             [this, alive](const std::string& content) {
                               if (alive.expired() || editorBloc_->isClosed()) return;
                               editorBloc_->add(editing::UpdateContentEvent(content));
                               // The view takes the restored text too (its undo starts afresh), or its
                               // next keystroke would write the old text back over the restore.
                               if (const editing::EditorLoaded* now = editorBloc_->loaded(); now && editorView_) {
                                 ensureEditorView(*now);
                               }
                             });
}

void EditorScreen::showSaveAsTemplateDialog() {
  controller_.flushContent();
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (loaded && services_.showSaveAsTemplate) services_.showSaveAsTemplate(this, saveAsTemplateArguments(*loaded));
}

void EditorScreen::toggleCoEditing() {
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (!loaded) return;
  if (quickInsert_) quickInsert_->collapseFab();
  if (services_.coEditingActive && services_.coEditingActive()) {
    if (services_.endCoEditing) services_.endCoEditing();
    return;
  }
  const std::optional<std::string> user = services_.signedInUserId ? services_.signedInUserId() : std::nullopt;
  if (!user) {
    lastNotice_ = QStringLiteral("Sign in to start a co-editing session.");
    showAppSnackBar(this, lastNotice_);
    return;
  }
  MutableDocument* document = controller_.document();
  Editor* editor = controller_.editor();
  if (document && editor && services_.startCoEditing) services_.startCoEditing(*document, loaded->document.id, *editor, *user);
}

void EditorScreen::showQuickReferencePicker() {
  if (!binderBloc_) return;
  const auto* binder = std::get_if<binder::BinderLoaded>(&binderBloc_->state());
  if (!binder) return;
  std::vector<binder::DocumentEntity> candidates =
      quickReferenceCandidates(*binder, documentId_ ? std::optional(documentId_->toStdString()) : std::nullopt);
  if (candidates.empty()) {
    lastNotice_ = QStringLiteral("No other documents to reference");
    showAppSnackBar(this, lastNotice_, SnackBarLevel::info);
    return;
  }
  auto* picker = new QuickReferencePicker(std::move(candidates), theme_);
  auto* layer = new ModalLayer(this, picker, ModalLayer::Placement::center, theme_);
  layer->setSizedByContent(true);
  picker->searchField()->setFocus(Qt::OtherFocusReason);
  connect(picker, &QuickReferencePicker::cancelled, layer, [layer] { layer->finish(); });
  std::weak_ptr<const int> alive = alive_;
  connect(picker, &QuickReferencePicker::chosen, layer, [this, alive, layer](const QString& id) {
    layer->finish();
    if (alive.expired() || !services_.readDocument) return;
    const EditorDocumentRead read = services_.readDocument(id.toStdString());
    if (read.failed) {
      lastNotice_ = QStringLiteral("Failed to open reference panel");
      showAppErrorSnackBar(this, ErrorInfo("the document could not be read"), lastNotice_);
      return;
    }
    if (!read.document) {
      lastNotice_ = QStringLiteral("Document not found \u2014 it may have been deleted");
      showAppSnackBar(this, lastNotice_, SnackBarLevel::warning);
      return;
    }
    if (services_.openQuickReference) {
      services_.openQuickReference(read.document->content, read.document->id, QString::fromStdString(read.document->title));
      return;
    }
    split_->openQuickReferencePanel(read.document->content, read.document->id, QString::fromStdString(read.document->title));
  });
}

// ---- Block cards ----

void EditorScreen::editBlockNodeById(const QString& nodeId, QWidget* context) {
  MutableDocument* document = controller_.document();
  if (!document || !controller_.editor()) return;
  const NodePtr node = document->getNodeById(nodeId);
  if (!node) return;
  std::optional<BlockEditPlan> plan = blockEditPlan(*node, projectId_);
  if (!plan) return;
  const auto dialog = services_.blockEditDialogs.find(plan->kind);
  if (dialog == services_.blockEditDialogs.end() || !dialog->second) return;
  std::weak_ptr<const int> alive = alive_;
  dialog->second(plan->given, context ? context : this, [this, alive, nodeId, plan = *plan](std::optional<Json> answer) {
    if (alive.expired()) return;
    refocusPageLater(this);
    if (!answer) return;
    const EditRequestPtr request = plan.request(*answer);
    Editor* editor = controller_.editor();
    MutableDocument* now = controller_.document();
    if (!request || !editor || !now) return;
    // A block deleted (by sync or a co-editor) while its dialog was open: nothing to change, nothing to report.
    const NodePtr target = now->getNodeById(nodeId);
    const std::optional<BlockEditPlan> still = target ? blockEditPlan(*target, projectId_) : std::nullopt;
    if (!still || still->kind != plan.kind) return;
    // One request: one step of undo.
    editor->execute(request);
    if (plan.copiesFields && plan.linkedCompendiumId && services_.syncToCompendium) {
      if (const auto fields = blockEditAnswerFields(*answer)) services_.syncToCompendium(*plan.linkedCompendiumId, plan.kind, *fields);
    }
    lastNotice_ = plan.successText;
    showAppSnackBar(this, plan.successText, SnackBarLevel::success);
  });
}

void EditorScreen::editStatBlockById(const QString& nodeId, QWidget* context) {
  MutableDocument* document = controller_.document();
  Editor* editor = controller_.editor();
  if (!document || !editor || !services_.editStatBlock) return;
  if (!std::dynamic_pointer_cast<const StatBlockNode>(document->getNodeById(nodeId))) return;
  std::weak_ptr<const int> alive = alive_;
  StatBlockEditRequest request{context ? context : this, this, editor, nodeId, projectId_, project_->characters()};
  services_.editStatBlock(request, [this, alive](StatBlockEditAnswer answer) {
    if (alive.expired()) return;
    refocusPageLater(this);
    if (answer == StatBlockEditAnswer::unchanged) return;
    // The block's edit stands either way; a character left behind is said.
    if (answer == StatBlockEditAnswer::characterNotUpdated) {
      lastNotice_ = QStringLiteral("Stat block updated, but the linked character could not be updated.");
      showAppSnackBar(this, lastNotice_, SnackBarLevel::warning);
      return;
    }
    lastNotice_ = QStringLiteral("Stat block updated");
    showAppSnackBar(this, lastNotice_, SnackBarLevel::success);
  });
}

void EditorScreen::editStatBlockAtCursor() {
  MutableDocument* document = controller_.document();
  MutableDocumentComposer* composer = controller_.composer();
  if (!document || !composer || !controller_.editor()) return;
  const auto& selection = composer->selection();
  const NodePtr node = selection ? document->getNodeById(selection->extent().nodeId()) : nullptr;
  if (!std::dynamic_pointer_cast<const StatBlockNode>(node)) {
    lastNotice_ = QStringLiteral("Place cursor on a stat block to edit it");
    showAppSnackBar(this, lastNotice_);
    return;
  }
  editStatBlockById(node->id(), this);
}

}  // namespace tellwick::editor
