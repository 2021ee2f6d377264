/*
 * Turns editor events into store writes, undo records and new states. The usual path of an edit is
 * to build the changed element or page, write it through the store, and in the continuation push a
 * command on the history and emit a changed copy of the current state. Undo and redo go the other
 * way: a command is unfolded into steps that write and emit but record nothing. Work of several
 * writes runs as a sequence, where a failed step stops the rest. The elements in a state are those
 * shown, so they include the ones resolved from the page's built-in template.
 */
#include "features/page_layout/presentation/bloc/layout_editor_bloc.h"

#include <QPromise>
#include <QUuid>
#include <algorithm>
#include <memory>

#include "features/page_layout/domain/usecases/auto_layout_generator.h"
#include "features/page_layout/domain/usecases/template_fitting.h"
#include "features/page_layout/domain/usecases/template_resolver.h"
#include "platform/json/json.h"
#include "platform/state/continue_in.h"

namespace tellwick::page_layout {
namespace {

// Shown for a failed load of whatever cause; the store's own error is not passed on.
const QString kLoadFailed = QStringLiteral("Failed to load layout");

// An already finished future, for handlers and steps with nothing to wait for. The promise has to
// be finished here, since a QPromise destroyed before that cancels its future.
QFuture<void> done() {
  QPromise<void> promise;
  QFuture<void> future = promise.future();
  promise.start();
  promise.finish();
  return future;
}

// Replaces the element in its place in the list. An id that is not listed changes nothing, so an
// edited element of another page does not slip in among the shown ones.
void replaceIn(std::vector<LayoutElement>& elements, const LayoutElement& element) {
  for (LayoutElement& e : elements) {
    if (e.id == element.id) {
      e = element;
      return;
    }
  }
}

// Needs a list already ordered by page number. Page 2 put into 1, 3 lands between them; a page
// with a number already present goes after its equals.
void insertByNumber(std::vector<LayoutPage>& pages, const LayoutPage& page) {
  const auto at = std::upper_bound(pages.begin(), pages.end(), page,
                                   [](const LayoutPage& a, const LayoutPage& b) { return a.pageNumber < b.pageNumber; });
  pages.insert(at, page);
}

// Turns a failed read into an exception, so that a caller can't mistake it for a page without
// elements. Callers here read before they change the selection or emit wherever the page being
// opened is read by shownElementsOf.
template <class T>
T readOrThrow(LayoutResult<T> result) {
  if (!result) throw LayoutStoreError(result.error());
  return std::move(result).value();
}

// Continues the chain of steps from `index`; the promise ends with the last
// step or with the first failure.
void runFrom(QObject* context, std::shared_ptr<std::vector<std::function<QFuture<void>()>>> steps,
             std::size_t index, std::shared_ptr<QPromise<void>> promise) {
  if (index == steps->size()) {
    promise->finish();
    return;
  }
  QFuture<void> step;
  try {
    // The call itself is inside the try because a step may throw before it has a future to return,
    // as one that reads the store through readOrThrow does.
    step = (*steps)[index]();
  } catch (...) {
    promise->setException(std::current_exception());
    promise->finish();
    return;
  }
  // The list and the promise are captured as shared pointers: this call returns before the step is
  // finished, and they must live until the last continuation has run.
  continueIn(context, step, [context, steps, index, promise](QFuture<void> finished) {
    try {
      // Waiting on the future rethrows the exception it stored, which is how a step's failure
      // reaches the promise.
      finished.waitForFinished();
    } catch (...) {
      promise->setException(std::current_exception());
      promise->finish();
      return;
    }
    // A cancelled step ends the chain without an exception, and the steps after it do not run.
    if (finished.isCanceled()) {
      promise->finish();
      return;
    }
    runFrom(context, steps, index + 1, promise);
  });
}

}  // namespace

// The pointer leads into this state's page list, so it must not be kept across an emit. Null means
// no page is open or the id is not in the list.
const LayoutPage* LayoutEditorState::currentPage() const {
  if (!currentPageId) return nullptr;
  for (const LayoutPage& p : pages) {
    if (p.id == *currentPageId) return &p;
  }
  return nullptr;
}

// Searches the shown elements, template ones included. An id that is selected but no longer shown
// gives null, so callers test the pointer and not the id.
const LayoutElement* LayoutEditorState::selectedElement() const {
  if (!selectedElementId) return nullptr;
  for (const LayoutElement& e : elements) {
    if (e.id == *selectedElementId) return &e;
  }
  return nullptr;
}

// Counts from 1, leaving 0 free to mean that no page is open or that it is not listed: the page at
// position 0 gives 1.
int LayoutEditorState::currentPageIndex() const {
  if (!currentPageId) return 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].id == *currentPageId) return static_cast<int>(i) + 1;
  }
  return 0;
}

// The starting size of a new element, as width and height: a rule line is 288 wide and 2 high.
std::pair<double, double> LayoutEditorBloc::defaultSizeForType(LayoutElementType type) {
  switch (type) {
    case LayoutElementType::textFrame: return {288, 216};
    case LayoutElementType::imageFrame: return {216, 216};
    case LayoutElementType::ttrpgBlock: return {288, 360};
    case LayoutElementType::shapeRect: return {144, 144};
    case LayoutElementType::shapeEllipse: return {144, 144};
    case LayoutElementType::ruleLine: return {288, 2};
    case LayoutElementType::flowContent: return {288, 216};
  }
  // Reached only by a value outside the cases above. As the switch has no default, a compiler can
  // warn when a new type is added without a size.
  return {288, 216};
}

