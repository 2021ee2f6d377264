/*
 * Drives the event editor as a writer would, through its fields, chips, swatches, calendar pickers
 * and prompts, and checks the result it hands back. open() shows the editor in a fresh window, and
 * its callback fills answered and answer, so a test arranges an EventEditArgs, opens, acts,
 * confirms and reads answer. Prompts and choosers sit in modal layers above the editor and are
 * reached through topDialog(). Calendar tests also go through a real repository and table, whose
 * results arrive later and are awaited with waitUntil().
 */
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "core/utils/responsive.h"
#include "core/database/tables/calendar_systems_table.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/modal_layer.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/domain/auth_user.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/calendar/presentation/widgets/structured_date_picker.h"
#include "features/timeline/presentation/widgets/event_edit_dialog.h"
#include "features/timeline/presentation/widgets/qob_timeline_section.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::timeline {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;

// Replaces the two answers the auth code asks for with a fixed signed-in user; the plain
// AuthService serves as the signed-out case.
class SignedInService final : public auth::AuthService {
 public:
  bool isBackendAvailable() const override { return true; }
  std::optional<auth::AuthUser> currentUser() const override { return auth::AuthUser{"user-42", "a@b.c"}; }
};

// Owns the window, the calendar repository and the last answer. The editor and its layers belong
// to the window, so the tests hold plain pointers to them.
class EventEditDialogTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    createTable(db().calendarSystemsTable());
    calendars = std::make_shared<calendar::CalendarRepository>(db());
  }
  // The editor's arguments hold a copy of the repository pointer, so the window goes first, then
  // the fixture's own reference, and the database they use goes last.
  void TearDown() override {
    window.reset();
    calendars.reset();
    DatabaseTest::TearDown();
  }

  // The smallest set of arguments the editor is opened with: a project, the repository and the
  // local user. Tests add events, options or calendars to the copy they get.
  EventEditArgs args() {
    EventEditArgs a;
    a.projectId = "p1";
    a.calendars = calendars;
    a.userId = [] { return std::string(auth::kLocalUserId); };
    return a;
  }
  // Replaces the window, which destroys the editor opened before, so pointers into the earlier one
  // must not be used afterwards. The answer is cleared after that, and nothing from the old editor
  // can be taken for the new one's.
  EventEditContent* open(EventEditArgs a, int width = 1000, int height = 800) {
    window = std::make_unique<QWidget>();
    window->resize(width, height);
    window->show();
    QApplication::setActiveWindow(window.get());
    answered = false;
    answer.reset();
    content = showEventEditDialog(window.get(), std::move(a), AppTheme::lightTheme(),
                                  [this](std::optional<EventEditResult> r) {
                                    answered = true;
                                    answer = std::move(r);
                                  });
    QApplication::processEvents();
    return content;
  }
  // The layer on top: a prompt over the editor comes last.
  ModalLayer* topLayer() const {
    ModalLayer* top = nullptr;
    for (ModalLayer* layer : window->findChildren<ModalLayer*>()) {
      if (layer->isVisible() && !layer->isFinished()) top = layer;
    }
    return top;
  }
  // Null when no layer is open, and also when the top layer's content is not a QDialog.
  QDialog* topDialog() const {
    ModalLayer* layer = topLayer();
    return layer ? qobject_cast<QDialog*>(layer->content()) : nullptr;
  }
  // Also matches the accessible name, because a button such as a preset row shows its words in
  // child labels and not in its own text.
  QPushButton* button(QWidget* in, const QString& text) const {
    for (QPushButton* b : in->findChildren<QPushButton*>()) {
      if (b->text() == text || b->accessibleName() == text) return b;
    }
    return nullptr;
  }
  QString lastSnack() const {
    const auto bars = window->findChildren<AppSnackBar*>();
    return bars.isEmpty() ? QString() : bars.last()->text();
  }
  // Types a name into the open "Create …" prompt and presses "Create".
  void answerPrompt(const QString& name) {
    QDialog* prompt = topDialog();
    // In a helper, ASSERT leaves just the helper; the calling test goes on with the failure
    // recorded.
    ASSERT_NE(prompt, nullptr);
    QTest::keyClicks(prompt->findChild<QLineEdit*>(), name);
    button(prompt, "Create")->click();
    QApplication::processEvents();
  }
  // A star after the text marks a selected chip, so one list comparison covers order, wording and
  // selection.
  std::vector<QString> chipLabels(const std::vector<ChoiceChip*>& chips) const {
    std::vector<QString> labels;
    for (ChoiceChip* chip : chips) labels.push_back(chip->text() + (chip->isSelected() ? "*" : ""));
    return labels;
  }
  // The condition goes into the SQL as it stands. A failed query gives -1, which can't equal a
  // count a test expects.
  int calendarRows(const std::string& where = "1=1") {
    auto row = connection().selectOne("SELECT COUNT(*) FROM calendar_systems WHERE " + where);
    return row.ok() && row.value() ? static_cast<int>(row.value()->at(0).asInt()) : -1;
  }

  std::shared_ptr<calendar::CalendarRepository> calendars;
  std::unique_ptr<QWidget> window;
  EventEditContent* content = nullptr;
  // Tells a cancelled editor, which answers with nothing, from one that has not answered yet.
  bool answered = false;
  std::optional<EventEditResult> answer;
};

