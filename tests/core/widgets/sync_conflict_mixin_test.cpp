// A profile form meeting a stored version written elsewhere, over the hooks a
// profile screen supplies: warn only over unsaved edits and only for a
// strictly later time, take the version otherwise, record one conflict.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include "core/sync/conflict_resolver.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/sync_conflict_mixin.h"

namespace tellwick {
namespace {

// The working copy's time in a fresh form; the remote times in the tests are offsets from it.
const DateTime kBase = DateTime::utc(2026, 5, 1, 10, 0, 0);

// A form of one record: the working copy's name and time, the newest stored one's.
struct Form {
  QString name = QStringLiteral("Mara");
  DateTime updatedAt = kBase;
  QString newestName;
  DateTime newestUpdatedAt;
  bool unsaved = false;
  int accepted = 0;
};

// Binds the mixin's hooks to a plain `Form`, so a test can read the effect of a check from the
// form's fields, from the snack bars under `host` and from the conflicts in `resolver`.
class SyncConflictMixinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<QWidget>();
    host->resize(600, 400);
    host->show();
    mixin = make(host.get());
  }
  // The hooks read `form` when they are called, not when they are made, so a test may change the
  // form afterwards. The widget is a parameter because one test needs a screen that is a child of
  // `host`.
  std::unique_ptr<SyncConflictMixin> make(QWidget* widget) {
    SyncConflictHooks hooks;
    hooks.syncEntityId = [] { return QStringLiteral("c1"); };
    hooks.syncEntityDisplayName = [this] { return form.name; };
    hooks.syncEntityUpdatedAt = [this] { return form.updatedAt; };
    // Copies whatever is newest at the time of the call, which need not be the version that raised
    // the warning. `accepted` counts the calls.
    hooks.acceptRemoteVersion = [this] {
      form.name = form.newestName;
      form.updatedAt = form.newestUpdatedAt;
      form.unsaved = false;
      ++form.accepted;
    };
    hooks.hasUnsavedChanges = [this] { return form.unsaved; };
    hooks.reportConflict = [this](const ConflictInfo& conflict) { resolver.report(conflict); };
    return std::make_unique<SyncConflictMixin>(widget, QStringLiteral("characters"), std::move(hooks));
  }
  // The newest version has to be in the form before the check: without unsaved edits the check
  // runs `acceptRemoteVersion` itself, and that hook copies from these two fields.
  SyncConflictMixin::Outcome arrive(const QString& name, const DateTime& at) {
    form.newestName = name;
    form.newestUpdatedAt = at;
    return mixin->checkForSyncConflict(at);
  }
  // Counts only visible bars, so a dismissed one that still exists as a child is left out. A
  // closed host yields an empty list.
  std::vector<AppSnackBar*> bars() const {
    std::vector<AppSnackBar*> shown;
    if (!host) return shown;
    for (AppSnackBar* bar : host->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) shown.push_back(bar);
    }
    return shown;
  }

  // Members are destroyed in reverse order: the mixin goes first, while the form and the resolver
  // its hooks refer to still exist.
  Form form;
  ConflictResolver resolver;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<SyncConflictMixin> mixin;
};

TEST_F(SyncConflictMixinTest, OutcomesByEditsAndTime) {
  struct Case {
    const char* what;
    bool unsaved;
    DateTime remote;
    SyncConflictMixin::Outcome outcome;
    bool takenOver;
  };
  using O = SyncConflictMixin::Outcome;
  const DateTime sameInstantElsewhere = kBase.toLocal();  // the same moment, another zone's reading
  // Over edits a single microsecond later is enough to warn, while an equal or older time is
  // ignored. Without edits the time does not matter: even a version 30 seconds older is accepted.
  const std::vector<Case> cases = {
      {"equal time over edits", true, sameInstantElsewhere, O::ignored, false},
      {"older time over edits", true, kBase.addSeconds(-5), O::ignored, false},
      {"later time over edits", true, kBase.addMicroseconds(1), O::warned, false},
      {"later time without edits", false, kBase.addSeconds(30), O::accepted, true},
      {"older time without edits", false, kBase.addSeconds(-30), O::accepted, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form = Form{};
    form.unsaved = c.unsaved;
    // The mixin and host are shared by all cases and only the form starts afresh. A bar left by
    // the warning case would otherwise be counted in the next one, which expects none.
    for (AppSnackBar* bar : bars()) bar->dismiss();
    EXPECT_EQ(arrive(QStringLiteral("Mara Vell"), c.remote), c.outcome);
    EXPECT_EQ(form.accepted, c.takenOver ? 1 : 0);
    EXPECT_EQ(form.unsaved, c.unsaved && !c.takenOver);
    EXPECT_EQ(form.name, c.takenOver ? QStringLiteral("Mara Vell") : QStringLiteral("Mara"));
    EXPECT_EQ(bars().size(), c.outcome == O::warned ? 1u : 0u);
  }
}

TEST_F(SyncConflictMixinTest, TwoLaterVersionsWarnTwiceRecordOnceAndReloadTakesTheNewest) {
  form.unsaved = true;
  ASSERT_EQ(arrive(QStringLiteral("Mara V."), kBase.addSeconds(10)), SyncConflictMixin::Outcome::warned);
  ASSERT_EQ(arrive(QStringLiteral("Mara Vell"), kBase.addSeconds(20)), SyncConflictMixin::Outcome::warned);
  // The second replaces the first.
  std::vector<AppSnackBar*> shown = bars();
  ASSERT_EQ(shown.size(), 1u);
  AppSnackBar* bar = shown.front();
  // The name comes from the working copy, still "Mara", and not from the arriving "Mara V." or
  // "Mara Vell".
  EXPECT_EQ(bar->text(),
            QStringLiteral("Another device updated \"Mara\". Click Reload to accept their changes, or save to keep yours."));
  EXPECT_EQ(bar->level(), SnackBarLevel::warning);
  ASSERT_NE(bar->actionButton(), nullptr);
  EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("Reload"));
  // Both versions concern the entity `c1`, and the resolver holds one entry after the two
  // warnings. The mixin does report each new time, as the next test shows, so the merging is the
  // resolver's.
  ASSERT_EQ(resolver.conflicts().size(), 1u);
  EXPECT_EQ(resolver.conflicts()[0].table, QStringLiteral("characters"));
  EXPECT_EQ(resolver.conflicts()[0].entityId, QStringLiteral("c1"));
  EXPECT_EQ(form.unsaved, true);

  // Reload runs the accept hook once for both warnings. The form then holds the version of +20
  // seconds, and its unsaved edits are given up.
  bar->actionButton()->click();
  EXPECT_EQ(form.name, QStringLiteral("Mara Vell"));
  EXPECT_FALSE(form.unsaved);
  EXPECT_EQ(form.accepted, 1);
}

