/*
 * Registers the pages for compiling, designing, laying out and importing a book. Each builder runs
 * when a page is wanted, takes its services from the locator, wraps them in callbacks or pointers
 * and moves the bundle into a new screen. Much of the work is about lifetime: callbacks outlive
 * the builder, so they capture shared pointers by value, and where a part takes a raw pointer or a
 * reference, an owner is often stored beside it. Navigation and shell state are looked up when a
 * callback runs, because they can change while the page is open.
 */
#include "app/routes/route_builders.h"

#include <QDir>

#include "app/import_file_dialog.h"
#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/export/file_saver.h"
#include "core/router/app_router_extension.h"
#include "features/assets/data/repositories/asset_repository.h"
#include "features/binder/data/auto_snapshot_service.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/documents/domain/project_type.h"
#include "features/export/data/repositories/compile_presets_repository.h"
#include "features/export/domain/usecases/pdf/pdf_font_loader.h"
#include "features/export/domain/usecases/pdf/pdf_laid_out_pages.h"
#include "features/export/domain/usecases/pdf/pdf_preview_pipeline.h"
#include "features/export/data/preview/preview_compile_service.h"
#include "features/export/presentation/compile_wrapper.h"
#include "features/import/presentation/import_screen.h"
#include "features/page_layout/data/proof/proof_renderer.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/page_layout/presentation/screens/layout_editor_screen.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/shell/presentation/project_shell_scope.h"
#include "features/workspace/data/preview/page_rasterizer.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/presentation/screens/design_wrapper.h"
#include "platform/prefs/preference_store.h"
#include "platform/reveal/file_revealer.h"
#include "platform/time/timer_source.h"
#include <QFileDialog>
#include <QSaveFile>

