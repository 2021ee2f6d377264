#pragma once

// The builder contract: one builder per kind of node, asked in list order;
// the first answer that is not none wins, for view models and components.
// A builder that answers by class alone is asked once per class of node (or
// view model) it refuses: a long list of such builders costs nothing per
// node built.

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/presentation/layout_component.h"
#include "brava_editor/presentation/view_models.h"

#include <cstddef>
#include <memory>
#include <typeinfo>
#include <utility>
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
  // True when whether it makes a view model follows from the node's class
  // alone, and whether it makes a component from the view model's class
  // alone: once it made none for one class, it is not asked for it again.
  virtual bool answersByClass() const { return false; }
};

using ComponentBuilderPtr = std::shared_ptr<const ComponentBuilder>;

// The builders of a list to ask, in list order, for an object of a class:
// those that answer by class and made none for that class are left out.
// Asked per node built, so the look-up is a short walk by class.
class BuildersByClass {
 public:
  explicit BuildersByClass(const std::vector<ComponentBuilderPtr>& builders) : builders_(&builders) {}
  // It points at its owner's list.
  BuildersByClass(const BuildersByClass&) = delete;
  BuildersByClass& operator=(const BuildersByClass&) = delete;

  // The first thing `make(builder)` returns that is not none, else none.
  template <class Make>
  auto first(const std::type_info& type, Make make) {
    std::vector<std::size_t>& order = orderFor(type);
    for (std::size_t k = 0; k < order.size();) {
      const ComponentBuilder& builder = *(*builders_)[order[k]];
      if (auto made = make(builder)) return made;
      if (builder.answersByClass()) {
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(k));
      } else {
        ++k;
      }
    }
    return decltype(make(std::declval<const ComponentBuilder&>())){};
  }

 private:
  struct Entry {
    const std::type_info* type;
    std::vector<std::size_t> order;
  };
  std::vector<std::size_t>& orderFor(const std::type_info& type);

  const std::vector<ComponentBuilderPtr>* builders_;
  std::vector<Entry> entries_;
};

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
