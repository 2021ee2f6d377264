/*
 * Watches one document row and chooses between a loading, an error, a waiting and a profile page
 * in a stacked widget. Each delivery passes through the listener in subscribe, which sorts out
 * missing rows, legacy factions and unreadable metadata before the row reaches the profile screen.
 * That screen is created on the first usable row and kept afterwards, so edits survive later
 * deliveries. Its save and delete requests come back here as callbacks and go to the database, and
 * a saved row can return through the same subscription.
 */
#include "features/ttrpg/presentation/screens/compendium_profile_wrapper.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/ttrpg/presentation/screens/compendium_entity_search.h"
#include "features/ttrpg/presentation/screens/compendium_profile_screen.h"
#include "platform/log/debug_log.h"

namespace tellwick::ttrpg {
namespace {

// Lists keys without their values, so the log shows the shape of the metadata but not its content.
// {"a":1,"b":2} gives "[a, b]", an empty object gives "[]", and a missing value or a non-object
// gives "null".
QString profileKeysOf(const std::optional<Json>& object) {
  if (!object || !object->is_object()) return QStringLiteral("null");
  QStringList keys;
  for (auto it = object->begin(); it != object->end(); ++it) keys << toQString(it.key());
  return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

CompendiumProfileWrapper::CompendiumProfileWrapper(QString projectId, QString documentId,
                                                   CompendiumProfileServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), documentId_(std::move(documentId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("compendiumProfilePage"));
  setAccessibleName(QStringLiteral("Compendium Entry"));
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Has to exist before the first barPage call, which uses it as the parent of the page it makes.
  pages_ = new QStackedWidget(this);
  column->addWidget(pages_);
  // The spinner is created without a parent. It gets one when barPage adds it to the page's
  // layout, as do the error and waiting bodies below.
  loadingPage_ = barPage(QStringLiteral("Loading..."), new LoadingSpinner(theme.colorScheme.primary), &loadingTitle_);

  auto* errorBody = new QWidget;
  {
    auto* c = new QVBoxLayout(errorBody);
    c->addWidget(formIconLabel(QStringLiteral("error_outline"), 64, errorBody), 0, Qt::AlignCenter);
    errorLabel_ = new QLabel(errorBody);
    errorLabel_->setObjectName(QStringLiteral("compendiumProfileError"));
    c->addWidget(errorLabel_, 0, Qt::AlignCenter);
    auto* retryButton = new QPushButton(QStringLiteral("Retry"), errorBody);
    retryButton->setObjectName(QStringLiteral("compendiumProfileRetry"));
    connect(retryButton, &QPushButton::clicked, this, &CompendiumProfileWrapper::retry);
    c->addWidget(retryButton, 0, Qt::AlignCenter);
  }
  errorPage_ = barPage(QStringLiteral("Compendium Entry"), errorBody, &errorTitle_);

  auto* waitingBody = new QWidget;
  {
    auto* c = new QVBoxLayout(waitingBody);
    c->addWidget(formIconLabel(QStringLiteral("hourglass_top"), 48, waitingBody), 0, Qt::AlignCenter);
    c->addWidget(new QLabel(QStringLiteral("Waiting for compendium metadata to sync..."), waitingBody), 0,
                 Qt::AlignCenter);
    auto* hint = new QLabel(QStringLiteral("If this persists, the document may not be a compendium entry."), waitingBody);
    QFont f = hint->font();
    f.setPixelSize(12);
    hint->setFont(f);
    c->addWidget(hint, 0, Qt::AlignCenter);
  }
  waitingPage_ = barPage(QStringLiteral("Compendium Entry"), waitingBody, &waitingTitle_);
  for (QWidget* page : {loadingPage_, errorPage_, waitingPage_}) pages_->addWidget(page);
  pages_->setCurrentWidget(loadingPage_);

  // Read once, here. The value is kept until the profile screen is created, where an unknown game
  // system counts as not qob.
  if (services_.readQobSystem) qob_ = services_.readQobSystem(projectId_.toStdString());
  search_ = std::make_unique<CompendiumEntitySearch>(
      projectId_.toStdString(), CompendiumEntitySearch::Sources{services_.characters, services_.locations, services_.db, {}});
  // Comes last because the listener switches pages and, on the first usable row, reads qob_ and
  // search_. Without a database it shows the error page before the constructor returns.
  subscribe();
}

// Members are destroyed before the QWidget base deletes its children. Left to that order, the
// screen would outlive search_ while its callback still holds a raw pointer to it.
CompendiumProfileWrapper::~CompendiumProfileWrapper() {
  // The forms hold the search; they go before it does.
  delete screen_;
}

// Builds a page with a title at the top and the body centred between two equal stretches. The
// title label is handed back through titleOut so that pageTitle can find it.
QWidget* CompendiumProfileWrapper::barPage(const QString& title, QWidget* body, QLabel** titleOut) {
  auto* page = new QWidget(pages_);
  auto* column = new QVBoxLayout(page);
  auto* label = new QLabel(title, page);
  label->setObjectName(QStringLiteral("pageTitle"));
  QFont f = label->font();
  f.setPixelSize(22);
  label->setFont(f);
  column->addWidget(label);
  column->addStretch(1);
  column->addWidget(body, 0, Qt::AlignCenter);
  column->addStretch(1);
  *titleOut = label;
  return page;
}

// Works from the page being shown and not from loading_ or error_. Whatever is not one of the
// three fixed pages counts as the profile.
QString CompendiumProfileWrapper::shownPage() const {
  QWidget* current = pages_->currentWidget();
  if (current == loadingPage_) return QStringLiteral("loading");
  if (current == errorPage_) return QStringLiteral("error");
  if (current == waitingPage_) return QStringLiteral("waiting");
  return QStringLiteral("profile");
}

QLabel* CompendiumProfileWrapper::pageTitle() const {
  QWidget* current = pages_->currentWidget();
  if (current == loadingPage_) return loadingTitle_;
  if (current == errorPage_) return errorTitle_;
  if (current == waitingPage_) return waitingTitle_;
  return screen_ ? screen_->titleLabel() : nullptr;
}

// Starts over with a new subscription. A profile screen that already exists is kept, so after a
// recovery it receives the row through setDocument and its edits survive.
void CompendiumProfileWrapper::retry() {
  loading_ = true;
  error_.reset();
  pages_->setCurrentWidget(loadingPage_);
  subscribe();
}

void CompendiumProfileWrapper::subscribe() {
  // Drops the previous subscription before the new one is made, so two listeners do not feed the
  // same pages.
  subscription_ = Subscription();
  // The listeners hold this guarded pointer, which turns null when the wrapper is destroyed, and
  // each checks it before touching a member.
  QPointer<CompendiumProfileWrapper> self(this);
  // Shared by a missing database, a missing row and a stream error. It does not end the
  // subscription, so a row delivered later can still replace the error page. The signal goes out
  // last, when the state and the visible page already agree.
  const auto fail = [self](const QString& message) {
    if (!self) return;
    self->loading_ = false;
    self->error_ = message;
    self->errorLabel_->setText(message);
    self->pages_->setCurrentWidget(self->errorPage_);
    emit self->delivered();
  };
  if (!services_.db) return fail(QStringLiteral("Failed to load document"));
  subscription_ = database::DocumentOperations(*services_.db)
                      .watchDocument(documentId_.toStdString())
                      .listen(
                          [self, fail](const std::optional<database::DocumentEntry>& row) {
                            if (!self) return;
                            if (!row) return fail(QStringLiteral("Document not found"));
                            const auto decoded = parseCompendiumMetadataJson(row->metadata, MetadataDecodeLog::report);
                            // Points into decoded and is used just for the log line below; the
                            // decisions further down work from decoded itself.
                            const Json* kind = decoded ? jsonFind(*decoded, "ymraEntityType") : nullptr;
                            logDebug(QStringLiteral("[CompendiumNav] CompendiumProfileWrapper stream: docId=%1, "
                                                    "rawMetadataLen=%2, parsedKeys=%3, ymraEntityType=%4")
                                         .arg(QString::fromStdString(row->id),
                                              row->metadata ? QString::number(toQString(*row->metadata).size())
                                                            : QStringLiteral("null"),
                                              profileKeysOf(decoded),
                                              kind && kind->is_string() ? toQString(kind->get_ref<const std::string&>())
                                                                        : QStringLiteral("null")));
                            // Checked before the metadata is parsed as an entry, so a legacy
                            // faction does not open in the profile screen or land on the waiting
                            // page.
                            if (isLegacyFactionMetadata(decoded)) {
                              // The row can be delivered many times, but the redirect is started
                              // once. The current page stays up and delivered is not emitted.
                              if (!self->redirected_) {
                                self->redirected_ = true;
                                self->redirectFaction();
                              }
                              return;
                            }
                            // A row has arrived, so an earlier error no longer applies, even if
                            // the metadata turns out to be unusable for now.
                            self->loading_ = false;
                            self->error_.reset();
                            // Not treated as an error: the subscription stays open, and a later
                            // row whose metadata parses moves on to the profile. A screen built
                            // earlier is merely hidden.
                            if (!CompendiumDocumentMetadata::tryParse(decoded)) {
                              logDebug(QStringLiteral("[CompendiumNav] CompendiumProfileWrapper UNSUPPORTED: docId=%1, "
                                                      "docMetadata=%2")
                                           .arg(QString::fromStdString(row->id), profileKeysOf(decoded)));
                              self->pages_->setCurrentWidget(self->waitingPage_);
                              emit self->delivered();
                              return;
                            }
                            CompendiumProfileDocument document{row->id, QString::fromStdString(row->title), decoded};
                            // One screen serves the whole life of the wrapper. Building a new one
                            // for each delivery would throw away the writer's unsaved edits.
                            if (!self->screen_) {
                              CompendiumProfileScreenServices ss;
                              // The callbacks may hold a plain pointer because the screen that
                              // owns them is deleted in the wrapper's destructor, so it does not
                              // outlive the wrapper.
                              CompendiumProfileWrapper* w = self.data();
                              ss.onSave = [w](const QString& title, const Json& metadata) {
                                return w->saveDocument(title, metadata);
                              };
                              ss.syncLinkedBlocks = [w](const Json& fields) {
                                if (w->services_.link) {
                                  w->services_.link->syncToInlineBlocks(w->documentId_.toStdString(), fields,
                                                                       w->projectId_.toStdString());
                                }
                              };
                              ss.onDelete = [w] { w->deleteDocument(); };
                              // This and the other callbacks passed straight through may be empty.
                              // The screen tests them before calling, except confirmDelete, which
                              // it replaces with its own dialog.
                              ss.onBack = w->services_.back;
                              ss.showTutorial = w->services_.showTutorial;
                              ss.showTutorialIfNeeded = w->services_.showTutorialIfNeeded;
                              ss.confirmDelete = w->services_.confirmDelete;
                              // Holds the search by raw pointer, which is why the destructor
                              // deletes the screen first.
                              ss.searchEntities = [search = w->search_.get()](const QString& query,
                                                                              const QStringList& kinds,
                                                                              EntitySearchAnswer answer) {
                                search->answer(query, kinds, answer);
                              };
                              w->screen_ = new CompendiumProfileScreen(std::move(document), std::move(ss), w->pages_);
                              w->screen_->setQobSystem(w->qob_.value_or(false));
                              w->pages_->addWidget(w->screen_);
                            } else {
                              // The screen decides whether to take the new values or keep the
                              // writer's edits and show its notice.
                              self->screen_->setDocument(document);
                            }
                            self->pages_->setCurrentWidget(self->screen_);
                            emit self->delivered();
                          },
                          [self, fail](const std::string& error) {
                            logDebug(QStringLiteral("[CompendiumNav] CompendiumProfileWrapper stream error: ") +
                                     QString::fromStdString(error));
                            fail(QStringLiteral("Failed to load document"));
                          });
}

// Looks up the organization at once but navigates later. With an id and a profile callback it
// opens that organization; if either is missing it falls back to the organizations list, and
// without that callback it does nothing.
void CompendiumProfileWrapper::redirectFaction() {
  const std::optional<std::string> organization =
      services_.organizationOfDocument ? services_.organizationOfDocument(documentId_.toStdString()) : std::nullopt;
  QPointer<CompendiumProfileWrapper> self(this);
  // Called from inside the stream listener. The zero timer lets the listener return before
  // navigation, which could take this page away.
  QTimer::singleShot(0, this, [self, organization] {
    if (!self) return;
    if (organization && self->services_.goToOrganizationProfile) {
      self->services_.goToOrganizationProfile(*organization);
    } else if (self->services_.goToOrganizations) {
      self->services_.goToOrganizations();
    }
  });
}

// Runs synchronously, and its result tells the screen whether to accept the edits as stored or to
// report a failure.
bool CompendiumProfileWrapper::saveDocument(const QString& title, const Json& metadata) {
  if (!services_.db) return false;
  database::DocumentsTableCompanion companion;
  companion.title = title.toStdString();
  companion.metadata = dumpJson(metadata);
  companion.updatedAt = DateTime::nowUtc();
  auto written = database::DocumentOperations(*services_.db).updateDocument(documentId_.toStdString(), companion);
  if (!written) {
    logDebug(QStringLiteral("[CompendiumNav] CompendiumProfileWrapper save failed: docId=") + documentId_ +
             QStringLiteral(" error=") + QString::fromStdString(written.error().message()));
    return false;
  }
  // An update that runs without error but matches no row has saved nothing: 0 rows gives false, 1
  // row gives true.
  return written.value() > 0;
}

void CompendiumProfileWrapper::deleteDocument() {
  if (!services_.db) return;
  // The watch ends before the row goes. Otherwise the delete would come back as a missing row and
  // show "Document not found" on the way out.
  subscription_ = Subscription();
  auto removed = database::DocumentOperations(*services_.db).deleteDocument(documentId_.toStdString());
  if (!removed) {
    logDebug(QStringLiteral("[CompendiumNav] CompendiumProfileWrapper delete failed: docId=") + documentId_);
    // The entry is still there after a failed delete, so watching starts again. The profile screen
    // and its edits have not been touched.
    subscribe();
    return;
  }
  // Reached only after a successful delete, with the subscription left closed. It is the last
  // step, so no member is used after the callback returns.
  if (services_.leaveDeleted) services_.leaveDeleted(documentId_.toStdString());
}

}  // namespace tellwick::ttrpg
