#pragma once

// The editing state that is not document content: the selection, the text
// input's composing region, the interaction mode and the styles the next
// typed text gets. Inside a transaction the notifiers hold their values
// back, so observers see one settled state per transaction.
//
// `selectionChanges` delivers through the event loop: a subscriber runs
// after the current call chain and hears only changes emitted after it
// subscribed. The notifiers' listeners run synchronously.

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/core/editable.h"
#include "platform/stream/stream.h"
#include "platform/text/text_attribution.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;

class QTimer;

namespace tellwick::editor {

struct DocumentSelectionChange {
  std::optional<DocumentSelection> selection;
  QString reason;

  friend bool operator==(const DocumentSelectionChange&, const DocumentSelectionChange&) = default;
};

// The styles that text typed next receives. Every operation tells the
// listeners once, even when the set did not change.
class ComposerPreferences : public ChangeNotifier {
 public:
  const AttributionSet& currentStyles() const { return styles_; }

  void addStyle(const AttributionPtr& attribution);
  void addStyles(const AttributionSet& attributions);
  void removeStyle(const TextAttribution& attribution);
  void removeStyles(const AttributionSet& attributions);
  void clearStyles();
  // Removes each present attribution and adds each absent one, in order.
  void toggleStyles(const AttributionSet& attributions);
  // Puts a saved set back without telling anyone (a failed call's rollback).
  void restoreStyles(const AttributionSet& styles) { styles_ = styles; }

 private:
  AttributionSet styles_;
};

class DocumentComposer : public ChangeNotifier {};

// The selection changes as a subscriber sees them (see above).
class SelectionChangeStream {
 public:
  using Listener = std::function<void(const DocumentSelectionChange&)>;
  [[nodiscard]] Subscription listen(Listener listener) const;

 private:
  friend class MutableDocumentComposer;
  struct Stamped {
    quint64 sequence;
    DocumentSelectionChange change;
  };
  Stream<Stamped> inner_;
  std::shared_ptr<const quint64> emitted_;
};

class MutableDocumentComposer : public DocumentComposer, public Editable {
 public:
  MutableDocumentComposer();
  ~MutableDocumentComposer() override;
  MutableDocumentComposer(const MutableDocumentComposer&) = delete;
  MutableDocumentComposer& operator=(const MutableDocumentComposer&) = delete;

  // The held value while paused.
  const std::optional<DocumentSelection>& selection() const { return selectionNotifier_.value(); }
  SelectionChangeStream selectionChanges() const;

  PausableValueNotifier<std::optional<DocumentSelection>>& selectionNotifier() { return selectionNotifier_; }
  PausableValueNotifier<std::optional<DocumentRange>>& composingRegion() { return composingRegion_; }
  PausableValueNotifier<bool>& isInInteractionMode() { return interactionMode_; }
  const std::optional<DocumentRange>& composingRegionValue() const { return composingRegion_.value(); }
  // The clause the input method converts inside the composing region, as a
  // start and a length from the region's start; the input client sets it
  // with every composition event. Drawn only while the region is open.
  ValueNotifier<std::optional<std::pair<int, int>>>& composingClause() { return composingClause_; }
  bool interactionMode() const { return interactionMode_.value(); }
  ComposerPreferences& preferences() { return preferences_; }
  const ComposerPreferences& preferences() const { return preferences_; }
  const std::optional<DocumentSelectionChange>& latestSelectionChange() const { return latestSelectionChange_; }

  void setSelectionWithReason(std::optional<DocumentSelection> selection, const QString& reason);
  void setComposingRegion(std::optional<DocumentRange> region) { composingRegion_.setValue(std::move(region)); }
  void setIsInteractionMode(bool on) { interactionMode_.setValue(on); }

  void onTransactionStart() override;
  void onTransactionEnd(const EditEvents& changes) override;
  void reset() override;
  QString editableTypeName() const override { return QStringLiteral("MutableDocumentComposer"); }

  // What undo and rollback put back.
  struct State {
    std::optional<DocumentSelection> selection;
    std::optional<DocumentRange> composingRegion;
    std::optional<DocumentSelectionChange> latestSelectionChange;
    bool interactionMode = false;
    AttributionSet styles;
  };
  State captureState() const;
  // Inside a transaction: the selection and composing region of `state`, as
  // after a reset and a replay (every notifier is told at the end, and the
  // stream hears the restored change). Interaction mode and styles stay.
  void restoreForUndo(const State& state);
  // Inside a transaction: everything of `state`, told to nobody.
  void rollbackTo(const State& state);

 private:
  PausableValueNotifier<std::optional<DocumentSelection>> selectionNotifier_;
  PausableValueNotifier<std::optional<DocumentRange>> composingRegion_;
  PausableValueNotifier<bool> interactionMode_{false};
  ValueNotifier<std::optional<std::pair<int, int>>> composingClause_;
  ComposerPreferences preferences_;
  std::optional<DocumentSelectionChange> latestSelectionChange_;
  StreamController<SelectionChangeStream::Stamped> selectionChanges_;
  std::shared_ptr<quint64> emitted_;
  std::unique_ptr<QObject> deliveryContext_;
  std::vector<SelectionChangeStream::Stamped> undelivered_;
  std::unique_ptr<QTimer> deliveryTimer_;
  bool inTransaction_ = false;
  bool selectionChangedInTransaction_ = false;
  bool didReset_ = false;
};

}  // namespace tellwick::editor