TEST_F(EventEditDialogTest, AddingStartsOnTheTitleAndConfirmsOnlyATitleThatIsNotBlank) {
  open(args());
  // Focus arrives with window events, so it is awaited and not read at once.
  EXPECT_TRUE(waitUntil([&] { return content->titleField()->hasFocus(); }));
  EXPECT_EQ(content->confirmButton()->text(), "Add");
  EXPECT_TRUE(content->requiredRow()->isChecked());
  QTest::keyClicks(content->titleField(), "   ");
  content->confirmButton()->click();
  EXPECT_FALSE(answered);
  // A blank title is ignored in silence: no answer and no message.
  EXPECT_EQ(lastSnack(), "");
  content->titleField()->setText("  Battle  ");
  content->durationField()->setText("   ");
  content->confirmButton()->click();
  ASSERT_TRUE(answered && answer);
  EXPECT_EQ(answer->title, "Battle");
  // A duration of blanks becomes no value, and metadata that was never touched is an empty object,
  // not null.
  EXPECT_EQ(answer->duration, std::nullopt);
  EXPECT_EQ(answer->metadata, Json::object());
  EXPECT_EQ(answer->year, std::nullopt);
  // The title takes at most the table's 500 units.
  open(args());
  content->titleField()->setText(QString(600, QLatin1Char('x')));
  EXPECT_EQ(content->titleField()->text().size(), 500);
}

// Feeds the editor an event whose selections don't match the options, and options that are
// themselves untidy, to pin down what is shown and what is saved.
TEST_F(EventEditDialogTest, SelectionsWithoutOptionsShowByIdAndComeBackAfterTheListedOnes) {
  EventEditArgs a = args();
  TimelineEventEntity event;
  event.id = "e1";
  event.title = "Siege";
  event.characterIds = {"gone", "c2"};
  event.color = 0xFF123456;
  event.metadata = Json{{"aiNote", 3}};
  a.event = event;
  // Holds a repeated id, a blank id and a blank label, one case for each rule checked on the chips
  // below.
  a.characterOptions = {{"c1", "Ann"}, {"c2", "Mira"}, {"c2", "Second Mira"}, {" ", "blank"}, {"c3", " "}};
  open(a);
  EXPECT_EQ(content->confirmButton()->text(), "Save");
  // The first "c2" wins, the blank id is dropped, "c3" shows its id for want of a label, and the
  // selected "gone" is appended because no option lists it.
  EXPECT_THAT(chipLabels(content->characterChips()), ElementsAre("Ann", "Mira*", "c3", "gone*"));
  content->characterChips()[0]->click();  // Ann, listed first
  // A colour that is none of the swatches: none selected, kept on confirm.
  for (EventColorSwatch* swatch : content->swatches()) EXPECT_FALSE(swatch->isSelected());
  content->confirmButton()->click();
  ASSERT_TRUE(answer);
  // Saved in the order of the chips, not in the stored order, where "gone" came first.
  EXPECT_THAT(answer->characterIds, ElementsAre("c1", "c2", "gone"));
  EXPECT_EQ(answer->color, 0xFF123456);
  // The editor has no field for this key, yet it must come through an edit unchanged.
  EXPECT_EQ(answer->metadata, (Json{{"aiNote", 3}}));
}

