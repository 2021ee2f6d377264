#pragma once

// The component view models of one layout view model, kept in chunks that
// versions share: a copy costs one pointer per chunk, and changing, adding
// or removing one entry copies only its chunk. So the presenter can keep
// every phase's output and still answer a keystroke without touching the
// other nodes' entries.

#include "brava_editor/presentation/view_models.h"

#include <memory>
#include <vector>

namespace tellwick::editor {

class ComponentViewModelList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ComponentViewModelPtr;
    using difference_type = std::ptrdiff_t;
    using pointer = const ComponentViewModelPtr*;
    using reference = const ComponentViewModelPtr&;

    const ComponentViewModelPtr& operator*() const { return (*list_->chunks_[chunk_])[item_]; }
    const ComponentViewModelPtr* operator->() const { return &**this; }
    const_iterator& operator++();
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.chunk_ == b.chunk_ && a.item_ == b.item_;
    }

   private:
    friend class ComponentViewModelList;
    const_iterator(const ComponentViewModelList* list, std::size_t chunk, std::size_t item)
        : list_(list), chunk_(chunk), item_(item) {}
    const ComponentViewModelList* list_;
    std::size_t chunk_;
    std::size_t item_;
  };

  ComponentViewModelList() = default;
  explicit ComponentViewModelList(const std::vector<ComponentViewModelPtr>& items);

  int size() const { return size_; }
  bool isEmpty() const { return size_ == 0; }
  const ComponentViewModelPtr& at(int index) const;
  const ComponentViewModelPtr& operator[](int index) const { return at(index); }
  const_iterator begin() const { return const_iterator(this, 0, 0); }
  const_iterator end() const { return const_iterator(this, chunks_.size(), 0); }

  void set(int index, ComponentViewModelPtr item);
  // `set` that hands back the entry it replaced.
  ComponentViewModelPtr exchange(int index, ComponentViewModelPtr item);
  void insert(int index, ComponentViewModelPtr item);
  void erase(int index);
  void append(ComponentViewModelPtr item);

  std::vector<ComponentViewModelPtr> toVector() const;

 private:
  using Chunk = std::vector<ComponentViewModelPtr>;
  // Where an index lies: its chunk and the place inside it.
  std::pair<std::size_t, std::size_t> locate(int index) const;
  Chunk& ownChunk(std::size_t chunk);
  void shiftStarts(std::size_t fromChunk, int delta);

  std::vector<std::shared_ptr<Chunk>> chunks_;  // shared with other versions until changed
  std::vector<int> starts_;
  int size_ = 0;
};

}  // namespace tellwick::editor
