#pragma once

// The layout editor of one document: its pages, the page shown and that
// page's elements. Every edit is written through the store first and then
// recorded in the history; undo and redo apply the recorded commands by
// kind. Events run one after another: the next waits for the previous one's
// writes and its record.

#include <QPromise>
#include <QString>
#include <map>
#include <memory>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "features/page_layout/data/repositories/layout_editor_store.h"
#include "features/page_layout/domain/entities/layout_command.h"
#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/entities/layout_page.h"
#include "features/page_layout/domain/entities/layout_template.h"
#include "features/page_layout/bloc/layout_history_cubit.h"
#include "features/page_layout/presentation/cubit/layout_view_cubits.h"
#include "platform/state/bloc.h"

namespace tellwick::page_layout {

enum class LayoutEditorStatus { initial, loading, ready, error };

struct LayoutEditorState {
  LayoutEditorStatus status = LayoutEditorStatus::initial;
  QString documentId;
  QString projectId;
  std::vector<LayoutPage> pages;  // by page number
  std::optional<QString> currentPageId;
  // The shown page's stored elements with its built-in template's own.
  std::vector<LayoutElement> elements;
  std::optional<QString> selectedElementId;
  std::optional<QString> errorMessage;
  std::int64_t version = 0;
  // Raised whenever the element list is built anew or the page changes, so
  // a listener can tell an element change from a selection change.
  std::int64_t elementsRevision = 0;

  friend bool operator==(const LayoutEditorState&, const LayoutEditorState&) = default;