TEST_F(EventEditDialogTest, TheSwatchesCarryTheirColoursAndOnlyAmberGetsABlackMark) {
  open(args());
  const auto& swatches = content->swatches();
  ASSERT_EQ(swatches.size(), 10u);
  // The first swatch stands for no colour and is selected in a new event, so its value is empty.
  const std::vector<std::optional<std::int64_t>> values = {std::nullopt, 0xFF2196F3, 0xFF4CAF50, 0xFFFF9800,
                                                           0xFF9C27B0,  0xFFF44336, 0xFF009688, 0xFFFFC107,
                                                           0xFF3F51B5,  0xFFE91E63};
  for (std::size_t i = 0; i < swatches.size(); ++i) {
    SCOPED_TRACE(swatches[i]->option().name.toStdString());
    EXPECT_EQ(swatches[i]->option().color, values[i]);
    if (i == 0) {
      // The swatch without a colour takes its mark from the theme, while the others use white, or
      // black on amber.
      EXPECT_EQ(swatches[i]->checkColor(), AppTheme::lightTheme().colorScheme.onPrimaryContainer);
      EXPECT_TRUE(swatches[i]->isSelected());
    } else {
      EXPECT_EQ(swatches[i]->checkColor(), swatches[i]->option().name == "Amber" ? QColor(Qt::black) : QColor(Qt::white));
    }
  }
  swatches[5]->click();
  EXPECT_TRUE(swatches[5]->isSelected());
  // Choosing a swatch releases the one before, so one is selected at a time.
  EXPECT_FALSE(swatches[0]->isSelected());
  content->titleField()->setText("Fire");
  content->confirmButton()->click();
  EXPECT_EQ(answer->color, 0xFFF44336);
}

TEST_F(EventEditDialogTest, NewCharacterCallsTheCreatorOnceAndSelectsWhatItGives) {
  EventEditArgs a = args();
  std::vector<std::string> asked;
  // Keeps the creator's callback so the test decides when the creation ends and can look at the
  // editor while it is still running.
  std::function<void(OptionCreation)> pending;
  a.onCreateCharacter = [&](const std::string& name, std::function<void(OptionCreation)> done) {
    asked.push_back(name);
    pending = std::move(done);
  };
  a.characterOptions = {{"c1", "Ann"}};
  open(a);
  content->newCharacterButton()->click();
  answerPrompt("   ");
  EXPECT_NE(topDialog(), nullptr) << "a blank name keeps the prompt open";
  topDialog()->reject();
  QApplication::processEvents();
  // Neither the blank name nor the rejected prompt reached the creator.
  EXPECT_TRUE(asked.empty());

  content->newCharacterButton()->click();
  answerPrompt("Mira");
  EXPECT_THAT(asked, ElementsAre("Mira"));
  // While a character is being created its own button is blocked, which prevents a second request,
  // but locations can still be added.
  EXPECT_FALSE(content->newCharacterButton()->isEnabled());
  EXPECT_TRUE(content->newLocationButton()->isEnabled());
  // The id and the label are given with blanks around them and are stored trimmed: the chip reads
  // "Mira" and the saved id is "c9".
  pending(OptionCreation{EventLinkOption{" c9 ", " Mira "}});
  EXPECT_TRUE(content->newCharacterButton()->isEnabled());
  EXPECT_THAT(chipLabels(content->characterChips()), ElementsAre("Ann", "Mira*"));

  // A failing creator changes no option.
  content->newCharacterButton()->click();
  answerPrompt("Bo");
  pending(OptionCreation{.failed = true});
  EXPECT_EQ(lastSnack(), "Failed to create character. Please try again.");
  EXPECT_THAT(chipLabels(content->characterChips()), ElementsAre("Ann", "Mira*"));
  // An id of blanks adds nothing.
  content->newCharacterButton()->click();
  answerPrompt("Cy");
  // An id of blanks trims to nothing. It can't be saved as a link, so neither a chip nor a
  // selection may come of it.
  pending(OptionCreation{EventLinkOption{"  ", "Cy"}});
  EXPECT_EQ(content->characterChips().size(), 2u);
  content->titleField()->setText("Meeting");
  content->confirmButton()->click();
  EXPECT_THAT(answer->characterIds, ElementsAre("c9"));
}

