// The share dialog over a real database, in a window of its own. The
// pictures docs/screenshots/share-dialog-view-light.png and -dark.png are
// written only when TELLWICK_SCREENSHOT_DIR names a folder (./dev shots).

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "features/collaboration/data/share_repository.h"
#include "features/collaboration/presentation/share_dialog.h"
#include "platform/fonts/font_registry.h"
#include "support/field_look.h"

namespace tellwick::collaboration {
namespace {

using tellwick::testing::waitUntil;

// Fixture that holds one clock, one repository and one host window for the dialogs. The repository
// and each dialog read `now` through a callback, so a test moves time for both by assigning the
// member, even while a dialog is open.
class ShareDialogTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Being static, the registry is built by the first test that runs SetUp and stays for the rest
    // of the process; later tests reuse it.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    createTable(db().shareLinksTable());
    repository = std::make_shared<ShareRepository>(db(), [this] { return now; });
    window = std::make_unique<QWidget>();
    window->resize(900, 760);
    window->show();
    QApplication::setActiveWindow(window.get());
  }
  void TearDown() override {
    // Widgets go before the data they were built on. Resetting the window deletes its child
    // dialogs, the pending deferred deletes are then run by hand because no event loop follows,
    // and only after that do the repository and the database close.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    repository.reset();
    DatabaseTest::TearDown();
  }