namespace tellwick::app {

void addCompileRoutes(RouteTable& table) {
  table.needs({routes::compile},
              {service<database::AppDatabase>(), service<PreferenceStore>(),
               service<workspace::DesignThemeRepository>(), service<editing::NamedStylesRepository>(),
               service<binder::AutoSnapshotService>(), service<exporting::ExportRunServices>(),
               service<exporting::YmraExportRunServices>()});
  table.add(routes::compile, [](const router::RouterState& state) -> QWidget* {
    // Everything the studio, the hand-off and the export dialog use, taken
    // here once; nothing below looks anything up.
    exporting::CompileWrapperServices services;
    // These are fetched without a registered check, so this page relies on the locator having
    // them. Of the services the studio gets, only the named styles are treated as optional.
    auto db = getIt.get<database::AppDatabase>();
    auto preferences = getIt.get<PreferenceStore>();
    auto themes = getIt.get<workspace::DesignThemeRepository>();
    // Built on references to the database and the preferences, so neither may go away before it.
    // The owned list below holds all three.
    auto presets = std::make_shared<exporting::CompilePresetsRepository>(*db, *preferences);
    services.studio.db = db.get();
    services.studio.designThemes = themes.get();
    // Without this repository the studio's namedStyles pointer keeps its default and nothing extra
    // is added to the owned list.
    if (registered<editing::NamedStylesRepository>()) {
      auto styles = getIt.get<editing::NamedStylesRepository>();
      services.studio.namedStyles = styles.get();
      services.owned.push_back(styles);
    }
    services.presets = presets.get();
    // The studio and presets fields are raw pointers. These shared pointers keep their targets
    // alive for as long as the services struct, or whatever it is moved into, holds the list. A
    // new raw pointer above needs its owner added here too.
    services.owned.insert(services.owned.end(), {db, preferences, themes, presets});
    services.snapshots = getIt.get<binder::AutoSnapshotService>();
    if (AppScope* scope = AppScope::currentOrNull()) services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    std::shared_ptr<exporting::ExportRunServices> run = getIt.get<exporting::ExportRunServices>();
    // The lambda returns by value, so each call gives a copy of the struct as it is at that
    // moment. A change to the shared one is seen by the next call but not by copies already handed
    // out.
    services.runServices = [run] { return *run; };
    services.revealer = createSystemFileRevealer();
    services.chooseSavePath = exporting::chooseExportSavePath;
    services.preferences = preferences;
    services.openModuleExport = openYmraExport;
    return new exporting::CompileWrapper(state.param(QStringLiteral("projectId")), std::move(services));
  });
}

void addDesignRoutes(RouteTable& table) {
  table.needs({routes::design},
              {service<workspace::DesignThemeRepository>(), service<projects::ProjectRepository>(),
               service<database::AppDatabase>(), service<PreferenceStore>(), service<editing::NamedStylesRepository>(),
               service<assets::AssetRepository>(), service<page_layout::LayoutRepository>()});
  table.add(routes::design, [](const router::RouterState& state) -> QWidget* {
    // Themes are the one service this page cannot do without. The others are checked one by one
    // below, and a missing one only leaves its callbacks or fields unset.
    if (!registered<workspace::DesignThemeRepository>()) return new PlaceholderPage(QStringLiteral("Design"));
    workspace::DesignWrapperServices services;
    services.themes = getIt.get<workspace::DesignThemeRepository>();
    if (registered<projects::ProjectRepository>()) {
      services.isTabletop = [projects = getIt.get<projects::ProjectRepository>()](const QString& projectId) {
        const auto project = projects->getProjectById(projectId.toStdString());
        // A failed read, a project that does not exist and a project of another type all give
        // false. The order matters: ok() must hold before value() is read, and the value must be
        // present before its type is.
        return project.ok() && project.value() && project.value()->projectType == projects::ProjectType::ttrpgModule;
      };
    }
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.showTutorialIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::designPanel);
    }
    // Both services are needed for anything in this block. If either is missing, the page opens
    // without the preview compiler, the document reader, the focused document, the layout link,
    // the rasterizer and the layouts.
    if (registered<database::AppDatabase>() && registered<PreferenceStore>()) {
      // The live preview: the real PDF compile of the book, pages drawn by QtPdf.
      auto db = getIt.get<database::AppDatabase>();
      auto preferences = getIt.get<PreferenceStore>();
      // May stay null when no such repository is registered. The compiler below then passes on a
      // null pointer for the named styles.
      std::shared_ptr<editing::NamedStylesRepository> styles;
      styles = lookup<editing::NamedStylesRepository>();
      std::shared_ptr<assets::AssetRepository> assetStore;
      assetStore = lookup<assets::AssetRepository>();
      services.images.assets = assetStore;
      // A factory: each call builds a new pipeline, image loader, layout source and compile
      // service. The shared pointers are captured by value because the screen calls this after the
      // builder has returned.
      services.previewCompiler = [db, preferences, styles, assetStore, themes = services.themes] {
        exporting::PreviewCompileServices parts;
        parts.db = db.get();
        parts.preferences = preferences.get();
        parts.designThemes = themes.get();
        parts.namedStyles = styles.get();
        parts.pdf = std::make_shared<export_pdf::PdfPreviewPipeline>();
        // With no asset store the images field keeps its default. The loader captures the store
        // itself, so it does not depend on this factory staying alive.
        if (assetStore) {
          parts.images = std::make_shared<exporting::AssetPreviewImageLoader>(
              [assetStore](const QString& assetId) -> Result<std::optional<QString>, QString> {
                // A failed lookup is turned into its message text, since the loader's error type
                // is QString and not the repository's own error.
                auto file = assetStore->getAssetFile(assetId.toStdString());
                if (!file) return fail(QString::fromStdString(file.error().message));
                return *file;
              });
        }
        // The repository is made on a reference to the database, which stays valid because the
        // keep tuple below holds the database too.
        parts.layouts = std::make_shared<exporting::StoredPreviewLayout>(
            std::make_shared<const page_layout::LayoutRepository>(*db));
        auto service = std::make_shared<exporting::PreviewCompileService>(parts);
        // The service points into these: they live as long as it does.
        auto keep = std::make_shared<std::tuple<decltype(db), decltype(preferences), decltype(styles), decltype(themes)>>(
            db, preferences, styles, themes);
        workspace::DesignPreviewCompiler compiler;
        // Both callbacks hold the same service and the same tuple, so either can be copied out and
        // used after the compiler struct itself is gone. The service is freed when the last of
        // them goes.
        compiler.prefetch = [service, keep](const QString& projectId) { return service->prefetch(projectId); };
        compiler.compile = [service, keep](const exporting::PreviewCompileBundle& bundle, CancelToken cancel) {
          return service->compile(bundle, std::move(cancel));
        };
        return compiler;
      };
      services.readDocuments = [db](const QString& projectId)
          -> Result<std::vector<workspace::PreviewSourceDocument>, QString> {
        auto rows = database::DocumentOperations(*db).getDocumentsByProject(projectId.toStdString());
        // A database error is passed on as text rather than as an empty list, so a failed read is
        // not mistaken for a book with no documents.
        if (!rows) return fail(QString::fromStdString(rows.error().message()));
        std::vector<workspace::PreviewSourceDocument> out;
        out.reserve(rows.value().size());
        for (const auto& row : rows.value()) {
          // No row is dropped here: folders, deleted documents and those left out of the compile
          // are passed on with their flags, and the receiver has to filter them. The values are
          // matched by position, so their order must follow the fields of PreviewSourceDocument;
          // swapping two flags could go unnoticed by the compiler.
          out.push_back(
              {row.includeInCompile, row.isDeleted, row.isFolder, row.sortOrder, row.content, row.id, row.title, row.documentType});
        }
        return out;
      };
      services.focusedDocument = [](const QWidget* screen) -> std::optional<QString> {
        // Looked up from the screen at each call, so the answer follows the binder's current
        // state. There is no focused document when the screen is outside a shell, the binder is
        // unavailable or not yet loaded, or nothing has the focus.
        projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen);
        if (!scope || !projects::ProjectShellScope::binderAvailable()) return std::nullopt;
        const auto* loaded = std::get_if<binder::BinderLoaded>(&scope->binderBloc().state());
        if (!loaded || !loaded->focusedDocumentId) return std::nullopt;
        return QString::fromStdString(*loaded->focusedDocumentId);
      };
      services.openLayoutEditor = [](const QString& projectId, const QString& documentId) {
        if (auto nav = AppRouterExtension::current()) nav->goToLayoutEditor(projectId, documentId);
      };
      // The QtPdf rasterizer does the drawing, and the wrapper around it gets a timer source of
      // its own.
      services.rasterizer =
          std::make_shared<workspace::TimeLimitedRasterizer>(std::make_shared<workspace::QtPdfRasterizer>(), makeQtTimerSource());
      services.layouts = lookup<page_layout::LayoutRepository>();
#ifdef TELLWICK_TEST_HOOKS
      // The real-binary checks read each compiled preview's PDF here.
      if (const QString path = qEnvironmentVariable("TELLWICK_TEST_PREVIEW_PDF"); !path.isEmpty()) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a check
        // that polls the path does not read a half-written PDF. After a short write commit is
        // skipped, and the earlier file stays as it was.
        services.previewCompiled = [path](const QByteArray& pdf) {
          QSaveFile file(path);
          if (file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size()) file.commit();
        };
      }
#endif
    }
    return new workspace::DesignWrapper(state.param(QStringLiteral("projectId")), std::move(services));
  });
}