  const LayoutPage* currentPage() const;
  const LayoutElement* selectedElement() const;
  int pageCount() const { return static_cast<int>(pages.size()); }
  int currentPageIndex() const;  // from 1; 0 without a shown page
  bool hasNextPage() const { return currentPageIndex() < pageCount(); }
  bool hasPreviousPage() const { return currentPageIndex() > 1; }
};

struct LayoutEditorEvent {
  virtual ~LayoutEditorEvent() = default;
};

struct LoadLayout final : LayoutEditorEvent {
  LoadLayout(QString documentId, QString projectId) : documentId(std::move(documentId)), projectId(std::move(projectId)) {}
  QString documentId, projectId;
  friend bool operator==(const LoadLayout&, const LoadLayout&) = default;
};
struct AddElement final : LayoutEditorEvent {
  explicit AddElement(LayoutElementType type) : type(type) {}
  LayoutElementType type;
  friend bool operator==(const AddElement&, const AddElement&) = default;
};
struct UpdateElement final : LayoutEditorEvent {
  explicit UpdateElement(LayoutElement element) : element(std::move(element)) {}
  LayoutElement element;
  friend bool operator==(const UpdateElement&, const UpdateElement&) = default;
};
struct DeleteElement final : LayoutEditorEvent {
  explicit DeleteElement(QString elementId) : elementId(std::move(elementId)) {}
  QString elementId;
  friend bool operator==(const DeleteElement&, const DeleteElement&) = default;
};
struct MoveElement final : LayoutEditorEvent {
  MoveElement(QString elementId, double x, double y, double previousX, double previousY)
      : elementId(std::move(elementId)), x(x), y(y), previousX(previousX), previousY(previousY) {}
  QString elementId;
  double x, y, previousX, previousY;
  friend bool operator==(const MoveElement&, const MoveElement&) = default;
};
struct ResizeElement final : LayoutEditorEvent {
  ResizeElement(QString elementId, double x, double y, double width, double height, double previousX,
                double previousY, double previousWidth, double previousHeight)
      : elementId(std::move(elementId)),
        x(x),
        y(y),
        width(width),
        height(height),
        previousX(previousX),
        previousY(previousY),
        previousWidth(previousWidth),
        previousHeight(previousHeight) {}
  QString elementId;
  double x, y, width, height, previousX, previousY, previousWidth, previousHeight;
  friend bool operator==(const ResizeElement&, const ResizeElement&) = default;
};
struct ChangeElementProperty final : LayoutEditorEvent {
  ChangeElementProperty(LayoutElement previousElement, LayoutElement element)
      : previousElement(std::move(previousElement)), element(std::move(element)) {}
  LayoutElement previousElement, element;
  friend bool operator==(const ChangeElementProperty&, const ChangeElementProperty&) = default;
};
struct ChangeZIndex final : LayoutEditorEvent {
  ChangeZIndex(QString elementId, std::int64_t previousZIndex, std::int64_t zIndex)
      : elementId(std::move(elementId)), previousZIndex(previousZIndex), zIndex(zIndex) {}
  QString elementId;
  std::int64_t previousZIndex, zIndex;
  friend bool operator==(const ChangeZIndex&, const ChangeZIndex&) = default;
};
struct Undo final : LayoutEditorEvent {
  friend bool operator==(const Undo&, const Undo&) = default;
};
struct Redo final : LayoutEditorEvent {
  friend bool operator==(const Redo&, const Redo&) = default;
};
struct AddPage final : LayoutEditorEvent {
  friend bool operator==(const AddPage&, const AddPage&) = default;
};
struct DeletePage final : LayoutEditorEvent {
  explicit DeletePage(QString pageId) : pageId(std::move(pageId)) {}
  QString pageId;
  friend bool operator==(const DeletePage&, const DeletePage&) = default;
};
struct SelectPage final : LayoutEditorEvent {
  explicit SelectPage(QString pageId) : pageId(std::move(pageId)) {}
  QString pageId;
  friend bool operator==(const SelectPage&, const SelectPage&) = default;
};
struct RotateElement final : LayoutEditorEvent {
  RotateElement(QString elementId, double previousRotation, double rotation)
      : elementId(std::move(elementId)), previousRotation(previousRotation), rotation(rotation) {}
  QString elementId;
  double previousRotation, rotation;
  friend bool operator==(const RotateElement&, const RotateElement&) = default;
};
struct SelectElement final : LayoutEditorEvent {
  explicit SelectElement(std::optional<QString> elementId) : elementId(std::move(elementId)) {}
  std::optional<QString> elementId;
  friend bool operator==(const SelectElement&, const SelectElement&) = default;
};
struct CopyElements final : LayoutEditorEvent {
  friend bool operator==(const CopyElements&, const CopyElements&) = default;
};
struct CutElements final : LayoutEditorEvent {
  friend bool operator==(const CutElements&, const CutElements&) = default;
};
struct PasteElements final : LayoutEditorEvent {
  friend bool operator==(const PasteElements&, const PasteElements&) = default;
};
struct DuplicateElements final : LayoutEditorEvent {
  friend bool operator==(const DuplicateElements&, const DuplicateElements&) = default;
};

// A page made from a template's definitions, fitted from the template's page
// size to the size of the page it lands on (the current page's, unless given).
struct AddPageFromTemplate final : LayoutEditorEvent {
  explicit AddPageFromTemplate(std::vector<TemplateElementDef> elements, double templateWidth = 612,
                               double templateHeight = 792, std::optional<double> pageWidth = std::nullopt,
                               std::optional<double> pageHeight = std::nullopt)
      : elements(std::move(elements)),
        templateWidth(templateWidth),
        templateHeight(templateHeight),
        pageWidth(pageWidth),
        pageHeight(pageHeight) {}
  std::vector<TemplateElementDef> elements;
  double templateWidth, templateHeight;
  std::optional<double> pageWidth, pageHeight;
  friend bool operator==(const AddPageFromTemplate&, const AddPageFromTemplate&) = default;
};
// The sender waits on `completed()`: finished after the write, failed with
// a LayoutStoreError when it was refused.
struct CompletingEvent : LayoutEditorEvent {
  CompletingEvent() : completion(std::make_shared<QPromise<void>>()) { completion->start(); }
  QFuture<void> completed() const { return completion->future(); }
  std::shared_ptr<QPromise<void>> completion;
};
struct SavePageAsTemplate final : CompletingEvent {
  explicit SavePageAsTemplate(QString name) : name(std::move(name)) {}
  QString name;
};
struct DeleteCustomTemplate final : CompletingEvent {
  explicit DeleteCustomTemplate(QString templateId) : templateId(std::move(templateId)) {}
  QString templateId;
};
struct AddContinuationFrame final : LayoutEditorEvent {
  AddContinuationFrame(QString flowChainId, std::optional<QString> sourceDocumentId,
                       std::optional<QString> sourceDocumentTitle, bool onNewPage)
      : flowChainId(std::move(flowChainId)),
        sourceDocumentId(std::move(sourceDocumentId)),
        sourceDocumentTitle(std::move(sourceDocumentTitle)),
        onNewPage(onNewPage) {}
  QString flowChainId;
  std::optional<QString> sourceDocumentId, sourceDocumentTitle;
  bool onNewPage;
  friend bool operator==(const AddContinuationFrame&, const AddContinuationFrame&) = default;
};
struct UnlinkFlowFrame final : LayoutEditorEvent {
  explicit UnlinkFlowFrame(QString elementId) : elementId(std::move(elementId)) {}
  QString elementId;
  friend bool operator==(const UnlinkFlowFrame&, const UnlinkFlowFrame&) = default;
};
struct LinkFlowFrame final : LayoutEditorEvent {
  explicit LinkFlowFrame(QString elementId) : elementId(std::move(elementId)) {}
  QString elementId;
  friend bool operator==(const LinkFlowFrame&, const LinkFlowFrame&) = default;
};
// Names the template element ("tmpl::<templateId>::<index>") to replace by
// a stored copy of its own.
struct OverrideTemplateElement final : LayoutEditorEvent {
  explicit OverrideTemplateElement(QString elementId) : elementId(std::move(elementId)) {}
  QString elementId;
  friend bool operator==(const OverrideTemplateElement&, const OverrideTemplateElement&) = default;
};
// Names the override to remove, so that the template element shows again.
struct ResetToTemplate final : LayoutEditorEvent {
  explicit ResetToTemplate(QString elementId) : elementId(std::move(elementId)) {}
  QString elementId;
  friend bool operator==(const ResetToTemplate&, const ResetToTemplate&) = default;
};
struct AutoLayout final : LayoutEditorEvent {
  friend bool operator==(const AutoLayout&, const AutoLayout&) = default;
};
struct AutoPopulateLayout final : LayoutEditorEvent {
  double pageWidth = 0, pageHeight = 0;
  double marginTop = 0, marginBottom = 0, marginInside = 0, marginOutside = 0;
  double fontSize = 0, lineHeight = 0;
  QString sourceDocumentId;
  friend bool operator==(const AutoPopulateLayout&, const AutoPopulateLayout&) = default;
};

// Where the editor finds its storage, history and companions, and its ids
// and clock (tests give fixed ones).
struct LayoutEditorServices {
  LayoutEditorStore* store = nullptr;
  LayoutHistoryCubit* history = nullptr;
  LayoutSelectionCubit* selection = nullptr;
  LayoutClipboardCubit* clipboard = nullptr;
  std::function<QString()> newId;
  std::function<DateTime()> now;
};

class LayoutEditorBloc final : public Bloc<LayoutEditorEvent, LayoutEditorState> {
 public:
  explicit LayoutEditorBloc(LayoutEditorServices services);

