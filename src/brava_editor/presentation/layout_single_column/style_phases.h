#pragma once

// The four style phases of every pipeline, in order: the stylesheet, the
// per-node layout overrides from metadata, custom underlines, and the
// selection. Each styles one component at a time, so the presenter can run
// it over the whole model or over the nodes a change touched.

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/core/document.h"
#include "brava_editor/presentation/layout_single_column/presenter.h"

namespace tellwick::editor {

class SingleColumnStylesheetStyler final : public SingleColumnLayoutStylePhase {
 public:
  explicit SingleColumnStylesheetStyler(std::shared_ptr<const Stylesheet> stylesheet)
      : stylesheet_(std::move(stylesheet)) {}
  const Stylesheet& stylesheet() const { return *stylesheet_; }

  ComponentViewModelPtr styleComponent(const MutableDocument& document, const DocumentNode& node, int index,
                                       const ComponentViewModelPtr& viewModel) override;
  EdgeInsets stylePadding(const EdgeInsets& incoming) override { return stylesheet_->documentPadding().value_or(incoming); }
  QString typeName() const override { return QStringLiteral("SingleColumnStylesheetStyler"); }

 private:
  std::shared_ptr<const Stylesheet> stylesheet_;
};

struct SingleColumnLayoutComponentStyles {
  std::optional<double> width;
  std::optional<EdgeInsets> padding;

  // From the node's "singleColumnLayout" map: a width that is any number, a
  // padding that is a map of numeric sides. Anything else is ignored.
  static SingleColumnLayoutComponentStyles fromMetadata(const DocumentNode& node);
  friend bool operator==(const SingleColumnLayoutComponentStyles&, const SingleColumnLayoutComponentStyles&) = default;
  std::size_t hash() const;
};

class SingleColumnLayoutCustomComponentStyler final : public SingleColumnLayoutStylePhase {
 public:
  void beginRun(const MutableDocument& document) override;
  ComponentViewModelPtr styleComponent(const MutableDocument& document, const DocumentNode& node, int index,
                                       const ComponentViewModelPtr& viewModel) override;
  QString typeName() const override { return QStringLiteral("SingleColumnLayoutCustomComponentStyler"); }
};

// No custom-underline attribution exists here: every view model passes unchanged.
class CustomUnderlineStyler final : public SingleColumnLayoutStylePhase {
 public:
  ComponentViewModelPtr styleComponent(const MutableDocument&, const DocumentNode&, int,
                                       const ComponentViewModelPtr& viewModel) override {
    return viewModel;
  }
  QString typeName() const override { return QStringLiteral("CustomUnderlineStyler"); }
};

using SelectionNotifier = PausableValueNotifier<std::optional<DocumentSelection>>;

class SingleColumnLayoutSelectionStyler final : public SingleColumnLayoutStylePhase {
 public:
  // Listens to the notifier until disposed: the notifier must outlive that.
  SingleColumnLayoutSelectionStyler(std::shared_ptr<const MutableDocument> document, SelectionNotifier& selectionNotifier,
                                    SelectionStyles selectionStyles);
  ~SingleColumnLayoutSelectionStyler() override;

  const SelectionStyles& selectionStyles() const { return selectionStyles_; }
  void setSelectionStyles(const SelectionStyles& styles);
  bool shouldDocumentShowCaret() const { return shouldDocumentShowCaret_; }
  void setShouldDocumentShowCaret(bool show);

  void beginRun(const MutableDocument& document) override;
  void endRun() override;
  ComponentViewModelPtr styleComponent(const MutableDocument& document, const DocumentNode& node, int index,
                                       const ComponentViewModelPtr& viewModel) override;
  // The nodes of the last run's selection and of the current one; every
  // node after a change of colour or caret flag.
  RestyleSet affectedByOwnChange(const MutableDocument& document) override;
  // A node's share depends on where the selection's ends are.
  bool readsOtherNodes() const override { return true; }
  QString typeName() const override { return QStringLiteral("SingleColumnLayoutSelectionStyler"); }
  void dispose() override;

 private:
  // The selected nodes of one run, by index and id.
  struct SelectedRange {
    int first = -1;
    int last = -1;
    QString firstId;
    QString lastId;
    bool isEmpty() const { return first < 0; }
  };
  std::optional<DocumentNodeSelection> computeNodeSelection(const DocumentNode& node, int index) const;

  std::shared_ptr<const MutableDocument> document_;
  SelectionNotifier* notifier_;
  int listenerHandle_ = 0;
  SelectionStyles selectionStyles_;
  bool shouldDocumentShowCaret_ = false;
  bool everythingDirty_ = false;

  // Per run.
  std::optional<DocumentSelection> selection_;
  SelectedRange range_;
  SelectedRange previousRange_;
  bool fine_ = false;
  bool finer_ = false;
};

}  // namespace tellwick::editor
