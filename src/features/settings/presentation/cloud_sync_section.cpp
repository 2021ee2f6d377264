/*
 * Builds the cloud sync rows from the cubit's current state and replaces them whenever that state
 * or the sign-in state changes. Rows hold nothing that must outlive a rebuild: a click goes to the
 * cubit, the navigation callback or a dialog, and new states come back through the two
 * subscriptions. Refused changes and the database's open result are not streamed here, so each
 * full rebuild reads them anew. Before a reset the section asks how many uploads are pending, and
 * that count picks between the plain confirmation and the one that offers to upload first.
 */
#include "features/settings/presentation/cloud_sync_section.h"

#include <map>

#include "core/utils/app_snack_bar.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/settings/bloc/sync_settings_cubit.h"
#include "features/settings/presentation/settings_dialog.h"
#include "platform/state/continue_in.h"
#include "features/settings/presentation/settings_widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tellwick::settings {

namespace {

// Shared by the notice card and the sign-in row, so both lead to the same place.
constexpr char kSignInLocation[] = "/auth/sign-in";

// Read from the palette at each call, so a changed highlight colour shows from the next rebuild
// on.
QColor syncPrimary() { return QApplication::palette().color(QPalette::Highlight); }

}  // namespace

// A blank name falls back to "Untitled" plus the kind. A delete in "document_tags" with no name
// and a reason holding the code below gives "Untitled tag on a document (tag on a document,
// deletion): not allowed for your account".
QString describeSkippedChange(const sync::SkippedChange& change, const QString& name) {
  static const std::map<std::string, QString> kinds = {
      {"documents", QStringLiteral("document")},   {"projects", QStringLiteral("project")},
      {"characters", QStringLiteral("character")}, {"tags", QStringLiteral("tag")},
      {"document_tags", QStringLiteral("tag on a document")}, {"locations", QStringLiteral("location")},
      {"comments", QStringLiteral("comment")},     {"series", QStringLiteral("series")}};
  QString kind;
  if (const auto known = kinds.find(change.table); known != kinds.end()) {
    kind = known->second;
  } else {
    // A table without an entry is worded from its own name: underscores become spaces and one
    // final "s" goes, so "story_notes" reads "story note". "series" needs its entry above, since
    // this rule would cut it to "serie".
    kind = QString::fromStdString(change.table).replace(u'_', u' ');
    if (kind.endsWith(u's')) kind.chop(1);
  }
  // Any operation other than a deletion or a received row reads as "change".
  const QString action = change.operation == "delete" ? QStringLiteral("deletion")
                         : change.operation == sync::kReceivedOperation ? QStringLiteral("received")
                                                                        : QStringLiteral("change");
  // Entries kept before the reasons were worded for the writer.
  QString reason = QString::fromStdString(change.reason);
  // A reason with this code in brackets is replaced whole; any other is shown as it was stored.
  if (reason.contains(QLatin1String("(42501)"))) reason = QStringLiteral("not allowed for your account");
  const QString item = name.trimmed().isEmpty() ? QStringLiteral("Untitled ") + kind : name.trimmed();
  // The four values go in with a single arg() call. Chained calls would also replace a "%2" that
  // happens to stand in the writer's title.
  return QStringLiteral("%1 (%2, %3): %4").arg(item, kind, action, reason);
}

CloudSyncSection::CloudSyncSection(SyncSettingsCubit& cubit, CloudSyncSectionDeps deps, QWidget* parent)
    : QWidget(parent), cubit_(cubit), deps_(std::move(deps)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The first rows come from the state the cubit already holds, so the section is filled without
  // waiting for an event.
  rebuild();
  syncSubscription_ = cubit_.stream().listen([this](const SyncSettingsState& state) { onState(state); });
  if (deps_.authBloc) {
    authSubscription_ = deps_.authBloc->stream().listen([this](const auth::AuthBlocState&) { rebuild(); });
  }
}

// Without an AuthBloc this is false, and the rows offer signing in.
bool CloudSyncSection::signedIn() const { return deps_.authBloc && auth::isSignedIn(deps_.authBloc->state()); }

