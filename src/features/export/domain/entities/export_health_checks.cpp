/*
 * Reduces each binder document to plain facts and answers the later questions from those facts and
 * the compile settings alone. Word total and warnings count a document when it is compilable and
 * its id is among the included ones. The status and label filters are a separate question that
 * neither of them asks, so changing a filter alters no total and no warning.
 */
#include "features/export/domain/entities/export_health_checks.h"

#include "features/ttrpg/domain/compendium_document_metadata.h"

namespace tellwick::exporting {

namespace {

QString healthCountOf(int count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

bool healthBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

// The facts are a snapshot: after a document changes they must be built again. sectionType stays
// empty when none is stored or its name is not recognised, and compendiumKind unless the metadata
// parses as a compendium entry.
CompileDocumentFacts CompileDocumentFacts::of(const binder::DocumentEntity& document) {
  CompileDocumentFacts facts;
  facts.id = QString::fromStdString(document.id);
  facts.title = QString::fromStdString(document.title);
  facts.type = document.documentType;
  facts.depth = document.depth;
  facts.wordCount = document.wordCount;
  facts.compilable = isCompilableDocument(document);
  facts.effectivelyEmpty = isEffectivelyEmpty(document);
  facts.missingSceneTitle = isMissingSceneTitle(facts.title);
  facts.status = QString::fromStdString(binder::documentStatusStoredName(document.status));
  if (document.colorLabel) facts.colorLabel = QString::fromStdString(*document.colorLabel);
  const auto section = document.sectionType();
  if (section) facts.sectionType = binder::sectionTypeFromString(std::string_view(*section));
  facts.formatInclusion = document.formatInclusion();
  if (auto entry = ttrpg::CompendiumDocumentMetadata::tryParse(document.metadata)) facts.compendiumKind = entry->ymraEntityType;
  return facts;
}

bool isCompilableDocument(const binder::DocumentEntity& document) {
  if (!document.isFolder) return true;
  // Part and chapter folders are sections of the book.
  const auto section = document.sectionType();
  // An empty optional equals neither value below, so a folder without a recognised section type is
  // not compilable.
  const auto type = section ? binder::sectionTypeFromString(std::string_view(*section)) : std::nullopt;
  return type == binder::SectionType::part || type == binder::SectionType::chapter;
}

// Either sign is enough: text with a stored count of 0 still counts as empty.
bool isEffectivelyEmpty(const binder::DocumentEntity& document) {
  return QString::fromStdString(document.content).trimmed().isEmpty() || document.wordCount <= 0;
}

// The whole title must match, so "Untitled 2" counts as a title.
bool isMissingSceneTitle(const QString& title) {
  const QString t = title.trimmed().toLower();
  return t.isEmpty() || t == QLatin1String("untitled") || t == QLatin1String("untitled scene");
}

QString joinForSentence(const QStringList& words) {
  // value(0) gives an empty string for an empty list, where an index would be out of range.
  if (words.size() <= 1) return words.value(0);
  if (words.size() == 2) return words[0] + QStringLiteral(" and ") + words[1];
  return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(", and ") + words.last();
}

bool hasActiveFilters(const CompileSettings& settings) {
  return !settings.statusFilter.isEmpty() || !settings.labelFilter.isEmpty();
}

// Both filters must pass, and an empty one lets everything through. Once a label filter is set, a
// document without a label fails it.
bool passesCompileFilters(const CompileDocumentFacts& document, const CompileSettings& settings) {
  if (!settings.statusFilter.isEmpty() && !settings.statusFilter.contains(document.status)) return false;
  if (settings.labelFilter.isEmpty()) return true;
  return document.colorLabel && settings.labelFilter.contains(*document.colorLabel);
}

std::int64_t selectedWordCount(const std::vector<CompileDocumentFacts>& documents, const CompileSettings& settings) {
  std::int64_t total = 0;
  for (const auto& d : documents) {
    if (d.compilable && settings.includedDocumentIds.contains(d.id)) total += d.wordCount;
  }
  return total;
}

// One pass counts, then the messages follow in fixed order. Three titled, non-empty scenes with
// complete metadata give only the chapter-marker warning.
QStringList exportHealthWarnings(const std::vector<CompileDocumentFacts>& documents, const CompileSettings& settings) {
  int selected = 0;
  int untitled = 0;
  int empty = 0;
  bool anyChapter = false;
  for (const auto& d : documents) {
    if (!d.compilable || !settings.includedDocumentIds.contains(d.id)) continue;
    ++selected;
    // Only scenes and beats are checked for titles; a chapter without one raises no warning.
    const bool sceneLike = d.type == binder::DocumentType::scene || d.type == binder::DocumentType::beat;
    if (sceneLike && d.missingSceneTitle) ++untitled;
    // A title-page document feeds the title page and is never body text.
    if (d.effectivelyEmpty && d.sectionType != binder::SectionType::titlePage) ++empty;
    if (d.type == binder::DocumentType::chapter) anyChapter = true;
  }
  // Returning here keeps the metadata warning from showing beside an empty selection.
  if (selected == 0) return {QStringLiteral("No documents are selected. Export output will be empty.")};

  QStringList out;
  if (untitled > 0) {
    out << healthCountOf(untitled, "document", "documents") + (untitled == 1 ? QStringLiteral(" has") : QStringLiteral(" have")) +
               QStringLiteral(" no title and will appear as \"Untitled\".");
  }
  if (empty > 0) {
    out << healthCountOf(empty, "document", "documents") + (empty == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
               QStringLiteral(" empty and may be skipped.");
  }
  // A single document is continuous anyway, so this needs at least two.
  if (!anyChapter && selected > 1) {
    out << QStringLiteral("No chapter markers found. Export will be one continuous document.");
  }
  QStringList missing;
  // The same fields the title page prints.
  if (healthBlank(settings.resolvedTitle())) missing << QStringLiteral("title");
  if (healthBlank(settings.resolvedAuthor())) missing << QStringLiteral("author");
  // Blank fields matter only if something prints them. With both options on and only the author
  // blank, the text reads "Metadata for front matter and title page is incomplete: author is
  // blank."
  QStringList users;
  if (settings.includeFrontMatter) users << QStringLiteral("front matter");
  if (settings.includeTitlePage) users << QStringLiteral("title page");
  if (!missing.isEmpty() && !users.isEmpty()) {
    out << QStringLiteral("Metadata for ") + joinForSentence(users) + QStringLiteral(" is incomplete: ") +
               joinForSentence(missing) + (missing.size() == 1 ? QStringLiteral(" is blank.") : QStringLiteral(" are blank."));
  }
  return out;
}

QString exportHealthTitle(int warnings) {
  if (warnings <= 0) return QStringLiteral("Export Health Checks");
  return QStringLiteral("Export Health Checks (%1 warning%2)").arg(warnings).arg(warnings == 1 ? "" : "s");
}

}  // namespace tellwick::exporting
