#pragma once

// Document-wide ranges and selections. A range's start may lie after its end
// until it is normalised; a selection is a range with a direction (its start
// is the base, its end the extent). A selection never equals a plain range.

#include "brava_editor/core/document_position.h"

#include <optional>

namespace tellwick::editor {

class MutableDocument;

class DocumentRange {
 public:
  DocumentRange(DocumentPosition start, DocumentPosition end) : start_(std::move(start)), end_(std::move(end)) {}
  virtual ~DocumentRange() = default;
  DocumentRange(const DocumentRange&) = default;
  DocumentRange& operator=(const DocumentRange&) = default;

  const DocumentPosition& start() const { return start_; }
  const DocumentPosition& end() const { return end_; }
  // Both ends at the same place (text offsets compared without affinity).
  bool isCollapsed() const;

  bool isNormalized(const MutableDocument& document) const;
  // This range itself when already in document order, else one with its ends swapped.
  DocumentRange normalize(const MutableDocument& document) const;

  bool isSelection() const { return isSelection_; }
  friend bool operator==(const DocumentRange& a, const DocumentRange& b) {
    return a.isSelection_ == b.isSelection_ && a.start_ == b.start_ && a.end_ == b.end_;
  }
  std::size_t hash() const;
  QString toString() const;

 protected:
  QString describe(const QString& kind, const QString& first, const QString& second) const;

  DocumentPosition start_;
  DocumentPosition end_;
  bool isSelection_ = false;
};

class DocumentSelection : public DocumentRange {
 public:
  DocumentSelection(DocumentPosition base, DocumentPosition extent) : DocumentRange(std::move(base), std::move(extent)) {
    isSelection_ = true;
  }
  static DocumentSelection collapsed(const DocumentPosition& position) { return DocumentSelection(position, position); }

  const DocumentPosition& base() const { return start_; }
  const DocumentPosition& extent() const { return end_; }

  DocumentSelection collapse() const;
  DocumentSelection collapseUpstream(const MutableDocument& document) const;
  DocumentSelection collapseDownstream(const MutableDocument& document) const;

  struct Changes {
    std::optional<DocumentPosition> base;
    std::optional<DocumentPosition> extent;
  };
  DocumentSelection copyWith(const Changes& changes) const;

  TextAffinity calculateAffinity(const MutableDocument& document) const;
  bool hasDownstreamAffinity(const MutableDocument& document) const;

  QString toString() const;
};

// A caret movement's granularity: "word", "line" or "paragraph".
class MovementModifier {
 public:
  explicit MovementModifier(QString id) : id_(std::move(id)) {}
  static MovementModifier word() { return MovementModifier(QStringLiteral("word")); }
  static MovementModifier line() { return MovementModifier(QStringLiteral("line")); }
  static MovementModifier paragraph() { return MovementModifier(QStringLiteral("paragraph")); }

  const QString& id() const { return id_; }
  friend bool operator==(const MovementModifier&, const MovementModifier&) = default;
  QString toString() const { return QStringLiteral("[MovementModifier] - ") + id_; }

 private:
  QString id_;
};

}  // namespace tellwick::editor