TEST_F(EventEditDialogTest, AnInlinePlotlineBecomesTheSelectedOne) {
  EventEditArgs a = args();
  a.plotlineOptions = {{"pl1", "Main"}};
  // This creator answers inside the call, before it returns, unlike the character test, where the
  // answer comes later. The editor has to cope with both.
  a.onCreatePlotline = [](const std::string& name, std::function<void(OptionCreation)> done) {
    done(OptionCreation{EventLinkOption{"pl2", name}});
  };
  open(a);
  content->createPlotlineButton()->click();
  answerPrompt("Heist");
  EXPECT_EQ(content->plotlineField()->currentText(), "Heist");
  content->titleField()->setText("Vault");
  content->confirmButton()->click();
  EXPECT_EQ(answer->plotlineId, "pl2");
}

TEST_F(EventEditDialogTest, QuickCreateStoresTheCalendarAsTheProjectsDefaultUnderTheRightUser) {
  struct Case {
    const char* name;
    bool signedIn;
    std::string user;
  } cases[] = {{"signed out", false, auth::kLocalUserId}, {"signed in", true, "user-42"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both rounds share one database, so the rows of the first must go before the second counts
    // its own.
    ASSERT_TRUE(connection().execute("DELETE FROM calendar_systems").ok());
    // Begins as the project's default, so the test can see it lose that mark to the new calendar.
    calendar::CalendarSystemEntity old = calendar::CalendarPresets::lunar13("old", "u", "p1");
    old.isDefault = true;
    ASSERT_TRUE(calendars->createCalendarFromEntity(old).ok());
    std::shared_ptr<auth::AuthService> service =
        c.signedIn ? std::shared_ptr<auth::AuthService>(std::make_shared<SignedInService>())
                   : std::make_shared<auth::AuthService>();
    auto bloc = std::make_shared<auth::AuthBloc>(service);
    EventEditArgs a = args();
    a.availableCalendars = {old};
    // Takes the bloc by value, which keeps it alive as long as the editor, and reads its state
    // when the id is asked for.
    a.userId = [bloc] { return calendarUserIdOf(bloc->state()); };
    open(a);
    ASSERT_NE(content->calendarPrompt(), nullptr) << "no calendar selected: the prompt, not the chooser";
    EXPECT_EQ(content->calendarChoice(), nullptr);
    EXPECT_NE(content->calendarPrompt()->findChild<QLabel*>(), nullptr);
    content->quickCreateButton()->click();
    QDialog* chooser = topDialog();
    ASSERT_NE(chooser, nullptr);
    button(chooser, "Earth (Gregorian)")->click();
    // The calendar is stored in the background, and the selection changes once that has finished.
    ASSERT_TRUE(waitUntil([&] { return content->selectedCalendar().has_value(); }));
    EXPECT_EQ(calendarRows("user_id = '" + c.user + "' AND is_default = 1 AND project_id = 'p1'"), 1);
    // A project has one default calendar: making the new one default cleared the flag on the old
    // one.
    EXPECT_EQ(calendarRows("id = 'old' AND is_default = 0"), 1);
    ASSERT_EQ(content->availableCalendars().size(), 2u);
    // The new calendar is put at the front of the list, ahead of the one that was there.
    EXPECT_EQ(content->availableCalendars()[0].id, content->selectedCalendar()->id);
    ASSERT_NE(content->calendarChoice(), nullptr);
    EXPECT_EQ(content->calendarChoice()->currentText(), "Earth (Gregorian)");
    EXPECT_NE(content->startPicker(), nullptr) << "the calendar date is switched on";
  }
}

// The presets sit still under the pointer: hovering a row changes its
// fill only, never where it or its texts are, in either look.
TEST_F(EventEditDialogTest, HoveringAPresetMovesNothing) {
  const auto presets = calendar::CalendarPresets::all();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The theme is set on the whole application, so it is applied before the editor opens and set
    // back to light at the end for the tests that follow.
    applyTheme(*qApp, dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    open(args());
    ASSERT_NE(content->quickCreateButton(), nullptr);
    content->quickCreateButton()->click();
    QDialog* chooser = topDialog();
    ASSERT_NE(chooser, nullptr);
    QApplication::processEvents();
    // Collects the place and size of every button and label in the chooser, in its own
    // coordinates, together with the width and height of each text, so two calls can be compared
    // as plain lists.
    const auto layoutOf = [&] {
      std::vector<QRect> rects;
      for (QPushButton* b : chooser->findChildren<QPushButton*>()) {
        rects.push_back(QRect(b->mapTo(chooser, QPoint(0, 0)), b->size()));
        for (QLabel* l : b->findChildren<QLabel*>()) {
          rects.push_back(QRect(l->mapTo(chooser, QPoint(0, 0)), l->size()));
          // The text's measure: a font that changes on hover changes it.
          rects.push_back(QRect(0, 0, l->fontMetrics().horizontalAdvance(l->text()), l->fontMetrics().height()));
        }
      }
      return rects;
    };
    const std::vector<QRect> before = layoutOf();
    for (const auto& preset : presets) {
      const QString name = QString::fromStdString(preset.name);
      SCOPED_TRACE(name.toStdString());
      QPushButton* row = button(chooser, name);
      ASSERT_NE(row, nullptr);
      QLabel* title = row->findChild<QLabel*>();
      ASSERT_NE(title, nullptr);
      // Taken before the pointer enters this row, as the picture to compare the hovered one with.
      const QImage still = title->grab().toImage();
      QTest::mouseMove(row, row->rect().center());
      // The hover state comes with mouse events, so measuring before it is set would compare the
      // resting look with itself.
      ASSERT_TRUE(waitUntil([&] { return row->underMouse(); }));
      QApplication::processEvents();
      // The whole chooser is compared, so a row that pushes its neighbours is caught as well.
      EXPECT_EQ(layoutOf(), before);
      // The title's ink stays where it was: only the fill behind it may change.
      const QImage hovered = title->grab().toImage();
      ASSERT_EQ(hovered.size(), still.size());
      // Each image is measured against its own corner pixel, so a new fill colour alone doesn't
      // count as a move. An image of one colour gives -1.
      const auto inkColumns = [](const QImage& image) {
        // The leftmost column that is not the fill of its top-left pixel.
        for (int x = 0; x < image.width(); ++x) {
          for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != image.pixel(0, 0)) return x;
          }
        }
        return -1;
      };
      EXPECT_EQ(inkColumns(hovered), inkColumns(still));
      // The description follows its title at once, in every row.
      QLabel* description = row->findChildren<QLabel*>().value(1);
      ASSERT_NE(description, nullptr);
      // QRect::bottom() is the last row inside the rectangle, so the next free one is one more: a
      // title at y 10 and 20 high has bottom 29, and the description starts at 30.
      EXPECT_EQ(description->y(), title->geometry().bottom() + 1);
      EXPECT_LE(description->geometry().bottom(), row->height() - 1) << "the description is cut";
    }
    // Takes the pointer off the rows, so the next look doesn't begin with one of them hovered.
    QTest::mouseMove(window.get(), QPoint(1, 1));
    chooser->reject();
    QApplication::processEvents();
  }
  applyTheme(*qApp, AppTheme::lightTheme());
}