  // Shows a dialog for project "p", the same id that stored() reads, so tests should create their
  // links under it. An empty documentId means the whole project. The window is the parent and owns
  // the dialog, so the returned pointer must not be deleted, and it may dangle once the dialog has
  // been closed.
  ShareDialog* open(std::optional<QString> documentId, const ThemeData& look = AppTheme::lightTheme()) {
    auto* dialog = new ShareDialog(repository, QStringLiteral("p"), std::move(documentId), look,
                                   [this] { return now; }, window.get());
    showInWindowDialog(window.get(), dialog, look);
    settle();
    return dialog;
  }
  void settle() {
    // Several passes are made because handling one queued event may post another. processEvents()
    // leaves deferred deletes alone here, hence the explicit send afterwards. Nothing waits for
    // time to pass, so results that may arrive later need waitUntil instead.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A tile is recognised by its "token" property among the direct children of the links section,
  // which leaves out the empty-list message and any widget nested inside a tile. The pointers are
  // only good until the list is next rebuilt, so tests call this again after each step.
  static std::vector<QWidget*> tiles(const ShareDialog* dialog) {
    std::vector<QWidget*> out;
    for (QWidget* w : dialog->linksSection()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (w->property("token").isValid()) out.push_back(w);
    }
    return out;
  }
  // The first tile marked as new, or null. A tile without the property counts as not tinted, since
  // an invalid QVariant converts to false.
  static QWidget* tinted(const ShareDialog* dialog) {
    for (QWidget* tile : tiles(dialog)) {
      if (tile->property("tinted").toBool()) return tile;
    }
    return nullptr;
  }
  // A missing label gives an empty string, so comparing with a non-empty text also proves that the
  // label exists.
  static QString textOf(const QWidget* tile, const char* name) {
    auto* label = tile->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QString();
  }
  // Reads the links back through the repository, so a check on them does not depend on what the
  // dialog displays.
  std::vector<ShareLinkEntity> stored() { return repository->getLinksForProject("p").value(); }

  DateTime now = DateTime::local(2024, 3, 1, 9, 30);
  std::shared_ptr<ShareRepository> repository;
  std::unique_ptr<QWidget> window;
};

// Units are cut down, not rounded: 25 hours is 90000 seconds, one full day of 86400 and a rest, so
// it reads "1d". Under an hour no number is given. Zero seconds left still counts as "soon"; a
// link is expired only once the difference is negative.
TEST(ShareExpiryLabel, ReadsTheRemainingTimeInWholeUnits) {
  const DateTime now = DateTime::utc(2024, 3, 1, 12);
  struct Case {
    const char* name;
    std::optional<DateTime> expiry;
    const char* expected;
  } cases[] = {
      {"none", std::nullopt, "No expiry"},
      {"30 minutes", now.addSeconds(30 * 60), "Expires soon"},
      {"exactly now", now, "Expires soon"},
      {"23 hours", now.addSeconds(23 * 3600), "Expires in 23h"},
      {"25 hours", now.addSeconds(25 * 3600), "Expires in 1d"},
      {"7 days", now.addSeconds(604800), "Expires in 7d"},
      {"a second ago", now.addSeconds(-1), "Expired"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(expiryLabel(c.expiry, now), QLatin1String(c.expected));
  }
}

TEST_F(ShareDialogTest, ProjectAndDocumentDialogsMakeTheirLinksAndListEveryLink) {
  ShareDialog* project = open(std::nullopt);
  EXPECT_EQ(project->titleLabel()->text(), "Share Project");
  // Any label will do here: with no links stored, the first one found in the section is the
  // empty-list message.
  auto* empty = project->linksSection()->findChild<QLabel*>();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->text(), "No share links yet. Create one above.");
  EXPECT_TRUE(project->viewOnlyButton()->isChecked());
  EXPECT_EQ(project->expiryBox()->currentText(), "Never");
  EXPECT_TRUE(tellwick::testing::combosTakeTheFieldLook(project));
  // Before any link is made: where a link opens, in plain words.
  auto* note = project->findChild<QLabel*>(QStringLiteral("shareOwnDevicesNote"));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->text(), "A link opens only in Tellwick on your own devices that sync this project. It is not a web "
                          "page others can open.");
  EXPECT_EQ(note->textFormat(), Qt::PlainText);
  // Every text tells who opens a link as it is: nobody but the writer's own devices.
  for (const QLabel* label : project->findChildren<QLabel*>()) {
    // The first letter is left out so that the search catches the word both capitalised and in
    // lower case.
    EXPECT_FALSE(label->text().contains(QLatin1String("ecipient"))) << label->text().toStdString();
  }
  QTest::mouseClick(project->createButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_FALSE(stored().front().documentId);
  EXPECT_FALSE(stored().front().expiresAt);
  EXPECT_EQ(stored().front().permission, SharePermission::readOnly);
  QTest::mouseClick(project->closeButton(), Qt::LeftButton);
  settle();

  ShareDialog* document = open(QStringLiteral("d1"));
  EXPECT_EQ(document->titleLabel()->text(), "Share Document");
  QTest::mouseClick(document->viewCommentButton(), Qt::LeftButton);
  EXPECT_FALSE(document->viewOnlyButton()->isChecked());
  document->expiryBox()->setCurrentIndex(0);  // "7 days"
  // The expiry counts from the press, not from the opening.
  now = now.addSeconds(90);
  QTest::mouseClick(document->createButton(), Qt::LeftButton);
  settle();
  const auto links = stored();
  // The project's link from the first half is still stored, so there are two. The newer one comes
  // first: it was made at 9:31:30, the other at 9:30:00.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links.front().documentId, "d1");
  EXPECT_EQ(links.front().permission, SharePermission::readComment);
  // `now` already includes the 90 seconds, so this is 8 March 9:31:30. A dialog that took the time
  // when it opened would give 9:30:00 and fail.
  EXPECT_EQ(links.front().expiresAt, now.addSeconds(604800));
  // A dialog opened for one document lists the project-wide link too.
  EXPECT_EQ(tiles(document).size(), 2u);
  // The choices stay as they were.
  EXPECT_TRUE(document->viewCommentButton()->isChecked());
  EXPECT_EQ(document->expiryBox()->currentText(), "7 days");
}

TEST_F(ShareDialogTest, TheNewLinkIsTintedUntilTheWatchDeliversAndCopiesItsAddress) {
  ShareDialog* dialog = open(std::nullopt);
  // The spy must be in place before createLink(), because the count is checked without running the
  // event loop: the first list has to be shown within the call itself.
  QSignalSpy shown(dialog, &ShareDialog::linksShown);
  dialog->createLink();
  ASSERT_GE(shown.count(), 1);
  // The create handler's own list comes before the watch's.
  QWidget* fresh = tinted(dialog);
  ASSERT_TRUE(fresh);
  // The token is copied out now because the tile may be replaced while the wait below handles
  // events.
  const QString token = fresh->property("token").toString();
  // The tint going away while one tile remains is the sign that the watch's list has taken over
  // from the one the create handler showed.
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::processEvents();
    return tiles(dialog).size() == 1 && !tinted(dialog);
  }));

  QWidget* tile = tiles(dialog).front();
  EXPECT_EQ(textOf(tile, "expiryLabel"), "No expiry");
  EXPECT_EQ(textOf(tile, "permissionBadge"), "View only");
  auto* copy = tile->findChild<QToolButton*>(QStringLiteral("copyLink"));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->toolTip(), "Copy link");
  QTest::mouseClick(copy, Qt::LeftButton);
  settle();
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(shareOrigin()) + "/shared/" + token);
  std::vector<QString> bars;
  for (AppSnackBar* bar : window->findChildren<AppSnackBar*>()) bars.push_back(bar->text());
  EXPECT_THAT(bars, ::testing::Contains(QStringLiteral("Link copied to clipboard")));
}

