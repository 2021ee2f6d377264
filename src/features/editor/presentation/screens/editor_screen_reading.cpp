// The editor screen's reading modes: focus mode's counts, the reading guide
// over the pane's editor view, and read-through in place of the editor area.

#include <QStackedWidget>
#include <QTimer>

#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/panels/read_through_view.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"

namespace tellwick::editor {

namespace {

using settings::ReadingGuideMode;

// Depth first; a folder gives the documents under it, never itself.
void collectReadingLeaves(const binder::DocumentTree& nodes, std::vector<binder::DocumentEntity>& out) {
  for (const auto& node : nodes) {
    if (node->document().isFolder) {
      collectReadingLeaves(node->children, out);
    } else {
      out.push_back(node->document());
      collectReadingLeaves(node->children, out);
    }
  }
}

const binder::DocumentTreeNode* findReadingNode(const binder::DocumentTree& nodes, const std::string& id) {
  for (const auto& node : nodes) {
    if (node->document().id == id) return node.get();
    if (const auto* found = findReadingNode(node->children, id)) return found;
  }
  return nullptr;
}

}  // namespace

void EditorScreen::initReading() {
  if (!services_.readingGuide) return;
  readingGuideSubscription_ = services_.readingGuide->stream().listen([this](const auto&) { refreshReadingGuide(); });
  refreshReadingGuide();
}

const settings::ReadingGuideSettings& EditorScreen::readingGuideSettings() const {
  static const settings::ReadingGuideSettings off;
  return services_.readingGuide ? services_.readingGuide->state().settings : off;
}

void EditorScreen::completeReadingBinderInputs(binder::BinderTreeInputs& inputs) {
  readingTutorial_ = inputs.showTutorialIfNeeded;
  std::weak_ptr<const int> alive = alive_;
  inputs.onReadThrough = [this, alive](const std::string& folderId) {
    if (!alive.expired()) enterReadThroughFolder(folderId);
  };
  inputs.onReadThroughSelection = [this, alive](const std::vector<const binder::DocumentEntity*>& selected) {
    if (alive.expired() || selected.size() < 2) return;
    std::vector<binder::DocumentEntity> documents;
    for (const binder::DocumentEntity* d : selected) documents.push_back(*d);
    enterReadThrough(std::move(documents), QStringLiteral("Selection"));
  };
}

bool EditorScreen::handleReadingMenuAction(const QString& id) {
  if (id == QLatin1String("read_through")) {
    toggleReadThrough();
    return true;
  }
  if (id == QLatin1String("reading_guide")) {
    if (!services_.readingGuide) return true;
    const bool off = readingGuideSettings().mode == ReadingGuideMode::off;
    services_.readingGuide->setMode(off ? ReadingGuideMode::highlight : ReadingGuideMode::off);
    return true;
  }
  return false;
}

// ---- Focus mode ----

void EditorScreen::setFocusMode(bool on) {
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (loaded && loaded->focusModeEnabled != on) editorBloc_->add(editing::ToggleFocusModeEvent());
}

FocusModeCounts EditorScreen::focusModeCounts(const editing::EditorLoaded& loaded) const {
  // The daily goal joins once the screen holds the writing goals' state.
  return {.wordCount = loaded.wordCount, .sessionWordCount = loaded.sessionWordCount};
}

// ---- Reading guide ----

std::optional<FocusRegion> EditorScreen::buildFocusRegion() const {
  if (!cursorLine_) return std::nullopt;
  const CursorLineInfo& c = *cursorLine_;
  switch (readingGuideSettings().mode) {
    case ReadingGuideMode::focusParagraph:
      return FocusRegion{c.paragraphTop.value_or(0), c.paragraphHeight.value_or(c.lineHeight)};
    case ReadingGuideMode::focusSentence:
      if (c.sentenceTop && c.sentenceHeight) return FocusRegion{*c.sentenceTop, *c.sentenceHeight};
      return std::nullopt;
    default: return std::nullopt;
  }
}

void EditorScreen::onCursorLine(const CursorLineInfo& info) {
  cursorLine_ = info;
  if (!readingGuide_) refreshReadingGuide();  // the last one went with its view
  if (!readingGuide_) return;
  readingGuide_->setFocusRegion(buildFocusRegion());
  readingGuide_->setCursorLine(info);
}

void EditorScreen::refreshReadingGuide() {
  const settings::ReadingGuideSettings& s = readingGuideSettings();
  const bool on = s.mode != ReadingGuideMode::off;
  if (on && !readingGuide_) readingGuide_ = new ReadingGuideOverlay(controller_, this);
  // The view reports its caret line only while a guide wants it.
  if (on != cursorLineReports_) {
    cursorLineReports_ = on;
    if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
  }
  if (!readingGuide_) return;
  readingGuide_->setScrollOffset(0);
  readingGuide_->setFocusRegion(buildFocusRegion());
  readingGuide_->setSettings(s);
}

// ---- Read-through ----

void EditorScreen::enterReadThrough(std::vector<binder::DocumentEntity> documents, std::optional<QString> label) {
  readThroughOn_ = true;
  readThroughDocuments_ = std::move(documents);
  readThroughLabel_ = std::move(label);
  showReadThrough();
  refreshAppBar();
}

void EditorScreen::enterReadThroughFolder(const std::string& folderId) {
  const auto* loaded = binderBloc_ ? std::get_if<binder::BinderLoaded>(&binderBloc_->state()) : nullptr;
  if (!loaded) return;
  const binder::DocumentTreeNode* folder = findReadingNode(loaded->tree, folderId);
  if (!folder) return;
  std::vector<binder::DocumentEntity> documents;
  collectReadingLeaves(folder->children, documents);
  enterReadThrough(std::move(documents), QString::fromStdString(folder->document().title));
}

void EditorScreen::toggleReadThrough() {
  if (readThroughOn_) {
    leaveReadThrough();
    return;
  }
  const auto* binder = binderBloc_ ? std::get_if<binder::BinderLoaded>(&binderBloc_->state()) : nullptr;
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (!binder || !loaded) return;
  const binder::DocumentEntity* current = binder->findDocument(loaded->document.id);
  const std::optional<std::string> parent = current ? current->parentId : loaded->document.parentId;
  if (parent && binder->findDocument(*parent)) {
    enterReadThroughFolder(*parent);
  } else {
    // The top level: its documents by sort order (the list keeps that order).
    std::vector<binder::DocumentEntity> documents;
    for (const binder::DocumentEntity& d : binder->documents()) {
      const bool topLevel = !d.parentId || !binder->findDocument(*d.parentId);
      if (topLevel && !d.isFolder) documents.push_back(d);
    }
    std::stable_sort(documents.begin(), documents.end(),
                     [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
    enterReadThrough(std::move(documents), QStringLiteral("Root"));
  }
  if (readingTutorial_) {
    std::weak_ptr<const int> alive = alive_;
    QTimer::singleShot(0, this, [this, alive] {
      if (!alive.expired() && readingTutorial_) readingTutorial_(this, QStringLiteral("readThrough"));
    });
  }
}

void EditorScreen::leaveReadThrough() {
  if (!readThroughOn_) return;
  readThroughOn_ = false;
  readThroughDocuments_.clear();
  readThroughLabel_.reset();
  if (readThrough_) {
    area_->removeWidget(readThrough_);
    readThrough_->deleteLater();
  }
  // The editor area shows again what the holder's state asks for.
  areaKey_ = {};
  refreshEditorArea(editorBloc_->state());
  refreshAppBar();
}

void EditorScreen::showReadThrough() {
  ReadThroughInputs inputs;
  inputs.documents = readThroughDocuments_;
  inputs.scopeLabel = readThroughLabel_;
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  inputs.fontSize = loaded ? loaded->fontSize : 16;
  std::weak_ptr<const int> alive = alive_;
  inputs.onOpenDocument = [this, alive](const std::string& documentId) {
    if (alive.expired()) return;
    leaveReadThrough();
    navigateToDocument(documentId);
  };
  if (!readThrough_) {
    readThrough_ = new ReadThroughView(theme_, std::move(inputs), area_);
    area_->addWidget(readThrough_);
  } else {
    readThrough_->setInputs(std::move(inputs));
  }
  area_->setCurrentWidget(readThrough_);
}

}  // namespace tellwick::editor