void addLayoutEditorRoutes(RouteTable& table) {
  table.needs({routes::layoutEditor},
              {service<database::AppDatabase>(), service<workspace::DesignThemeRepository>(),
               service<projects::ProjectRepository>()});
  table.add(routes::layoutEditor, [](const router::RouterState& state) -> QWidget* {
    // Only the database is required, as the store, the templates and the flow text all read from
    // it. Without the theme or project repository the matching callback is simply left unset.
    if (!registered<database::AppDatabase>()) return new PlaceholderPage(QStringLiteral("Layout"));
    auto db = getIt.get<database::AppDatabase>();
    page_layout::LayoutEditorScreenServices services;
    if (registered<workspace::DesignThemeRepository>()) {
      // The theme is asked for at each call, so a theme changed while the editor is open is picked
      // up by the next one.
      services.activeTheme = [themes = getIt.get<workspace::DesignThemeRepository>()](const QString& projectId) {
        return themes->getActiveTheme(projectId.toStdString());
      };
    }
    if (registered<projects::ProjectRepository>()) {
      services.isTabletop = [projects = getIt.get<projects::ProjectRepository>()](const QString& projectId) {
        const auto project = projects->getProjectById(projectId.toStdString());
        return project.ok() && project.value() && project.value()->projectType == projects::ProjectType::ttrpgModule;
      };
    }
    // The store is built on a reference to the database, so the deleter captures the shared
    // pointer: the store is deleted first and the database share let go after it. The delete goes
    // through the base type, which therefore needs a virtual destructor.
    services.store = std::shared_ptr<page_layout::LayoutEditorStore>(new page_layout::RepositoryLayoutStore(*db),
                                                                     [db](page_layout::LayoutEditorStore* s) { delete s; });
    // The repository is a temporary made for each call. The captured database is what keeps it
    // valid.
    services.templates = [db](const QString& projectId) {
      return page_layout::LayoutRepository(*db).getTemplatesForProject(projectId);
    };
    // Must come before the next line, which copies the asset file callback out of the panel so
    // that the screen and the panel resolve assets the same way.
    services.panel = page_layout::defaultLayoutPanelServices();
    services.assetFile = services.panel.assetFile;
    // Set before the proof renderer is made, because the renderer is given this same timer source.
    services.timers = makeQtTimerSource();
    // The proof sets text in the shipped families, as the compile does.
    auto proof = std::make_shared<page_layout::ProofRenderer>(services.timers, export_pdf::shippedSingleFontLoader());
    // Flow frames show the text the book sets in them: the shown page as
    // edited, the document's other pages and texts as stored.
    proof->setFlowText([db](const page_layout::LayoutPage& page, const std::vector<page_layout::LayoutElement>& elements) {
      // Collects the elements of the document's pages in the order the repository returns them,
      // with the edited elements standing in for the stored ones on the shown page. For pages A, B
      // and C with B on screen, the list is stored A, edited B, stored C.
      const page_layout::LayoutRepository layouts(*db);
      std::vector<std::vector<page_layout::LayoutElement>> pagesElements;
      // Records whether the shown page turned up among the stored ones, which decides if its
      // elements still have to be added after the loop.
      bool shownStored = false;
      if (auto pages = layouts.getPagesForDocument(page.documentId)) {
        for (const page_layout::LayoutPage& other : *pages) {
          // The id is tested first so that the stored elements of the shown page are not read at
          // all; they may lag behind the edits. Another page whose elements cannot be read is
          // skipped, and the proof goes on without it.
          if (other.id == page.id) {
            pagesElements.push_back(elements);
            shownStored = true;
          } else if (auto stored = layouts.getElementsForPage(other.id)) {
            pagesElements.push_back(std::move(*stored));
          }
        }
      }
      // Reached when the page list could not be read or does not contain this page. The edited
      // elements then go last, so the proof still has the shown page to work with.
      if (!shownStored) pagesElements.push_back(elements);
      return export_pdf::proofFlowChains(page, elements, pagesElements,
                                         [db](const QString& documentId) -> std::optional<std::string> {
                                           auto row = database::DocumentOperations(*db).getDocumentById(documentId.toStdString());
                                           // A failed read, a missing row and a deleted document
                                           // all count as having no text, so a frame linked to a
                                           // deleted document does not show its old content.
                                           if (!row.ok() || !row.value() || row.value()->isDeleted) return std::nullopt;
                                           return row.value()->content;
                                         });
    });
    // The pointer is moved away here, so the flow text has to be set before this line.
    services.proofRenderer = std::move(proof);
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.showTutorialIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::layoutEditor);
    }
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::layoutEditor); };
    services.backToDesign = [](const QString& projectId) {
      // The navigator is fetched when the user leaves, and without one the call does nothing.
      if (auto nav = AppRouterExtension::current()) nav->goToDesign(projectId);
    };
    services.chooseSavePath = [](QWidget* context, const QString& title, const QString& suggested,
                                 const QString& extension) -> std::optional<QString> {
      // The dialog adds the suffix and asks before replacing the final path.
      QFileDialog dialog(context, title);
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      // The extension comes without a dot: "json" gives the filter "JSON (*.json)", and the same
      // word is used as the default suffix.
      dialog.setNameFilter(QStringLiteral("JSON (*.%1)").arg(extension));
      dialog.setDefaultSuffix(extension);
      // Exports open in their own folder, never beside the library's files.
      const QString folder = exporting::defaultExportFolder();
      (void)QDir().mkpath(folder);
      // The folder is set before the name, so that a bare suggested name is offered inside it. The
      // result of creating the folder is ignored, and the dialog opens either way.
      dialog.setDirectory(folder);
      dialog.selectFile(suggested);
      // exec() blocks in its own event loop until the dialog closes. Cancelling gives no path, and
      // the test for an empty list is needed because constFirst() requires at least one entry.
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
      return dialog.selectedFiles().constFirst();
    };
    return new page_layout::LayoutEditorWrapper(state.param(QStringLiteral("projectId")),
                                                state.param(QStringLiteral("documentId")), std::move(services));
  });
}

void addImportRoutes(RouteTable& table) {
  table.needs({routes::importDocx},
              {service<database::AppDatabase>()});
  table.add(routes::importDocx, [](const router::RouterState& state) -> QWidget* {
    // Copied out of the route state, which is only a reference, because the close callback needs
    // the id long after this builder has returned.
    const QString projectId = state.param(QStringLiteral("projectId"));
    importing::ImportScreenServices services;
    auto db = getIt.get<database::AppDatabase>();
    services.bloc.db = db.get();
    services.bloc.projectId = projectId;
    services.bloc.picker = std::make_shared<QtImportFilePicker>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.showTutorialIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::importDocx);
    }
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::importDocx); };
    // Back to the page below, or to the project's editor when the screen was reached directly.
    services.close = [projectId] {
      router::Router* r = appRouter();
      // With no router, or with nothing below this page, control falls to the project's editor. If
      // there is no navigator either, closing does nothing.
      if (r && r->canPop()) {
        r->pop();
      } else if (auto nav = AppRouterExtension::current()) {
        nav->goToProject(projectId);
      }
    };
    return new importing::ImportScreen(std::move(services));
  });
}

}  // namespace tellwick::app