TEST_F(ShareDialogTest, RevokingAsksThenShowsTheSpinnerAndTheRevokedTile) {
  ASSERT_TRUE(repository->createLink("p", "d1", SharePermission::readComment, now.addSeconds(23 * 3600)).ok());
  ShareDialog* dialog = open(std::nullopt);
  ASSERT_EQ(tiles(dialog).size(), 1u);
  EXPECT_EQ(textOf(tiles(dialog).front(), "expiryLabel"), "Expires in 23h");
  EXPECT_EQ(textOf(tiles(dialog).front(), "permissionBadge"), "View + Comment");

  // Looks the question up afresh on each call and skips hidden ones, since a dismissed question
  // may still be a child of the window when the next one opens.
  const auto question = [&]() -> QDialog* {
    for (QDialog* d : window->findChildren<QDialog*>(QStringLiteral("revokeQuestion"))) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  };
  const auto button = [&](QDialog* d, const char* text) -> QPushButton* {
    for (QPushButton* b : d->findChildren<QPushButton*>()) {
      if (b->text() == QLatin1String(text)) return b;
    }
    return nullptr;
  };
  // A failed ASSERT inside a lambda leaves only the lambda, so each caller goes on to check that
  // the question really appeared.
  const auto pressRevoke = [&] {
    auto* revoke = tiles(dialog).front()->findChild<QPushButton*>(QStringLiteral("revokeLink"));
    ASSERT_TRUE(revoke);
    QTest::mouseClick(revoke, Qt::LeftButton);
    settle();
  };
  pressRevoke();
  ASSERT_TRUE(question());
  std::vector<QString> texts;
  for (QLabel* l : question()->findChildren<QLabel*>()) texts.push_back(l->text());
  EXPECT_THAT(texts, ::testing::IsSupersetOf({QStringLiteral("Revoke Link?"),
                                              QStringLiteral("Anyone with this link will no longer be able to access "
                                                             "the shared content. This cannot be undone.")}));
  QTest::mouseClick(button(question(), "Cancel"), Qt::LeftButton);
  settle();
  EXPECT_FALSE(stored().front().isRevoked);

  pressRevoke();
  bool sawSpinner = false;
  // The spinner may be gone again by the time settle() returns, so its presence is sampled at each
  // linksShown signal. The connection is made before "Revoke" is pressed, or the loading state
  // could be missed.
  QObject::connect(dialog, &ShareDialog::linksShown, dialog, [&] {
    if (dialog->linksSection()->findChild<LoadingSpinner*>(QStringLiteral("shareLinksLoading"))) sawSpinner = true;
  });
  ASSERT_TRUE(question());
  ASSERT_TRUE(button(question(), "Revoke"));
  QTest::mouseClick(button(question(), "Revoke"), Qt::LeftButton);
  settle();
  EXPECT_TRUE(stored().front().isRevoked);
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::processEvents();
    return tiles(dialog).size() == 1 && textOf(tiles(dialog).front(), "linkStateMark") == "Revoked";
  }));
  EXPECT_TRUE(sawSpinner);
  EXPECT_TRUE(stored().front().isRevoked);
  // A revoked link can be neither copied nor revoked again, so its tile carries neither button.
  EXPECT_FALSE(tiles(dialog).front()->findChild<QToolButton*>(QStringLiteral("copyLink")));
  EXPECT_FALSE(tiles(dialog).front()->findChild<QPushButton*>(QStringLiteral("revokeLink")));
}

TEST_F(ShareDialogTest, AnExpiredLinkIsMarkedAndEscapeCloses) {
  // The repository accepts an expiry that has already passed, which gives an expired link without
  // moving the clock.
  ASSERT_TRUE(repository->createLink("p", std::nullopt, SharePermission::readOnly, now.addSeconds(-1)).ok());
  // QPointer turns null if closing deletes the dialog, so the last check can accept either
  // outcome, deleted or merely hidden.
  QPointer<ShareDialog> dialog(open(std::nullopt));
  ASSERT_EQ(tiles(dialog).size(), 1u);
  EXPECT_EQ(textOf(tiles(dialog).front(), "linkStateMark"), "Expired");
  EXPECT_EQ(textOf(tiles(dialog).front(), "expiryLabel"), "Expired");
  EXPECT_FALSE(tiles(dialog).front()->findChild<QToolButton*>(QStringLiteral("copyLink")));
  QTest::keyClick(dialog, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(!dialog || !dialog->isVisible());
}

TEST_F(ShareDialogTest, PicturesInTheLightAndTheDarkLook) {
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  auto chapter = repository->createLink("p", "chapter-1", SharePermission::readComment, now.addSeconds(7 * 86400));
  // The clock moves on so that the two links are not made at the same moment.
  now = now.addSeconds(60);
  auto revoked = repository->createLink("p", std::nullopt, SharePermission::readOnly, std::nullopt);
  ASSERT_TRUE(chapter.ok() && revoked.ok());
  ASSERT_TRUE(repository->revokeLink(revoked.value().id).ok());
  for (const auto& [mode, look] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(mode);
    applyTheme(*qApp, look);
    QPointer<ShareDialog> dialog(open(QStringLiteral("chapter-1"), look));
    ASSERT_EQ(tiles(dialog).size(), 2u);
    const QImage picture = window->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // Without a folder the dialog is still opened and rendered in both looks; only the saving is
    // skipped.
    if (!dir.isEmpty()) {
      EXPECT_TRUE(picture.save(QDir(dir).filePath(QStringLiteral("share-dialog-view-%1.png").arg(QLatin1String(mode)))));
    }
    // The dialog is closed before the next round, so the light one cannot appear in the dark
    // picture.
    dialog->reject();
    settle();
  }
  // The theme was applied to the whole application, so the light look is put back for the tests
  // that run after this one.
  applyTheme(*qApp, AppTheme::lightTheme());
}

}  // namespace
}  // namespace tellwick::collaboration
