// The shell's notifications over a real library: the bell, the list, the
// read flags and where a tapped notification leads.

#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTextLayout>

#include "core/database/tables/notifications_table.h"
#include "core/theme/current_theme.h"
#include "features/notifications/bloc/notifications_cubit.h"
#include "features/notifications/data/notification_repository.h"
#include "features/notifications/presentation/notification_bell.h"
#include "features/notifications/presentation/notification_list.h"
#include "core/widgets/modal_overlay.h"
#include "features/shell/presentation/project_top_bar.h"
#include "ui/project_shell/shell_test_support.h"

namespace tellwick::notifications {
namespace {

using tellwick::testing::waitUntil;

// The rows, the cubit and the signed-in shell all use this id. If they differed, the cubit would
// load nothing for the rows added here.
constexpr char kUser[] = "user-1";
// A fixed "now" the row times count back from.
const DateTime kNow = DateTime::utc(2026, 3, 20, 12, 0, 0);

// Puts a notification repository on the shell fixture's database. Tests usually add rows, call
// loadedCubit(), and then hang a bell, a list or a whole shell on the cubit it returns.
class NotificationsTest : public projects::testing::ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    repository_ = std::make_shared<NotificationRepository>(db());
  }
  // The window goes first, since its widgets may still use the cubit. The cubit is then closed and
  // released before the base fixture, whose database its repository reads, is torn down.
  void TearDown() override {
    window.reset();
    if (cubit_) cubit_->close();
    cubit_.reset();
    ShellUiTest::TearDown();
  }

  // By default the row is unread, belongs to kUser and is 30 seconds older than kNow. The insert
  // is checked with ASSERT, which leaves this helper but not the calling test, so later checks
  // still run after a failed insert.
  void addNotification(const std::string& id, const std::string& title, bool read = false,
                       std::optional<std::string> documentId = std::nullopt, const std::string& actor = "Ada",
                       const std::string& type = "externalComment", const std::string& user = kUser,
                       DateTime created = kNow.addSeconds(-30), const std::string& body = "A body") {
    database::NotificationsTableCompanion row;
    row.id = id;
    row.userId = user;
    row.type = type;
    row.title = title;
    row.body = body;
    if (documentId) row.documentId = *documentId;
    row.actorName = actor;
    row.isRead = read;
    row.createdAt = created;
    ASSERT_TRUE(db().notificationsTable().insert(row).ok());
  }

  // Returns once the first load has arrived, or after a recorded failure if it does not. Each call
  // replaces cubit_, and TearDown closes just the last one, so a test that calls this repeatedly
  // has to close the earlier cubits itself.
  std::shared_ptr<NotificationsCubit> loadedCubit() {
    cubit_ = std::make_shared<NotificationsCubit>(repository_);
    cubit_->loadForUser(kUser);
    EXPECT_TRUE(waitUntil([&] { return cubit_->state().status == NotificationsStatus::loaded; }));
    return cubit_;
  }

  // Reads the table directly and not the cubit's state, so it shows that a mark was really stored.
  bool isRead(const std::string& id) {
    return rawRow("SELECT is_read FROM notifications WHERE id = ?", {id})["is_read"].asInt() == 1;
  }

  // Sorting by is_folder puts plain documents ahead of folders, so a folder comes back only if the
  // project holds nothing else.
  std::string firstDocumentOf(const std::string& projectId) {
    return rawRow("SELECT id FROM documents WHERE project_id = ? ORDER BY is_folder LIMIT 1", {projectId})["id"].asText();
  }