  static std::pair<double, double> defaultSizeForType(LayoutElementType type);

 private:
  using Emit = Emitter<LayoutEditorState>;
  using Step = std::function<QFuture<void>()>;

  QFuture<void> sequence(std::vector<Step> steps);

  // One more emit: the counter raised, the element revision too when asked.
  void put(const Emit& emitter, LayoutEditorState next, bool elementsChanged);

  QString nextId() const { return newId_(); }
  DateTime now() const { return now_(); }
  // Copies placed by paste and duplicate take the editor's ids and time.
  LayoutClipboardCubit::Stamps copyStamps() const;
  std::int64_t nextPageNumber() const;
  std::int64_t nextZIndex() const;
  std::optional<LayoutElement> lookUp(const QString& elementId) const;
  LayoutElement newElement(LayoutElementType type, const DateTime& at) const;
  LayoutPage newPage(const DateTime& at) const;
  std::vector<LayoutElement> resolvePageElements(const LayoutPage* page, std::vector<LayoutElement> stored) const;
  // The page's elements as shown; a failed read ends the handler.
  std::vector<LayoutElement> shownElementsOf(const QString& pageId) const;

  QFuture<void> onLoadLayout(const LoadLayout& event, const Emit& emitter);
  QFuture<void> onAddElement(const AddElement& event, const Emit& emitter);
  QFuture<void> onUpdateElement(const UpdateElement& event, const Emit& emitter);
  QFuture<void> onDeleteElement(const DeleteElement& event, const Emit& emitter);
  QFuture<void> onChangeElementProperty(const ChangeElementProperty& event, const Emit& emitter);
  QFuture<void> onUndo(const Emit& emitter);
  QFuture<void> onRedo(const Emit& emitter);
  QFuture<void> onAddPage(const Emit& emitter);
  QFuture<void> onDeletePage(const DeletePage& event, const Emit& emitter);
  QFuture<void> onSelectPage(const SelectPage& event, const Emit& emitter);
  void onSelectElement(const SelectElement& event, const Emit& emitter);
  QFuture<void> onCutElements(const Emit& emitter);
  QFuture<void> onAddPageFromTemplate(const AddPageFromTemplate& event, const Emit& emitter);
  QFuture<void> onSavePageAsTemplate(const SavePageAsTemplate& event);
  QFuture<void> onAddContinuationFrame(const AddContinuationFrame& event, const Emit& emitter);
  QFuture<void> onUnlinkFlowFrame(const UnlinkFlowFrame& event, const Emit& emitter);
  QFuture<void> onOverrideTemplateElement(const OverrideTemplateElement& event, const Emit& emitter);
  QFuture<void> onResetToTemplate(const ResetToTemplate& event, const Emit& emitter);
  QFuture<void> onAutoPopulateLayout(const AutoPopulateLayout& event, const Emit& emitter);
  // Ends the sender's wait with the write's outcome.
  QFuture<void> completeWith(QFuture<void> write, std::shared_ptr<QPromise<void>> completion);
  QFuture<void> placeCopies(std::vector<LayoutElement> copies, const Emit& emitter);
  // Writes the changed element, then records `command` and shows it.
  QFuture<void> changeElement(LayoutElement changed, LayoutCommandPtr command, const Emit& emitter);