TEST_F(SyncConflictMixinTest, OneVersionDeliveredTwiceWarnsAndIsReportedOnce) {
  // A screen's watch of the entity and its watch of the list each bring the same stored version.
  std::vector<ConflictInfo> reported;
  // The hooks for id, display name and acceptance stay unset; a check that ends in a warning has
  // to work without them.
  SyncConflictHooks hooks;
  hooks.syncEntityUpdatedAt = [] { return kBase; };
  hooks.hasUnsavedChanges = [] { return true; };
  hooks.reportConflict = [&](const ConflictInfo& conflict) { reported.push_back(conflict); };
  SyncConflictMixin twice(host.get(), QStringLiteral("organizations"), std::move(hooks));
  using O = SyncConflictMixin::Outcome;
  EXPECT_EQ(twice.checkForSyncConflict(kBase.addSeconds(10)), O::warned);
  // A repeated time still answers `warned`, but brings no second report.
  EXPECT_EQ(twice.checkForSyncConflict(kBase.addSeconds(10)), O::warned);
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(twice.checkForSyncConflict(kBase.addSeconds(20)), O::warned);
  // The same moment read in local time counts as the same version, so the two reports are those of
  // +10 and +20 seconds.
  EXPECT_EQ(twice.checkForSyncConflict(kBase.addSeconds(20).toLocal()), O::warned);
  EXPECT_EQ(reported.size(), 2u);
}

TEST_F(SyncConflictMixinTest, AClosedScreenShowsAndRecordsNothing) {
  form.unsaved = true;
  // Destroys the widget while the mixin lives on. With edits and a later time the check would warn
  // if the screen were still there, so `ignored` can only come from its absence.
  host.reset();
  EXPECT_EQ(arrive(QStringLiteral("Mara Vell"), kBase.addSeconds(10)), SyncConflictMixin::Outcome::ignored);
  EXPECT_TRUE(resolver.conflicts().empty());
  EXPECT_EQ(form.accepted, 0);
  for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_TRUE(top->findChildren<AppSnackBar*>().isEmpty());
}

TEST_F(SyncConflictMixinTest, ReloadAfterTheScreenClosedDoesNothing) {
  form.unsaved = true;
  // The screen is a child here, so that it can be deleted while `host`, where the bar is shown,
  // stays open.
  QWidget* child = new QWidget(host.get());
  auto onChild = make(child);
  // Filled by hand because `arrive` would run the check on the fixture's own mixin instead of
  // `onChild`.
  form.newestName = QStringLiteral("Mara Vell");
  form.newestUpdatedAt = kBase.addSeconds(10);
  ASSERT_EQ(onChild->checkForSyncConflict(form.newestUpdatedAt), SyncConflictMixin::Outcome::warned);
  std::vector<AppSnackBar*> shown = bars();
  ASSERT_EQ(shown.size(), 1u);
  // A `QPointer` turns null when its object is deleted, so the assertion after the delete proves
  // that the button outlived the screen and that the click is a real one.
  QPointer<QAbstractButton> reload = shown.front()->actionButton();
  delete child;
  ASSERT_TRUE(reload);
  reload->click();
  EXPECT_EQ(form.accepted, 0);
  EXPECT_TRUE(form.unsaved);
}

}  // namespace
}  // namespace tellwick
