#pragma once

// What the seed tool's commands share: the includes, opening the library as
// start-up does, the small writers every project kind uses, and each kind's
// commands (one file a kind beside this one; seed_project.cpp reads the
// command line).

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/plotline_operations.h"
#include "core/database/operations/tracked_change_operations.h"
#include "core/router/navigation_memory.h"
#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/sync_service.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/bookmarks/data/repositories/bookmark_repository.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/characters/data/models/character_model.h"
#include "features/characters/data/models/relationship_model.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/collaboration/data/share_repository.h"
#include "features/collections/data/collection_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/goals/data/repositories/goal_repository.h"
#include "features/series/bloc/continuity_state.h"
#include "features/series/data/repositories/continuity_repository.h"
#include "features/series/data/repositories/series_repository.h"
#include "features/goals/data/sessions/writing_session_operations.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/idea_boards/presentation/widgets/drawing/stroke_geometry.h"
#include "features/locations/data/models/location_model.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/models/organization_model.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/plotting/data/models/plot_point_model.h"
#include "features/plotting/data/models/plotline_model.h"
#include "features/plotting/data/repositories/outliner_column_preferences.h"
#include "features/projects/bloc/tabletop_auto_theme.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/research/data/research_repository.h"
#include "features/research/domain/web_clip_page.h"
#include "features/samples/data/system_samples.h"
#include "features/samples/data/writing_samples.h"
#include "features/samples/data/ymra_test_project.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "features/tags/data/tag_repository.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/json/json.h"
#include "platform/paths/app_paths.h"
#include "platform/prefs/json_file_preference_store.h"
#include "platform/sql/database.h"
#include "support/module_world.h"

namespace seedtool {

using namespace tellwick;

template <class T>
T seedWait(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return future.result();
}

struct SeedLibrary {
  std::unique_ptr<database::AppDatabase> db;
};

// A project (a novel unless told otherwise) with its default folders; the root folders by title, the
// Manuscript folder also under "manuscript". The error in the user's words.
struct SeedProject {
  std::string id;
  std::map<std::string, std::string> folders;
};

int seedFail(const QString& message);

// The first `count` chapters ("# " headings) of a Markdown manuscript.
std::vector<std::pair<QString, QString>> seedChapters(const QString& markdown, int count);

Json seedPara(const char* id, const char* text, const char* kind = nullptr);

// The chapter's first body paragraph with a character reference over its
// first word and a green annotation over the next two, as a writer marks them.
std::string seedMarkChapter(const std::string& content);

// Three reviewers' changes of passes 1, 2 and 3 over the chapter's first
// paragraph of at least eight words: its second word inserted, its fourth
// struck, its seventh inserted, as another client of the account syncs them.
std::optional<QString> seedTrackedChanges(database::AppDatabase& db, const std::string& projectId,
                                          const std::string& documentId, const std::string& content);

std::string seedScreenplay();

std::string seedTabletop();

// The library opened as start-up opens it; the error in the user's words.
std::optional<QString> seedOpen(SeedLibrary& library);

std::optional<QString> seedNovelProject(SeedLibrary& library, const char* title, const char* description,
                                        SeedProject& made, projects::ProjectType type = projects::ProjectType::novel);

// A picture the seed paints itself: a sky over hills in the given hue.
std::string seedPicture(int hue);

// Two idea boards: "Saltmarsh" with a dozen pins (pictures and placeholders),
// strokes and shapes, and an empty "Characters".
std::optional<QString> seedBoards(database::AppDatabase& db, const std::string& projectId);

// A tabletop project with the given game system and module id (none: no module).
std::optional<std::string> seedTabletopProject(SeedLibrary& library, const char* title, const char* system,
                                               const char* moduleId);

// The novel and the writing and game-system samples (seed_novel.cpp).
int writingCommand(const QString& type, const QString& userId);
int systemSampleCommand(const QString& key, const QString& userId);
int seedCommand(const QString& manuscriptPath, const QString& open);

// The planning screens: boards, plot points, timeline, calendars, goals (seed_planning.cpp).
int boardsCommand(const QString& projectId);
int planningCommand();
int timelineCommand(bool empty, bool views = false);
int plotPointsCommand(const QString& projectId);
int calendarProjectCommand();
int seriesCommand(bool empty);
int calendarsCommand(const QString& projectId);
int goalCommand(const QString& projectId, const QString& target);
int sessionsCommand(const QString& projectId, const QString& days);
int damageCommand(const QString& projectId, const QString& title);
int projectsCommand(const QString& count);

// Tabletop modules: quick insert, the module world, the compendium (seed_tabletop.cpp).
int tabletopCommand();
int worldCommand(const QString& projectId);
int compendiumCommand();

// The screenplay (seed_screenplay.cpp).
int screenplayCommand();

// The design panel and the layout editor (seed_design.cpp).
int designCommand(bool withLayout = false, int longChapters = 0);
int layoutRowsCommand(const QString& projectId, const QString& documentId);
int layoutContentCommand(const QString& documentId);

// What the checks read back (seed_queries.cpp).
int showCommand(const QString& documentId);
int metadataCommand(const QString& documentId);
int blockCommand(const QString& documentId, const QString& nodeId);
int snapshotsCommand(const QString& documentId);
int sharesCommand(const QString& projectId);
int changesCommand(const QString& documentId);
int rowsCommand(const QString& projectId);
int castCommand(const QString& projectId);
int textCommand(const QString& projectId, const QString& title);
int dumpCommand();
int validateCommand();

}  // namespace seedtool