  // The services the composition root hands a signed-in shell.
  projects::ShellServices signedInServices() {
    // Call loadedCubit() first: the callbacks copy cubit_ as it is now and use it without a null
    // check. Their copy keeps the cubit alive for as long as the shell holds them.
    projects::ShellServices s = services();
    s.currentUserId = [] { return std::optional<QString>(QString::fromLatin1(kUser)); };
    auto cubit = cubit_;
    s.unreadCount = [cubit] { return static_cast<int>(cubit->state().unreadCount); };
    s.notificationList = [cubit](std::function<void(const QString&)> onTap) -> QWidget* {
      return new NotificationList(cubit, [onTap](const NotificationEntity& n) {
        // A notification without a document reaches the shell as an empty id.
        onTap(n.documentId ? QString::fromStdString(*n.documentId) : QString());
      }, currentAppTheme(), [] { return kNow; });
    };
    s.documentProject = [this](const QString& documentId) -> std::optional<QString> {
      auto row = connection().selectOne("SELECT project_id FROM documents WHERE id = ?", {documentId.toStdString()});
      // A failed query and a document that is not in the library both give nullopt, so the shell
      // sees a single "not here" answer.
      if (!row || !row.value()) return std::nullopt;
      return QString::fromStdString((*row.value())["project_id"].asText());
    };
    return s;
  }

  std::shared_ptr<NotificationRepository> repository_;
  std::shared_ptr<NotificationsCubit> cubit_;
};

// The bell caps its badge, so 150 unread shows "99+" there, while its tooltip and the list's
// header give the full 150. With nothing unread, the header badge and the mark-all button are both
// hidden.
TEST_F(NotificationsTest, TheBellAndTheHeaderFollowTheUnreadCount) {
  struct Case {
    int unread;
    const char* icon;
    const char* tooltip;
    const char* badge;  // the bell's; empty: none
  };
  const Case cases[] = {
      {0, "notifications_none", "Notifications", ""},
      {1, "notifications_active", "1 unread notification", "1"},
      {150, "notifications_active", "150 unread notifications", "99+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unread);
    // The cases share one database, so rows from the case before would be added to this one's
    // count.
    ASSERT_TRUE(connection().execute("DELETE FROM notifications").ok());
    for (int i = 0; i < c.unread; ++i) addNotification("n" + std::to_string(i), "Comment " + std::to_string(i));
    // One read row is always present. It must not raise the unread count but must be listed, hence
    // the unread + 1 rows expected below.
    addNotification("read", "Seen before", true);
    auto cubit = loadedCubit();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().unreadCount == c.unread; }));
    NotificationBell bell(currentAppTheme());
    bell.follow(cubit);
    EXPECT_EQ(bell.iconName(), QString::fromLatin1(c.icon));
    EXPECT_EQ(bell.toolTip(), QString::fromLatin1(c.tooltip));
    EXPECT_EQ(notificationBadgeText(bell.unreadCount()), QString::fromLatin1(c.badge));
    EXPECT_EQ(bell.badgeCount() > 0, c.unread > 0);
    NotificationList list(cubit, {}, currentAppTheme(), [] { return kNow; });
    list.show();
    EXPECT_EQ(list.markAllReadButton()->isVisibleTo(&list), c.unread > 0);
    EXPECT_EQ(list.headerBadge()->isVisibleTo(&list), c.unread > 0);
    // The header counts without the bell's limit.
    if (c.unread > 0) {
      EXPECT_EQ(list.headerBadge()->text(), QString::number(c.unread));
    }
    EXPECT_EQ(list.model()->rowCount(), c.unread + 1);
    // The next round puts a new cubit in cubit_, after which TearDown can no longer reach this
    // one.
    cubit->close();
  }
}

TEST_F(NotificationsTest, MarkAllReadIsTheLoadedUsersOnlyAndNothingBeforeALoad) {
  addNotification("mine-1", "One");
  addNotification("mine-2", "Two");
  addNotification("theirs", "Someone else's", false, std::nullopt, "Bo", "externalComment", "user-2");
  NotificationsCubit idle(repository_);
  // This cubit has not loaded a user, so it has no one to mark for and must leave the table alone.
  idle.markAllAsRead();
  EXPECT_FALSE(isRead("mine-1"));
  auto cubit = loadedCubit();
  ASSERT_TRUE(waitUntil([&] { return cubit->state().unreadCount == 2; }));
  NotificationList list(cubit, {}, currentAppTheme(), [] { return kNow; });
  list.show();
  QTest::mouseClick(list.markAllReadButton(), Qt::LeftButton);
  // The button's effect comes back through the cubit's state, so the count is waited for before
  // the table is read. The row of "user-2" must still be unread afterwards.
  EXPECT_TRUE(waitUntil([&] { return cubit->state().unreadCount == 0; }));
  EXPECT_TRUE(isRead("mine-1"));
  EXPECT_TRUE(isRead("mine-2"));
  EXPECT_FALSE(isRead("theirs"));
  EXPECT_TRUE(waitUntil([&] { return !list.markAllReadButton()->isVisibleTo(&list); }));
}

