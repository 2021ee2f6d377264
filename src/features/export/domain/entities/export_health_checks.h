#pragma once

// The studio's document choice without its widgets: which binder items can
// be compiled, what the filters let through, the word total of a selection
// and the warnings shown before an export. Each item is read once into its
// facts, so the checks never look at document contents again while the
// writer edits the settings.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/section_type.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/ttrpg/domain/compendium_document_type.h"

namespace tellwick::exporting {

struct CompileDocumentFacts {
  QString id;
  QString title;
  binder::DocumentType type = binder::DocumentType::chapter;
  std::int64_t depth = 0;
  std::int64_t wordCount = 0;
  bool compilable = false;
  bool effectivelyEmpty = false;
  bool missingSceneTitle = false;
  QString status;  // "draft", "revised" or "final"
  std::optional<QString> colorLabel;
  std::optional<binder::SectionType> sectionType;
  binder::FormatInclusion formatInclusion = binder::FormatInclusion::all;
  std::optional<ttrpg::CompendiumDocumentType> compendiumKind;

  static CompileDocumentFacts of(const binder::DocumentEntity& document);
};

// Not a folder, or a folder whose section type is part or chapter.
bool isCompilableDocument(const binder::DocumentEntity& document);
// Blank content after trimming, or a stored word count of 0 or less.
bool isEffectivelyEmpty(const binder::DocumentEntity& document);
// Blank, "untitled" or "untitled scene", trimmed and in any case.
bool isMissingSceneTitle(const QString& title);
// "a", "a and b", "a, b, and c".
QString joinForSentence(const QStringList& words);

bool hasActiveFilters(const CompileSettings& settings);
bool passesCompileFilters(const CompileDocumentFacts& document, const CompileSettings& settings);

// The stored word counts of the selected compilable items, hidden or not.
std::int64_t selectedWordCount(const std::vector<CompileDocumentFacts>& documents, const CompileSettings& settings);

// The warning messages in their order; an empty selection gives only its own.
QStringList exportHealthWarnings(const std::vector<CompileDocumentFacts>& documents, const CompileSettings& settings);

// "Export Health Checks (2 warnings)", or without a count when there are none.
QString exportHealthTitle(int warnings);

}  // namespace tellwick::exporting
