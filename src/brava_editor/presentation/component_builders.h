#pragma once

// The builder contract: one builder per kind of node, asked in list order;
// the first answer that is not none wins, for view models and components.

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/presentation/layout_component.h"
#include "brava_editor/presentation/view_models.h"

#include <memory>
#include <vector>

namespace tellwick {
class ImageCache;
}  // namespace tellwick

namespace tellwick::editor {

// What the layout hands a builder with a component to make: the key the
// layout finds the component by (the node's id).
struct SingleColumnDocumentComponentContext {
  QString componentKey;
};

class ComponentBuilder {
 public:
  virtual ~ComponentBuilder() = default;
  // None when the builder does not draw that kind of node; reads only.
  virtual MutableComponentViewModelPtr createViewModel(const MutableDocument& document, const DocumentNode& node) const = 0;
  // None for a view model of another builder's class. The component is
  // made empty: the layout hands it the view model and a width.
  virtual LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                             const SingleColumnLayoutComponentViewModel& viewModel) const {
    (void)context;
    (void)viewModel;
    return nullptr;
  }
};

using ComponentBuilderPtr = std::shared_ptr<const ComponentBuilder>;

// Paragraphs whose block type is "blockquote".
class BlockquoteComponentBuilder final : public ComponentBuilder {
 public:
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document, const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

class ParagraphComponentBuilder final : public ComponentBuilder {
 public:
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document, const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

class ListItemComponentBuilder final : public ComponentBuilder {
 public:
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document, const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// No node of this system holds an in-memory bitmap: it takes none.
class BitmapImageComponentBuilder final : public ComponentBuilder {
 public:
  MutableComponentViewModelPtr createViewModel(const MutableDocument&, const DocumentNode&) const override {
    return nullptr;
  }
};

// Its components share one image cache: the given one, or `sharedImageCache()`.
class ImageComponentBuilder final : public ComponentBuilder {
 public:
  explicit ImageComponentBuilder(std::shared_ptr<ImageCache> cache = nullptr);
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document, const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;

 private:
  std::shared_ptr<ImageCache> cache_;
};

class HorizontalRuleComponentBuilder final : public ComponentBuilder {
 public:
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document, const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// Takes every node; ends every list of builders.
class UnknownComponentBuilder final : public ComponentBuilder {
 public:
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document, const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// The framework's builders in their order, the unknown builder last.
std::vector<ComponentBuilderPtr> defaultComponentBuilders();

// "left", "center", "right" and "justify" as they are; anything else follows the direction.
TextAlignment textAlignmentFromMetadata(const DocumentNode& node, TextDirection direction);

}  // namespace tellwick::editor
