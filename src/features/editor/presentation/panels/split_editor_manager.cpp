/*
 * Runs a second document pane next to the screen's own editor. A load cancels the row watch, bumps
 * the generation, releases the old editor holder and then starts a new database watch; its rows
 * are copied into state_, from which the header and body are redrawn. For an editable kind, a row
 * also creates a holder, whose states drive the save mark and turn the spinner into an editor
 * view. Late callbacks check a weak alive_ token, and the generation where they belong to one
 * load. The document id in state_ must stay the old one until its holder has been released.
 */
#include "features/research/presentation/research_viewers.h"
#include "features/editor/presentation/panels/split_editor_manager.h"

#include "features/editor/presentation/panels/read_through_view.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPdfDocument>
#include <QPdfView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/save_indicator.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/research/data/research_file_storage.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/font_cubit.h"

namespace tellwick::editor {

namespace {

QWidget* splitProgress(const QString& accessibleName, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  auto* bar = new QProgressBar(box);
  // Equal minimum and maximum put the bar in its busy mode, since the length of a load is not
  // known. It shows no text, so the accessible name is what tells a screen reader about the wait.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setMaximumWidth(160);
  bar->setAccessibleName(accessibleName);
  column->addStretch();
  column->addWidget(bar, 0, Qt::AlignCenter);
  column->addStretch();
  return box;
}

}  // namespace

// ---- Research files ----

std::optional<QString> resolveResearchFilePath(const research::ResearchFileStorage& storage, const QString& projectId,
                                               const QString& storedPath) {
  // The storage takes the stored path first and the project second, the reverse of this function.
  // Both are strings, so the compiler would not notice if they were swapped.
  return storage.resolveResearchFile(storedPath, projectId);
}


// When nothing is being saved, or the holder is null or closed, `done` runs inside this call, so
// callers must be ready for it before the function returns. Otherwise it runs later from the event
// loop, started by either the first state that is not saving or the timer, whichever comes first.
void whenEditorSaved(const std::shared_ptr<StateHolder<editing::EditorState>>& holder, int boundMs,
                     std::function<void()> done) {
  // Any state other than EditorLoaded counts as not saving, so a holder that has no loaded
  // document does not hold up the wait.
  const auto saving = [](const editing::EditorState& state) {
    const auto* loaded = std::get_if<editing::EditorLoaded>(&state);
    return loaded && loaded->isSaving;
  };
  if (!holder || holder->isClosed() || !saving(holder->state())) {
    if (done) done();
    return;
  }
  // Shared by the two ways a wait can end, a state from the holder and the timeout. Both call
  // finish(), and an empty `done` marks a wait that has already run.
  struct Wait {
    std::function<void()> done;
    Subscription subscription;
    QTimer timer;
    void finish() {
      if (!done) return;
      // The callback is moved out first, so a second finish() returns at once. If two states that
      // are not saving arrive in a row, two calls are queued but `done` still runs once. The
      // subscription and timer stop before it runs, because the callback may close the holder.
      auto run = std::exchange(done, {});
      subscription.cancel();
      timer.stop();
      run();
    }
  };
  auto wait = std::make_shared<Wait>();
  wait->done = std::move(done);
  wait->timer.setSingleShot(true);
  // The wait keeps itself alive until it has run.
  QObject::connect(&wait->timer, &QTimer::timeout, [wait] { wait->finish(); });
  // The stream's listener holds the wait weakly; the timeout's connection is what owns it.
  std::weak_ptr<Wait> weak = wait;
  wait->subscription = holder->stream().listen([weak, saving](const editing::EditorState& state) {
    // Finishing is put off to the next turn of the event loop, so the subscription is not
    // cancelled and the holder not closed from inside the delivery of its own state.
    if (auto w = weak.lock(); w && !saving(state)) QTimer::singleShot(0, [w] { w->finish(); });
  });
  wait->timer.start(boundMs);
}

// ---- Manager ----

bool SplitEditorManager::isEditableInSecondaryPane(binder::DocumentType type) {
  using T = binder::DocumentType;
  return type == T::chapter || type == T::scene || type == T::note || type == T::folder;
}

// Works on the type text of a database row, while the overload above takes the binder's enum. The
// two lists must stay in step: the picker marks rows "(view only)" by the enum, but onRow decides
// by this text whether an editor is created.
bool SplitEditorManager::isEditableInSecondaryPane(const std::string& storedType) {
  return storedType == "chapter" || storedType == "scene" || storedType == "note" || storedType == "folder";
}

// Returns copies in the binder's order. Folders are left out by their isFolder flag although the
// folder type itself is editable, so a folder can still be opened through loadSecondaryDocument.
std::vector<binder::DocumentEntity> SplitEditorManager::pickerCandidates(const binder::DocumentList& documents,
                                                                         const QString& primaryDocumentId) {
  std::vector<binder::DocumentEntity> out;
  for (const binder::DocumentEntity& d : documents) {
    if (d.isFolder || QString::fromStdString(d.id) == primaryDocumentId) continue;
    out.push_back(d);
  }
  return out;
}

QString SplitEditorManager::typeIcon(binder::DocumentType type) {
  // The same icons as read-through's section headings.
  return ReadThroughView::typeIcon(type);
}

SplitEditorManager::SplitEditorManager(SplitEditorInputs inputs, SplitEditorServices services, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), services_(std::move(services)) {
  setObjectName(QStringLiteral("splitEditorManager"));
  const ThemeData& theme = inputs_.theme;

  // Each pane gets a wrapper of its own so that onFocusChanged can tell by ancestry which side a
  // focused widget is on.
  primaryScope_ = new QWidget;
  primaryScope_->setObjectName(QStringLiteral("primaryEditorScope"));
  auto* primaryFill = new QVBoxLayout(primaryScope_);
  primaryFill->setContentsMargins(0, 0, 0, 0);
  if (inputs_.primaryView) primaryFill->addWidget(inputs_.primaryView);

  secondaryScope_ = new QWidget;
  secondaryScope_->setObjectName(QStringLiteral("secondaryEditorScope"));
  // A child widget does not paint its palette's window colour unless this is set; without it the
  // surface colour chosen below would have no effect.
  secondaryScope_->setAutoFillBackground(true);
  QPalette surface = secondaryScope_->palette();
  surface.setColor(QPalette::Window, theme.colorScheme.surface);
  secondaryScope_->setPalette(surface);
  auto* column = new QVBoxLayout(secondaryScope_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new QWidget(secondaryScope_);
  header_->setObjectName(QStringLiteral("secondaryPaneHeader"));
  header_->setFixedHeight(48);
  auto* headerRow = new QHBoxLayout(header_);
  // Room on the right for the pane controls that float over the corner.
  headerRow->setContentsMargins(12, 0, 84, 0);
  headerRow->setSpacing(8);
  headerIcon_ = new QLabel(header_);
  headerTitle_ = new QLabel(header_);
  headerTitle_->setTextFormat(Qt::PlainText);
  // With an ignored width hint a long title is cut off instead of forcing the pane to a larger
  // minimum width. The stretch it gets in the row gives it the space the other header widgets
  // leave.
  headerTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont titleFont = headerTitle_->font();
  titleFont.setWeight(QFont::DemiBold);
  headerTitle_->setFont(titleFont);
  headerBadge_ = new QLabel(header_);
  // The main pane's mark, with its text and a retry after a failed save.
  saveMark_ = new SaveIndicator(theme, [this] { saveSecondary(); }, services_.timers, header_);
  changeDocument_ = new QToolButton(header_);
  changeDocument_->setAutoRaise(true);
  changeDocument_->setIcon(formIcon(QStringLiteral("swap_horiz"), theme.colorScheme.onSurfaceVariant, 18));
  changeDocument_->setToolTip(QStringLiteral("Change document"));
  changeDocument_->setAccessibleName(QStringLiteral("Change document"));
  headerRow->addWidget(headerIcon_);
  headerRow->addWidget(headerTitle_, 1);
  headerRow->addWidget(headerBadge_, 0, Qt::AlignVCenter);
  headerRow->addWidget(saveMark_, 0, Qt::AlignVCenter);
  headerRow->addWidget(changeDocument_);
  column->addWidget(header_);
  body_ = new QStackedWidget(secondaryScope_);
  column->addWidget(body_, 1);
  connect(changeDocument_, &QToolButton::clicked, this, [this] { showSecondaryDocumentPicker(); });

  view_ = new SplitEditorView(primaryScope_, secondaryScope_, state_.orientation, inputs_.onClose,
                              [this](SplitOrientation o) { changeSplitOrientation(o); }, 0.5, this);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(view_);

  // The connection is kept because the destructor has to cut it before the child widgets go.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onFocusChanged(now); });
  // Needs the header widgets and the body stack to exist already. With a fresh state this shows
  // "Select a document" and the empty prompt.
  refreshHeader();
  refreshContent();
}

// The body runs while alive_ and the other members still exist, so the last keystrokes can still
// pass through the view's callback, which checks that token. The order matters: incoming events
// are cut off first, and the holder is released last.
SplitEditorManager::~SplitEditorManager() {
  // Children losing focus while they go would reach a half-destroyed manager.
  disconnect(focusWatch_);
  watch_.cancel();
  secondaryStateWatch_.cancel();
  if (picker_) picker_->deleteLater();
  // The holder still saves and closes after the view is gone.
  disposeSecondaryBloc({});
}

// The view is detached so that it is not deleted along with its parent; call this before the
// manager is destroyed if the view is to live on. Qt hides a widget whose parent changes, so the
// caller has to place and show it again. A second call returns null.
QWidget* SplitEditorManager::releasePrimary() {
  QWidget* primary = inputs_.primaryView;
  inputs_.primaryView = nullptr;
  if (primary) primary->setParent(nullptr);
  return primary;
}

// True means the load was accepted. If the previous document is still being saved, the watch
// begins only after that wait, and until then state() still describes the previous document.
bool SplitEditorManager::loadSecondaryDocument(const QString& documentId) {
  if (documentId == inputs_.primaryDocumentId) {
    if (services_.notify) services_.notify(QStringLiteral("Document already open in the primary pane"));
    return false;
  }
  // Must come before the release: onRow creates a holder whenever none is set, so a late row of
  // the old document would otherwise open it again.
  watch_.cancel();
  // Lets a newer choice overtake a pending one. Say X is saving and A is chosen (generation 1),
  // then B (generation 2): B finds no holder left and starts at once, and when X's save ends, A's
  // callback compares 1 with 2 and does nothing.
  const int generation = ++generation_;
  std::weak_ptr<const int> alive = alive_;
  disposeSecondaryBloc([this, alive, generation, documentId] {
    if (alive.expired() || generation != generation_) return;
    startWatching(documentId);
  });
  return true;
}

// Expects the former holder to be released already, since disposeSecondaryBloc reads the id that
// is overwritten here. The spinner shows until the first row, an error or a missing database ends
// the loading state.
void SplitEditorManager::startWatching(const QString& documentId) {
  state_.loading = true;
  state_.secondaryDocumentId = documentId;
  state_.editable = false;
  state_.metadataFontFamily.reset();
  refreshHeader();
  refreshContent();
  // With nothing to watch the spinner is taken down again, and secondaryDocumentChanged is not
  // emitted.
  if (!services_.database) {
    state_.loading = false;
    refreshContent();
    return;
  }
  std::weak_ptr<const int> alive = alive_;
  // Copied into both listeners, so rows and errors of a watch that a later load or clear has
  // replaced are ignored.
  const int generation = generation_;
  watch_ = database::DocumentOperations(*services_.database)
               .watchDocument(documentId.toStdString())
               .listen(
                   [this, alive, generation](const std::optional<database::DocumentEntry>& row) {
                     if (!alive.expired() && generation == generation_) onRow(row);
                   },
                   [this, alive, generation](const std::string&) {
                     // The token is tested first, because generation_ may not be read once the
                     // manager is gone. A failed watch only ends the spinner; whatever content is
                     // in state_ stays.
                     if (alive.expired() || generation != generation_) return;
                     state_.loading = false;
                     refreshContent();
                   });
  emit secondaryDocumentChanged();
}

// Runs for the first row and again for each later change of the document. It gathers the values
// from the row, makes sure an editable document has a holder, and then fills state_ and redraws
// once at the end.
void SplitEditorManager::onRow(const std::optional<database::DocumentEntry>& row) {
  if (!row || row->isDeleted) {
    // Gone or in the trash: the last content stays, read-only, and is no longer watched.
    watch_.cancel();
    // Has to run while state_ still holds the id. With the holder gone and editable cleared below,
    // refreshContent moves from the editor to the read-only view of the last row's text.
    disposeSecondaryBloc({});
    state_.loading = false;
    state_.editable = false;
    refreshHeader();
    refreshContent();
    return;
  }
  // Metadata that does not parse, or that is not a JSON object, is treated as absent, so a damaged
  // field does not keep the document from opening.
  std::optional<nlohmann::json> metadata;
  if (row->metadata) {
    try {
      auto parsed = nlohmann::json::parse(*row->metadata);
      if (parsed.is_object()) metadata = std::move(parsed);
    } catch (const nlohmann::json::exception&) {
    }
  }
  // Both stay unset for anything but a research item. One without a mediaType, such as metadata of
  // {}, is not treated as a research file and its stored text is shown read-only.
  std::optional<QString> mediaType;
  std::optional<QString> filePath;
  if (row->documentType == "research" && metadata) {
    if (auto m = metadata->find("mediaType"); m != metadata->end() && m->is_string()) {
      mediaType = QString::fromStdString(m->get<std::string>());
    }
    if (auto p = metadata->find("localFilePath"); p != metadata->end() && p->is_string()) {
      // Sync, imports and the assistant write this path: only a file inside the project's research folder is read.
      const QString stored = QString::fromStdString(p->get<std::string>());
      std::optional<QString> resolved;
      if (services_.researchFiles) resolved = resolveResearchFilePath(*services_.researchFiles, inputs_.projectId, stored);
      // A refused path becomes an empty string rather than no value. refreshContent tests only
      // whether a value is present, so the research viewer is still chosen, but with an empty
      // path; the stored path itself goes no further.
      filePath = resolved.value_or(QString());
    }
  }
  const bool editable = isEditableInSecondaryPane(row->documentType);
  std::optional<QString> fontFamily;
  if (metadata) {
    if (auto f = metadata->find("fontFamily"); f != metadata->end() && f->is_string()) {
      fontFamily = QString::fromStdString(f->get<std::string>());
    }
  }
  // Later rows, including those that follow the pane's own saves, find the holder set and keep it,
  // so the text being edited is not replaced by a new load. Without a factory the document falls
  // back to the read-only view.
  if (editable && !secondaryEditor_ && services_.createEditorBloc) {
    secondaryEditor_ = services_.createEditorBloc();
    secondaryController_ = EditorController();
    std::weak_ptr<const int> alive = alive_;
    // Listening starts before the load event is added, so no state of that load is missed. States
    // that come in before state_ is filled below leave the spinner up, and the refresh at the end
    // of onRow catches up with them.
    secondaryStateWatch_ = secondaryEditor_->stream().listen([this, alive](const editing::EditorState& s) {
      if (!alive.expired()) onSecondaryState(s);
    });
    secondaryEditor_->add(editing::LoadDocumentEvent(row->id));
    if (services_.aiEdits) services_.aiEdits->registerEditor(secondaryEditor_, row->id);
  }
  state_.secondaryDocumentId = QString::fromStdString(row->id);
  state_.title = QString::fromStdString(row->title);
  state_.content = row->content;
  state_.loading = false;
  state_.isResearchFile = row->documentType == "research" && mediaType.has_value();
  state_.mediaType = mediaType;
  state_.filePath = filePath;
  state_.editable = editable;
  state_.metadataFontFamily = fontFamily;
  refreshHeader();
  refreshContent();
}

// Releases the holder in a fixed order: flush the view, save if needed, wait, unregister, close,
// then run `then`. The waiting part uses nothing of the manager, which lets the destructor call
// this too.
void SplitEditorManager::disposeSecondaryBloc(std::function<void()> then) {
  // With nothing to release `then` runs inside this call, so a first load starts its watch before
  // loadSecondaryDocument returns.
  if (!secondaryEditor_ || !state_.secondaryDocumentId) {
    if (then) then();
    return;
  }
  // Emptied before the wait begins, so another load or clear during the save does not release the
  // same holder twice, and saveSecondary refuses in the meantime.
  std::shared_ptr<editing::EditorBloc> editor = std::exchange(secondaryEditor_, nullptr);
  const std::string id = state_.secondaryDocumentId->toStdString();
  // The view's last keystrokes reach the holder before it saves.
  secondaryController_.flushContent();
  secondaryStateWatch_.cancel();
  secondaryController_ = EditorController();
  // Checked after the flush, since the flushed text may be what makes the document unsaved.
  if (const editing::EditorLoaded* loaded = editor->loaded(); loaded && loaded->hasUnsavedChanges) {
    editor->add(editing::SaveDocumentEvent());
  }
  std::weak_ptr<ai::AiEditCoordinator> edits = services_.aiEdits;
  // The callback owns the holder and so keeps it alive through the save, while the coordinator is
  // held weakly. Both id and holder are passed on, because a newer holder for the same document
  // may be registered by the time this runs.
  whenEditorSaved(editor, services_.saveBoundMs, [editor, id, edits, then = std::move(then)] {
    if (auto coordinator = edits.lock()) coordinator->unregisterDocument(id, editor.get());
    editor->close();
    if (then) then();
  });
}

// `done` runs in every case, even when a newer load has overtaken the clear or the manager is
// gone, so it must not assume that this object still exists. Only the reset of the pane depends on
// the token and the generation.
void SplitEditorManager::clearSecondaryDocument(std::function<void()> done) {
  watch_.cancel();
  const int generation = ++generation_;
  std::weak_ptr<const int> alive = alive_;
  disposeSecondaryBloc([this, alive, generation, done = std::move(done)] {
    if (!alive.expired() && generation == generation_) {
      // The orientation belongs to the split and not to the document, so it survives the reset;
      // otherwise state_ would disagree with what view_ shows.
      const SplitOrientation orientation = state_.orientation;
      state_ = SplitEditorManagerState{};
      state_.orientation = orientation;
      refreshHeader();
      refreshContent();
      emit secondaryDocumentChanged();
    }
    if (done) done();
  });
}

void SplitEditorManager::changeSplitOrientation(SplitOrientation orientation) {
  state_.orientation = orientation;
  view_->setOrientation(orientation);
}

// The theme is stored first, so a spinner, prompt or research viewer that has no page to update
// still leaves it ready for the next page that pageFor builds.
void SplitEditorManager::setDesignTheme(std::optional<workspace::DesignTheme> theme) {
  inputs_.designTheme = std::move(theme);
  auto* page = qobject_cast<EditorPageContainer*>(contentView_.data());
  if (!page) return;
  page->setDesignTheme(inputs_.designTheme ? &*inputs_.designTheme : nullptr);
  if (auto* view = qobject_cast<BravaEditorWidget*>(page->child())) {
    BravaEditorWidgetInputs in = view->inputs();
    in.designTheme = inputs_.designTheme;
    view->setInputs(std::move(in));
  }
}

// True means that a save was requested, not that it has finished; the outcome shows in the save
// mark. False means the pane has no editable document with a holder, for instance while a former
// document is being released.
bool SplitEditorManager::saveSecondary() {
  if (!state_.editable || !secondaryEditor_) return false;
  // Brings the view's pending text to the holder before the save event, which would otherwise miss
  // the latest typing.
  secondaryController_.flushContent();
  secondaryEditor_->add(editing::SaveDocumentEvent(true));
  return true;
}

// Handles two situations: the first loaded state, which replaces the spinner with the editor, and
// later ones, which update the mark and feed in text that did not come from the view.
void SplitEditorManager::onSecondaryState(const editing::EditorState& state) {
  refreshSaveMark();
  const auto* loaded = std::get_if<editing::EditorLoaded>(&state);
  if (!loaded) return;
  // The body still shows something else, usually the spinner. The view built by refreshContent
  // takes the holder's current text, so there is nothing more to pass on.
  if (contentKind_ != QLatin1String("editable") || !contentView_) {
    refreshContent();
    return;
  }
  // A reload after a change made elsewhere: the view takes the holder's content.
  if (loaded->currentContent != lastReportedContent_) {
    if (auto* editorView = secondaryController_.state()) {
      BravaEditorWidgetInputs in = editorView->inputs();
      in.content = loaded->currentContent;
      // Recorded before the view is updated, so a state with the same text, should one arrive
      // during the update, is not loaded again.
      lastReportedContent_ = loaded->currentContent;
      editorView->setInputs(std::move(in));
    }
  }
}

// Asks whether the mark was hidden explicitly. isVisible() would also be false whenever a parent
// or the window is not on screen.
bool SplitEditorManager::showsSaveMark() const { return !saveMark_->isHidden(); }

// Reduces the holder's state to one word, in order of urgency: an error wins over a running save,
// which wins over unsaved changes. A document with a failed save and newer edits therefore shows
// "error".
void SplitEditorManager::refreshSaveMark() {
  QString mark;
  if (state_.editable && secondaryEditor_) {
    if (const editing::EditorLoaded* loaded = secondaryEditor_->loaded()) {
      if (loaded->saveError) mark = QStringLiteral("error");
      else if (loaded->isSaving) mark = QStringLiteral("saving");
      else if (loaded->hasUnsavedChanges) mark = QStringLiteral("unsaved");
      else mark = QStringLiteral("saved");
    }
  }
  // A mark that leaves (another document, none editable) starts afresh when it comes back.
  if (saveMarkState_ != mark && (mark.isEmpty() || saveMarkState_.isEmpty())) saveMark_->reset();
  saveMarkState_ = mark;
  // The title arrives with the first row, so the mark stays hidden while the header has no
  // document to name.
  saveMark_->setVisible(!mark.isEmpty() && state_.title.has_value());
  if (mark.isEmpty()) return;
  const editing::EditorLoaded* loaded = secondaryEditor_->loaded();
  const SaveStatus status = mark == QLatin1String("error")     ? SaveStatus::error
                            : mark == QLatin1String("saving")  ? SaveStatus::saving
                            : mark == QLatin1String("unsaved") ? SaveStatus::unsaved
                                                               : SaveStatus::saved;
  saveMark_->setStatus(status, loaded ? loaded->saveErrorMessage : std::nullopt);
}

// Follows the title and not the id: after a first document is chosen the prompt text remains until
// its row arrives. Research is tested before editable for both the icon and the badge.
void SplitEditorManager::refreshHeader() {
  const ColorScheme& c = inputs_.theme.colorScheme;
  const bool titled = state_.title.has_value();
  headerIcon_->setVisible(titled);
  headerBadge_->setVisible(titled);
  if (!titled) {
    headerTitle_->setText(QStringLiteral("Select a document"));
    refreshSaveMark();
    return;
  }
  const QString icon = state_.isResearchFile ? QStringLiteral("science")
                       : state_.editable     ? QStringLiteral("edit")
                                             : QStringLiteral("visibility");
  headerIcon_->setPixmap(formIcon(icon, c.onSurfaceVariant, 18).pixmap(18, 18));
  headerTitle_->setText(*state_.title);
  headerTitle_->setToolTip(*state_.title);
  const QString badge = state_.isResearchFile ? QStringLiteral("Research")
                        : state_.editable     ? QStringLiteral("Editing")
                                              : QStringLiteral("Read-only");
  const bool editing = !state_.isResearchFile && state_.editable;
  headerBadge_->setText(badge);
  headerBadge_->setStyleSheet(
      QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 1px 8px; font-size: 11px; }")
          .arg((editing ? c.primaryContainer : c.secondaryContainer).name(),
               (editing ? c.onPrimaryContainer : c.onSecondaryContainer).name()));
  refreshSaveMark();
}

// Picks the kind of view from state_ and rebuilds the body only when the kind or its key differs.
// This lets it be called freely after any change without losing the cursor or scroll position of a
// view that can stay.
void SplitEditorManager::refreshContent() {
  QString kind;
  QString key;
  const QString id = state_.secondaryDocumentId.value_or(QString());
  if (state_.loading) {
    kind = QStringLiteral("loading");
  } else if (state_.isResearchFile && state_.filePath) {
    // A research file shows in its viewer even when the item stores no text of its own.
    kind = QStringLiteral("research");
    key = *state_.filePath + QLatin1Char('|') + state_.mediaType.value_or(QString());
  } else if ((state_.content && !state_.content->empty()) || state_.editable) {
    if (state_.editable && secondaryEditor_) {
      // An editable document shows the spinner until its holder has loaded, even though the row's
      // text is here already. buildContent relies on this when it dereferences loaded() for the
      // "editable" kind.
      kind = secondaryEditor_->loaded() ? QStringLiteral("editable") : QStringLiteral("loading");
    } else if (state_.content) {
      kind = QStringLiteral("readOnly");
    }
  }
  if (kind.isEmpty()) kind = QStringLiteral("empty");
  // For document d1 the key goes from "loading|d1|" to "editable|d1|"; a research file also adds
  // its path and media type, so a replaced file gets a new viewer. The text is not part of the
  // key, which is why changed text is handled separately below.
  key = kind + QLatin1Char('|') + id + QLatin1Char('|') + key;
  // contentView_ is a QPointer, so a view that was deleted elsewhere reads as null and is built
  // again despite an equal key.
  if (key == contentKey_ && contentView_) {
    // The same read-only document with new content loads it into the view.
    if (kind == QLatin1String("readOnly")) {
      if (auto* page = qobject_cast<EditorPageContainer*>(contentView_.data())) {
        if (auto* reader = qobject_cast<BravaEditorWidget*>(page->child()); reader && state_.content &&
                                                                             reader->inputs().content != *state_.content) {
          BravaEditorWidgetInputs in = reader->inputs();
          in.content = *state_.content;
          reader->setInputs(std::move(in));
        }
      }
    }
    return;
  }
  contentKey_ = key;
  contentKind_ = kind;
  if (contentView_) {
    body_->removeWidget(contentView_);
    // Deleted later rather than now, because this can run from a signal or callback of the very
    // widget being replaced.
    contentView_->deleteLater();
  }
  contentView_ = buildContent(kind);
  body_->addWidget(contentView_);
  body_->setCurrentWidget(contentView_);
}

QWidget* SplitEditorManager::buildContent(const QString& kind) {
  if (kind == QLatin1String("loading")) return splitProgress(QStringLiteral("Loading secondary document"), body_);
  if (kind == QLatin1String("research")) return buildResearchViewer();
  if (kind == QLatin1String("editable")) return buildEditableView(*secondaryEditor_->loaded());
  if (kind == QLatin1String("readOnly")) return buildReadOnlyView();
  auto* prompt = new QWidget(body_);
  prompt->setObjectName(QStringLiteral("secondaryEmptyPrompt"));
  prompt->setAccessibleName(
      QStringLiteral("Secondary pane empty. Choose a document to edit or reference side-by-side."));
  auto* column = new QVBoxLayout(prompt);
  column->addStretch();
  const ColorScheme& c = inputs_.theme.colorScheme;
  auto* icon = new QLabel(prompt);
  QColor faint = c.onSurfaceVariant;
  faint.setAlpha(110);
  icon->setPixmap(formIcon(QStringLiteral("description"), faint, 56).pixmap(56, 56));
  icon->setAlignment(Qt::AlignCenter);
  auto* title = new QLabel(QStringLiteral("Open another document"), prompt);
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.25);
  big.setWeight(QFont::DemiBold);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);
  auto* line = new QLabel(QStringLiteral("Edit or reference a document side-by-side"), prompt);
  line->setAlignment(Qt::AlignCenter);
  auto* choose = new QPushButton(formIcon(QStringLiteral("folder_open"), c.onPrimary, 18),
                                 QStringLiteral("Choose Document"), prompt);
  choose->setObjectName(QStringLiteral("chooseSecondaryDocument"));
  connect(choose, &QPushButton::clicked, this, [this] { showSecondaryDocumentPicker(); });
  column->addWidget(icon);
  column->addWidget(title);
  column->addWidget(line);
  column->addSpacing(12);
  column->addWidget(choose, 0, Qt::AlignCenter);
  column->addStretch();
  return prompt;
}