  // Undo and redo: the steps that apply a command backwards or forwards.
  void applySteps(const LayoutCommandPtr& command, bool forwards, const Emit& emitter, std::vector<Step>& steps);
  void restoreStep(const QString& elementId, std::function<LayoutElement(const LayoutElement&)> restore,
                   const Emit& emitter, std::vector<Step>& steps);
  void storeAgainSteps(const LayoutElement& element, const Emit& emitter, std::vector<Step>& steps);
  void removeSteps(const LayoutElement& element, const Emit& emitter, std::vector<Step>& steps);
  void pageBackSteps(const LayoutPage& page, const Emit& emitter, std::vector<Step>& steps);
  void pageGoneSteps(const LayoutPage& page, const Emit& emitter, std::vector<Step>& steps);
  // The page other than the shown one that holds the element, if any.
  std::optional<QString> pageHolding(const QString& elementId) const;
  // Shows the page's elements after an element of it changed elsewhere.
  void switchTo(const QString& pageId, const Emit& emitter);

  LayoutEditorStore& store_;
  LayoutHistoryCubit& history_;
  LayoutSelectionCubit& selection_;
  LayoutClipboardCubit& clipboard_;
  std::function<QString()> newId_;
  std::function<DateTime()> now_;
  std::int64_t emits_ = 0;
  // Override → the template element it replaces. The link is not stored,
  // so the editor keeps it for as long as it is open.
  std::map<QString, QString> overrideLinks_;
};

}  // namespace tellwick::page_layout