TEST_F(EventEditDialogTest, AFailingStoreShowsTheErrorAndKeepsTheSelection) {
  // The editor opens without a calendar, so nothing fails until the new one is to be stored.
  ASSERT_TRUE(connection().execute("DROP TABLE calendar_systems").ok());
  open(args());
  content->quickCreateButton()->click();
  button(topDialog(), "Earth (Gregorian)")->click();
  ASSERT_TRUE(waitUntil([&] { return !lastSnack().isEmpty(); }));
  EXPECT_EQ(lastSnack(), "Failed to create calendar. Please try again.");
  EXPECT_FALSE(content->selectedCalendar());
  // The button works again after the failure, so the writer can try once more or turn the prompt
  // down, as the next step does.
  EXPECT_TRUE(content->quickCreateButton()->isEnabled());
  content->notNowButton()->click();
  ASSERT_TRUE(waitUntil([&] { return content->calendarPrompt() == nullptr; }));
}

TEST_F(EventEditDialogTest, AMissingCalendarShowsThePlainPickersAndSavesNoCalendarId) {
  EventEditArgs a = args();
  TimelineEventEntity event;
  event.title = "Old";
  event.year = 12;
  event.month = 3;
  // No calendar with this id is available, which is what brings up the note and the numeric
  // fields.
  event.calendarSystemId = "deleted";
  event.endYear = 13;
  a.event = event;
  open(a);
  ASSERT_NE(content->missingCalendarNote(), nullptr);
  EXPECT_EQ(content->missingCalendarNote()->text(), "Original calendar not found — showing numeric fields");
  ASSERT_NE(content->startPicker(), nullptr);
  EXPECT_NE(content->startPicker()->plainMonthField(), nullptr);
  // The end picker appears because the event has an end year.
  EXPECT_NE(content->endPicker(), nullptr);
  content->confirmButton()->click();
  EXPECT_EQ(answer->year, 12);
  EXPECT_EQ(answer->month, 3);
  // The event had no day, and the plain picker fills in the first.
  EXPECT_EQ(answer->day, 1);
  EXPECT_EQ(answer->endYear, 13);
  // The dead id is dropped on saving, while the numbers entered under it are kept.
  EXPECT_EQ(answer->calendarSystemId, std::nullopt);
}

