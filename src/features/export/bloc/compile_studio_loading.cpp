/*
 * Gathers what the compile studio needs to open. loadCompileStudioData reads the project row, then
 * its documents, and gives up with a displayable text if either read fails; a missing theme or
 * unreadable styles only leave their field at its default. CompileWrapperState turns that result
 * into its data or error, and CompilePresetsState turns an unreadable preset list into an empty
 * one. initialCompileSettings reads no storage: it derives the starting settings from the loaded
 * values.
 */
#include "features/export/bloc/compile_studio_loading.h"

#include <algorithm>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/documents/domain/section_type.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/export/data/repositories/compile_presets_repository.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/workspace/domain/repositories/active_design_themes.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"

namespace tellwick::exporting {

namespace {

const QString kStudioLog = QStringLiteral("CompileStudio");
const QString kStudioLoadFailed = QStringLiteral("Failed to load project");

}  // namespace

Result<CompileStudioData, QString> loadCompileStudioData(const CompileStudioServices& services,
                                                         const QString& projectId) {
  if (!services.db) return fail(kStudioLoadFailed);
  const std::string id = projectId.toStdString();
  auto project = database::ProjectOperations(*services.db).getProjectById(id);
  // The result has two levels. A failed read is logged in detail and reported in general terms; a
  // read that worked but found no row gets its own message below.
  if (!project) {
    logDebug(kStudioLog, QString::fromStdString(project.error().logText()));
    return fail(kStudioLoadFailed);
  }
  if (!*project) return fail(QStringLiteral("Project not found"));
  auto rows = database::DocumentOperations(*services.db).getDocumentsByProject(id);
  if (!rows) {
    logDebug(kStudioLog, QString::fromStdString(rows.error().logText()));
    return fail(kStudioLoadFailed);
  }
  CompileStudioData data;
  data.projectTitle = QString::fromStdString((*project)->title);
  data.projectType = QString::fromStdString((*project)->projectType);
  // An empty author is kept as none, so data.author, when set, holds real text.
  if ((*project)->author && !(*project)->author->empty()) data.author = QString::fromStdString(*(*project)->author);
  if ((*project)->metadata && !(*project)->metadata->empty()) {
    // Unreadable entries are left out: the studio starts from its defaults.
    if (auto metadata = parseJson(std::string_view(*(*project)->metadata)); metadata && metadata->is_object()) {
      if (const Json* page = jsonFind(*metadata, "titlePage")) {
        // An entry that does not read as a title page leaves data.titlePage unset and does not
        // stop the load.
        if (auto read = TitlePageData::fromJson(*page)) data.titlePage = std::move(read).value();
      }
      // A project started as a collection of poems compiles as a book of poems.
      if (jsonString(*metadata, "formatTemplateId") == QLatin1String("poetry")) data.projectType = QStringLiteral("poetry");
    }
  }
  data.documents.reserve(rows->size());
  for (const auto& row : *rows) data.documents.push_back(binder::DocumentEntity::fromEntry(row));
  if (services.designThemes) data.designTheme = services.designThemes->getActiveTheme(id);
  if (services.namedStyles) {
    auto styles = services.namedStyles->getStyles(projectId);
    // Styles are optional here: a failed read is logged and the studio opens with an empty list.
    if (styles) data.namedStyles = std::move(*styles);
    else logDebug(kStudioLog, QString::fromStdString(styles.error().logText()));
  }
  return data;
}

CompileWrapperState::CompileWrapperState(CompileStudioServices services, QString projectId)
    : services_(services), projectId_(std::move(projectId)) {}

// The read runs to its end inside this call, so a caller on the same thread never sees the loading
// flag set by it; markLoading is there to show that state beforehand. After a failure data_ still
// holds what it had before, so error() has to be checked first.
void CompileWrapperState::load() {
  loading_ = true;
  error_.reset();
  auto loaded = loadCompileStudioData(services_, projectId_);
  if (loaded) data_ = std::move(*loaded);
  else error_ = loaded.error();
  loading_ = false;
}

CompileSettings initialCompileSettings(const QString& projectTitle, const QString& projectType,
                                       const std::vector<binder::DocumentEntity>& documents,
                                       const std::optional<TitlePageData>& projectTitlePage,
                                       const std::optional<QString>& projectAuthor) {
  CompileSettings s;
  // Parts and chapters, a manuscript folder of documents among them, compile
  // as sections of their own; other folders only hold documents.
  const std::unordered_set<std::string_view> sectionFolders = sectionFolderIds(documents);
  for (const auto& d : documents) {
    // Each document is judged by itself. A folder that is no section is left out, but a document
    // inside it is still included if its own flag says so.
    if (!d.includeInCompile || (d.isFolder && !sectionFolders.contains(d.id))) continue;
    s.includedDocumentIds.insert(QString::fromStdString(d.id));
  }
  TitlePageData title;
  title.title = projectTitle;
  title.creditLine = projectType == QLatin1String("screenplay") ? QStringLiteral("Written by") : QStringLiteral("by");
  if (projectTitlePage) {
    // The project's entries are laid over the two defaults, and an empty text does not blank one.
    // With an empty title and the credit line "Story by", the page keeps the project title and
    // shows "Story by".
    for (const TitlePageField field : {TitlePageField::title, TitlePageField::creditLine, TitlePageField::authors,
                                       TitlePageField::sourceMaterial, TitlePageField::draftDate,
                                       TitlePageField::contactInfo, TitlePageField::copyrightNotice,
                                       TitlePageField::agentInfo, TitlePageField::wgaRegistration}) {
      const std::optional<QString>& given = projectTitlePage->field(field);
      if (given && !given->isEmpty()) title.field(field) = given;
    }
  }
  if (projectAuthor && !projectAuthor->isEmpty()) s.authorName = projectAuthor;
  s.titlePageData = title;
  // Stays the project's title even where the title page brought a different one.
  s.customTitle = projectTitle;
  // Returns before the contents page is switched off below, so a tabletop project keeps the
  // default of CompileSettings for it.
  if (projectType == QLatin1String(kTabletopProjectType)) {
    s.layoutPresetId = QStringLiteral("ttrpg_module");
    return s;
  }
  // A manuscript or a script goes out without a contents page; the writer
  // turns one on for a book that wants it.
  s.includeTableOfContents = false;
  if (projectType == QLatin1String("poetry")) {
    // A book of poems: each poem (a chapter) under its own title alone, its
    // lines ragged at the right and starting at the margin.
    SectionFormatRule poem = defaultSectionRule(binder::SectionType::chapter);
    poem.numberingScheme = NumberingScheme::none;
    poem.titlePrefix.reset();
    poem.titleSuffix.reset();
    poem.bodyAlignment = QStringLiteral("left");
    poem.bodyFirstLineIndent = 0.0;
    // Rules are keyed by the section type's name, so only chapters get this one; the other
    // sections keep what they had.
    s.sectionRules[QString::fromStdString(binder::sectionTypeName(binder::SectionType::chapter))] = poem;
  }
  if (projectType != QLatin1String("screenplay")) return s;
  // A script project is laid out as its documents are written: a stage play
  // when they carry that layout, a screenplay otherwise.
  const bool stagePlay = std::any_of(documents.begin(), documents.end(), [](const binder::DocumentEntity& d) {
    if (!d.metadata || !d.metadata->is_object()) return false;
    const auto found = d.metadata->find("layoutPresetId");
    return found != d.metadata->end() && found->is_string() && found->get<std::string>() == "stage_play";
  });
  return withLayoutPreset(s, stagePlay ? QStringLiteral("stage_play") : QStringLiteral("screenplay"));
}

void CompilePresetsState::load(CompilePresetsRepository& repository, const QString& projectId) {
  auto presets = repository.getPresets(projectId);
  if (presets) {
    presets_ = std::move(*presets);
  } else {
    // Drops the list of an earlier load too, so the presets of a project read before do not stay
    // on show.
    presets_.clear();
    logDebug(kStudioLog, QStringLiteral("presets could not be read: %1").arg(QString::fromStdString(presets.error().logText())));
  }
  // Cleared on both paths; a caller that waits for the flag goes on after a failure as well.
  loading_ = false;
}

}  // namespace tellwick::exporting