// The rows are rebuilt before the error is looked at, so they are up to date even when a bar
// appears. The "Dismiss" action holds the cubit and not the section: it needs nothing from this
// widget, but the cubit has to live as long as the bar can be clicked.
void CloudSyncSection::onState(const SyncSettingsState& state) {
  rebuild();
  if (!state.error) return;
  SyncSettingsCubit* cubit = &cubit_;
  showAppSnackBar(this, *state.error, SnackBarLevel::error, std::chrono::seconds(4), true,
                  SnackBarAction{QStringLiteral("Dismiss"), [cubit] { cubit->clearError(); }});
}

void CloudSyncSection::rebuild() {
  const SyncSettingsState& state = cubit_.state();
  // A rebuild may start inside a signal of one of these rows, such as the switch, so the old
  // content is deleted later, not under its sender's feet. Hiding it at once takes it out of the
  // layout's space, or old and new rows would briefly stand below each other.
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* rows = new QVBoxLayout(content_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // The cast relies on the constructor having installed a QVBoxLayout; change both together.
  static_cast<QVBoxLayout*>(layout())->addWidget(content_);

  // While loading, the busy row stands alone: the early return also leaves out refused changes and
  // the encryption warning until a later rebuild.
  if (state.isLoading) {
    auto* loading = new SettingsTile(QStringLiteral("cloud"), QStringLiteral("Cloud Sync"), content_);
    loading->setBusy();
    rows->addWidget(loading);
    return;
  }

  const bool configured = state.credentialsConfigured;
  const bool enabled = state.cloudSyncEnabled;
  if (configured) {
    auto* toggle = new SettingsTile(QString(), QStringLiteral("Enable Cloud Sync"), content_);
    toggle->setObjectName(QStringLiteral("enableCloudSyncTile"));
    toggle->setSubtitle(state.statusMessage);
    // The icon tells three cases apart: off, on and connected (green), and on but not connected
    // (highlight colour).
    if (!enabled) {
      toggle->setIcon(QStringLiteral("cloud_off"));
    } else if (state.isConnected) {
      toggle->setIcon(QStringLiteral("cloud_done"));
      toggle->setIconColor(QColor(0x4C, 0xAF, 0x50));
    } else {
      toggle->setIcon(QStringLiteral("cloud"));
      toggle->setIconColor(syncPrimary());
    }
    SyncSettingsCubit* cubit = &cubit_;
    // makeSwitch() gets the current value before toggled is connected, so building the row does
    // not call toggleCloudSync(); only a later flip does.
    connect(toggle->makeSwitch(enabled), &QAbstractButton::toggled, toggle,
            [cubit](bool on) { (void)cubit->toggleCloudSync(on); });
    rows->addWidget(toggle);
  } else {
    auto* unavailable = new SettingsTile(QStringLiteral("cloud_off"), QStringLiteral("Cloud Sync"), content_);
    unavailable->setSubtitle(QStringLiteral("Cloud sync is not available in this app build yet."));
    unavailable->setInteractive(false);
    rows->addWidget(unavailable);
  }

  if (!configured) {
    // Taken once for both the button's label and its action, so the two cannot disagree. A sign-in
    // change rebuilds the card with the other pair.
    const bool in = signedIn();
    auto* card = new SettingsNoticeCard(
        QStringLiteral("cloud_off"), QStringLiteral("Cloud Sync Not Configured"),
        QStringLiteral("Cloud sync is not available in this app build yet. Sign in and check for updates."),
        in ? QStringLiteral("View Setup Steps") : QStringLiteral("Sign In"), content_);
    connect(card, &SettingsNoticeCard::actionTriggered, this, [this, in] {
      if (in) {
        showSetupDialog();
      } else if (deps_.push) {
        deps_.push(QLatin1String(kSignInLocation));
      }
    });
    rows->addWidget(card);
  } else if (!enabled) {
    auto* card = new SettingsNoticeCard(QStringLiteral("cloud_off"), QStringLiteral("Cloud Sync Is Off"),
                                        QStringLiteral("Turn on cloud sync to keep this device backed up."),
                                        QStringLiteral("Enable Cloud Sync"), content_);
    connect(card, &SettingsNoticeCard::actionTriggered, this, [this] { (void)cubit_.toggleCloudSync(true); });
    rows->addWidget(card);
  }

  if (configured && enabled) {
    // The hint needs both conditions: a live connection hides it even when signedIn() is false,
    // and a signed-in user without a connection gets only "Force Reconnect".
    if (!state.isConnected && !signedIn()) {
      auto* signIn = new SettingsTile(QStringLiteral("login"), QStringLiteral("Sign In to Start Sync"), content_);
      signIn->setSubtitle(QStringLiteral("Cloud sync is enabled, but no account is signed in."));
      signIn->setChevron();
      connect(signIn, &QAbstractButton::clicked, this, [this] {
        if (deps_.push) deps_.push(QLatin1String(kSignInLocation));
      });
      rows->addWidget(signIn);
    }
    // Kept by value for the click handler, so the message matches the label that was clicked even
    // if the connection has changed since. Both labels make the same syncNow() call; only the
    // wording and the time the bar stays differ.
    const bool connected = state.isConnected;
    auto* syncNow = new SettingsTile(connected ? QStringLiteral("sync") : QStringLiteral("sync_problem"),
                                     connected ? QStringLiteral("Sync Now") : QStringLiteral("Force Reconnect"),
                                     content_);
    syncNow->setSubtitle(connected ? QStringLiteral("Force sync all data")
                                   : QStringLiteral("Tear down and re-establish sync connection"));
    connect(syncNow, &QAbstractButton::clicked, this, [this, connected] {
      (void)cubit_.syncNow();
      if (connected) {
        showAppSnackBar(this, QStringLiteral("Syncing..."), SnackBarLevel::info, std::chrono::seconds(1));
      } else {
        showAppSnackBar(this, QStringLiteral("Reconnecting..."), SnackBarLevel::info, std::chrono::seconds(2));
      }
    });
    rows->addWidget(syncNow);
    auto* reset = new SettingsTile(QStringLiteral("delete_sweep"), QStringLiteral("Reset Sync Cache"), content_);
    reset->setSubtitle(QStringLiteral("Clear local sync data and re-download from server"));
    connect(reset, &QAbstractButton::clicked, this, &CloudSyncSection::confirmResetSyncCache);
    rows->addWidget(reset);
  }

  // The supplier of list must set settle as well, because the buttons call it unchecked. A missing
  // name is allowed and yields "Untitled" rows.
  if (deps_.skippedChanges && deps_.skippedChanges->list) {
    const std::vector<sync::SkippedChange> skipped = deps_.skippedChanges->list();
    if (!skipped.empty()) {
      rows->addWidget(new SettingsNoticeCard(
          QStringLiteral("sync_problem"), QStringLiteral("Changes Not Synced (%1)").arg(skipped.size()),
          QStringLiteral("The server refused these changes: your account may not write there. They are kept on this "
                         "device. Send one again once you have access, or let it go."),
          QString(), content_));
      for (const sync::SkippedChange& change : skipped) {
        auto* row = new QWidget(content_);
        row->setObjectName(QStringLiteral("skippedChange"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 4, 16, 4);
        const QString name = deps_.skippedChanges->name ? deps_.skippedChanges->name(change) : QString();
        auto* what = new QLabel(describeSkippedChange(change, name), row);
        // The text holds the writer's own titles; with automatic detection QLabel could render one
        // that looks like markup.
        what->setTextFormat(Qt::PlainText);
        line->addWidget(what, 1);
        for (const bool again : {true, false}) {
          auto* button = new QPushButton(again ? QStringLiteral("Send Again") : QStringLiteral("Let Go"), row);
          // The button texts repeat on each row, so the accessible name adds the row's text to
          // tell a screen reader's user which change is meant.
          button->setAccessibleName(button->text() + QLatin1Char(' ') + what->text());
          // The change is captured by value: the list it comes from is local to this rebuild and
          // gone by the time of a click.
          connect(button, &QPushButton::clicked, this, [this, change, again] {
            deps_.skippedChanges->settle(change, again);
            // Rebuilt after this click has been handled: the button goes with it.
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
          });
          line->addWidget(button);
        }
        rows->addWidget(row);
      }
    }
  }

  // An unset callback counts the same as a result not yet known: no card. Plaintext mode alone is
  // not enough for the warning either, since a platform that does not support encryption is left
  // out by its status.
  const auto opened = deps_.databaseOpenResult ? deps_.databaseOpenResult() : std::nullopt;
  if (opened && opened->runtimeMode == sync::LocalDatabaseRuntimeMode::plaintext &&
      opened->status != sync::LocalDatabaseOpenStatus::plaintextFallbackUnsupportedPlatform) {
    rows->addWidget(new SettingsNoticeCard(QStringLiteral("lock_open"), QStringLiteral("Database Encryption Unavailable"),
                                           QStringLiteral("Your local data is stored without encryption. This may "
                                                          "happen if secure key storage is not available on this "
                                                          "device."),
                                           QString(), content_));
  }
}

// The count is read at the click, not at the last rebuild. With 3 changes waiting the other dialog
// takes over; with 0 this plain one is shown.
void CloudSyncSection::confirmResetSyncCache() {
  const std::int64_t waiting = cubit_.pendingUploadCount();
  if (waiting > 0) return confirmResetWithChangesWaiting(waiting);
  auto* dialog = new SettingsDialog(QStringLiteral("Reset Sync Cache?"));
  dialog->addParagraph(QStringLiteral("This will clear all locally cached sync data and re-download everything from "
                                      "the server. Any unsynced local changes will be lost."));
  dialog->addParagraph(QStringLiteral("Use this if sync appears stuck or shows stale data."));
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* reset = dialog->addFilledButton(QStringLiteral("Reset"));
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The handler below belongs to the dialog, not to the section, so it may run after the section
  // is gone. The pointer is then null, and the check has to come before any use of cubit_ or this.
  QPointer<CloudSyncSection> alive(this);
  connect(reset, &QPushButton::clicked, dialog, [this, alive, dialog] {
    dialog->accept();
    if (!alive) return;
    (void)cubit_.resetSyncCache();
    showAppSnackBar(this, QStringLiteral("Resetting sync cache..."), SnackBarLevel::info, std::chrono::seconds(2));
  });
  showSettingsDialog(this, dialog);
}

// A reset empties the upload queue too: changes still waiting are named,
// and uploading them first is offered.
void CloudSyncSection::confirmResetWithChangesWaiting(std::int64_t waiting) {
  auto* dialog = new SettingsDialog(QStringLiteral("Reset Sync Cache?"));
  dialog->setObjectName(QStringLiteral("resetWithChangesDialog"));
  dialog->addParagraph(pendingChangesText(waiting) +
                       QStringLiteral(" A reset clears them from this device before they are saved online."));
  connect(dialog->addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, dialog, &QDialog::reject);
  // Guards both resetting buttons; each closes the dialog first and gives up if the section no
  // longer exists.
  QPointer<CloudSyncSection> alive(this);
  connect(dialog->addTextButton(QStringLiteral("Reset anyway")), &QPushButton::clicked, dialog, [this, alive, dialog] {
    dialog->accept();
    if (!alive) return;
    (void)cubit_.resetSyncCache();
    showAppSnackBar(this, QStringLiteral("Resetting sync cache..."), SnackBarLevel::info, std::chrono::seconds(2));
  });
  connect(dialog->addFilledButton(QStringLiteral("Upload and reset")), &QPushButton::clicked, dialog,
          [this, alive, dialog] {
            dialog->accept();
            if (!alive) return;
            showAppSnackBar(this, QStringLiteral("Uploading your changes..."), SnackBarLevel::info,
                            std::chrono::seconds(2));
            (void)continueIn(this, cubit_.uploadPendingChanges(), [this](bool emptied) {
              // The reset hangs on the upload's answer: only true leads to resetSyncCache(). On
              // false the method stops at the error bar and leaves the cache alone, so the writer
              // can try again. Calling the reset outside this callback would not wait for the
              // upload.
              if (!emptied) {
                showAppSnackBar(this,
                                QStringLiteral("Your changes could not all be uploaded, so the sync cache was not "
                                               "reset. Check your connection and try again."),
                                SnackBarLevel::error, std::chrono::seconds(6));
                return;
              }
              (void)cubit_.resetSyncCache();
            });
          });
  showSettingsDialog(this, dialog);
}

// Opened only from the notice card of a build without credentials, and only for a signed-in user;
// others are sent to the sign-in page from the same button.
void CloudSyncSection::showSetupDialog() {
  auto* dialog = new SettingsDialog(QStringLiteral("Cloud Sync Setup"));
  dialog->addParagraph(QStringLiteral("Cloud sync is not available in this build yet.\n\nWhat you can do:\n"
                                      "1. Sign in to your account\n2. Install the latest app update"));
  QPushButton* close = dialog->addTextButton(QStringLiteral("Close"));
  connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  showSettingsDialog(this, dialog);
}

}  // namespace tellwick::settings
