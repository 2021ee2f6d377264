/*
 * Keeps a long list as chunks of shared pointers, with the index of each chunk's first entry in
 * `starts_`. Reads find the chunk by binary search; writes go through `ownChunk`, which copies a
 * chunk that another list still holds, and then correct the starts behind it. No chunk is ever
 * left empty, which iteration and lookup rely on.
 */
#include "brava_editor/presentation/layout_single_column/component_view_model_list.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tellwick::editor {

namespace {
constexpr std::size_t kListChunkSize = 64;
}  // namespace

ComponentViewModelList::const_iterator& ComponentViewModelList::const_iterator::operator++() {
  // Resetting the item to 0 makes the step past the last chunk equal to `end()`.
  if (++item_ >= list_->chunks_[chunk_]->size()) {
    ++chunk_;
    item_ = 0;
  }
  return *this;
}

ComponentViewModelList::ComponentViewModelList(const std::vector<ComponentViewModelPtr>& items) {
  for (const auto& item : items) append(item);
}

std::pair<std::size_t, std::size_t> ComponentViewModelList::locate(int index) const {
  if (index < 0 || index >= size_) throw std::out_of_range("component view model index out of range");
  // The chunk is the last one that starts at or before the index: with starts 0, 64, 128, index 70
  // lies in chunk 1 at place 6.
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
  const auto chunk = static_cast<std::size_t>(it - starts_.begin() - 1);
  return {chunk, static_cast<std::size_t>(index - starts_[chunk])};
}

const ComponentViewModelPtr& ComponentViewModelList::at(int index) const {
  const auto [chunk, item] = locate(index);
  return (*chunks_[chunk])[item];
}

// Every change to a chunk's entries must come through here, or it would show in the other lists
// that share the chunk.
ComponentViewModelList::Chunk& ComponentViewModelList::ownChunk(std::size_t chunk) {
  if (chunks_[chunk].use_count() > 1) chunks_[chunk] = std::make_shared<Chunk>(*chunks_[chunk]);
  return *chunks_[chunk];
}

void ComponentViewModelList::shiftStarts(std::size_t fromChunk, int delta) {
  for (std::size_t c = fromChunk; c < starts_.size(); ++c) starts_[c] += delta;
}

void ComponentViewModelList::set(int index, ComponentViewModelPtr item) {
  const auto [chunk, at] = locate(index);
  ownChunk(chunk)[at] = std::move(item);
}

ComponentViewModelPtr ComponentViewModelList::exchange(int index, ComponentViewModelPtr item) {
  const auto [chunk, at] = locate(index);
  return std::exchange(ownChunk(chunk)[at], std::move(item));
}

void ComponentViewModelList::insert(int index, ComponentViewModelPtr item) {
  if (index == size_) {
    append(std::move(item));
    return;
  }
  const auto [chunk, at] = locate(index);
  Chunk& own = ownChunk(chunk);
  own.insert(own.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  ++size_;
  shiftStarts(chunk + 1, 1);
  // A chunk grows to 127 entries; the 128th splits it into two of 64. `own` stays valid while
  // `chunks_` grows, as it refers to the chunk and not to the pointer.
  if (own.size() >= 2 * kListChunkSize) {
    auto tail = std::make_shared<Chunk>(own.begin() + kListChunkSize, own.end());
    own.resize(kListChunkSize);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk + 1), std::move(tail));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(chunk + 1),
                   starts_[chunk] + static_cast<int>(kListChunkSize));
  }
}

void ComponentViewModelList::erase(int index) {
  const auto [chunk, at] = locate(index);
  Chunk& own = ownChunk(chunk);
  own.erase(own.begin() + static_cast<std::ptrdiff_t>(at));
  --size_;
  shiftStarts(chunk + 1, -1);
  // An empty chunk would share its start with the next one and give the iterator an entry that is
  // not there.
  if (own.empty()) {
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(chunk));
  }
}

void ComponentViewModelList::append(ComponentViewModelPtr item) {
  // Appending stops at 64, which leaves a chunk room for later inserts before it has to split.
  if (chunks_.empty() || chunks_.back()->size() >= kListChunkSize) {
    chunks_.push_back(std::make_shared<Chunk>());
    chunks_.back()->reserve(kListChunkSize);
    starts_.push_back(size_);
  }
  ownChunk(chunks_.size() - 1).push_back(std::move(item));
  ++size_;
}

std::vector<ComponentViewModelPtr> ComponentViewModelList::toVector() const {
  std::vector<ComponentViewModelPtr> out;
  out.reserve(static_cast<std::size_t>(size_));
  for (const auto& item : *this) out.push_back(item);
  return out;
}

}  // namespace tellwick::editor
