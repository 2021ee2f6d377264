#include "features/editor/domain/live_content_counts.h"

#include "brava_editor/core/document_node.h"

namespace tellwick::editing {

using editor::DocumentChangeLog;
using editor::MutableDocument;
using editor::NodeDocumentChange;
using editor::NodePtr;
using editor::TextNode;

void LiveContentCounts::reset(const MutableDocument& document) {
  entries_.clear();
  words_ = 0;
  length_ = 0;
  placed_.clear();
  placed_.reserve(static_cast<std::size_t>(document.nodeCount()));
  for (const NodePtr& node : document) {
    add(node);
    placed_.push_back(node);
  }
}

void LiveContentCounts::apply(const MutableDocument& document, const DocumentChangeLog& log) {
  if (log.changes.empty()) {
    reset(document);
    return;
  }
  QString last;
  for (const auto& edit : log.changes) {
    const auto* change = edit ? dynamic_cast<const NodeDocumentChange*>(edit->change().get()) : nullptr;
    if (!change) {
      reset(document);
      return;
    }
    // A keystroke's log names its node once per change; one recount does.
    if (change->nodeId() == last) continue;
    last = change->nodeId();
    recount(document, last);
  }
  // Nodes sharing an id, or a change the log left out, put the entries out of step.
  if (entries_.size() != document.nodeCount()) reset(document);
}

void LiveContentCounts::resync(const MutableDocument& document) {
  if (entries_.size() != document.nodeCount()) {
    reset(document);
    return;
  }
  // A node at the place it held at the last pass is the object counted then,
  // or recounted by an edit since: only the others are looked up by id.
  const auto count = static_cast<std::size_t>(entries_.size());
  if (placed_.size() != count) placed_.assign(count, nullptr);
  std::size_t i = 0;
  for (const NodePtr& node : document) {
    NodePtr& before = placed_[i++];
    if (before == node) continue;
    const Entry* entry = entryOf(node);
    if (!entry) {
      reset(document);
      return;
    }
    if (entry->node != node.get()) recount(document, node->id());
    before = node;
  }
}

void LiveContentCounts::recount(const MutableDocument& document, const QString& nodeId) {
  NodePtr node = document.getNodeById(nodeId);
  const auto it = entries_.find(nodeId);
  if (it == entries_.end()) {
    add(node);
    return;
  }
  take(*it);
  // A letter's node keeps its entry: counted again in place, nothing allocated.
  if (node) {
    count(*it, *node);
  } else {
    entries_.erase(it);
  }
}

void LiveContentCounts::take(const Entry& entry) {
  if (!entry.text) return;
  words_ -= entry.line.words;
  length_ -= entry.line.length + 1;
}

void LiveContentCounts::count(Entry& entry, const editor::DocumentNode& node) {
  entry.node = &node;
  entry.text = false;
  entry.line = {};
  if (const auto* text = dynamic_cast<const TextNode*>(&node)) {
    entry.text = true;
    entry.line = countLine(text->text().textWithPlaceholders());
    words_ += entry.line.words;
    length_ += entry.line.length + 1;
  }
}

void LiveContentCounts::add(const NodePtr& node) {
  if (!node) return;
  Entry entry;
  count(entry, *node);
  const auto previous = entries_.constFind(node->id());
  if (previous != entries_.constEnd()) take(*previous);
  entries_.insert(node->id(), entry);
}

const LiveContentCounts::Entry* LiveContentCounts::entryOf(const NodePtr& node) const {
  const auto it = entries_.constFind(node->id());
  return it == entries_.constEnd() ? nullptr : &*it;
}

ContentCounts LiveContentCounts::counts(const MutableDocument& document) const {
  if (words_ == 0) return {};
  // Only the white space at the ends of the joined text is trimmed: the
  // blank lines at either end and the ends of the first and last lines with text.
  const int last = document.nodeCount() - 1;
  qint64 leading = 0;
  for (int i = 0; i <= last; ++i) {
    const Entry* entry = entryOf(document.getNodeAt(i));
    if (!entry || !entry->text) continue;
    if (!entry->line.blank()) {
      leading += entry->line.leadingSpace;
      break;
    }
    leading += entry->line.length + 1;
  }
  qint64 trailing = 0;
  for (int i = last; i >= 0; --i) {
    const Entry* entry = entryOf(document.getNodeAt(i));
    if (!entry || !entry->text) continue;
    if (!entry->line.blank()) {
      trailing += entry->line.trailingSpace + 1;
      break;
    }
    trailing += entry->line.length + 1;
  }
  return {static_cast<int>(words_), static_cast<int>(length_ - leading - trailing)};
}

}  // namespace tellwick::editing