// Opens the same date twice. A label equal to the formatted date counts as automatic and is
// rewritten when the date changes; a different one counts as the writer's own and is left alone.
TEST_F(EventEditDialogTest, AStoredLabelThatIsTheStoredDateFollowsANewDateAndATypedOneStays) {
  const calendar::CalendarSystemEntity greg = calendar::CalendarPresets::gregorian("g1", "u", "p1");
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed label" : "automatic label");
    EventEditArgs a = args();
    a.calendar = greg;
    a.availableCalendars = {greg};
    TimelineEventEntity event;
    event.title = "Fair";
    event.calendarSystemId = "g1";
    event.year = 1201;
    event.month = 4;
    event.day = 15;
    event.storyDate = typed ? "Fair day" : greg.formatDate(1201, 4, 15);
    a.event = event;
    open(a);
    ASSERT_TRUE(waitUntil([&] { return content->startPicker() != nullptr; }));
    calendar::StructuredDatePicker* picker = content->startPicker();
    picker->dayField()->setFocus();
    // Puts the cursor at the end without selecting, so Backspace removes the 5 of 15 and leaves 1
    // instead of clearing the field.
    picker->dayField()->end(false);
    QTest::keyClick(picker->dayField(), Qt::Key_Backspace);  // day 1
    EXPECT_EQ(content->dateLabelField()->text().toStdString(), typed ? "Fair day" : greg.formatDate(1201, 4, 1));
    content->confirmButton()->click();
    EXPECT_EQ(answer->day, 1);
    EXPECT_EQ(answer->storyDate, typed ? "Fair day" : greg.formatDate(1201, 4, 1));
  }
}