QWidget* SplitEditorManager::buildResearchViewer() {
  // The research screen's viewers; a clipped page (no stored file at all) shows the document's own content.
  const QString content = state_.filePath ? QString() : QString::fromStdString(state_.content.value_or(std::string()));
  return research::buildResearchViewer(state_.mediaType.value_or(QString()), state_.filePath.value_or(QString()),
                                       state_.title.value_or(QString()), content, body_);
}

std::optional<QColor> SplitEditorManager::readingTint() const {
  return services_.dyslexia ? readingPaperColor(services_.dyslexia->state().settings) : std::nullopt;
}

// Wraps a text view in the page shared by both modes. setDesignTheme and refreshContent reach the
// view again through the page's child, so a view shown without this wrapper would not be updated
// by them. The tint is read once, when the page is built.
EditorPageContainer* SplitEditorManager::pageFor(QWidget* editorView) {
  auto* page = new EditorPageContainer(inputs_.theme, body_);
  page->setTint(readingTint());
  page->setDesignTheme(inputs_.designTheme ? &*inputs_.designTheme : nullptr);
  page->setChild(editorView);
  return page;
}

QWidget* SplitEditorManager::buildReadOnlyView() {
  BravaEditorWidgetInputs in;
  in.content = state_.content.value_or(std::string());
  in.readOnly = true;
  in.touchProfile = inputs_.touchProfile;
  in.fontSize = 16;
  if (services_.dyslexia) in.dyslexiaSettings = services_.dyslexia->state().settings;
  in.designTheme = inputs_.designTheme;
  in.entityHighlightEnabled = inputs_.primaryEntityHighlight;
  // The view gets a copy of the theme with shared ownership, so it does not point into inputs_.
  in.theme = std::make_shared<const ThemeData>(inputs_.theme);
  auto* reader = new BravaEditorWidget(std::move(in));
  reader->setObjectName(QStringLiteral("secondary_") + state_.secondaryDocumentId.value_or(QString()));
  return pageFor(reader);
}

