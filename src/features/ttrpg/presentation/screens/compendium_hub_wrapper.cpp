/*
 * Feeds the hub screen from the project's live document rows and decides whether a spinner, an
 * error or the hub is visible. Each delivery is compared with a memo of the previous one, and only
 * a real change is filtered into entries and passed to the screen. The flags loading_ and error_
 * are set first and showCurrent() then turns them into a page. Creation runs the other way: the
 * screen calls onCreate, the link service makes the entry, and after a short wait its id is
 * returned if the watch has listed it.
 */
#include "features/ttrpg/presentation/screens/compendium_hub_wrapper.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/database/operations/project_document_list.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/ttrpg/presentation/screens/compendium_hub_screen.h"
#include "platform/log/debug_log.h"
#include "platform/log/logger.h"

namespace tellwick::ttrpg {
namespace {

// Adding the body to the layout reparents it to the page, which is why callers may pass a widget
// made without a parent. The stretches above and below keep it in the middle.
QWidget* hubBarPage(QWidget* parent, QWidget* body) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  auto* title = new QLabel(QStringLiteral("Compendium"), page);
  title->setObjectName(QStringLiteral("pageTitle"));
  QFont f = title->font();
  f.setPixelSize(22);
  title->setFont(f);
  column->addWidget(title);
  column->addStretch(1);
  column->addWidget(body, 0, Qt::AlignCenter);
  column->addStretch(1);
  return page;
}

}  // namespace

CompendiumHubWrapper::CompendiumHubWrapper(QString projectId, CompendiumHubServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("compendiumPage"));
  setAccessibleName(QStringLiteral("Compendium"));
  // The default timer is bound to the context object, so the pending call is dropped if that
  // object is destroyed first.
  if (!services_.wait) {
    services_.wait = [](int ms, QObject* context, std::function<void()> then) {
      QTimer::singleShot(ms, context, std::move(then));
    };
  }
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  column->addWidget(pages_);
  loadingPage_ = hubBarPage(pages_, new LoadingSpinner(theme.colorScheme.primary));

  auto* errorBody = new QWidget;
  {
    auto* c = new QVBoxLayout(errorBody);
    c->addWidget(formIconLabel(QStringLiteral("error_outline"), 64, errorBody), 0, Qt::AlignCenter);
    errorLabel_ = new QLabel(errorBody);
    errorLabel_->setObjectName(QStringLiteral("compendiumError"));
    errorLabel_->setTextFormat(Qt::PlainText);
    c->addWidget(errorLabel_, 0, Qt::AlignCenter);
    auto* retryButton = new QPushButton(QStringLiteral("Retry"), errorBody);
    retryButton->setObjectName(QStringLiteral("compendiumRetry"));
    connect(retryButton, &QPushButton::clicked, this, &CompendiumHubWrapper::retry);
    c->addWidget(retryButton, 0, Qt::AlignCenter);
  }
  errorPage_ = hubBarPage(pages_, errorBody);

  CompendiumHubScreenServices screenServices;
  screenServices.openEntry = services_.openEntry;
  screenServices.showTutorial = services_.showTutorial;
  screenServices.showTutorialIfNeeded = services_.showTutorialIfNeeded;
  screenServices.askName = services_.askName;
  screenServices.onCreate = [this](CompendiumDocumentType kind, const QString& name,
                                   std::function<void(std::optional<std::string>)> done) {
    // A failure has already been shown to the writer by createCompendiumDoc(), so done is simply
    // not called.
    const std::optional<std::string> id = createCompendiumDoc(kind, name);
    if (!id) return;
    // The watch usually delivers the new row within this wait; a later one
    // leaves the writer on the hub, where the entry appears.
    services_.wait(100, this, [this, id = *id, done = std::move(done)] {
      const auto& entries = screen_->entries();
      // The search covers the entries the screen holds, not the database, because opening is meant
      // to wait until the entry is in the list.
      const bool listed = std::any_of(entries.begin(), entries.end(),
                                      [&](const CompendiumHubEntry& e) { return e.documentId == id; });
      done(listed ? std::optional<std::string>(id) : std::nullopt);
    });
  };
  screen_ = new CompendiumHubScreen(std::move(screenServices), pages_);
  for (QWidget* page : {loadingPage_, errorPage_, static_cast<QWidget*>(screen_)}) pages_->addWidget(page);
  // loading_ starts out true, so this shows the spinner. Subscribing comes last because its
  // callbacks use the screen and the pages, and after the project is read so that the game system
  // is set first.
  showCurrent();
  loadProjectMeta();
  subscribe();
}

// Defined here because the header only declares ProjectDocumentList, whose full type the
// unique_ptr needs for deletion. Members are destroyed in reverse order, so the subscription goes
// before the rows it listens to.
CompendiumHubWrapper::~CompendiumHubWrapper() = default;

QString CompendiumHubWrapper::shownPage() const {
  QWidget* current = pages_->currentWidget();
  if (current == loadingPage_) return QStringLiteral("loading");
  if (current == errorPage_) return QStringLiteral("error");
  return QStringLiteral("hub");
}

