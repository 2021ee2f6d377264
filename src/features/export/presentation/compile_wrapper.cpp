/*
 * Loads a project's compile data and shows one of three pages for it: a spinner, an error with
 * Retry, or the compile studio. Loading runs from a zero-delay timer, and showState() then picks
 * the page from state_. When the studio asks for an export, the design theme is applied to its
 * settings, a save path may be asked for, snapshots are started and a progress dialog receives the
 * run. A preview builds its input the same way, but its bytes end in memory. Both read
 * state_.data(), so they need a finished load; the studio that calls them is made only after one.
 */
#include "features/export/presentation/compile_wrapper.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/vertical_stepper.h"
#include "core/widgets/loading_spinner.h"
#include "features/binder/data/auto_snapshot_service.h"
#include "platform/paths/app_paths.h"
#include "platform/prefs/preference_store.h"
#include "features/export/presentation/compile_screen.h"
#include "core/widgets/home_style.h"
#include "features/export/domain/entities/design_theme_bridge.h"

namespace tellwick::exporting {

namespace {

// A page with the app bar "Compile" over `body`.
QWidget* compileWrapperPage(QWidget* body, const ThemeData& theme) {
  // The page starts without a parent; adding it to the stacked layout gives it one. The body is
  // reparented here, so whoever built it must not delete it.
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(page);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(16, 8, 8, 8);
  auto* heading = new QLabel(QStringLiteral("Compile"), bar);
  projects::markAccessibleHeading(heading);
  heading->setAccessibleName(QStringLiteral("Compile"));
  heading->setFont(toFont(theme.textTheme.titleLarge));
  barRow->addWidget(heading);
  barRow->addStretch(1);
  bar->setMinimumHeight(56);
  column->addWidget(bar);
  body->setParent(page);
  column->addWidget(body, 1);
  return page;
}

}  // namespace

// Export and preview both pass through here, which keeps the previewed pages in step with the
// exported file. Without a theme the settings come back unchanged.
CompileSettings compileHandOffSettings(const std::optional<workspace::DesignTheme>& theme,
                                       const CompileSettings& settings) {
  return theme ? workspace::DesignThemeBridge::applyToCompileSettings(*theme, settings) : settings;
}

// state_ is built from the members, since the parameters have been moved from by then. Members are
// initialised in declaration order, so projectId_ and services_ must stay declared before state_.
CompileWrapper::CompileWrapper(QString projectId, CompileWrapperServices services, QWidget* parent)
    : QWidget(parent),
      projectId_(std::move(projectId)),
      services_(std::move(services)),
      state_(services_.studio, projectId_) {
  const ThemeData theme = currentAppTheme();
  views_ = new QStackedLayout(this);

  auto* spinnerBody = new QWidget;
  auto* spinnerColumn = new QVBoxLayout(spinnerBody);
  spinnerColumn->addWidget(new LoadingSpinner(theme.colorScheme.primary, spinnerBody), 0, Qt::AlignCenter);
  loadingView_ = compileWrapperPage(spinnerBody, theme);
  loadingView_->setObjectName(QStringLiteral("compileLoading"));
  views_->addWidget(loadingView_);

  auto* errorBody = new QWidget;
  auto* errorColumn = new QVBoxLayout(errorBody);
  errorColumn->addStretch(1);
  QLabel* icon = formIconLabel(QStringLiteral("error_outline"), 64, errorBody);
  QPalette iconPalette = icon->palette();
  iconPalette.setColor(QPalette::WindowText, theme.colorScheme.error);
  icon->setPalette(iconPalette);
  errorColumn->addWidget(icon, 0, Qt::AlignHCenter);
  errorColumn->addSpacing(16);
  TextStyle errorStyle = theme.textTheme.titleMedium;
  errorStyle.color = theme.colorScheme.onSurface;
  errorText_ = styledLabel({}, errorStyle, errorBody);
  // Plain text keeps a message that contains markup characters from being rendered as rich text.
  errorText_->setTextFormat(Qt::PlainText);
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  errorColumn->addWidget(errorText_, 0, Qt::AlignHCenter);
  errorColumn->addSpacing(16);
  retry_ = new QPushButton(QStringLiteral("Retry"), errorBody);
  retry_->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:20px;padding:8px 24px;}")
          .arg(theme.colorScheme.primary.name(), theme.colorScheme.onPrimary.name()));
  errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  errorColumn->addStretch(1);
  errorView_ = compileWrapperPage(errorBody, theme);
  errorView_->setObjectName(QStringLiteral("compileError"));
  views_->addWidget(errorView_);
  connect(retry_, &QPushButton::clicked, this, &CompileWrapper::retry);

  showState();
  // Loaded after the first frame, so the loading view is what shows first.
  QTimer::singleShot(0, this, &CompileWrapper::loadData);
}

CompileWrapper::~CompileWrapper() = default;

QWidget* CompileWrapper::currentView() const { return views_->currentWidget(); }

void CompileWrapper::loadData() {
  state_.load();
  showState();
}

