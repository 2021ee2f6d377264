#pragma once

// Applies the input method's delta batches to the document: each batch is
// one transaction of editor requests, mapped through a serializer of the
// document as it stands. A composition (from its first preedit to its
// commit or cancel) is one history entry; a cancelled one leaves the
// document and the history as they were.
//
// A batch that cannot be applied (no selection, an offset that maps
// nowhere, a delta made against another text, a failure inside) ends its
// transaction, changes nothing more and asks for the document to be sent to
// the input method again. Nothing here throws out of `applyDeltas`.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/default_editor/document_ime/document_ime_serializer.h"
#include "brava_editor/default_editor/document_ime/ime_value.h"

#include <functional>
#include <memory>
#include <optional>

namespace tellwick::editor {

class Editor;
struct CommandTransaction;
struct InputMethodEventData;
class MutableDocument;
class MutableDocumentComposer;

enum class ImeInputAction { newline, done, unspecified };

class TextDeltasDocumentEditor {
 public:
  using PerformAction = std::function<void(ImeInputAction)>;

  TextDeltasDocumentEditor(Editor& editor, MutableDocument& document, MutableDocumentComposer& composer,
                           PerformAction onPerformAction = {});

  // Answers whether the batch applied whole.
  bool applyDeltas(const ImeDeltas& deltas);
  // A Qt input method's event, read against the document as it stands: one batch.
  bool applyInputMethodEvent(const InputMethodEventData& event);
  // The input method's newline action (Enter): a new paragraph at the caret.
  void insertNewline();

  // Called after a batch was dropped or failed: the input method must be
  // given the document again.
  void setOnResendNeeded(std::function<void()> onResend) { onResendNeeded_ = std::move(onResend); }
  void setOnPerformAction(PerformAction onPerformAction) { onPerformAction_ = std::move(onPerformAction); }

  bool isComposing() const { return compositionId_ != 0; }
  // Keeps an open composition's preedit as committed text, in its own entry:
  // what an edit from elsewhere (undo, a click, a command) does first when
  // the platform's input method cannot be asked to commit.
  void commitOpenComposition();
  bool isInBatch() const { return imeValueAfterDelta_.has_value(); }
  // The serializer the last delta was mapped through, none before a batch.
  const DocumentImeSerializer* serializedDocument() const { return serializedDoc_.get(); }
  // A serializer of the document as it stands: the last one made (here or
  // for the input client) while it still is one, else a new one. Throws as
  // the serializer's constructor does.
  std::shared_ptr<const DocumentImeSerializer> serializerFor(
      const DocumentSelection& selection, const std::optional<DocumentRange>& composingRegion,
      PrependedCharacterPolicy policy = PrependedCharacterPolicy::include);

 private:
  // A delta this batch cannot take: the rest of it is dropped.
  struct Dropped {
    QString why;
  };

  bool runBatch(bool opensComposition, const std::function<void()>& body);
  void serializeForBatch();
  void applyBatch(const ImeDeltas& deltas);
  void applyInsertion(const ImeDelta& delta);
  void applyDeletion(const ImeDelta& delta);
  void applyReplacement(const ImeDelta& delta);
  void applyNonTextChange(const ImeDelta& delta);
  bool insert(const DocumentSelection& at, const QString& text);
  bool insertPlainText(const DocumentPosition& position, const QString& text);
  void deleteRange(const ImeRange& range);
  void replace(const ImeRange& range, const QString& text);
  void reserialize();
  void newlineAt(const DocumentSelection& at);
  std::optional<DocumentRange> composingRegionFor(const ImeRange& range) const;
  // `abandoned`: ended without the input method's commit (a click, an edit from elsewhere).
  void finishComposition(bool abandoned = false);
  void resend();

  Editor& editor_;
  MutableDocument& document_;
  MutableDocumentComposer& composer_;
  PerformAction onPerformAction_;
  std::function<void()> onResendNeeded_;
  std::shared_ptr<const DocumentImeSerializer> serializedDoc_;
  std::shared_ptr<const DocumentImeSerializer> latestSerializer_;
  ImeValue previousImeValue_;
  std::optional<ImeValue> imeValueAfterDelta_;
  quint64 compositionId_ = 0;
  bool abandoning_ = false;
  std::vector<std::shared_ptr<CommandTransaction>> futureBeforeComposition_;
  // The nodes as the composition found them: a composition that ends with
  // the same nodes was cancelled.
  std::vector<NodePtr> nodesBeforeComposition_;
};

}  // namespace tellwick::editor