QWidget* SplitEditorManager::buildEditableView(const editing::EditorLoaded& loaded) {
  BravaEditorWidgetInputs in;
  in.content = loaded.currentContent;
  // The starting text counts as already known, so the next state with the same text does not load
  // it into the view a second time.
  lastReportedContent_ = loaded.currentContent;
  in.fontSize = loaded.fontSize;
  std::weak_ptr<const int> alive = alive_;
  // Held weakly because the old view stays in the pane while its holder is saved and closed. Its
  // callbacks then do nothing and do not prolong the holder's life.
  std::weak_ptr<editing::EditorBloc> editor = secondaryEditor_;
  in.onContentChanged = [this, alive, editor](const std::string& content) {
    auto bloc = editor.lock();
    if (alive.expired() || !bloc || bloc->isClosed()) return;
    // Set before the event is added: the state that answers the edit then carries text equal to
    // this, and onSecondaryState does not write it back under the writer's cursor.
    lastReportedContent_ = content;
    bloc->add(editing::UpdateContentEvent(content));
  };
  in.onSelectionChanged = [editor](const QString& text) {
    if (auto bloc = editor.lock(); bloc && !bloc->isClosed()) bloc->add(editing::UpdateSelectionEvent(text));
  };
  // The document's own font, else the screen's, else the application's writing font.
  if (state_.metadataFontFamily) in.fontFamily = state_.metadataFontFamily;
  else if (inputs_.fontFamily) in.fontFamily = inputs_.fontFamily;
  else if (services_.fonts) in.fontFamily = services_.fonts->state().writingFontFamily;
  if (services_.dyslexia) in.dyslexiaSettings = services_.dyslexia->state().settings;
  in.designTheme = inputs_.designTheme;
  in.entityHighlightEnabled = true;
  in.theme = std::make_shared<const ThemeData>(inputs_.theme);
  auto* editorView = new BravaEditorWidget(std::move(in));
  editorView->setObjectName(QStringLiteral("secondaryEditor"));
  // From here on flushContent and the updates in onSecondaryState reach this view.
  secondaryController_.attach(editorView);
  return pageFor(editorView);
}