// The three rows cover awkward content: markup in a title, no actor name, a lower-case name, an
// unknown type and a date far ahead. Sorted newest first they are "future", "html" (30 seconds
// old) and "lower" (120 seconds old).
TEST_F(NotificationsTest, RowsShowTheirTextsPlainlyWhateverTheyHold) {
  addNotification("html", "<b>x</b><img src=\"http://127.0.0.1:1/a.png\">", false, std::nullopt, "");
  addNotification("lower", "Plain", true, std::nullopt, "zoë", "a-type-nobody-knows", kUser, kNow.addSeconds(-120));
  addNotification("future", "Later", true, std::nullopt, "Ann", "reply", kUser, DateTime::utc(9999, 12, 31));
  auto cubit = loadedCubit();
  const auto& all = cubit->state().notifications;
  ASSERT_EQ(all.size(), 3u);
  // Newest first: the far-future row leads.
  EXPECT_EQ(all[0].id, "future");
  EXPECT_EQ(all[0].type, NotificationType::reply);
  // Index 2 is "lower", whose stored type is unknown; it is read as an external comment and not
  // dropped.
  EXPECT_EQ(all[2].type, NotificationType::externalComment);
  NotificationList list(cubit, {}, currentAppTheme(), [] { return kNow; });
  const NotificationListModel* model = list.model();
  // An id that is not found gives an invalid index, whose data is empty, so the comparison fails
  // without a crash.
  const auto row = [&](const char* id) {
    for (int i = 0; i < model->rowCount(); ++i) {
      if (model->notifications()[static_cast<std::size_t>(i)].id == id) return model->index(i);
    }
    return QModelIndex();
  };
  // The title comes back wrapped in U+2068 and U+2069, which isolate its writing direction from
  // the text around it. The markup inside stays literal.
  EXPECT_EQ(row("html").data(Qt::DisplayRole).toString(),
            QChar(0x2068) + QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:1/a.png\">") + QChar(0x2069));
  EXPECT_EQ(row("html").data(NotificationListModel::AvatarRole).toString(), QStringLiteral("?"));
  EXPECT_EQ(row("lower").data(NotificationListModel::AvatarRole).toString(), QStringLiteral("Z"));
  // A time after "now" shows as "Now" and not as a negative age; 120 seconds back shows as "2m".
  EXPECT_EQ(row("future").data(NotificationListModel::TimestampRole).toString(), QStringLiteral("Now"));
  EXPECT_EQ(row("lower").data(NotificationListModel::TimestampRole).toString(), QStringLiteral("2m"));
  // The rows are painted, never handed to a rich-text label.
  for (const QLabel* label : list.findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains(QStringLiteral("<b>")));
}

// Each character of a laid-out text at or right of the one before: drawn in the
// order it was written (the outer isolate's marks take no room).
bool drawnInOrder(const QString& shown) {
  QTextLayout layout(shown, QFont());
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // Only the first line is measured, so it is made wide enough for the whole text to fit without
  // wrapping.
  line.setLineWidth(100000);
  layout.endLayout();
  // Starts below zero so that the first position, at x = 0, passes.
  qreal last = -1;
  for (int i = 0; i <= shown.size(); ++i) {
    const qreal x = line.cursorToX(i);
    // Equal positions are allowed because control characters take no room, and the 0.01 absorbs
    // rounding. A run drawn right to left makes x shrink from one character to the next and fails
    // here.
    if (x + 0.01 < last) return false;
    last = x;
  }
  return true;
}

