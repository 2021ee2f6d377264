#pragma once

// What the annotations panel lists: one entry per annotation group of the
// document, in document order, and the colour it is filtered by.

#include <QString>
#include <optional>
#include <vector>

#include "brava_editor/core/document.h"
#include "platform/state/cubit.h"

namespace tellwick::editor {

struct AnnotationEntry {
  QString colorKey;
  QString text;  // at most 50 code units, else cut and followed by "..."
  QString nodeId;
  int startOffset = 0;
  int endOffset = 0;  // exclusive
  QString groupId;
  friend bool operator==(const AnnotationEntry&, const AnnotationEntry&) = default;
};

// The first 50 UTF-16 code units and "...", never splitting a surrogate pair.
QString annotationExcerpt(const QString& text);

// The groups' first ranges, in document order; later ranges of a group add nothing.
std::vector<AnnotationEntry> collectAnnotationEntries(const MutableDocument& document);

struct AnnotationsPanelState {
  std::vector<AnnotationEntry> entries;
  std::optional<QString> colorFilter;

  // The same entries with `filter` (none included).
  AnnotationsPanelState copyWith(std::optional<QString> filter) const { return {entries, std::move(filter)}; }
  std::vector<AnnotationEntry> filteredEntries() const;
  // Palette keys in palette order that some entry uses; other keys never.
  std::vector<QString> usedColors() const;

  // Every emitted state is new.
  friend bool operator==(const AnnotationsPanelState&, const AnnotationsPanelState&) { return false; }
};

class AnnotationsPanelCubit : public Cubit<AnnotationsPanelState> {
 public:
  AnnotationsPanelCubit() : Cubit(AnnotationsPanelState{}) {}

  // Rescans the whole document. A filter whose colour no entry has any more
  // is dropped, so the list never hides everything without a way back.
  void refreshFromDocument(const MutableDocument& document);
  void filterByColor(std::optional<QString> colorKey) { emitState(state().copyWith(std::move(colorKey))); }
};

}  // namespace tellwick::editor