// The four service pointers are dereferenced here, so none may be null. The id and clock functions
// may be left empty; ids are then random UUIDs without braces, and times come from
// DateTime::now().
LayoutEditorBloc::LayoutEditorBloc(LayoutEditorServices services)
    : Bloc(LayoutEditorState{}),
      store_(*services.store),
      history_(*services.history),
      selection_(*services.selection),
      clipboard_(*services.clipboard),
      newId_(services.newId ? std::move(services.newId)
                            : [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
      now_(services.now ? std::move(services.now) : [] { return DateTime::now(); }) {
  // One at a time: an Undo or a second add waits for the edit before it.
  on<LoadLayout>([this](const LoadLayout& e, Emit& em) { return onLoadLayout(e, em); });
  on<AddElement>([this](const AddElement& e, Emit& em) { return onAddElement(e, em); });
  on<UpdateElement>([this](const UpdateElement& e, Emit& em) { return onUpdateElement(e, em); });
  on<DeleteElement>([this](const DeleteElement& e, Emit& em) { return onDeleteElement(e, em); });
  // The position to go back to comes from the event, not from the element found. Undo therefore
  // returns to where the sender says the move began, even if the shown element has already taken
  // on a later position.
  on<MoveElement>([this](const MoveElement& e, Emit& em) {
    const auto found = lookUp(e.elementId);
    if (!found) return done();
    return changeElement(found->copyWith({.x = e.x, .y = e.y, .updatedAt = now()}),
                         std::make_shared<MoveElementCommand>(e.elementId, e.previousX, e.previousY, e.x, e.y), em);
  });
  // Position and size travel together, because resizing from the left or top edge changes both;
  // one undo then restores all four values.
  on<ResizeElement>([this](const ResizeElement& e, Emit& em) {
    const auto found = lookUp(e.elementId);
    if (!found) return done();
    return changeElement(
        found->copyWith({.x = e.x, .y = e.y, .width = e.width, .height = e.height, .updatedAt = now()}),
        std::make_shared<ResizeElementCommand>(e.elementId, e.previousX, e.previousY, e.previousWidth,
                                               e.previousHeight, e.x, e.y, e.width, e.height),
        em);
  });
  on<ChangeElementProperty>(
      [this](const ChangeElementProperty& e, Emit& em) { return onChangeElementProperty(e, em); });
  on<ChangeZIndex>([this](const ChangeZIndex& e, Emit& em) {
    const auto found = lookUp(e.elementId);
    if (!found) return done();
    return changeElement(found->copyWith({.zIndex = e.zIndex, .updatedAt = now()}),
                         std::make_shared<ChangeZIndexCommand>(e.elementId, e.previousZIndex, e.zIndex), em);
  });
  on<Undo>([this](const Undo&, Emit& em) { return onUndo(em); });
  on<Redo>([this](const Redo&, Emit& em) { return onRedo(em); });
  on<AddPage>([this](const AddPage&, Emit& em) { return onAddPage(em); });
  on<DeletePage>([this](const DeletePage& e, Emit& em) { return onDeletePage(e, em); });
  on<SelectPage>([this](const SelectPage& e, Emit& em) { return onSelectPage(e, em); });
  on<RotateElement>([this](const RotateElement& e, Emit& em) {
    const auto found = lookUp(e.elementId);
    if (!found) return done();
    return changeElement(found->copyWith({.rotation = e.rotation, .updatedAt = now()}),
                         std::make_shared<RotateElementCommand>(e.elementId, e.previousRotation, e.rotation), em);
  });
  on<SelectElement>([this](const SelectElement& e, Emit& em) { onSelectElement(e, em); });
  // Changes the clipboard alone: no write, no command and no emit. With nothing selected the
  // clipboard keeps what it held.
  on<CopyElements>([this](const CopyElements&, Emit&) {
    if (const LayoutElement* selected = state().selectedElement()) clipboard_.copy({*selected});
  });
  on<CutElements>([this](const CutElements&, Emit& em) { return onCutElements(em); });
  // Pasting goes to the page open now, which need not be the one copied from.
  on<PasteElements>([this](const PasteElements&, Emit& em) {
    if (!state().currentPageId || !clipboard_.hasCopiedElements()) return done();
    return placeCopies(clipboard_.paste(*state().currentPageId, state().projectId, copyStamps()), em);
  });
  // Works from the selected element directly, without needing an earlier copy event.
  on<DuplicateElements>([this](const DuplicateElements&, Emit& em) {
    const LayoutElement* selected = state().selectedElement();
    if (!state().currentPageId || !selected) return done();
    return placeCopies(clipboard_.duplicate({*selected}, *state().currentPageId, state().projectId, copyStamps()), em);
  });
  on<AddPageFromTemplate>(
      [this](const AddPageFromTemplate& e, Emit& em) { return onAddPageFromTemplate(e, em); });
  on<SavePageAsTemplate>([this](const SavePageAsTemplate& e, Emit&) { return onSavePageAsTemplate(e); });
  // Neither state nor history changes; the sender learns the outcome through the event's
  // completion.
  on<DeleteCustomTemplate>([this](const DeleteCustomTemplate& e, Emit&) {
    return completeWith(store_.deleteTemplate(e.templateId), e.completion);
  });
  on<AddContinuationFrame>(
      [this](const AddContinuationFrame& e, Emit& em) { return onAddContinuationFrame(e, em); });
  on<UnlinkFlowFrame>([this](const UnlinkFlowFrame& e, Emit& em) { return onUnlinkFlowFrame(e, em); });
  // Linking two chains is not offered yet: the frame is only checked.
  on<LinkFlowFrame>([](const LinkFlowFrame&, Emit&) {});
  on<OverrideTemplateElement>(
      [this](const OverrideTemplateElement& e, Emit& em) { return onOverrideTemplateElement(e, em); });
  on<ResetToTemplate>([this](const ResetToTemplate& e, Emit& em) { return onResetToTemplate(e, em); });
  on<AutoLayout>([](const AutoLayout&, Emit&) {});
  on<AutoPopulateLayout>([this](const AutoPopulateLayout& e, Emit& em) { return onAutoPopulateLayout(e, em); });
}

// Runs the steps strictly one after another and returns a future for the whole. The list moves
// into shared storage because the steps run after this method has returned. An empty list finishes
// at once.
QFuture<void> LayoutEditorBloc::sequence(std::vector<Step> steps) {
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> future = promise->future();
  promise->start();
  runFrom(context(), std::make_shared<std::vector<Step>>(std::move(steps)), 0, promise);
  return future;
}

// The way out for each state emitted here. The version rises on every emit, the elements revision
// only when the shown elements may differ, so a listener can tell the two apart: at revision 4, an
// added element gives 5 and a selection after it leaves 5.
void LayoutEditorBloc::put(const Emit& emitter, LayoutEditorState next, bool elementsChanged) {
  next.version = ++emits_;
  if (elementsChanged) next.elementsRevision = state().elementsRevision + 1;
  emitter(std::move(next));
}

// The id function holds a pointer to this bloc, so the stamps must be used while the bloc is
// alive. One time is taken for the whole set of copies.
LayoutClipboardCubit::Stamps LayoutEditorBloc::copyStamps() const {
  return {.newId = [this] { return nextId(); }, .at = now()};
}

// One above the highest number, not the count plus one: pages 1 and 3 give 4, where the count
// would give 3 again. Without pages the result is 1.
std::int64_t LayoutEditorBloc::nextPageNumber() const {
  std::int64_t highest = 0;
  for (const LayoutPage& p : state().pages) highest = std::max(highest, p.pageNumber);
  return highest + 1;
}

std::int64_t LayoutEditorBloc::nextZIndex() const {
  const auto& elements = state().elements;
  if (elements.empty()) return 1;
  // Starts from the first element and not from 0, because template elements lie at negative
  // values: with -1000 and -999 alone the result is -998, just above them.
  std::int64_t highest = elements.front().zIndex;
  for (const LayoutElement& e : elements) highest = std::max(highest, e.zIndex);
  return highest + 1;
}

// Returns a copy, so that a handler can go on using the element after an emit has replaced the
// state it came from. Only shown elements are found; pageHolding covers the other pages.
std::optional<LayoutElement> LayoutEditorBloc::lookUp(const QString& elementId) const {
  for (const LayoutElement& e : state().elements) {
    if (e.id == elementId) return e;
  }
  return std::nullopt;
}

// Builds the element without storing it. The caller sets z and flow order, and checks first that a
// page is open, as the page id is otherwise empty.
LayoutElement LayoutEditorBloc::newElement(LayoutElementType type, const DateTime& at) const {
  LayoutElement e;
  e.id = nextId();
  e.pageId = state().currentPageId.value_or(QString());
  e.projectId = state().projectId;
  e.type = type;
  e.x = 72;
  e.y = 72;
  std::tie(e.width, e.height) = defaultSizeForType(type);
  e.createdAt = e.updatedAt = at;
  return e;
}

// Document, project and page number come from the current state, so the state must already
// describe the right document. Two pages built before either is emitted would get the same number.
LayoutPage LayoutEditorBloc::newPage(const DateTime& at) const {
  LayoutPage page;
  page.id = nextId();
  page.documentId = state().documentId;
  page.projectId = state().projectId;
  page.pageNumber = nextPageNumber();
  page.createdAt = page.updatedAt = at;
  return page;
}

// Turns a page's stored elements into the shown ones. With no page, or no built-in template for
// its id, they come back without additions.
std::vector<LayoutElement> LayoutEditorBloc::resolvePageElements(const LayoutPage* page,
                                                                 std::vector<LayoutElement> stored) const {
  for (LayoutElement& e : stored) {
    // Puts back the links remembered in this bloc since its overrides were made. The resolver
    // compares templateElementId, so without the link both the override and its template element
    // would be shown.
    if (const auto link = overrideLinks_.find(e.id); link != overrideLinks_.end()) e.templateElementId = link->second;
  }
  if (!page) return stored;
  const auto definitions = TemplateResolver::resolveBuiltInTemplateElements(page->templateId);
  if (!definitions) return stored;
  return TemplateResolver::resolveElements(*page, stored, *definitions, now());
}

// Reads the page afresh from the store and throws if that fails. For a page id missing from the
// state's list, the stored elements come back without any template's.
std::vector<LayoutElement> LayoutEditorBloc::shownElementsOf(const QString& pageId) const {
  auto stored = readOrThrow(store_.getElementsForPage(pageId));
  const LayoutPage* page = nullptr;
  for (const LayoutPage& p : state().pages) {
    if (p.id == pageId) page = &p;
  }
  return resolvePageElements(page, std::move(stored));
}

QFuture<void> LayoutEditorBloc::onLoadLayout(const LoadLayout& event, const Emit& emitter) {
  LayoutEditorState loading = state();
  loading.status = LayoutEditorStatus::loading;
  loading.documentId = event.documentId;
  loading.projectId = event.projectId;
  // Emitted before anything is read, and needed for more than the display: newPage below takes the
  // document and project ids from this state.
  put(emitter, loading, false);
  // Holds its own copy of the emitter, since it may also run in the continuation after this method
  // has returned.
  const auto fail = [this, emitter] {
    LayoutEditorState failed = state();
    failed.status = LayoutEditorStatus::error;
    failed.errorMessage = kLoadFailed;
    put(emitter, failed, false);
  };
  // A route's ids never make rows for a document of another project.
  const auto belongs = store_.documentInProject(event.documentId, event.projectId);
  // A failed check and a negative answer end alike, before any row is read or created.
  if (!belongs || !*belongs) {
    fail();
    return done();
  }
  auto pages = store_.getPagesForDocument(event.documentId);
  if (!pages) {
    fail();
    return done();
  }
  if (pages->empty()) {
    // A document without pages gets its first one here, numbered 1 as long as the state lists no
    // pages. No command is recorded, so undo cannot take this page away.
    const LayoutPage first = newPage(now());
    return continueIn(context(), store_.createPage(first), [this, emitter, first, fail](QFuture<void> finished) {
      try {
        finished.waitForFinished();
      } catch (...) {
        fail();
        return;
      }
      if (finished.isCanceled()) return;
      LayoutEditorState ready = state();
      ready.status = LayoutEditorStatus::ready;
      ready.pages = {first};
      ready.currentPageId = first.id;
      ready.elements.clear();
      ready.selectedElementId.reset();
      ready.errorMessage.reset();
      put(emitter, ready, true);
    });
  }
  // The first page the store returns is the one opened; the selection and an earlier error message
  // are cleared with it.
  const LayoutPage first = pages->front();
  auto stored = store_.getElementsForPage(first.id);
  if (!stored) {
    fail();
    return done();
  }
  LayoutEditorState ready = state();
  ready.status = LayoutEditorStatus::ready;
  ready.pages = *pages;
  ready.currentPageId = first.id;
  ready.elements = resolvePageElements(&first, *stored);
  ready.selectedElementId.reset();
  ready.errorMessage.reset();
  put(emitter, ready, true);
  return done();
}

QFuture<void> LayoutEditorBloc::onAddElement(const AddElement& event, const Emit& emitter) {
  if (!state().currentPageId) return done();
  // Built before the write and captured by value, so the stored row, the command and the shown
  // element are the same element with the same id.
  LayoutElement element = newElement(event.type, now());
  element.zIndex = nextZIndex();
  if (event.type == LayoutElementType::flowContent) {
    // A new flow frame starts a chain of its own.
    element = element.withStyle(Json{{"flowChainId", nextId().toStdString()}, {"flowOrder", 0}});
    // The flow order is held in the style and in this field. The chain handlers below count and
    // sort by the field.
    element.flowOrder = 0;
  }
  return continueIn(context(), store_.createElement(element), [this, emitter, element] {
    history_.push(std::make_shared<AddElementCommand>(element));
    selection_.select(element.id);
    LayoutEditorState next = state();
    next.elements.push_back(element);
    next.selectedElementId = element.id;
    put(emitter, next, true);
  });
}

// Writes and shows the element but pushes no command, unlike onChangeElementProperty, so undo
// passes over a change made this way.
QFuture<void> LayoutEditorBloc::onUpdateElement(const UpdateElement& event, const Emit& emitter) {
  const LayoutElement element = event.element.copyWith({.updatedAt = now()});
  return continueIn(context(), store_.updateElement(element), [this, emitter, element] {
    LayoutEditorState next = state();
    replaceIn(next.elements, element);
    put(emitter, next, true);
  });
}

QFuture<void> LayoutEditorBloc::onDeleteElement(const DeleteElement& event, const Emit& emitter) {
  const auto found = lookUp(event.elementId);
  if (!found) return done();
  const LayoutElement element = *found;
  return continueIn(context(), store_.deleteElement(element.id), [this, emitter, element] {
    // The command keeps the whole element and not just its id, because undo has to create the row
    // again from it.
    history_.push(std::make_shared<DeleteElementCommand>(element));
    LayoutEditorState next = state();
    std::erase_if(next.elements, [&](const LayoutElement& e) { return e.id == element.id; });
    // A selection on some other element stays as it is; the selection cubit and the state's id are
    // cleared together.
    if (next.selectedElementId == element.id) {
      selection_.deselect();
      next.selectedElementId.reset();
    }
    put(emitter, next, true);
  });
}

// The shared end of move, resize, rotate, z and property edits. The command must already hold both
// the old and the new values, as nothing is read back from the store here.
QFuture<void> LayoutEditorBloc::changeElement(LayoutElement changed, LayoutCommandPtr command, const Emit& emitter) {
  return continueIn(context(), store_.updateElement(changed), [this, emitter, changed, command] {
    history_.push(command);
    LayoutEditorState next = state();
    replaceIn(next.elements, changed);
    put(emitter, next, true);
  });
}

QFuture<void> LayoutEditorBloc::onChangeElementProperty(const ChangeElementProperty& event, const Emit& emitter) {
  // The previous element comes whole from the event, so one command can cover any mix of changed
  // fields, and undo writes that earlier element back in full.
  const LayoutElement element = event.element.copyWith({.updatedAt = now()});
  return changeElement(element, std::make_shared<ChangePropertyCommand>(element.id, event.previousElement, element),
                       emitter);
}

// The selection lives in both the cubit and the state, and both are set here. The id is not looked
// up: one that is not shown simply makes selectedElement() return null.
void LayoutEditorBloc::onSelectElement(const SelectElement& event, const Emit& emitter) {
  if (event.elementId) {
    selection_.select(*event.elementId);
  } else {
    selection_.deselect();
  }
  LayoutEditorState next = state();
  next.selectedElementId = event.elementId;
  put(emitter, next, false);
}

QFuture<void> LayoutEditorBloc::onSelectPage(const SelectPage& event, const Emit& emitter) {
  if (state().currentPageId == event.pageId) return done();
  // Read before the selection or the state is touched: if it throws, the open page stays as it
  // was.
  auto elements = shownElementsOf(event.pageId);
  selection_.deselect();
  LayoutEditorState next = state();
  next.currentPageId = event.pageId;
  next.elements = std::move(elements);
  next.selectedElementId.reset();
  put(emitter, next, true);
  return done();
}

QFuture<void> LayoutEditorBloc::onAddPage(const Emit& emitter) {
  const LayoutPage page = newPage(now());
  return continueIn(context(), store_.createPage(page), [this, emitter, page] {
    history_.push(std::make_shared<AddPageCommand>(page));
    LayoutEditorState next = state();
    // The end is the right place for it, because newPage numbers above every listed page.
    next.pages.push_back(page);
    next.currentPageId = page.id;
    next.elements.clear();
    next.selectedElementId.reset();
    put(emitter, next, true);
    selection_.deselect();
  });
}

QFuture<void> LayoutEditorBloc::onDeletePage(const DeletePage& event, const Emit& emitter) {
  const auto& pages = state().pages;
  const auto found = std::find_if(pages.begin(), pages.end(), [&](const LayoutPage& p) { return p.id == event.pageId; });
  // A document always keeps one page at least.
  if (found == pages.end() || pages.size() < 2) return done();
  // A copy, because the iterator leads into the state's list, and the state may have been replaced
  // by the time the write is finished.
  const LayoutPage page = *found;
  // Recorded with the page, so that undo brings them back with it.
  const auto stored = readOrThrow(store_.getElementsForPage(page.id));
  return continueIn(context(), store_.deletePage(page.id), [this, emitter, page, stored] {
    std::vector<LayoutCommandPtr> members;
    // Elements first, the page last. Undo walks a batch backwards, so the page exists again before
    // its elements are created; a page with two elements gives three members.
    for (const LayoutElement& e : stored) members.push_back(std::make_shared<DeleteElementCommand>(e));
    members.push_back(std::make_shared<DeletePageCommand>(page));
    // An empty page needs no batch around its single command.
    if (members.size() == 1) {
      history_.push(members.front());
    } else {
      history_.push(std::make_shared<BatchCommand>(std::move(members)));
    }
    LayoutEditorState next = state();
    std::erase_if(next.pages, [&](const LayoutPage& p) { return p.id == page.id; });
    // When the open page goes, the first remaining one is shown. There is always one, since at
    // least two pages were required above.
    if (next.currentPageId == page.id) {
      const LayoutPage first = next.pages.front();
      next.currentPageId = first.id;
      next.elements = resolvePageElements(&first, readOrThrow(store_.getElementsForPage(first.id)));
      next.selectedElementId.reset();
      selection_.deselect();
      put(emitter, next, true);
      return;
    }
    // Another page was deleted, so the shown elements and the selection are left alone.
    put(emitter, next, false);
  });
}

QFuture<void> LayoutEditorBloc::onCutElements(const Emit& emitter) {
  const LayoutElement* selected = state().selectedElement();
  if (!selected) return done();
  // The clipboard takes its copy before any row is deleted, so the element can be pasted even
  // though its row is gone.
  const QStringList ids = clipboard_.cut({*selected});
  if (ids.isEmpty()) return done();
  // Shared by the steps, which each take their deleted element out. The state keeps showing the
  // elements until the final step puts this list in its place.
  auto working = std::make_shared<std::vector<LayoutElement>>(state().elements);
  auto collected = std::make_shared<std::vector<LayoutCommandPtr>>();
  std::vector<Step> steps;
  for (const QString& id : ids) {
    steps.push_back([this, id, working, collected]() -> QFuture<void> {
      const auto at = std::find_if(working->begin(), working->end(), [&](const LayoutElement& e) { return e.id == id; });
      if (at == working->end()) return done();
      const LayoutElement element = *at;
      return continueIn(context(), store_.deleteElement(id), [working, collected, element] {
        collected->push_back(std::make_shared<DeleteElementCommand>(element));
        std::erase_if(*working, [&](const LayoutElement& e) { return e.id == element.id; });
      });
    });
  }
  // Runs after the last delete, so a cut of several elements becomes one entry in the history,
  // undone in one go.
  steps.push_back([this, emitter, working, collected] {
    if (collected->size() == 1) {
      history_.push(collected->front());
    } else if (collected->size() > 1) {
      history_.push(std::make_shared<BatchCommand>(*collected));
    }
    selection_.deselect();
    LayoutEditorState next = state();
    next.elements = *working;
    next.selectedElementId.reset();
    put(emitter, next, true);
    return done();
  });
  return sequence(std::move(steps));
}

// Stores copies on top of the page's shown elements, for both paste and duplicate. The copies must
// already carry their new ids and page.
QFuture<void> LayoutEditorBloc::placeCopies(std::vector<LayoutElement> copies, const Emit& emitter) {
  if (copies.empty()) return done();
  std::int64_t top = 0;
  bool any = false;
  for (const LayoutElement& e : state().elements) {
    // The first element sets the top whatever its sign, so a page whose elements all lie below 0
    // is not treated as if its top were 0.
    top = any ? std::max(top, e.zIndex) : e.zIndex;
    any = true;
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    // Copies keep their order among themselves: above a top of 7, three copies get 8, 9 and 10.
    copies[i].zIndex = top + static_cast<std::int64_t>(i) + 1;
    copies[i].isTemplateElement = false;
    // A copy of a template element or of an override becomes an ordinary element. Had it kept the
    // link, it would count as an override and hide the template element.
    copies[i].templateElementId.reset();
  }
  std::vector<Step> steps;
  for (const LayoutElement& copy : copies) {
    steps.push_back([this, copy] { return store_.createElement(copy); });
  }
  steps.push_back([this, emitter, copies] {
    std::vector<LayoutCommandPtr> members;
    for (const LayoutElement& copy : copies) members.push_back(std::make_shared<AddElementCommand>(copy));
    if (members.size() == 1) {
      history_.push(members.front());
    } else {
      history_.push(std::make_shared<BatchCommand>(std::move(members)));
    }
    // Of several copies only the last, which is also the topmost, is selected.
    selection_.select(copies.back().id);
    LayoutEditorState next = state();
    next.elements.insert(next.elements.end(), copies.begin(), copies.end());
    next.selectedElementId = copies.back().id;
    put(emitter, next, true);
    return done();
  });
  return sequence(std::move(steps));
}

QFuture<void> LayoutEditorBloc::onUndo(const Emit& emitter) {
  // Null means there is nothing to undo, and then no state is emitted either.
  const LayoutCommandPtr command = history_.undo();
  if (!command) return done();
  std::vector<Step> steps;
  // This only collects the steps; they start in sequence(). A step that looks at the state does so
  // when it runs, and so sees what the steps before it did.
  applySteps(command, false, emitter, steps);
  return sequence(std::move(steps));
}

QFuture<void> LayoutEditorBloc::onRedo(const Emit& emitter) {
  const LayoutCommandPtr command = history_.redo();
  if (!command) return done();
  std::vector<Step> steps;
  applySteps(command, true, emitter, steps);
  return sequence(std::move(steps));
}

// Adds the steps that redo a command, or with forwards false undo it. Each cast below relies on
// kind() naming the command's actual class. Values are copied into the steps, since they run after
// this method has returned.
void LayoutEditorBloc::applySteps(const LayoutCommandPtr& command, bool forwards, const Emit& emitter,
                                  std::vector<Step>& steps) {
  switch (command->kind()) {
    case LayoutCommandKind::moveElement: {
      const auto& c = static_cast<const MoveElementCommand&>(*command);
      const double x = forwards ? c.x : c.previousX;
      const double y = forwards ? c.y : c.previousY;
      // Only the position and the time are replaced, so other fields the element has by then are
      // kept.
      restoreStep(c.elementId, [this, x, y](const LayoutElement& e) { return e.copyWith({.x = x, .y = y, .updatedAt = now()}); },
                  emitter, steps);
      return;
    }
    case LayoutCommandKind::resizeElement: {
      const auto& c = static_cast<const ResizeElementCommand&>(*command);
      const LayoutElement::Changes bounds =
          forwards ? LayoutElement::Changes{.x = c.x, .y = c.y, .width = c.width, .height = c.height}
                   : LayoutElement::Changes{
                         .x = c.previousX, .y = c.previousY, .width = c.previousWidth, .height = c.previousHeight};
      restoreStep(c.elementId, [this, bounds](const LayoutElement& e) {
        LayoutElement::Changes changes = bounds;
        changes.updatedAt = now();
        return e.copyWith(changes);
      }, emitter, steps);
      return;
    }
    case LayoutCommandKind::rotateElement: {
      const auto& c = static_cast<const RotateElementCommand&>(*command);
      const double rotation = forwards ? c.rotation : c.previousRotation;
      restoreStep(c.elementId, [this, rotation](const LayoutElement& e) {
        return e.copyWith({.rotation = rotation, .updatedAt = now()});
      }, emitter, steps);
      return;
    }
    case LayoutCommandKind::changeZIndex: {
      const auto& c = static_cast<const ChangeZIndexCommand&>(*command);
      const std::int64_t z = forwards ? c.zIndex : c.previousZIndex;
      restoreStep(c.elementId, [this, z](const LayoutElement& e) { return e.copyWith({.zIndex = z, .updatedAt = now()}); },
                  emitter, steps);
      return;
    }
    case LayoutCommandKind::changeProperty: {
      const auto& c = static_cast<const ChangePropertyCommand&>(*command);
      // The whole element is written back, its old update time included, unlike the steps that go
      // through restoreStep.
      const LayoutElement target = forwards ? c.element : c.previousElement;
      steps.push_back([this, emitter, target] {
        return continueIn(context(), store_.updateElement(target), [this, emitter, target] {
          // An edit on another page is shown by opening that page. If the page is no longer
          // listed, the code falls through, and replaceIn finds nothing to change.
          if (state().currentPageId != target.pageId) {
            const auto& pages = state().pages;
            if (std::any_of(pages.begin(), pages.end(), [&](const LayoutPage& p) { return p.id == target.pageId; })) {
              switchTo(target.pageId, emitter);  // read after the write: it shows the value undone
              return;
            }
          }
          LayoutEditorState next = state();
          replaceIn(next.elements, target);
          put(emitter, next, true);
        });
      });
      return;
    }
    // Adding and deleting mirror each other: undoing an add removes the element, and undoing a
    // delete stores it again.
    case LayoutCommandKind::addElement: {
      const auto& element = static_cast<const AddElementCommand&>(*command).element;
      if (forwards) {
        storeAgainSteps(element, emitter, steps);
      } else {
        removeSteps(element, emitter, steps);
      }
      return;
    }
    case LayoutCommandKind::deleteElement: {
      const auto& element = static_cast<const DeleteElementCommand&>(*command).element;
      if (forwards) {
        removeSteps(element, emitter, steps);
      } else {
        storeAgainSteps(element, emitter, steps);
      }
      return;
    }
    case LayoutCommandKind::addPage: {
      const auto& page = static_cast<const AddPageCommand&>(*command).page;
      if (forwards) {
        pageBackSteps(page, emitter, steps);
      } else {
        pageGoneSteps(page, emitter, steps);
      }
      return;
    }
    case LayoutCommandKind::deletePage: {
      const auto& page = static_cast<const DeletePageCommand&>(*command).page;
      if (forwards) {
        pageGoneSteps(page, emitter, steps);
      } else {
        pageBackSteps(page, emitter, steps);
      }
      return;
    }
    case LayoutCommandKind::batch: {
      const auto& members = static_cast<const BatchCommand&>(*command).commands;
      // Redo keeps the recorded order and undo reverses it. For a batch of page, A, B, redo
      // creates the page before its elements, while undo removes B, then A, then the page.
      if (forwards) {
        for (const auto& m : members) applySteps(m, true, emitter, steps);
      } else {
        for (auto m = members.rbegin(); m != members.rend(); ++m) applySteps(*m, false, emitter, steps);
      }
      return;
    }
  }
}

// Takes a function and not a finished element, so the old values are laid over the element as it
// is when the step runs. In a batch, a second change to one element builds on the first.
void LayoutEditorBloc::restoreStep(const QString& elementId,
                                   std::function<LayoutElement(const LayoutElement&)> restore, const Emit& emitter,
                                   std::vector<Step>& steps) {
  steps.push_back([this, elementId, restore, emitter]() -> QFuture<void> {
    auto found = lookUp(elementId);
    if (!found) {
      // An edit of another page shows that page first, so the step is never spent unseen.
      const auto page = pageHolding(elementId);
      // The element is on no readable page, so nothing is written and the sequence goes on.
      if (!page) return done();
      switchTo(*page, emitter);
      // Looked up again because switchTo has just replaced the shown elements.
      found = lookUp(elementId);
      if (!found) return done();
    }
    const LayoutElement restored = restore(*found);
    return continueIn(context(), store_.updateElement(restored), [this, emitter, restored] {
      LayoutEditorState next = state();
      replaceIn(next.elements, restored);
      put(emitter, next, true);
    });
  });
}

// Finds which other page holds an element. The open page is skipped because the caller has already
// searched it. Pages are resolved as they would be shown, so ids of template elements are found
// too; a page that cannot be read is passed over.
std::optional<QString> LayoutEditorBloc::pageHolding(const QString& elementId) const {
  for (const LayoutPage& p : state().pages) {
    if (p.id == state().currentPageId) continue;
    const auto stored = store_.getElementsForPage(p.id);
    if (!stored) continue;
    for (const LayoutElement& e : resolvePageElements(&p, *stored)) {
      if (e.id == elementId) return p.id;
    }
  }
  return std::nullopt;
}

// Opens a page during undo or redo. Unlike onSelectPage it does not return early for the page
// already open, and it too reads before changing anything.
void LayoutEditorBloc::switchTo(const QString& pageId, const Emit& emitter) {
  auto elements = shownElementsOf(pageId);
  selection_.deselect();
  LayoutEditorState next = state();
  next.currentPageId = pageId;
  next.elements = std::move(elements);
  next.selectedElementId.reset();
  put(emitter, next, true);
}

// Creates the element again under its old id, so that other commands in the history that name this
// id still find it.
void LayoutEditorBloc::storeAgainSteps(const LayoutElement& element, const Emit& emitter, std::vector<Step>& steps) {
  steps.push_back([this, element, emitter] {
    return continueIn(context(), store_.createElement(element), [this, emitter, element] {
      if (state().currentPageId == element.pageId) {
        LayoutEditorState next = state();
        if (element.templateElementId) {
          // An override hides its template element again.
          next.elements = shownElementsOf(element.pageId);
        } else {
          next.elements.push_back(element);
        }
        put(emitter, next, true);
        return;
      }
      // Shown where it lives, never on whatever page is open.
      const auto& pages = state().pages;
      // A page missing from the list is not opened, as there would be nothing to show it under.
      // The element has been stored all the same.
      if (std::any_of(pages.begin(), pages.end(), [&](const LayoutPage& p) { return p.id == element.pageId; })) {
        switchTo(element.pageId, emitter);
      }
    });
  });
}

// The counterpart of storeAgainSteps: deletes the row, then updates the open page or opens the
// page the element was on.
void LayoutEditorBloc::removeSteps(const LayoutElement& element, const Emit& emitter, std::vector<Step>& steps) {
  steps.push_back([this, element, emitter] {
    return continueIn(context(), store_.deleteElement(element.id), [this, emitter, element] {
      if (state().currentPageId == element.pageId) {
        LayoutEditorState next = state();
        // An override cannot just be dropped from the list, because its template element has to
        // come back; the page is resolved anew.
        if (element.templateElementId) {
          next.elements = shownElementsOf(element.pageId);  // the template element shows again
        } else {
          std::erase_if(next.elements, [&](const LayoutElement& e) { return e.id == element.id; });
        }
        if (next.selectedElementId == element.id) {
          selection_.deselect();
          next.selectedElementId.reset();
        }
        put(emitter, next, true);
        return;
      }
      const auto& pages = state().pages;
      if (std::any_of(pages.begin(), pages.end(), [&](const LayoutPage& p) { return p.id == element.pageId; })) {
        switchTo(element.pageId, emitter);
      }
    });
  });
}

void LayoutEditorBloc::pageBackSteps(const LayoutPage& page, const Emit& emitter, std::vector<Step>& steps) {
  steps.push_back([this, page, emitter] {
    return continueIn(context(), store_.createPage(page), [this, emitter, page] {
      LayoutEditorState next = state();
      // Goes in by number and not at the end: undoing the deletion of page 2 out of 1, 2, 3 puts
      // it back in the middle. The open page does not change here; elements restored after it in a
      // batch open it through storeAgainSteps.
      insertByNumber(next.pages, page);
      put(emitter, next, false);
    });
  });
}

// Removes a page both when an added page is undone and when a deletion is redone. The open page
// and its elements change only if it was the one removed.
void LayoutEditorBloc::pageGoneSteps(const LayoutPage& page, const Emit& emitter, std::vector<Step>& steps) {
  steps.push_back([this, page, emitter] {
    return continueIn(context(), store_.deletePage(page.id), [this, emitter, page] {
      LayoutEditorState next = state();
      std::erase_if(next.pages, [&](const LayoutPage& p) { return p.id == page.id; });
      if (next.currentPageId != page.id) {
        put(emitter, next, false);
        return;
      }
      // onDeletePage keeps one page, but undo has no such check, so an empty list is handled: no
      // page is open and no elements are shown.
      if (next.pages.empty()) {
        next.currentPageId.reset();
        next.elements.clear();
      } else {
        // Shown as any page is shown, its template's elements included.
        const LayoutPage first = next.pages.front();
        next.currentPageId = first.id;
        next.elements = resolvePageElements(&first, readOrThrow(store_.getElementsForPage(first.id)));
      }
      if (next.selectedElementId) selection_.deselect();
      next.selectedElementId.reset();
      put(emitter, next, true);
    });
  });
}

// Reports a write twice: to the sender through the completion, and to the bloc through the
// returned future. That is why a failure is stored in the completion and then thrown again.
QFuture<void> LayoutEditorBloc::completeWith(QFuture<void> write, std::shared_ptr<QPromise<void>> completion) {
  return continueIn(context(), write, [completion](QFuture<void> finished) {
    try {
      finished.waitForFinished();
    } catch (...) {
      completion->setException(std::current_exception());
      completion->finish();
      throw;
    }
    completion->finish();
  });
}

QFuture<void> LayoutEditorBloc::onAddPageFromTemplate(const AddPageFromTemplate& event, const Emit& emitter) {
  const DateTime at = now();
  const LayoutPage page = newPage(at);
  const LayoutPage* current = state().currentPage();
  // The event's size comes first, then that of the open page. If either width or height is still
  // unknown, the definitions are used unscaled. The two are chosen separately, so one may come
  // from the event and the other from the page.
  const std::optional<double> width = event.pageWidth ? event.pageWidth : current ? current->pageWidthPt : std::nullopt;
  const std::optional<double> height =
      event.pageHeight ? event.pageHeight : current ? current->pageHeightPt : std::nullopt;
  // Laid out on the template's own page, carried to the page it lands on.
  const auto definitions = width && height ? fitTemplateElements(event.elements, event.templateWidth,
                                                                 event.templateHeight, *width, *height)
                                           : event.elements;
  std::vector<LayoutElement> elements;
  // Unlike the resolver's elements, these are ordinary stored ones with ids of their own and no
  // link to a template, so they can be edited without an override.
  for (const TemplateElementDef& d : definitions) {
    LayoutElement e;
    e.id = nextId();
    e.pageId = page.id;
    e.projectId = state().projectId;
    e.type = d.type;
    e.x = d.x;
    e.y = d.y;
    e.width = d.width;
    e.height = d.height;
    e.zIndex = d.zIndex;
    e.styleJson = d.styleJson;
    e.contentJson = d.contentJson;
    e.createdAt = e.updatedAt = at;
    elements.push_back(e);
  }
  std::vector<Step> steps;
  // The page is created before the elements that carry its id.
  steps.push_back([this, page] { return store_.createPage(page); });
  for (const LayoutElement& e : elements) steps.push_back([this, e] { return store_.createElement(e); });
  steps.push_back([this, emitter, page, elements] {
    // The page leads the batch, so redo creates it first and undo deletes it last.
    std::vector<LayoutCommandPtr> members{std::make_shared<AddPageCommand>(page)};
    for (const LayoutElement& e : elements) members.push_back(std::make_shared<AddElementCommand>(e));
    history_.push(std::make_shared<BatchCommand>(std::move(members)));
    LayoutEditorState next = state();
    next.pages.push_back(page);
    next.currentPageId = page.id;
    next.elements = elements;
    next.selectedElementId.reset();
    put(emitter, next, true);
    selection_.deselect();
    return done();
  });
  return sequence(std::move(steps));
}

QFuture<void> LayoutEditorBloc::onSavePageAsTemplate(const SavePageAsTemplate& event) {
  if (state().elements.empty()) {
    // With nothing shown no template is stored, but the completion must still be finished, or the
    // sender would go on waiting.
    event.completion->finish();
    return done();
  }
  Json definitions = Json::array();
  for (const LayoutElement& e : state().elements) {
    // Elements drawn from the page's built-in template are left out; overrides are the page's own
    // and are saved. Rotation, opacity, lock and flow order are not copied into the definition.
    if (e.isTemplateElement) continue;
    TemplateElementDef d;
    d.type = e.type;
    d.x = e.x;
    d.y = e.y;
    d.width = e.width;
    d.height = e.height;
    d.styleJson = e.styleJson;
    d.contentJson = e.contentJson;
    d.zIndex = e.zIndex;
    definitions.push_back(d.toJson());
  }
  const DateTime at = now();
  LayoutTemplate saved;
  saved.id = nextId();
  saved.projectId = state().projectId;
  saved.name = event.name;
  saved.description = QStringLiteral("Custom template");
  // Records the page size the positions belong to, which is needed to scale them to another page.
  // Without an open page the template keeps its default here.
  if (const LayoutPage* page = state().currentPage()) {
    saved.pageWidthPt = page->pageWidthPt;
    saved.pageHeightPt = page->pageHeightPt;
  }
  saved.elementsJson = dumpJsonString(definitions);
  saved.createdAt = saved.updatedAt = at;
  return completeWith(store_.createTemplate(saved), event.completion);
}

QFuture<void> LayoutEditorBloc::onAddContinuationFrame(const AddContinuationFrame& event, const Emit& emitter) {
  if (!state().currentPageId) return done();
  const QString currentId = *state().currentPageId;
  // Starts below 0 so that a chain with no frames yet begins at 0; a chain with orders 0, 1 and 2
  // gives 3. A frame without an order counts as 0.
  std::int64_t highest = -1;
  const auto raise = [&](const std::vector<LayoutElement>& elements) {
    for (const LayoutElement& e : elements) {
      if (e.type == LayoutElementType::flowContent && e.flowChainId() == event.flowChainId) {
        highest = std::max(highest, e.flowOrder.value_or(0));
      }
    }
  };
  raise(state().elements);
  for (const LayoutPage& p : state().pages) {
    // The open page is already covered by the state. The others are read from the store before
    // anything is written, so a failed read ends the handler with no new rows.
    if (p.id != currentId) raise(readOrThrow(store_.getElementsForPage(p.id)));
  }
  const DateTime at = now();
  LayoutElement frame = newElement(LayoutElementType::flowContent, at);
  frame.flowOrder = highest + 1;
  Json style{{"flowChainId", event.flowChainId.toStdString()}};
  if (event.sourceDocumentId) style["sourceDocumentId"] = event.sourceDocumentId->toStdString();
  if (event.sourceDocumentTitle) style["sourceDocumentTitle"] = event.sourceDocumentTitle->toStdString();
  frame.styleJson = dumpJsonString(style);

  // On the open page the frame is an ordinary add, placed on top. Otherwise a page is made for it,
  // and the two are recorded as one entry.
  if (!event.onNewPage) {
    frame.zIndex = nextZIndex();
    return continueIn(context(), store_.createElement(frame), [this, emitter, frame] {
      history_.push(std::make_shared<AddElementCommand>(frame));
      selection_.select(frame.id);
      LayoutEditorState next = state();
      next.elements.push_back(frame);
      next.selectedElementId = frame.id;
      put(emitter, next, true);
    });
  }
  const LayoutPage page = newPage(at);
  // Replaces the open page's id that newElement filled in; without this the frame would be stored
  // on the old page.
  frame.pageId = page.id;
  frame.zIndex = 1;
  std::vector<Step> steps;
  steps.push_back([this, page] { return store_.createPage(page); });
  // A frame that cannot be stored takes its new page with it.
  steps.push_back([this, frame, page] {
    // The step has its own promise because it may need two writes: on failure it must stay
    // unfinished until the new page has been deleted.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    continueIn(context(), store_.createElement(frame), [this, promise, page](QFuture<void> finished) {
      std::exception_ptr error;
      try {
        finished.waitForFinished();
      } catch (...) {
        error = std::current_exception();
      }
      if (!error) {
        promise->finish();
        return;
      }
      // The error reported is that of the frame, whatever becomes of the page's deletion. It also
      // stops the sequence, so the final step neither records nor shows the page.
      continueIn(context(), store_.deletePage(page.id), [promise, error](QFuture<void>) {
        promise->setException(error);
        promise->finish();
      });
    });
    return future;
  });
  steps.push_back([this, emitter, frame, page] {
    history_.push(std::make_shared<BatchCommand>(std::vector<LayoutCommandPtr>{
        std::make_shared<AddPageCommand>(page), std::make_shared<AddElementCommand>(frame)}));
    selection_.select(frame.id);
    LayoutEditorState next = state();
    next.pages.push_back(page);
    next.currentPageId = page.id;
    next.elements = {frame};
    next.selectedElementId = frame.id;
    put(emitter, next, true);
    return done();
  });
  return sequence(std::move(steps));
}