// Titles, bodies and names come from other people: a bidi override or isolate
// in them reverses nothing, and a name that starts with one still has its initial.
TEST_F(NotificationsTest, BidiControlsInRowsAreShownAsTheSameCharactersInOrder) {
  struct Case {
    const char* name;
    QString text;
    QString visible;  // what stays, in order
    QString initial;
  };
  // These are Unicode's direction controls: rlo and lro force a direction and rle embeds one, each
  // ended by pdf; rli and fsi open an isolate that pdi closes.
  const QChar rlo(0x202E), lro(0x202D), rle(0x202B), pdf(0x202C), rli(0x2067), fsi(0x2068), pdi(0x2069);
  // The visible text is the input without its controls, blanks kept. The initial skips blanks and
  // controls and is upper-cased, so "  mixed end" gives "M".
  const std::vector<Case> cases = {
      {"a right-to-left override", rlo + QStringLiteral("Rin commented"), QStringLiteral("Rin commented"), QStringLiteral("R")},
      {"an override left open mid-text", QStringLiteral("Jo ") + rlo + QStringLiteral("replied here"),
       QStringLiteral("Jo replied here"), QStringLiteral("J")},
      {"an embedding and its pop", rle + QStringLiteral("Sam") + pdf + QStringLiteral(" wrote"), QStringLiteral("Sam wrote"),
       QStringLiteral("S")},
      {"an isolate never closed", rli + QStringLiteral("Ann said"), QStringLiteral("Ann said"), QStringLiteral("A")},
      {"every kind at once", QString(lro) + fsi + pdi + rlo + QStringLiteral("  mixed ") + rlo + QStringLiteral("end"),
       QStringLiteral("  mixed end"), QStringLiteral("M")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string text = cases[i].text.toStdString();
    // The same text serves as title, actor name and body, so one row tests all three. The rows are
    // a second apart, which gives them a definite order.
    addNotification("b" + std::to_string(i), text, false, std::nullopt, text, "externalComment", kUser,
                    kNow.addSeconds(-30 - static_cast<int>(i)), text);
  }
  auto cubit = loadedCubit();
  NotificationList list(cubit, {}, currentAppTheme(), [] { return kNow; });
  const NotificationListModel* model = list.model();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    QModelIndex index;
    // The row is found by its id, so the check does not depend on how the list is sorted.
    for (int r = 0; r < model->rowCount(); ++r) {
      if (model->notifications()[static_cast<std::size_t>(r)].id == "b" + std::to_string(i)) index = model->index(r);
    }
    ASSERT_TRUE(index.isValid());
    for (const int role : {int(Qt::DisplayRole), int(NotificationListModel::BodyRole)}) {
      const QString shown = index.data(role).toString();
      // Exactly one isolating pair surrounds the text, and the model adds it. In the last case the
      // input brings its own fsi and pdi, and those must be gone.
      EXPECT_EQ(shown, fsi + c.visible + pdi);
      EXPECT_TRUE(drawnInOrder(shown)) << shown.toStdString();
    }
    EXPECT_EQ(index.data(NotificationListModel::AvatarRole).toString(), c.initial);
    // The text for screen readers has no isolating marks. It is a read-state prefix, then title
    // and body joined by a full stop.
    EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Unread: ") + c.visible + ". " + c.visible);
  }
  // The check itself: the override as it came is drawn out of order.
  EXPECT_FALSE(drawnInOrder(rlo + QStringLiteral("Rin commented")));
}

// A store whose every step fails as its flag says.
class FailingRepository final : public NotificationRepository {
 public:
  using NotificationRepository::NotificationRepository;
  // The flags are looked at on each call, so a test can load normally first and switch a failure
  // on afterwards.
  bool failList = false;
  bool failMarks = false;
  StreamController<std::vector<NotificationEntity>> list;
  // The stream is chosen when the watch starts. Setting failList does nothing to a watch already
  // running; the cubit has to load again to get the stream that a test can push an error into.
  Stream<std::vector<NotificationEntity>> watchNotifications(const std::string& userId) override {
    return failList ? list.stream() : NotificationRepository::watchNotifications(userId);
  }
  Result<void, database::DatabaseError> markAsRead(const std::string& id) override {
    // Returns before the base class is reached, so a failed mark leaves the stored row unread.
    if (failMarks) return fail(database::DatabaseError(sql::SqlError{1, 1, "disk I/O error", 0}));
    return NotificationRepository::markAsRead(id);
  }
  Result<void, database::DatabaseError> markAllAsRead(const std::string& userId) override {
    if (failMarks) return fail(database::DatabaseError(sql::SqlError{1, 1, "disk I/O error", 0}));
    return NotificationRepository::markAllAsRead(userId);
  }
};

