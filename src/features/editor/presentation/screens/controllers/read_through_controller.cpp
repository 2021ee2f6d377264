/*
 * Runs a reading mode that stacks several documents in place of the editor area. Each way in
 * gathers a list of document copies and ends in enter, which stores the list and its title as the
 * mode's state. From there refresh turns the state into a request and hands it to the holder's
 * present callback or, without one, to show, which makes, updates or takes down the view. Leaving
 * follows the same path with a null request. Each callback in inputs_ is tested before it is
 * called, so a holder may leave some unset.
 */
#include "features/editor/presentation/screens/controllers/read_through_controller.h"

#include <QStackedWidget>

#include <algorithm>

#include "features/binder/bloc/binder_state.h"
#include "features/editor/bloc/editor_state.h"
#include "features/editor/presentation/panels/read_through_view.h"
#include "features/editor/presentation/screens/editor_screen_hooks.h"

namespace tellwick::editor {

namespace {

// Depth first in binder order.
const binder::DocumentTreeNode* findTreeNode(const binder::DocumentTree& nodes, const std::string& id) {
  // A node is tested before its children. The result points into the given tree, so it is valid
  // only while that tree lives unchanged.
  for (const auto& node : nodes) {
    if (node->document().id == id) return node.get();
    if (const binder::DocumentTreeNode* found = findTreeNode(node->children, id)) return found;
  }
  return nullptr;
}

// A folder's documents in binder order, sub-folders read through; a
// document's own children are not read.
void collectLeafDocuments(const binder::DocumentTreeNode& node, std::vector<binder::DocumentEntity>& out) {
  // A folder holding A, a sub-folder with B and C, then D gives A, B, C, D. An empty sub-folder
  // adds nothing.
  for (const auto& child : node.children) {
    if (child->document().isFolder) {
      collectLeafDocuments(*child, out);
    } else {
      out.push_back(child->document());
    }
  }
}

}  // namespace

ReadThroughController::ReadThroughController(Inputs inputs) : inputs_(std::move(inputs)) {}

ReadThroughController::~ReadThroughController() = default;

void ReadThroughController::enterForCurrentDocument() {
  const editing::EditorLoaded* loaded = inputs_.loaded ? inputs_.loaded() : nullptr;
  if (!loaded) return;
  // A parent the tree does not hold ends in enterFolder's early return; there is no fall back to
  // the top level.
  if (loaded->document.parentId) {
    enterFolder(*loaded->document.parentId);
    return;
  }
  const binder::BinderLoaded* binder = inputs_.binder ? inputs_.binder() : nullptr;
  if (!binder) return;
  std::vector<binder::DocumentEntity> roots;
  for (const binder::DocumentEntity& document : binder->documents()) {
    if (!document.parentId && !document.isFolder) roots.push_back(document);
  }
  // The binder's own order for equal sort orders: created first, then id.
  std::stable_sort(roots.begin(), roots.end(), [](const binder::DocumentEntity& a, const binder::DocumentEntity& b) {
    // Each key decides only when the one before is equal: (order 1, created 50), (1, 20), (0, 90)
    // become (0, 90), (1, 20), (1, 50).
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    const auto at = a.createdAt.microsecondsSinceEpoch();
    const auto bt = b.createdAt.microsecondsSinceEpoch();
    if (at != bt) return at < bt;
    return a.id < b.id;
  });
  enter(std::move(roots), QStringLiteral("Root"));
}

void ReadThroughController::enterFolder(const std::string& folderId) {
  const binder::BinderLoaded* binder = inputs_.binder ? inputs_.binder() : nullptr;
  if (!binder) return;
  const binder::DocumentTreeNode* node = findTreeNode(binder->tree, folderId);
  if (!node) return;
  std::vector<binder::DocumentEntity> documents;
  // The entries are copied out of the tree, so later binder changes do not reach the shown list. A
  // folder without documents still turns the mode on, with an empty list.
  collectLeafDocuments(*node, documents);
  enter(std::move(documents), QString::fromStdString(node->document().title));
}

void ReadThroughController::enterWithDocuments(std::vector<binder::DocumentEntity> documents) {
  enter(std::move(documents), QStringLiteral("Selection"));
}

void ReadThroughController::enter(std::vector<binder::DocumentEntity> documents, QString title) {
  active_ = true;
  documents_ = withStoredContent(std::move(documents));
  title_ = std::move(title);
  refresh();
}

std::vector<binder::DocumentEntity> ReadThroughController::withStoredContent(
    std::vector<binder::DocumentEntity> documents) const {
  // The binder's documents carry no content; read-through shows it.
  if (!inputs_.storedContent) return documents;
  for (binder::DocumentEntity& document : documents) {
    // Content that is already there wins, so a caller can pass in text newer than the stored one.
    if (document.content.empty()) document.content = inputs_.storedContent(document.id);
  }
  return documents;
}

void ReadThroughController::exit() {
  // The state is cleared before refresh, which reads active_ to choose between a request and null.
  active_ = false;
  documents_ = {};
  title_.reset();
  refresh();
}

EditorReadThroughRequest ReadThroughController::request() {
  EditorReadThroughRequest request;
  request.documents = documents_;
  request.label = title_;
  const editing::EditorLoaded* loaded = inputs_.loaded ? inputs_.loaded() : nullptr;
  request.fontSize = loaded ? loaded->fontSize : 16;
  std::weak_ptr<const int> alive = alive_;
  // The request is copied into the view, which may outlive this controller. alive_ expires with
  // the controller, so the check must come before any use of the captured this.
  request.open = [this, alive](const std::string& documentId) {
    if (alive.expired()) return;
    exit();
    if (inputs_.openDocument) inputs_.openDocument(documentId);
  };
  return request;
}

void ReadThroughController::refresh() {
  if (inputs_.changed) inputs_.changed();
  const auto present = [this](const EditorReadThroughRequest* request) {
    if (inputs_.present) return inputs_.present(request);
    show(request);
  };
  if (!active_) return present(nullptr);
  // The request lives only for this call, so a present callback must copy whatever it wants to
  // keep.
  const EditorReadThroughRequest shown = request();
  present(&shown);
}

void ReadThroughController::show(const EditorReadThroughRequest* request) {
  QStackedWidget* area = inputs_.area ? inputs_.area() : nullptr;
  if (!request) {
    if (!view_) return;
    // The open callback may be running inside this view, so deletion waits for the event loop.
    // view_ is cleared by hand because a QPointer turns null only at the real deletion, and
    // entering again before then would reuse the outgoing view.
    if (area) area->removeWidget(view_);
    view_->deleteLater();
    view_ = nullptr;
    // The editor area shows again what the holder's state asks for.
    if (inputs_.areaGivenBack) inputs_.areaGivenBack();
    return;
  }
  if (!area) return;
  ReadThroughInputs inputs;
  inputs.documents = request->documents;
  inputs.scopeLabel = request->label;
  inputs.fontSize = request->fontSize;
  inputs.onOpenDocument = request->open;
  if (!view_) {
    view_ = new ReadThroughView(inputs_.theme ? inputs_.theme() : ThemeData(), std::move(inputs), area);
    area->addWidget(view_);
  } else {
    view_->setInputs(std::move(inputs));
  }
  area->setCurrentWidget(view_);
}

}  // namespace tellwick::editor