QFuture<void> LayoutEditorBloc::onUnlinkFlowFrame(const UnlinkFlowFrame& event, const Emit& emitter) {
  const auto found = lookUp(event.elementId);
  if (!found || found->type != LayoutElementType::flowContent) return done();
  const std::optional<QString> oldChain = found->flowChainId();
  const DateTime at = now();
  // Gives the frame a new chain id and puts it first in that chain, with order 0.
  const LayoutElement unlinked = found->withStyle(Json{{"flowChainId", nextId().toStdString()}})
                                     .copyWith({.updatedAt = at, .flowOrder = setInt(0)});
  // A working copy in which the frame already has its new chain id, so the search for the old
  // chain's frames does not pick it up.
  std::vector<LayoutElement> working = state().elements;
  replaceIn(working, unlinked);
  std::vector<LayoutElement> writes{unlinked};
  std::vector<LayoutCommandPtr> commands{std::make_shared<ChangePropertyCommand>(unlinked.id, *found, unlinked)};
  if (oldChain) {
    // The frames left behind close ranks, recorded with the unlink so that
    // one undo restores the whole chain.
    std::vector<LayoutElement> rest;
    for (const LayoutElement& e : working) {
      if (e.type == LayoutElementType::flowContent && e.flowChainId() == oldChain) rest.push_back(e);
    }
    // A stable sort, so frames with equal orders keep their order in the list; a missing order
    // counts as 0.
    std::stable_sort(rest.begin(), rest.end(), [](const LayoutElement& a, const LayoutElement& b) {
      return a.flowOrder.value_or(0) < b.flowOrder.value_or(0);
    });
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const auto order = static_cast<std::int64_t>(i);
      // A frame already in its place needs no write and no command. A missing order is not equal
      // to 0, so such a frame is given one.
      if (rest[i].flowOrder == order) continue;
      const LayoutElement renumbered = rest[i].copyWith({.updatedAt = at, .flowOrder = setInt(order)});
      writes.push_back(renumbered);
      commands.push_back(std::make_shared<ChangePropertyCommand>(renumbered.id, rest[i], renumbered));
      replaceIn(working, renumbered);
    }
  }
  std::vector<Step> steps;
  for (const LayoutElement& e : writes) steps.push_back([this, e] { return store_.updateElement(e); });
  steps.push_back([this, emitter, writes, commands] {
    // A batch is used only if other frames were renumbered along with the unlink.
    history_.push(commands.size() == 1 ? commands.front() : std::make_shared<BatchCommand>(commands));
    LayoutEditorState next = state();
    for (const LayoutElement& e : writes) replaceIn(next.elements, e);
    put(emitter, next, true);
    return done();
  });
  return sequence(std::move(steps));
}