// Three failures are provoked in turn: marking one, marking all and loading. Each must put its own
// message in the state, and the rows loaded before must stay listed after the failed marks.
TEST_F(NotificationsTest, EachFailureHasItsTextAndTheListKeepsItsRows) {
  addNotification("kept", "Still listed");
  auto failing = std::make_shared<FailingRepository>(db());
  NotificationsCubit cubit(failing);
  cubit.loadForUser(kUser);
  ASSERT_TRUE(waitUntil([&] { return cubit.state().status == NotificationsStatus::loaded; }));
  // Set after the load, so the list holds a row when marking starts to fail.
  failing->failMarks = true;
  cubit.markAsRead("kept");
  EXPECT_EQ(cubit.state().status, NotificationsStatus::error);
  EXPECT_EQ(cubit.state().errorMessage.value_or(""), kMarkAsReadFailed);
  cubit.markAllAsRead();
  EXPECT_EQ(cubit.state().errorMessage.value_or(""), kMarkAllAsReadFailed);
  // A failed mark neither empties the list nor changes the table.
  EXPECT_EQ(cubit.state().notifications.size(), 1u);
  EXPECT_FALSE(isRead("kept"));

  failing->failList = true;
  // The second load has to come before addError, since it is what moves the cubit over to the
  // controlled stream.
  cubit.loadForUser(kUser);
  failing->list.addError("the table is gone");
  EXPECT_TRUE(waitUntil([&] { return cubit.state().errorMessage.value_or("") == kLoadNotificationsFailed; }));
  EXPECT_EQ(cubit.state().status, NotificationsStatus::error);
  cubit.close();
}

// Ages are cut down to whole units, not rounded: 23 hours 59 minutes shows "23h", and 6 days 23
// hours shows "6d". Eight days back is past the day count and shows the date, March 12 as "3/12".
// A future time shows "Now".
TEST(NotificationTimestampTest, CountsWholeUnitsBack) {
  const DateTime now = DateTime::utc(2026, 3, 20, 12, 0, 0);
  struct Case {
    DateTime created;
    const char* shown;
  };
  const Case cases[] = {
      {now.addSeconds(-59), "Now"},
      {now.addSeconds(-59 * 60), "59m"},
      {now.addSeconds(-(23 * 3600 + 59 * 60)), "23h"},
      {now.addSeconds(-(6 * 86400 + 23 * 3600)), "6d"},
      {now.addDays(-8), "3/12"},
      {now.addDays(400), "Now"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatNotificationTimestamp(c.created, now), QString::fromLatin1(c.shown)) << c.shown;
  }
}

TEST_F(NotificationsTest, TenThousandRowsLoadIntoOneList) {
  // One transaction around the inserts avoids a separate commit for each of the 10000 rows.
  ASSERT_TRUE(connection().execute("BEGIN").ok());
  // Even numbers are stored as read, so exactly half, 5000, remain unread.
  for (int i = 0; i < 10000; ++i) addNotification("bulk-" + std::to_string(i), "Row " + std::to_string(i), i % 2 == 0);
  ASSERT_TRUE(connection().execute("COMMIT").ok());
  auto cubit = loadedCubit();
  ASSERT_TRUE(waitUntil([&] { return cubit->state().unreadCount == 5000; }));
  NotificationList list(cubit, {}, currentAppTheme(), [] { return kNow; });
  // The model holds every row at once; the list is not cut to a first page.
  EXPECT_EQ(list.model()->rowCount(), 10000);
  NotificationBell bell(currentAppTheme());
  bell.follow(cubit);
  EXPECT_EQ(notificationBadgeText(bell.unreadCount()), QStringLiteral("99+"));
}