void CompileWrapper::retry() {
  // The loading view first; the load follows on the next turn of the loop.
  state_.markLoading();
  showState();
  QTimer::singleShot(0, this, &CompileWrapper::loadData);
}

// Loading is tested before the error, and the data is read only when neither holds. Both
// loadData() and retry() end up here, so a new state needs its branch in this order.
void CompileWrapper::showState() {
  if (state_.isLoading()) {
    views_->setCurrentWidget(loadingView_);
    return;
  }
  if (state_.error()) {
    errorText_->setText(*state_.error());
    views_->setCurrentWidget(errorView_);
    return;
  }
  // The studio is built once, on the first successful load. Later calls only bring it to the
  // front, so the writer's choices in it are kept and its arguments are not refreshed.
  if (!studio_) {
    const CompileStudioData& data = state_.data();
    CompileScreenArgs args;
    args.projectId = projectId_;
    args.projectTitle = data.projectTitle;
    args.projectType = data.projectType;
    args.documents = data.documents;
    args.projectTitlePage = data.titlePage;
    args.projectAuthor = data.author;
    // The studio hands over its own settings, without the theme; handleCompile() applies that.
    // Capturing this is sound because the layout makes the studio a child of this wrapper.
    args.onCompile = [this](const CompileSettings& settings) { handleCompile(settings); };
    args.compilePreview = [this](const CompileSettings& settings, std::function<void(std::optional<QByteArray>)> done) {
      compilePreview(settings, std::move(done));
    };
    if (data.designTheme) args.designThemeName = data.designTheme->name;
    args.designTheme = data.designTheme;
    args.presetsRepository = services_.presets;
    args.tutorials = services_.tutorials;
    // The callback is wrapped only when the service has one. A wrapper set regardless would count
    // as set, and the studio would offer a packaging card that leads nowhere.
    if (services_.openModuleExport) {
      args.openModuleExport = [this](const QString& projectId, const QString& projectTitle) {
        services_.openModuleExport(this, projectId, projectTitle);
      };
    }
    studio_ = new CompileScreen(std::move(args));
    views_->addWidget(studio_);
    views_->setCurrentWidget(studio_);
    focusStudio();
    return;
  }
  views_->setCurrentWidget(studio_);
}

void CompileWrapper::focusStudio() {
  // The studio comes a turn after its page, which then had nothing to give
  // the keys to (the window's top bar took them): they go to its first step,
  // unless a dialog holds them or the writer put them in the page already.
  QWidget* focus = QApplication::focusWidget();
  // Focus stays put while the wrapper is hidden, while a modal layer is open over it, when the
  // focus is already inside it, or when it sits in another window. Focus elsewhere in this window,
  // or none at all, lets the move go ahead.
  if (!isVisible() || ModalLayer::openOver(this) || (focus && (isAncestorOf(focus) || focus->window() != window()))) {
    return;
  }
  // The first step's header, before the studio's bar and the steps' own fields.
  QWidget* steps = studio_->stepper() ? static_cast<QWidget*>(studio_->stepper()) : studio_;
  // Qt's focus chain is a ring, so the walk ends when it comes back to its start. Widgets with a
  // focus proxy are passed over, and if nothing fits the focus is left as it was.
  for (QWidget* w = steps->nextInFocusChain(); w && w != steps; w = w->nextInFocusChain()) {
    if (steps->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
        !w->focusProxy()) {
      handFocusTo(w);
      return;
    }
  }
}

// Each project remembers its own folder: id "p1" gives "export_last_folder_p1".
std::string lastExportFolderKey(const QString& projectId) {
  return "export_last_folder_" + projectId.toStdString();
}

std::optional<QString> chooseExportSavePath(QWidget* parent, const QString& suggestedPath) {
  // Only the part after the last dot counts: "Draft.v2.docx" gives the filter "*.docx". A name
  // without a dot gives an empty filter.
  const QString suffix = QFileInfo(suggestedPath).suffix();
  const QString filter = suffix.isEmpty() ? QString() : QStringLiteral("*.%1").arg(suffix);
  // An existing file is never replaced (the export takes the next free
  // name), so the dialog asks nothing about it.
  const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save Export"), suggestedPath, filter, nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
  // A cancelled dialog returns an empty path, which callers see as nullopt.
  if (path.isEmpty()) return std::nullopt;
  return path;
}

