#pragma once

// The words and characters of a document being edited, as the stored
// content's counts give them (its plain text: each text node's text and a
// line break, trimmed), kept per node so that an edit recounts only the nodes
// its change log names. Nodes are replaced, never changed, so a node whose
// object is the one counted needs no recount.

#include <QHash>
#include <QString>
#include <vector>

#include "brava_editor/core/document.h"
#include "features/documents/domain/content_counts.h"

namespace tellwick::editing {

class LiveContentCounts {
 public:
  // Counts every node afresh.
  void reset(const editor::MutableDocument& document);
  // After a transaction: the nodes the log names; a log that names none (a
  // reset) or a node list the entries no longer match counts everything again.
  void apply(const editor::MutableDocument& document, const editor::DocumentChangeLog& log);
  // Recounts any node replaced without a change naming it; one pass over the node list.
  void resync(const editor::MutableDocument& document);
  ContentCounts counts(const editor::MutableDocument& document) const;

 private:
  struct Entry {
    const editor::DocumentNode* node = nullptr;
    bool text = false;
    LineCounts line;
  };
  void recount(const editor::MutableDocument& document, const QString& nodeId);
  void add(const editor::NodePtr& node);
  // Takes the entry's share out of the totals / counts the node into the entry and the totals.
  void take(const Entry& entry);
  void count(Entry& entry, const editor::DocumentNode& node);
  const Entry* entryOf(const editor::NodePtr& node) const;

  QHash<QString, Entry> entries_;
  // The nodes in order as of the last full pass (held, so an address is not
  // reused while kept): a save's pass compares pointers, not ids.
  std::vector<editor::NodePtr> placed_;
  qint64 words_ = 0;
  // The text nodes' lengths, each with its line break.
  qint64 length_ = 0;
};

}  // namespace tellwick::editing
