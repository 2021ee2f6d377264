#pragma once

// What the app's block cards share: the view-model frame (selection share,
// copy, equality and hash over every display value) and the callbacks a
// builder hands its cards. The reader's builders carry no callbacks.

#include <QHash>
#include <functional>
#include <optional>
#include <set>
#include <tuple>

#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/presentation/view_models.h"
#include "core/theme/color_scheme.h"
#include "features/documents/domain/entities/custom_block_node.h"

class QWidget;

namespace tellwick::editor {

// Folds or unfolds the card of that node.
using ToggleCollapseCallback = std::function<void(const QString& nodeId)>;
// Opens the block's edit dialog over `context`.
using EditBlockCallback = std::function<void(const QString& nodeId, QWidget* context)>;

inline std::size_t customBlockHashPart(const QString& v) { return ::qHash(v); }
inline std::size_t customBlockHashPart(bool v) { return v ? 1231u : 1237u; }
inline std::size_t customBlockHashPart(qint64 v) { return ::qHash(v); }
inline std::size_t customBlockHashPart(const std::optional<QString>& v) { return v ? ::qHash(*v) : 0x6e6f6e65u; }
inline std::size_t customBlockHashPart(const QStringList& v) { return ::qHashRange(v.begin(), v.end()); }
inline std::size_t customBlockHashPart(const BlockFields& v) {
  std::size_t h = static_cast<std::size_t>(v.size());
  for (auto it = v.begin(); it != v.end(); ++it) h = h * 31 + ::qHash(it.key()) * 7 + ::qHash(it.value());
  return h;
}
inline std::size_t customBlockHashPart(const std::set<qint64>& v) { return ::qHashRange(v.begin(), v.end()); }

// `Self` lists its display values in `compared()`. Every one of them takes
// part in equality: the layout redraws a card only when its view model
// changed, so a value left out would leave an edited card showing old text.
template <class Self>
class CustomBlockComponentViewModel : public SingleColumnLayoutComponentViewModel, public SelectionAwareViewModelMixin {
 public:
  MutableComponentViewModelPtr copy() const override { return std::make_shared<Self>(self()); }

  bool equals(const SingleColumnLayoutComponentViewModel& other) const override {
    if (!SingleColumnLayoutComponentViewModel::equals(other)) return false;
    const auto& o = static_cast<const Self&>(other);
    return selectionEquals(o) && self().compared() == o.compared();
  }

  std::size_t hash() const override {
    std::size_t h = SingleColumnLayoutComponentViewModel::hash() ^ selectionHash();
    std::apply([&h](const auto&... values) { ((h = h * 31 + customBlockHashPart(values)), ...); }, self().compared());
    return h;
  }

 protected:
  CustomBlockComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : SingleColumnLayoutComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

// A new view model of class VM filled from a node of class Node; none for
// any other node.
template <class Node, class VM, class Fill>
MutableComponentViewModelPtr customBlockViewModel(const DocumentNode& node, Fill fill) {
  const auto* block = dynamic_cast<const Node*>(&node);
  if (block == nullptr) return nullptr;
  auto vm = std::make_shared<VM>(block->id(), createdAtOf(node));
  fill(*block, *vm);
  return vm;
}

// A block builder with the editor's callbacks; none in the reader.
class CustomBlockComponentBuilder : public ComponentBuilder {
 public:
  CustomBlockComponentBuilder() = default;
  CustomBlockComponentBuilder(ToggleCollapseCallback toggle, EditBlockCallback edit)
      : onToggleCollapse(std::move(toggle)), onEdit(std::move(edit)) {}
  // Each takes its one node class (customBlockViewModel) and its one view
  // model class (blockCardComponent): the paragraphs' builds skip it.
  bool answersByClass() const override { return true; }

  ToggleCollapseCallback onToggleCollapse;
  EditBlockCallback onEdit;
  // The colours of the cards on a design page whose ground is light where
  // the look is dark (or the other way): none to follow the look.
  std::optional<ColorScheme> cardScheme;
};

}  // namespace tellwick::editor