void CompileWrapper::handleCompile(const CompileSettings& studioSettings) {
  const CompileStudioData& data = state_.data();
  const CompileSettings settings = compileHandOffSettings(data.designTheme, studioSettings);
  std::optional<QString> chosen;
  // Without a chooser nothing is asked, and the run keeps whatever file saver its services came
  // with.
  if (services_.chooseSavePath) {
    const std::string key = lastExportFolderKey(projectId_);
    const QString standard = QDir::cleanPath(defaultExportFolder());
    QString folder = standard;
    bool remembered = false;
    if (services_.preferences) {
      auto last = services_.preferences->getString(key);
      // Two layers are checked: whether the read worked, and whether a value was stored.
      // remembered stays true even if that folder is gone and the standard one is used, so the
      // outdated entry is replaced after the next pick.
      remembered = last && last->has_value();
      if (remembered && QDir(QString::fromStdString(**last)).exists()) folder = QString::fromStdString(**last);
    }
    // Made on first use, so the dialog opens in it and never beside the library's own files.
    if (folder == standard) (void)QDir().mkpath(folder);
    const QString name =
        exportFileNameFor(settings.customTitle.value_or(data.projectTitle), settings.format, settings.markdownFlavor);
    chosen = services_.chooseSavePath(this, QDir(folder).filePath(name));
    // Cancelling ends here, before a folder is stored, a snapshot started or a run made.
    if (!chosen) return;
    // Cleaned like the standard folder, so that the two can be compared as strings.
    const QString picked = QDir::cleanPath(QFileInfo(*chosen).absolutePath());
    // A first pick in the standard folder stores nothing, so the project goes on following the
    // default. Once another folder has been stored, picking the standard one is stored too;
    // otherwise the older choice would come back next time.
    if (services_.preferences && (remembered || picked != standard)) {
      (void)services_.preferences->setString(key, picked.toStdString());
    }
  }
  // Every snapshot is started before the dialog opens; the export waits for none.
  if (services_.snapshots) {
    for (const binder::DocumentEntity& document : data.documents) {
      // Documents that are empty or not selected for this export get no snapshot.
      if (document.content.empty()) continue;
      if (!settings.includedDocumentIds.contains(QString::fromStdString(document.id))) continue;
      services_.snapshots->createAutoSnapshot(document.content, document.id);
    }
  }
  ExportRunInput input;
  input.settings = settings;
  input.documents = data.documents;
  input.projectTitle = data.projectTitle;
  // The run gets its own copy of the styles, as it does of the documents, so it does not depend on
  // state_ staying unchanged.
  input.namedStyles = std::make_shared<const std::vector<StyleDefinition>>(data.namedStyles);
  input.projectType = data.projectType;
  input.designTheme = data.designTheme;
  ExportProgressDialogServices dialogServices;
  if (services_.runServices) dialogServices.run = services_.runServices();
  if (chosen) {
    const QFileInfo target(*chosen);
    // Folder and name are captured by value, because the saver may be made after this method has
    // returned and its locals are gone.
    dialogServices.run.fileSaver = [folder = target.absolutePath(), name = target.fileName()] {
      return std::make_unique<IOFileSaver>(folder, name);
    };
  }
  dialogServices.revealer = services_.revealer;
  auto* dialog = new ExportProgressDialog(std::move(input), std::move(dialogServices));
  showExportProgressDialog(this, dialog, currentAppTheme());
}

namespace {

// Keeps the compiled file in memory: the preview's pages go to no file.
class PreviewFileSaver final : public FileSaver {
 public:
  // The buffer is shared because the run owns the saver, while the code that reports the result
  // must still reach the bytes.
  explicit PreviewFileSaver(std::shared_ptr<QByteArray> into) : into_(std::move(into)) {}
  FileSaveResult saveFile(const QByteArray& bytes, const QString& fileName) override {
    *into_ = bytes;
    return FileSaveResult::saved(fileName);
  }

 private:
  std::shared_ptr<QByteArray> into_;
};

}  // namespace

// done receives the compiled bytes on success and nullopt on error. It can be called before this
// method returns, so the caller must be ready for that.
void CompileWrapper::compilePreview(const CompileSettings& studioSettings,
                                    std::function<void(std::optional<QByteArray>)> done) {
  const CompileStudioData& data = state_.data();
  // What the export would hand on, so the pages are the file's.
  ExportRunInput input;
  input.settings = compileHandOffSettings(data.designTheme, studioSettings);
  input.documents = data.documents;
  input.projectTitle = data.projectTitle;
  input.namedStyles = std::make_shared<const std::vector<StyleDefinition>>(data.namedStyles);
  input.projectType = data.projectType;
  input.designTheme = data.designTheme;
  ExportRunServices run = services_.runServices ? services_.runServices() : ExportRunServices{};
  auto bytes = std::make_shared<QByteArray>();
  run.fileSaver = [bytes] { return std::make_unique<PreviewFileSaver>(bytes); };
  // The earlier listener is dropped before its run is replaced, so a preview that was overtaken no
  // longer reports. Its done may therefore never be called.
  previewSubscription_.cancel();
  previewRun_ = std::make_unique<ExportRunCubit>(std::move(input), std::move(run));
  // Returns true once the run is no longer exporting. It holds the buffer and done by value, since
  // it outlives this call as the stream's listener.
  const auto report = [bytes, done](const ExportRunState& state) {
    if (state.phase == ExportPhase::success) done(*bytes);
    if (state.phase == ExportPhase::error) done(std::nullopt);
    return state.phase != ExportPhase::exporting;
  };
  // It may have failed already (nothing selected).
  if (report(previewRun_->state())) return;
  previewSubscription_ = previewRun_->stream().listen([report](const ExportRunState& state) { report(state); });
}

}  // namespace tellwick::exporting
