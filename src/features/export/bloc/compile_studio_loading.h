#pragma once

// What the compile studio loads before it shows anything, without its
// widgets: the wrapper's project, documents, design theme and named styles
// (or the error text with its retry), the screen's first settings for the
// project, and the saved presets with their loading flag.

#include <QString>
#include <optional>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/style_definition.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}
namespace tellwick::editing {
class NamedStylesRepository;
}
namespace tellwick::workspace {
class ActiveDesignThemes;
}

namespace tellwick::exporting {

class CompilePresetsRepository;

struct CompileStudioData {
  QString projectTitle = QStringLiteral("My Project");
  // The project's type; "poetry" for one started as a collection of poems.
  QString projectType = QStringLiteral("general");
  std::vector<binder::DocumentEntity> documents;
  std::optional<workspace::DesignTheme> designTheme;
  std::vector<StyleDefinition> namedStyles;
  // The project's own title-page entries (its metadata's "titlePage", which
  // an import fills) and its author.
  std::optional<TitlePageData> titlePage;
  std::optional<QString> author;
};

// The locator's services; a null one is a missing registration. Without the
// named styles the studio loads with none.
struct CompileStudioServices {
  database::AppDatabase* db = nullptr;
  const workspace::ActiveDesignThemes* designThemes = nullptr;
  editing::NamedStylesRepository* namedStyles = nullptr;
};

// "Project not found" or "Failed to load project" on failure.
Result<CompileStudioData, QString> loadCompileStudioData(const CompileStudioServices& services,
                                                         const QString& projectId);

// The wrapper's state: loading, then loaded or an error text; retry loads again.
class CompileWrapperState {
 public:
  CompileWrapperState(CompileStudioServices services, QString projectId);

  void load();
  void retry() { load(); }
  // Retry's first step: loading again, no error, before the load runs.
  void markLoading() {
    loading_ = true;
    error_.reset();
  }

  bool isLoading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const CompileStudioData& data() const { return data_; }

 private:
  CompileStudioServices services_;
  QString projectId_;
  bool loading_ = true;
  std::optional<QString> error_;
  CompileStudioData data_;
};

// The screen's first settings: the included documents (folders only as
// parts), the title page and the preset fitted to the project type. The
// project's own title-page entries and author fill what they give.
CompileSettings initialCompileSettings(const QString& projectTitle, const QString& projectType,
                                       const std::vector<binder::DocumentEntity>& documents,
                                       const std::optional<TitlePageData>& projectTitlePage = std::nullopt,
                                       const std::optional<QString>& projectAuthor = std::nullopt);

// The screen's saved presets. A failed read clears the flag with an empty
// list (logged), so the studio does not wait for ever.
class CompilePresetsState {
 public:
  void load(CompilePresetsRepository& repository, const QString& projectId);
  bool isLoading() const { return loading_; }
  const std::vector<CompileSettings>& presets() const { return presets_; }

 private:
  bool loading_ = true;
  std::vector<CompileSettings> presets_;
};

}  // namespace tellwick::exporting
