#pragma once

// Shapes the sections of a compile: each included document is one section,
// which gets its page break, its numbered title and its separator by the
// section rules, carries the rule's typography to the writers as block
// metadata, and loses a leading heading that only repeats its title.

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/section_type.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/document_boundary.h"
#include "features/export/domain/entities/export_block.h"
#include "platform/text/roman_numerals.h"

namespace tellwick::exporting {

struct SectionedBlocks {
  std::vector<ExportBlock> blocks;
  std::vector<DocumentBoundary> boundaries;
};

class SectionBoundaryProcessor {
 public:
  // `counts[i]` blocks of `blocks` belong to `documents[i]`, in order.
  SectionedBlocks process(const std::vector<ExportBlock>& blocks, const std::vector<int>& counts,
                          const std::vector<binder::DocumentEntity>& documents,
                          const std::map<QString, SectionFormatRule>& rules) const;

  static QString formatTitle(const QString& title, binder::SectionType type, int number, NumberingScheme scheme,
                             const SectionFormatRule& rule);
  static bool titlesMatch(const QString& documentTitle, const QString& headingText);
  // "Twenty-One"; the decimal text outside 1 to 99.
  static QString numberToWord(int n);
  static Json titleMetadata(const SectionFormatRule& rule);
  static Json bodyMetadata(const SectionFormatRule& rule);
};

// The section type under the document's "sectionType"; without one, a
// chapter for a folder, a scene when the document sits under the compiled
// section `parent` (unless that is a part), a chapter otherwise.
binder::SectionType compileSectionType(const binder::DocumentEntity& document,
                                       std::optional<binder::SectionType> parent = std::nullopt);
// The type of each document of a compile, in order, each parent looked up
// among the documents before it.
std::vector<binder::SectionType> compileSectionTypes(const std::vector<binder::DocumentEntity>& documents);
bool isHeadingBlock(ExportBlockType type);

}  // namespace tellwick::exporting
