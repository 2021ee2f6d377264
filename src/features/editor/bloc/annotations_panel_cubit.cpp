/*
 * Turns the annotations of a document into a flat list for a panel. A refresh rescans the text
 * nodes, keeps one entry per group and carries the colour filter over from the former state.
 * Filtering works on a copy when asked, so the state keeps the full list.
 */
#include "features/editor/bloc/annotations_panel_cubit.h"

#include <algorithm>
#include <set>

#include "brava_editor/core/document_node.h"
#include "features/annotations/domain/annotation_attribution.h"

namespace tellwick::editor {

QString annotationExcerpt(const QString& text) {
  constexpr int limit = 50;
  if (text.size() <= limit) return text;
  int cut = limit;
  // When the 50th unit is the first half of a pair, its second half lies beyond the cut, so 49
  // units are kept.
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut) + QStringLiteral("...");
}

std::vector<AnnotationEntry> collectAnnotationEntries(const MutableDocument& document) {
  std::vector<AnnotationEntry> entries;
  std::set<QString> seen;
  const auto isAnnotation = [](const TextAttribution& a) { return annotations::asAnnotation(a) != nullptr; };
  for (const NodePtr& node : document.nodes()) {
    const auto text = std::dynamic_pointer_cast<const TextNode>(node);
    if (!text || text->text().isEmpty()) continue;
    const int last = text->text().length() - 1;
    for (const SpanRun& span : text->text().getAttributionSpansInRange(isAnnotation, CharRange{0, last})) {
      const auto* annotation = annotations::asAnnotation(*span.attribution);
      // The set spans all nodes, so a group running over three paragraphs is listed once, at its
      // first.
      if (!seen.insert(annotation->groupId()).second) continue;
      // Span ends are inclusive: a span from 4 to 8 gives substring(4, 9) and an end offset of 9.
      const int end = std::min(span.end, last);
      entries.push_back({annotation->colorKey(), annotationExcerpt(text->text().substring(span.start, end + 1)),
                         text->id(), span.start, end + 1, annotation->groupId()});
    }
  }
  return entries;
}

std::vector<AnnotationEntry> AnnotationsPanelState::filteredEntries() const {
  if (!colorFilter) return entries;
  std::vector<AnnotationEntry> out;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(out),
               [&](const AnnotationEntry& e) { return e.colorKey == *colorFilter; });
  return out;
}

std::vector<QString> AnnotationsPanelState::usedColors() const {
  std::vector<QString> used;
  for (const annotations::AnnotationColor& color : annotations::annotationColors()) {
    if (std::any_of(entries.begin(), entries.end(), [&](const AnnotationEntry& e) { return e.colorKey == color.key; }))
      used.push_back(color.key);
  }
  return used;
}

void AnnotationsPanelCubit::refreshFromDocument(const MutableDocument& document) {
  AnnotationsPanelState next{collectAnnotationEntries(document), state().colorFilter};
  // Tested against the new entries, since the old ones may still hold the colour.
  if (next.colorFilter && next.filteredEntries().empty()) next.colorFilter.reset();
  emitState(std::move(next));
}

}  // namespace tellwick::editor
