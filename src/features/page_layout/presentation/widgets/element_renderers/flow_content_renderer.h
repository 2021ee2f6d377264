#pragma once

// A flow frame on the canvas: a cyan box labelled "Flow Content" that names
// the document its text comes from (or asks for one), with its place in the
// chain in a badge. The flowed text itself shows in the proof and the PDF.

#include <QString>
#include <memory>
#include <optional>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/widgets/element_renderers/element_view.h"

namespace tellwick::page_layout {

class FlowContentRenderer {
 public:
  static std::unique_ptr<ElementView> layout(const LayoutElement& element, const ElementViewInputs& inputs);

  // An id as a label: whole up to 8 characters, else its first 8 and "...".
  static QString shortId(const QString& id);
  // The source row's label: the document's title, else its short id; none
  // without a source.
  static std::optional<QString> sourceLabel(const LayoutElement& element);
  // "Source document: " and the title, or the whole id without one.
  static std::optional<QString> sourceAccessibleName(const LayoutElement& element);
  static QString noSourceText() { return QStringLiteral("Select a document to flow text"); }
};

}  // namespace tellwick::page_layout