// Turns a shown template element into a stored one that can be edited. The copy gets a new id but
// keeps templateElementId, and by that link the resolver leaves the original out.
QFuture<void> LayoutEditorBloc::onOverrideTemplateElement(const OverrideTemplateElement& event,
                                                         const Emit& emitter) {
  if (!state().currentPageId) return done();
  const auto found = lookUp(event.elementId);
  if (!found || !found->isTemplateElement || !found->templateElementId) return done();
  const DateTime at = now();
  LayoutElement copy = *found;
  copy.id = nextId();
  // Reverses the resolver's shift: a definition at z 1 is shown at -999, and the copy is stored at
  // 1 again.
  copy.zIndex = found->zIndex + 1000;  // the definition's own
  copy.locked = false;
  copy.visible = true;
  copy.opacity = 1.0;
  copy.isTemplateElement = false;
  copy.flowOrder.reset();
  copy.createdAt = copy.updatedAt = at;
  return continueIn(context(), store_.createElement(copy), [this, emitter, copy] {
    // Set before the page is resolved below, since shownElementsOf reads this link to hide the
    // original.
    overrideLinks_[copy.id] = *copy.templateElementId;
    history_.push(std::make_shared<AddElementCommand>(copy));
    selection_.select(copy.id);
    auto elements = shownElementsOf(*state().currentPageId);
    LayoutEditorState next = state();
    next.elements = std::move(elements);
    next.selectedElementId = copy.id;
    put(emitter, next, true);
  });
}