// Remembers the pane that last had the focus. A null widget (the application lost focus) or one
// outside both panes changes nothing, so a click on a control elsewhere keeps the pane that was
// active.
void SplitEditorManager::onFocusChanged(QWidget* now) {
  if (!now) return;
  std::optional<ActivePane> pane;
  // The wrapper itself is compared as well, since isAncestorOf does not count a widget as its own
  // ancestor.
  if (primaryScope_->isAncestorOf(now) || now == primaryScope_) pane = ActivePane::primary;
  else if (secondaryScope_->isAncestorOf(now) || now == secondaryScope_) pane = ActivePane::secondary;
  // The callback runs only on a real change, not for each move of focus within one pane.
  if (!pane || pane == activePane_) return;
  activePane_ = pane;
  if (inputs_.onActivePane) inputs_.onActivePane(*pane);
}

// Does nothing unless the binder has loaded its documents. The list is a snapshot: documents added
// while the picker is open do not appear in it.
void SplitEditorManager::showSecondaryDocumentPicker() {
  if (!services_.binderBloc) return;
  const auto* loaded = std::get_if<binder::BinderLoaded>(&services_.binderBloc->state());
  if (!loaded) return;
  const std::vector<binder::DocumentEntity> candidates = pickerCandidates(loaded->documents(), inputs_.primaryDocumentId);
  if (candidates.empty()) {
    if (services_.notify) services_.notify(QStringLiteral("No other documents available"));
    return;
  }
  if (picker_) picker_->deleteLater();
  const ColorScheme& c = inputs_.theme.colorScheme;
  // In the window's own modal layer, like the app's other pickers; the layer deletes it when it finishes.
  auto* dialog = new QDialog;
  picker_ = dialog;
  dialog->setObjectName(QStringLiteral("secondaryDocumentPicker"));
  dialog->setWindowTitle(QStringLiteral("Select Document"));
  dialog->setMinimumSize(480, 520);
  auto* column = new QVBoxLayout(dialog);
  auto* heading = new QLabel(QStringLiteral("Select Document"), dialog);
  QFont headingFont = heading->font();
  headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
  heading->setFont(headingFont);
  column->addWidget(heading);
  auto* list = new QListWidget(dialog);
  list->setObjectName(QStringLiteral("secondaryDocumentList"));
  const QString current = state_.secondaryDocumentId.value_or(QString());
  for (const binder::DocumentEntity& d : candidates) {
    const bool isCurrent = QString::fromStdString(d.id) == current;
    auto* item = new QListWidgetItem(list);
    // The row widget only draws; the id kept on the item is what the click handler reads.
    item->setData(Qt::UserRole, QString::fromStdString(d.id));
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(8, 6, 8, 6);
    auto* icon = new QLabel(row);
    icon->setPixmap(formIcon(typeIcon(d.documentType), isCurrent ? c.primary : c.onSurfaceVariant, 20).pixmap(20, 20));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new QLabel(QString::fromStdString(d.title), row);
    title->setObjectName(QStringLiteral("pickerTitle"));
    if (isCurrent) {
      QFont bold = title->font();
      bold.setBold(true);
      title->setFont(bold);
      title->setStyleSheet(QStringLiteral("color: %1;").arg(c.primary.name()));
    }
    texts->addWidget(title);
    QStringList subtitle;
    // Only the first line of the synopsis is used: "Storm\nRescue" gives "Storm".
    if (d.synopsis && !d.synopsis->empty()) subtitle << QString::fromStdString(*d.synopsis).section(QLatin1Char('\n'), 0, 0);
    if (!isEditableInSecondaryPane(d.documentType)) subtitle << QStringLiteral("<i>(view only)</i>");
    if (!subtitle.isEmpty()) {
      auto* sub = new QLabel(subtitle.join(QLatin1Char(' ')), row);
      sub->setObjectName(QStringLiteral("pickerSubtitle"));
      sub->setTextFormat(Qt::RichText);
      sub->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(c.onSurfaceVariant.name()));
      texts->addWidget(sub);
    }
    auto* words = new QLabel(QStringLiteral("%1 words").arg(d.wordCount), row);
    words->setObjectName(QStringLiteral("pickerWords"));
    rowLayout->addWidget(icon);
    rowLayout->addLayout(texts, 1);
    rowLayout->addWidget(words);
    // A list item does not take its size from the widget set on it, so without this hint the rows
    // would not be tall enough for their text.
    item->setSizeHint(row->sizeHint());
    list->setItemWidget(item, row);
    if (isCurrent) item->setSelected(true);
  }
  column->addWidget(list, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
  column->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  std::weak_ptr<const int> alive = alive_;
  // The dialog is the context, so the connection ends with it. The id is read before accept(),
  // after which the list may be on its way out. Picking the current document is allowed and loads
  // it afresh.
  connect(list, &QListWidget::itemClicked, dialog, [this, alive, dialog](QListWidgetItem* item) {
    const QString id = item->data(Qt::UserRole).toString();
    dialog->accept();
    if (!alive.expired()) loadSecondaryDocument(id);
  });
  showInWindowDialog(this, dialog, inputs_.theme, true);
}

}  // namespace tellwick::editor
