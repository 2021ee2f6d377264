/*
 * Checks commenting by outside readers, from the entered name to the stored row, the upload queue
 * and the author's own panel. The widgets write through a CommentsCubit and its repository, and
 * the tests read the result back from the repository or by SQL instead of trusting the screen. The
 * commenter's name lives in a preference store and decides whether a widget opens with the name
 * step or the comment field, so a test sets it before creating the widget. Widgets have to be gone
 * before their cubit is closed, and the cubit before its database.
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/table_test_support.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/theme/app_theme.h"
#include "core/widgets/modal_layer.h"
#include "features/collaboration/data/share_repository.h"
#include "features/collaboration/presentation/screens/shared_viewer_screen.h"
#include "features/collaboration/presentation/widgets/external_comment_ui.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/comments/data/comment_repository.h"
#include "features/comments/presentation/comments_panel.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::collaboration {
namespace {

using tellwick::testing::waitUntil;

// `now` is passed in, so results do not depend on the clock. Units are rounded down: 90 s gives
// 1m, and 5 h 10 s gives 5h. A time in the future reads as "Just now", and eight days before 20
// March falls back to month/day, 3/12.
TEST(OutsideCommentTime, ReadsTheAgeInWholeUnits) {
  const DateTime now = DateTime::local(2024, 3, 20, 12);
  struct Case {
    const char* name;
    DateTime created;
    const char* expected;
  } cases[] = {
      {"30 s", now.addSeconds(-30), "Just now"},
      {"in the future", now.addSeconds(90), "Just now"},
      {"90 s", now.addSeconds(-90), "1m ago"},
      {"5 h", now.addSeconds(-5 * 3600 - 10), "5h ago"},
      {"3 d", now.addDays(-3), "3d ago"},
      {"8 d", now.addDays(-8), "3/12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(relativeCommentTime(c.created, now), QLatin1String(c.expected));
  }
}

// Supplies a database with a comments table, a cubit already loading document "d1" and an empty
// preference store. The widget is not created here, so a test can store a name first.
class ExternalCommentTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    createTable(db().comments());
    repository = std::make_shared<comments::CommentRepositoryImpl>(db(), 20);
    cubit = std::make_shared<comments::CommentsCubit>(repository);
    cubit->loadComments("d1");
    preferences = std::make_shared<InMemoryPreferenceStore>();
  }
  // The order matters: the widget goes first, and deletions it deferred are carried out while the
  // cubit and the database still exist. Only then are those two closed.
  void TearDown() override {
    ui.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    cubit->close();
    DatabaseTest::TearDown();
  }
  // Whether the name step or the comment field appears depends on the preferences at this moment.
  // Events are processed once so that the layout and queued work are done before a test clicks
  // anything.
  ExternalCommentUI& open() {
    ui = std::make_unique<ExternalCommentUI>("d1", cubit, preferences, AppTheme::lightTheme());
    ui->resize(360, 600);
    ui->show();
    QCoreApplication::processEvents();
    return *ui;
  }
  // Reads the repository, not the widget. A failed read is recorded as a test failure and gives an
  // empty list, so callers must check the size before using front().
  std::vector<comments::CommentEntity> stored() {
    auto rows = repository->getCommentsForDocument("d1");
    EXPECT_TRUE(rows.ok());
    return rows.ok() ? rows.value() : std::vector<comments::CommentEntity>{};
  }
  // Finds labels by object name. Labels waiting for deferred deletion are still children and are
  // counted, which is why the caller flushes those deletions before comparing.
  std::vector<QString> authors() const {
    std::vector<QString> out;
    for (QLabel* l : ui->findChildren<QLabel*>(QStringLiteral("commentAuthor"))) out.push_back(l->text());
    return out;
  }

  std::shared_ptr<comments::CommentRepositoryImpl> repository;
  std::shared_ptr<comments::CommentsCubit> cubit;
  std::shared_ptr<InMemoryPreferenceStore> preferences;
  std::unique_ptr<ExternalCommentUI> ui;
};

TEST_F(ExternalCommentTest, ANameIsRequiredTrimmedAndStored) {
  ExternalCommentUI& area = open();
  ASSERT_TRUE(area.nameField());
  // A link opens only on the writer's own devices: no promise to strangers.
  for (const QLabel* label : area.findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(QLatin1String("No account required"))) << label->text().toStdString();
    // The first letter is left out so that both "Recipient" and "recipient" are caught.
    EXPECT_FALSE(label->text().contains(QLatin1String("ecipient"))) << label->text().toStdString();
  }
  // Spaces are trimmed away before the check, so this counts as no name: the error shows and
  // displayName() stays unset.
  area.nameField()->setText(QStringLiteral("   "));
  QTest::mouseClick(area.startButton(), Qt::LeftButton);
  EXPECT_TRUE(area.nameError()->isVisible());
  EXPECT_EQ(area.nameError()->text(), "Name is required");
  EXPECT_FALSE(area.displayName());
  area.nameField()->setText(QStringLiteral(" Jo "));
  // Return in the field does the same as the start button. " Jo " is stored as "Jo", and the
  // comment field takes over from the name step.
  QTest::keyClick(area.nameField(), Qt::Key_Return);
  EXPECT_EQ(area.displayName(), "Jo");
  EXPECT_EQ(preferences->getString(kCommenterNameKey).value(), "Jo");
  ASSERT_TRUE(area.commentField());
}

TEST_F(ExternalCommentTest, CommentsAreStoredAsOutsideOnesAndKeepTheirAuthor) {
  // With a name already stored the widget skips the name step, so commentField() exists right
  // after opening.
  ASSERT_TRUE(preferences->setString(kCommenterNameKey, "Jo").ok());
  ExternalCommentUI& area = open();
  ASSERT_TRUE(area.commentField());
  EXPECT_EQ(area.sendButton()->toolTip(), "Send comment");
  EXPECT_GE(area.sendButton()->minimumWidth(), 40);

  // Only spaces: nothing is sent and the field keeps its text.
  area.commentField()->setPlainText(QStringLiteral("   "));
  QTest::mouseClick(area.sendButton(), Qt::LeftButton);
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(area.commentField()->toPlainText(), "   ");

  // The stored body is trimmed, and the field is emptied after a successful send, unlike after the
  // refused one above.
  area.commentField()->setPlainText(QStringLiteral(" Lovely opening. "));
  QTest::mouseClick(area.sendButton(), Qt::LeftButton);
  ASSERT_EQ(stored().size(), 1u);
  const comments::CommentEntity first = stored().front();
  EXPECT_EQ(first.body, "Lovely opening.");
  EXPECT_EQ(first.authorName, "Jo");
  EXPECT_TRUE(first.isExternal);
  // An outside comment belongs to the whole document, so both ends of its anchor are 0.
  EXPECT_EQ(first.anchorStartOffset, 0);
  EXPECT_EQ(first.anchorEndOffset, 0);
  EXPECT_TRUE(area.commentField()->toPlainText().isEmpty());
  const auto projects = connection().select("SELECT project_id FROM comments");
  ASSERT_TRUE(projects.ok());
  // Read by SQL to see the column itself: it has to be NULL, not an empty text.
  EXPECT_TRUE(projects.value().front()["project_id"].isNull());

  // "Change name" forgets the name in memory only; earlier comments keep theirs.
  QTest::mouseClick(area.changeNameButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_TRUE(area.nameField());
  // The stored preference survives "Change name"; the name step is back only because the widget
  // has dropped its own copy.
  EXPECT_EQ(preferences->getString(kCommenterNameKey).value(), "Jo");
  area.nameField()->setText(QStringLiteral("Sam"));
  QTest::mouseClick(area.startButton(), Qt::LeftButton);
  area.commentField()->setPlainText(QStringLiteral("Second"));
  QTest::mouseClick(area.sendButton(), Qt::LeftButton);
  ASSERT_EQ(stored().size(), 2u);
  std::vector<std::string> stores;
  for (const auto& c : stored()) stores.push_back(c.authorName);
  // Each comment carries the name used when it was sent, so the change to Sam leaves Jo's comment
  // alone. The order of the rows is not part of the check.
  EXPECT_THAT(stores, ::testing::UnorderedElementsAre("Jo", "Sam"));
  // The list follows the state holder.
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return authors().size() == 2;
  }));
  EXPECT_THAT(authors(), ::testing::UnorderedElementsAre("Jo", "Sam"));
}

TEST_F(ExternalCommentTest, ASelectionIsQuotedWholeUnderTheStoredName) {
  // Without a selection the body is the comment alone, with no quote marks or blank line in front.
  EXPECT_EQ(quotedCommentBody("", "Just this"), "Just this");
  ASSERT_TRUE(preferences->setString(kCommenterNameKey, "Jo").ok());
  QWidget window;
  window.resize(900, 700);
  window.show();
  // 250 characters exceed the 200 that the dialog previews. The label is cut and gets "...", while
  // the stored body further down must hold all 250.
  const QString selection = QString(250, QLatin1Char('a'));
  showAddCommentFromSelection(&window, selection, "d1", cubit, preferences, AppTheme::lightTheme());
  QCoreApplication::processEvents();
  auto* dialog = window.findChild<QDialog*>(QStringLiteral("addCommentDialog"));
  ASSERT_TRUE(dialog);
  auto* quote = dialog->findChild<QLabel*>(QStringLiteral("quotedPassage"));
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->text(), QString(200, QLatin1Char('a')) + "...");
  EXPECT_FALSE(dialog->findChild<QLineEdit*>());  // a name is stored
  QPushButton* add = nullptr;
  // The button has no object name to search for here, so it is found by its text; changing the
  // caption breaks this lookup.
  for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
    if (b->text() == QLatin1String("Add comment")) add = b;
  }
  ASSERT_TRUE(add);
  // An empty comment is refused.
  QTest::mouseClick(add, Qt::LeftButton);
  EXPECT_TRUE(stored().empty());
  dialog->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral(" Too long? "));
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_EQ(stored().size(), 1u);
  // The stored form is the quote marker and the whole selection in double quotes, a blank line,
  // then the trimmed comment.
  EXPECT_EQ(stored().front().body, "> \"" + selection.toStdString() + "\"\n\nToo long?");
  EXPECT_EQ(stored().front().authorName, "Jo");
  EXPECT_TRUE(stored().front().isExternal);
}

TEST_F(ExternalCommentTest, TheViewerShowsTheColumnFrom900Wide) {
  createTable(db().shareLinksTable());
  createTable(db().documentsTable());
  createTable(db().projectsTable());
  ASSERT_TRUE(db().documentsTable().insert(database::DocumentsTableCompanion::insert("d1", "p", "One")).ok());
  auto shares = std::make_shared<ShareRepository>(db());
  // The link has to permit comments, since the test expects the viewer to offer them.
  auto made = shares->createLink("p", "d1", SharePermission::readComment, std::nullopt);
  ASSERT_TRUE(made.ok());
  SharedViewerServices services;
  services.shares = shares;
  // The fixture owns the database, so the shared pointer gets a deleter that does nothing.
  // Otherwise releasing the services would delete an object they do not own.
  services.database = std::shared_ptr<database::AppDatabase>(&db(), [](database::AppDatabase*) {});
  services.theme = AppTheme::lightTheme();
  services.preferences = preferences;
  // Each call makes a new cubit, but all of them share the fixture's repository and so the same
  // stored comments.
  services.createCommentsCubit = [this] { return std::make_shared<comments::CommentsCubit>(repository); };
  SharedViewerScreen viewer(QString::fromStdString(made.value().token), services);
  viewer.resize(900, 700);
  viewer.show();
  // The spy is attached after show(), so the test relies on loaded being emitted later, from the
  // event loop that wait() runs.
  QSignalSpy loaded(&viewer, &SharedViewerScreen::loaded);
  ASSERT_TRUE(loaded.wait(2000));
  ASSERT_TRUE(viewer.comments());
  EXPECT_TRUE(viewer.comments()->isVisible());
  EXPECT_FALSE(viewer.commentsButton()->isVisible());
  // One pixel below the limit the column gives way to the button; at exactly 900 the column still
  // stands.
  viewer.resize(899, 700);
  QCoreApplication::processEvents();
  EXPECT_FALSE(viewer.comments()->isVisible());
  ASSERT_TRUE(viewer.commentsButton()->isVisible());
  EXPECT_EQ(viewer.commentsButton()->text(), "Comments");
  EXPECT_EQ(viewer.commentsButton()->toolTip(), "Open comments");

  // The sheet holds the same comments, from 60 % of the height, dragged between 30 % and 90 %.
  QTest::mouseClick(viewer.commentsButton(), Qt::LeftButton);
  ModalLayer* sheet = viewer.commentsSheet();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(viewer.comments()->isVisible());
  EXPECT_TRUE(sheet->isAncestorOf(viewer.comments()));
  EXPECT_EQ(sheet->panelGeometry().height(), 420);
  // QRect::bottom() is top + height - 1, so a panel touching the lower edge of a viewer 700 high
  // ends at 699.
  EXPECT_EQ(sheet->panelGeometry().bottom(), viewer.height() - 1);
  struct Drag {
    int toY;
    int height;
  };
  // The height is 700 minus the new top edge, held between 210 and 630. So 350 gives 350, 0 would
  // give 700 and stops at 630, 680 would give 20 and stops at 210, and 100 gives 600.
  for (const Drag& d : {Drag{350, 350}, Drag{0, 630}, Drag{680, 210}, Drag{100, 600}}) {
    viewer.dragCommentsSheetTo(d.toY);
    EXPECT_EQ(sheet->panelGeometry().height(), d.height) << d.toY;
  }
  // Dragging the handle itself moves the top edge with the pointer.
  QWidget* handle = nullptr;
  // The handle is found by its accessible name, which therefore has to stay in step with this
  // text.
  for (QWidget* w : sheet->findChildren<QWidget*>()) {
    if (w->accessibleName() == QLatin1String("Drag to resize")) handle = w;
  }
  ASSERT_TRUE(handle);
  const QPoint grip(handle->width() / 2, 5);
  // Measured before the drag, while the panel is 600 high and its top edge at 100. A handle
  // starting at that edge gives an expected height of 700 - 275 = 425, clear of both limits.
  const int handleTop = handle->mapTo(&viewer, QPoint(0, 0)).y();
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  // Built by hand so that it carries the left button as held during the move. The position is
  // relative to the handle, 175 below the point where it was gripped.
  QMouseEvent move(QEvent::MouseMove, QPointF(grip.x(), grip.y() + 175), handle->mapToGlobal(QPointF(grip.x(), grip.y() + 175)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
  EXPECT_EQ(sheet->panelGeometry().height(), 700 - (handleTop + 175));

  // Closing it (Escape) puts the comments back into the column.
  QTest::keyClick(sheet, Qt::Key_Escape);
  QCoreApplication::processEvents();
  // Either state is accepted: the sheet may already be gone, or still exist but be finished.
  EXPECT_FALSE(viewer.commentsSheet() && !viewer.commentsSheet()->isFinished());
  // Carries out pending deletions before comments() is asked for, so the comments must have left
  // the sheet before it goes. The `sheet` pointer must not be used from here on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(viewer.comments());
  viewer.resize(1000, 700);
  QCoreApplication::processEvents();
  EXPECT_TRUE(viewer.comments()->isVisible());
  EXPECT_FALSE(viewer.commentsButton()->isVisible());
}

// Over the sync layer's own database: an outside comment is a local row that
// the upload queue carries like any other.
class OutsideCommentUploadTest : public tellwick::testing::TempDirTest {};

TEST_F(OutsideCommentUploadTest, AnOutsideCommentIsStoredAsExternalAndQueuedForUpload) {
  // This fixture does not share ExternalCommentTest's SetUp, so the fonts are registered here
  // before any widget exists.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  auto handle = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path(QStringLiteral("db")));
  ASSERT_TRUE(handle->initialize());
  // The database gets a plain pointer to the handle, so the handle must outlive it. Being declared
  // first, it is destroyed last.
  auto db = database::AppDatabase::powersync(handle->connection(), handle.get());
  ASSERT_TRUE(db->ensureOpen());
  // Empties the upload queue after opening, so the single entry expected later can come only from
  // the comment.
  ASSERT_TRUE(handle->connection().execute("DELETE FROM ps_crud"));
  auto repository = std::make_shared<comments::CommentRepositoryImpl>(*db, 20);
  auto cubit = std::make_shared<comments::CommentsCubit>(repository);
  cubit->loadComments("d1");
  auto preferences = std::make_shared<InMemoryPreferenceStore>();
  ASSERT_TRUE(preferences->setString(kCommenterNameKey, "Jo").ok());
  {
    // The inner block destroys the widget before the rows are read, and well before its cubit is
    // closed.
    ExternalCommentUI area("d1", cubit, preferences, AppTheme::lightTheme());
    area.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(area.commentField());
    area.commentField()->setPlainText(QStringLiteral("From outside"));
    QTest::mouseClick(area.sendButton(), Qt::LeftButton);
  }
  auto rows = handle->connection().select(
      "SELECT id, is_external, anchor_node_id, anchor_start_offset, anchor_end_offset, project_id, author_name "
      "FROM comments");
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows.value().size(), 1u);
  const auto& row = rows.value().front();
  // The same facts as in the plain database test, now read from the sync layer's tables: the
  // comment is marked external, has no project and names its author.
  EXPECT_EQ(row["is_external"].asInt(), 1);
  EXPECT_EQ(row["anchor_node_id"].asText(), "");
  EXPECT_EQ(row["anchor_start_offset"].asInt(), 0);
  EXPECT_EQ(row["anchor_end_offset"].asInt(), 0);
  EXPECT_TRUE(row["project_id"].isNull());
  EXPECT_EQ(row["author_name"].asText(), "Jo");
  auto queued = handle->connection().select("SELECT table_name, row_id, op FROM ps_crud");
  ASSERT_TRUE(queued.ok());
  ASSERT_EQ(queued.value().size(), 1u);
  EXPECT_EQ(queued.value().front()["table_name"].asText(), "comments");
  // The queue entry must point at the very row stored above; PUT is the operation for a newly
  // written row.
  EXPECT_EQ(queued.value().front()["row_id"].asText(), row["id"].asText());
  EXPECT_EQ(queued.value().front()["op"].asText(), "PUT");

  // The author's own comments panel over the same store lists it.
  auto authorsCubit = std::make_shared<comments::CommentsCubit>(repository);
  {
    comments::CommentsPanel panel(authorsCubit, "d1", "Author", {});
    panel.resize(360, 600);
    panel.show();
    authorsCubit->loadComments("d1");
    // Loading reaches the panel through events, so the check waits until exactly one card has
    // appeared.
    ASSERT_TRUE(waitUntil([&] {
      QCoreApplication::processEvents();
      return panel.findChildren<comments::CommentCard*>().size() == 1;
    }));
    QStringList texts;
    for (QLabel* label : panel.findChildren<comments::CommentCard*>().front()->findChildren<QLabel*>()) {
      texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("From outside"))) << texts.join(QLatin1Char('|')).toStdString();
    // text() returns a label's source, so the bold tags around the name are part of the expected
    // string.
    EXPECT_TRUE(texts.contains(QStringLiteral("<b>Jo</b>"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("External"))) << texts.join(QLatin1Char('|')).toStdString();
  }
  // The panel is already destroyed here, and the database still exists while both cubits close.
  authorsCubit->close();
  cubit->close();
}

}  // namespace
}  // namespace tellwick::collaboration