// Deletes an override so that its template element shows again. Elements still drawn from the
// template and elements without a link are refused.
QFuture<void> LayoutEditorBloc::onResetToTemplate(const ResetToTemplate& event, const Emit& emitter) {
  if (!state().currentPageId) return done();
  const auto found = lookUp(event.elementId);
  if (!found || found->isTemplateElement || !found->templateElementId) return done();
  const LayoutElement override = *found;
  return continueIn(context(), store_.deleteElement(override.id), [this, emitter, override] {
    // The entry in overrideLinks_ is left in place: undo creates the row again under the same id,
    // and the link is then found for it.
    history_.push(std::make_shared<DeleteElementCommand>(override));
    if (state().selectedElementId == override.id) selection_.deselect();
    auto elements = shownElementsOf(*state().currentPageId);
    LayoutEditorState next = state();
    next.elements = std::move(elements);
    next.selectedElementId.reset();
    put(emitter, next, true);
  });
}

QFuture<void> LayoutEditorBloc::onAutoPopulateLayout(const AutoPopulateLayout& event, const Emit& emitter) {
  // Only a new, empty layout of one page is filled; content is never touched.
  if (state().status != LayoutEditorStatus::ready || state().pages.size() != 1 || !state().elements.empty()) {
    return done();
  }
  const LayoutPage first = state().pages.front();
  // The state showing no elements is not enough; the store is asked as well before anything is
  // added.
  if (!readOrThrow(store_.getElementsForPage(first.id)).empty()) return done();
  AutoLayoutGenerator::Page measures;
  measures.fontSize = event.fontSize;
  measures.lineHeight = event.lineHeight;
  measures.marginBottom = event.marginBottom;
  measures.marginInside = event.marginInside;
  measures.marginOutside = event.marginOutside;
  measures.marginTop = event.marginTop;
  measures.pageHeight = event.pageHeight;
  measures.pageWidth = event.pageWidth;
  const AutoLayoutPlan plan = AutoLayoutGenerator().estimate(measures);
  if (plan.frames.empty()) return done();
  // One style for all frames, made once, so that they share a single chain id and source document.
  const QString style = dumpJsonString(
      Json{{"flowChainId", nextId().toStdString()}, {"sourceDocumentId", event.sourceDocumentId.toStdString()}});
  const DateTime at = now();
  // Builds the frame for one page of the plan; its index is also its order in the chain, so the
  // text runs through the pages in order.
  const auto frameFor = [&](std::size_t i, const QString& pageId) {
    LayoutElement e;
    e.id = nextId();
    e.pageId = pageId;
    e.projectId = state().projectId;
    e.type = LayoutElementType::flowContent;
    e.x = plan.frames[i].x;
    e.y = plan.frames[i].y;
    e.width = plan.frames[i].width;
    e.height = plan.frames[i].height;
    e.zIndex = 0;
    e.flowOrder = static_cast<std::int64_t>(i);
    e.styleJson = style;
    e.createdAt = e.updatedAt = at;
    return e;
  };
  std::vector<LayoutPage> newPages;
  std::vector<LayoutCommandPtr> commands;
  std::vector<Step> steps;
  const LayoutElement firstFrame = frameFor(0, first.id);
  steps.push_back([this, firstFrame] { return store_.createElement(firstFrame); });
  commands.push_back(std::make_shared<AddElementCommand>(firstFrame));
  // Bounded by the frames planned, with at least one page: 3 frames and a page count of 5 give 3,
  // and a count of 0 gives 1. Raising it to 1 before the cast keeps a negative count from becoming
  // a huge unsigned one.
  const std::size_t count = std::min<std::size_t>(plan.frames.size(), static_cast<std::size_t>(std::max(plan.pageCount, 1)));
  // Starts at 1 because the existing page takes frame 0.
  for (std::size_t i = 1; i < count; ++i) {
    LayoutPage page;
    page.id = nextId();
    page.documentId = state().documentId;
    page.projectId = state().projectId;
    // Numbered from the first page and not by newPage, which reads the state: no new page is in it
    // yet, so each would get the same number. With a first page 1, i = 2 gives 3.
    page.pageNumber = first.pageNumber + static_cast<std::int64_t>(i);
    page.createdAt = page.updatedAt = at;
    const LayoutElement frame = frameFor(i, page.id);
    steps.push_back([this, page] { return store_.createPage(page); });
    steps.push_back([this, frame] { return store_.createElement(frame); });
    commands.push_back(std::make_shared<AddPageCommand>(page));
    commands.push_back(std::make_shared<AddElementCommand>(frame));
    newPages.push_back(page);
  }
  steps.push_back([this, emitter, commands, newPages, firstFrame, first] {
    // The whole fill is one entry, so a single undo takes away all the frames and the added pages
    // and leaves the first page empty.
    history_.push(std::make_shared<BatchCommand>(commands));
    selection_.deselect();
    LayoutEditorState next = state();
    next.pages.insert(next.pages.end(), newPages.begin(), newPages.end());
    // The view stays on the first page, so only its frame goes into the shown elements.
    next.currentPageId = first.id;
    next.elements = {firstFrame};
    next.selectedElementId.reset();
    put(emitter, next, true);
    return done();
  });
  return sequence(std::move(steps));
}

}  // namespace tellwick::page_layout