TEST_F(EventEditDialogTest, TheDateLabelFollowsTheStartDateUntilTheWriterTypesOne) {
  const calendar::CalendarSystemEntity greg = calendar::CalendarPresets::gregorian("g1", "u", "p1");
  EventEditArgs a = args();
  a.calendar = greg;
  a.availableCalendars = {greg};
  open(a);
  EXPECT_EQ(content->calendarChoice(), nullptr) << "one calendar: no chooser";
  content->calendarDateToggle()->click();
  ASSERT_TRUE(waitUntil([&] { return content->startPicker() != nullptr; }));
  calendar::StructuredDatePicker* picker = content->startPicker();
  // The picker's name carries the calendar's id, which lets a test see that a switch of calendar
  // reached it.
  EXPECT_EQ(picker->objectName(), "start_g1");
  QTest::keyClicks(picker->yearField(), "2024");
  QTest::keyClicks(picker->dayField(), "15");
  const QString first = content->dateLabelField()->text();
  // Months count from 0, so with none chosen the label uses the first month.
  EXPECT_EQ(first, QString::fromStdString(greg.formatDate(2024, 0, 15)));
  QTest::keyClick(picker->dayField(), Qt::Key_Backspace);
  EXPECT_EQ(content->dateLabelField()->text(), QString::fromStdString(greg.formatDate(2024, 0, 1)));
  // From here on the label differs from the formatted date, which makes it the writer's.
  content->dateLabelField()->setText("The siege");
  // The field still holds the 1 left by Backspace, so typing 9 makes it 19, the day expected in
  // the answer.
  QTest::keyClicks(picker->dayField(), "9");
  EXPECT_EQ(content->dateLabelField()->text(), "The siege");
  content->titleField()->setText("Siege");
  content->confirmButton()->click();
  EXPECT_EQ(answer->year, 2024);
  EXPECT_EQ(answer->day, 19);
  EXPECT_EQ(answer->calendarSystemId, "g1");
  EXPECT_EQ(answer->storyDate, "The siege");
}

TEST_F(EventEditDialogTest, SwitchingToAShorterCalendarMovesTheMonthsIntoIt) {
  calendar::CalendarSystemEntity greg = calendar::CalendarPresets::gregorian("g1", "u", "p1");
  calendar::CalendarSystemEntity small = calendar::CalendarPresets::gregorian("s1", "u", "p1");
  small.name = "Small";
  // Leaves months 0 to 2, so the event's months 11 and 10 both lie beyond the end of this
  // calendar.
  small.months.resize(3);
  EventEditArgs a = args();
  TimelineEventEntity event;
  event.title = "Late";
  event.year = 2024;
  event.month = 11;
  event.day = 30;
  event.endYear = 2025;
  event.endMonth = 10;
  a.event = event;
  a.calendar = greg;
  a.availableCalendars = {greg, small};
  open(a);
  ASSERT_NE(content->calendarChoice(), nullptr);
  content->chooseCalendar("s1");
  EXPECT_EQ(content->startPicker()->objectName(), "start_s1");
  // Month 11 is pulled back to 2, the last one there is; the end month 10 follows the same rule.
  // The day 30 stays as it was.
  EXPECT_EQ(content->startPicker()->selectedMonth(), 2);
  content->confirmButton()->click();
  EXPECT_EQ(answer->month, 2);
  EXPECT_EQ(answer->endMonth, 2);
  EXPECT_EQ(answer->day, 30);
  EXPECT_EQ(answer->calendarSystemId, "s1");
}