// If the project cannot be read, the module id stays unset and the screen keeps its default game
// system; the hub still loads.
void CompendiumHubWrapper::loadProjectMeta() {
  if (!services_.readProject) return;
  if (auto meta = services_.readProject(projectId_.toStdString())) {
    moduleId_ = meta->moduleId;
    screen_->setQobSystem(meta->qobSystem);
  }
}

void CompendiumHubWrapper::subscribe() {
  // The old subscription is let go before rows_ is replaced below, so it does not outlast the list
  // it came from.
  subscription_ = Subscription();
  if (!services_.db) {
    loading_ = false;
    error_ = QStringLiteral("Failed to load compendium");
    showCurrent();
    return;
  }
  rows_ = std::make_unique<database::ProjectDocumentList>(*services_.db, projectId_.toStdString(),
                                                           database::ProjectDocumentList::Columns::withoutContent);
  QPointer<CompendiumHubWrapper> self(this);
  subscription_ = rows_->updates().listen(
      [self](const std::vector<database::DocumentEntry>& rows) {
        if (!self) return;
        // The per-row lines are built only at the FINE level: a delivery over
        // thousands of rows would spend most of its time writing them.
        const bool perRow = Logger::get(QStringLiteral("compendium")).isLoggable(Level::FINE);
        // A delivery whose rows keep their ids, titles and metadata (a
        // chapter's autosave) changes nothing the hub shows.
        std::vector<HubRowMemo>& memo = self->memo_;
        // The first delivery after loading is always processed, even an empty one that equals the
        // empty memo. Rows are compared by position, so a mere change of order counts as a change
        // too.
        bool unchanged = !perRow && !self->loading_ && rows.size() == memo.size();
        for (std::size_t i = 0; unchanged && i < rows.size(); ++i) {
          unchanged = memo[i].id == rows[i].id && memo[i].title == rows[i].title && memo[i].metadata == rows[i].metadata;
        }
        // Stands in for the count in the summary line when the delivery is skipped as unchanged.
        std::size_t acceptedCount = self->screen_->entries().size();
        if (!unchanged) {
          std::vector<CompendiumHubEntry> accepted;
          accepted.reserve(rows.size());
          memo.clear();
          memo.reserve(rows.size());
          for (const database::DocumentEntry& row : rows) {
            if (auto entry = acceptCompendiumRow(row.id, QString::fromStdString(row.title), row.metadata, perRow)) {
              accepted.push_back(std::move(*entry));
            }
            // Every row is remembered, accepted or not: with 500 rows of which 12 are entries the
            // memo holds 500. Otherwise the sizes would not match, and a plain document that
            // becomes an entry could not be noticed by comparison.
            memo.push_back(HubRowMemo{row.id, row.title, row.metadata});
          }
          acceptedCount = accepted.size();
          self->screen_->setEntries(std::move(accepted));
        }
        logDebug(compendiumHubSummary(acceptedCount, rows.size(), self->projectId_.toStdString()));
        // The state is settled and the page switched before the signal goes out, so its receivers
        // see the new entries. It is emitted for unchanged deliveries as well.
        self->loading_ = false;
        self->error_.reset();
        self->showCurrent();
        emit self->delivered();
      },
      [self](const std::string& error) {
        logDebug(QStringLiteral("[CompendiumNav] CompendiumHub stream error: ") + QString::fromStdString(error));
        if (!self) return;
        // The screen keeps its last entries behind the error page; a later delivery clears the
        // error and shows the hub again.
        self->loading_ = false;
        self->error_ = QStringLiteral("Failed to load compendium");
        self->showCurrent();
      });
}

void CompendiumHubWrapper::retry() {
  // Besides bringing back the spinner, this makes the next delivery rebuild the entries even if
  // its rows equal the memo.
  loading_ = true;
  error_.reset();
  showCurrent();
  subscribe();
}

void CompendiumHubWrapper::showCurrent() {
  // Loading takes precedence over an error, and the hub is shown only when neither is set.
  if (loading_) {
    pages_->setCurrentWidget(loadingPage_);
  } else if (error_) {
    errorLabel_->setText(*error_);
    pages_->setCurrentWidget(errorPage_);
  } else {
    pages_->setCurrentWidget(screen_);
  }
}

// Both failures show the same short message and return no id; the underlying reason goes to the
// debug log only. The name is passed on as given, since the screen has already dropped empty ones.
std::optional<std::string> CompendiumHubWrapper::createCompendiumDoc(CompendiumDocumentType kind, const QString& name) {
  const QString failure = QStringLiteral("Failed to create ") + QString::fromUtf8(compendiumTypeLabel(kind).data());
  if (!services_.link) {
    showAppErrorSnackBar(this, failure);
    return std::nullopt;
  }
  auto made = services_.link->createEntry(kind, name, projectId_.toStdString(), moduleId_);
  if (!made) {
    logDebug(failure + QStringLiteral(": ") + QString::fromStdString(made.error().message()));
    showAppErrorSnackBar(this, failure);
    return std::nullopt;
  }
  return made.value();
}

}  // namespace tellwick::ttrpg