// The shell starts in one project while the notification points to a document in another. A tap
// must mark the row read and lead to that other project, or stay put if the document is not in the
// library.
TEST_F(NotificationsTest, ATapMarksTheRowReadAndOpensTheDocumentInItsOwnProject) {
  const std::string here = addProject("Here");
  const std::string there = addProject("There");
  const std::string document = firstDocumentOf(there);
  ASSERT_FALSE(document.empty());
  addNotification("elsewhere", "A comment in There", false, document);
  addNotification("missing", "A comment on a document this device lacks", false, std::string("no-such-document"));
  // Has to run before the shell is opened, because signedInServices() copies cubit_ when the route
  // is built.
  loadedCubit();
  const QString start = projects::projectBasePath(QString::fromStdString(here));
  // The shell as a signed-in writer gets it.
  configureRouter = [this](AppRouterOptions& options) {
    options.projectShell = [this](const router::RouterState& state, QWidget* navigator) -> QWidget* {
      return new projects::ProjectShellScreen(state.param(QStringLiteral("projectId")), navigator, signedInServices());
    };
  };
  open(start, 1000);

  QAbstractButton* bell = shell()->topBar()->notificationsButton();
  ASSERT_NE(bell, nullptr);
  EXPECT_TRUE(waitUntil([&] { return bell->toolTip() == QStringLiteral("2 unread notifications"); }));

  // Opens the list from the bell, finds the row by id and clicks it. The assertions leave this
  // lambda and not the test, so the waits after a call still run.
  const auto tapRow = [&](const char* id) {
    click(bell);
    auto* list = window->findChild<NotificationList*>();
    ASSERT_NE(list, nullptr);
    int at = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
      if (list->model()->notifications()[static_cast<std::size_t>(i)].id == id) at = i;
    }
    ASSERT_GE(at, 0);
    QListView* view = list->listView();
    const QRect rect = view->visualRect(list->model()->index(at));
    // Rows are painted by the view and are not widgets, so the click goes to the viewport at the
    // row's centre. visualRect is already in viewport coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    settle();
  };

  // A document this device lacks: only marked read, and the shell stays.
  const QString before = router().location();
  tapRow("missing");
  EXPECT_TRUE(waitUntil([&] { return isRead("missing"); }));
  // The sheet closed (it is deleted later).
  EXPECT_TRUE(waitUntil([&] {
    // A widget passed to deleteLater stays a child until its deferred delete event runs, so that
    // event is forced here. Without it, the next tapRow could find this old list in place of the
    // new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window->findChild<NotificationList*>() == nullptr;
  }));
  EXPECT_EQ(router().location(), before);

  tapRow("elsewhere");
  EXPECT_TRUE(waitUntil([&] { return isRead("elsewhere"); }));
  // Both ids must be in the location: the document's, and that of the project it belongs to, which
  // is not the one the shell started in.
  EXPECT_TRUE(waitUntil([&] {
    return router().location().contains(QString::fromStdString(there)) &&
           router().location().contains(QString::fromStdString(document));
  }));
  EXPECT_TRUE(waitUntil([&] { return cubit_->state().unreadCount == 0; }));
}

// Without a user id the bell is not created at all, so the top bar returns null and not a hidden
// button. The plain services() are used because no cubit has been loaded for signedInServices() to
// copy.
TEST_F(NotificationsTest, SignedOutTheShellHasNoBell) {
  const std::string id = addProject("Offline");
  configureRouter = [this](AppRouterOptions& options) {
    options.projectShell = [this](const router::RouterState& state, QWidget* navigator) -> QWidget* {
      projects::ShellServices s = services();
      s.currentUserId = [] { return std::optional<QString>(); };
      return new projects::ProjectShellScreen(state.param(QStringLiteral("projectId")), navigator, s);
    };
  };
  open(projects::projectBasePath(QString::fromStdString(id)), 1000);
  ASSERT_NE(shell(), nullptr);
  EXPECT_EQ(shell()->topBar()->notificationsButton(), nullptr);
}

}  // namespace
}  // namespace tellwick::notifications