TEST_F(EventEditDialogTest, TabletopFieldsShowOnlyInAModuleProjectAndWriteTheirKeys) {
  open(args());
  // Without the module project type these parts are not built at all, so the getters return null.
  EXPECT_EQ(content->nodeLabelField(), nullptr);
  EXPECT_EQ(content->moduleSection(), nullptr);

  EventEditArgs a = args();
  a.projectType = "ttrpg_module";
  open(a);
  ASSERT_NE(content->moduleSection(), nullptr);
  EXPECT_EQ(content->moduleSection()->idChip(), nullptr);
  content->titleField()->setText("The Great Battle!");
  // Return and the button add a tag in the same way. The text is trimmed, an exact repeat is
  // dropped, and "boss" stays beside "Boss" because case counts.
  QTest::keyClicks(content->tagInput(), "  Boss ");
  QTest::keyClick(content->tagInput(), Qt::Key_Return);
  QTest::keyClicks(content->tagInput(), "Boss");
  content->addTagButton()->click();
  QTest::keyClicks(content->tagInput(), "boss");
  content->addTagButton()->click();
  EXPECT_THAT(content->tags(), ElementsAre("Boss", "boss"));
  EXPECT_EQ(content->tagInput()->text(), "");
  // The panel shows the preview once another change rebuilt it.
  ASSERT_NE(content->moduleSection()->idChip(), nullptr);
  content->moduleSection()->idChip()->click();
  // Built from the title: lower case, underscores for the spaces, no exclamation mark, and "lore_"
  // in front.
  EXPECT_EQ(QApplication::clipboard()->text(), "lore_the_great_battle");
  EXPECT_EQ(lastSnack(), "Entity ID copied");
  QTest::keyClicks(content->nodeLabelField(), " Boss Fight ");
  content->confirmButton()->click();
  // The whole object is compared, so a stray key would fail too. The node label is saved without
  // the blanks typed around it.
  EXPECT_EQ(answer->metadata, (Json{{"nodeLabel", "Boss Fight"},
                                    {"tags", {"Boss", "boss"}},
                                    {"ymraEntityId", "lore_the_great_battle"}}));
}

// On a desktop window the editor takes the whole width a dialog may have.
TEST_F(EventEditDialogTest, TheDialogTakesTheWidestWidthTheWindowAllows) {
  for (const int width : {1280, 1920}) {
    SCOPED_TRACE(width);
    open(args(), width, 800);
    // Both widths must give a dialog and not the sheet used in narrow windows, since the width
    // check applies to the former.
    ASSERT_FALSE(content->isBottomSheet());
    ModalLayer* layer = topLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->content()->width(), static_cast<int>(responsiveDialogConstraints(window.get()).maxWidth));
    QTest::keyClick(content->titleField(), Qt::Key_Escape);
  }
}

TEST_F(EventEditDialogTest, TheSheetOnAPhoneWidthStartsAt90PercentAndDragsBetween50And95) {
  open(args(), 400, 800);
  ASSERT_TRUE(content->isBottomSheet());
  ModalLayer* layer = topLayer();
  ASSERT_NE(layer, nullptr);
  // 90 percent of the 800 high window is 720.
  EXPECT_EQ(layer->panelGeometry().height(), 720);
  auto* handle = content->findChild<EventSheetHandle*>();
  ASSERT_NE(handle, nullptr);
  const QPoint middle = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, middle);
  // The move is built by hand so that it carries the held left button, which makes it a drag.
  QMouseEvent down(QEvent::MouseMove, QPointF(middle + QPoint(0, 700)), handle->mapToGlobal(QPointF(middle + QPoint(0, 700))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &down);
  // Dragging 700 down would leave 20 of the 720, so the height stops at half the window, 400.
  EXPECT_EQ(layer->panelGeometry().height(), 400);
  QMouseEvent up(QEvent::MouseMove, QPointF(middle - QPoint(0, 700)), handle->mapToGlobal(QPointF(middle - QPoint(0, 700))),
                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &up);
  // The drag upwards stops at 95 percent, which is 760.
  EXPECT_EQ(layer->panelGeometry().height(), 760);
  QTest::keyClick(content->titleField(), Qt::Key_Escape);
  EXPECT_TRUE(answered);
  // Closing with Escape does answer, but with nothing, so the caller can tell it from a save.
  EXPECT_FALSE(answer);

  open(args(), 400, 800);
  QTest::keyClicks(content->titleField(), "Typed");
  // The sheet covers the lower 720 of 800, so its top is at 80 and a click at y 10 lands outside
  // it. That closes the editor at once, even with a title typed.
  QTest::mouseClick(topLayer(), Qt::LeftButton, {}, QPoint(200, 10));
  EXPECT_TRUE(answered);
  EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace tellwick::timeline
