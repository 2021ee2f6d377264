// The entity picker dialog on a fake clock, the single and multi link fields
// over a fake search, and the compendium picker that quick insert opens.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <QDir>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/modal_layer.h"
#include "platform/fonts/font_registry.h"
#include "features/editor/fake_editor_timers.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/ttrpg/presentation/widgets/compendium_picker_dialog.h"
#include "features/ttrpg/presentation/widgets/shared/entity_picker_dialog.h"
#include "features/ttrpg/presentation/widgets/shared/entity_picker_field.h"
#include "ui/ttrpg/ttrpg_form_host.h"

namespace tellwick::ttrpg {
namespace {

EntitySuggestion hit(const char* id, const char* name, const char* kind) {
  // The last value is the same for every hit, as no check here depends on it.
  return {QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(kind), QStringLiteral("person")};
}

// Searches that answer only when the test says so.
struct HeldSearch {
  // One search as it was asked, in the order of asking. Keeping the answer function lets a test
  // reply late, out of order or not at all.
  struct Call {
    QString query;
    QStringList kinds;
    EntitySearchAnswer answer;
  };
  EntitySearch function() {
    // The function holds a pointer to this object, so a HeldSearch must outlive whatever searches
    // through it.
    return [this](const QString& query, const QStringList& kinds, EntitySearchAnswer answer) {
      calls.push_back({query, kinds, std::move(answer)});
    };
  }
  std::vector<Call> calls;
};

// Answers at once from a fixed list: names containing the query, ids equal to it.
EntitySearch listSearch(EntitySuggestions all, QStringList* asked = nullptr) {
  // The kinds are ignored, so a test using this search sees no filtering by kind. The list that
  // asked points to must outlive the search.
  return [all = std::move(all), asked](const QString& query, const QStringList&, EntitySearchAnswer answer) {
    if (asked) *asked << query;
    EntitySuggestions found;
    for (const EntitySuggestion& h : all) {
      // Case is ignored for ids as well as names, and an empty query matches everything, which is
      // how a freshly opened dialog gets its rows.
      if (h.displayName.contains(query, Qt::CaseInsensitive) || h.entityId.compare(query, Qt::CaseInsensitive) == 0) {
        found.push_back(h);
      }
    }
    answer(found);
  };
}

struct Window {
  Window() {
    widget.resize(800, 700);
    // The layout belongs to the widget, so the plain pointer needs no delete.
    column = new QVBoxLayout(&widget);
  }
  void show() {
    widget.show();
    widget.activateWindow();
    // Focus and key events depend on an active window, so a host waits here before a test sends
    // input.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
  }
  ModalLayer* layer() const { return ModalLayer::openOver(&widget); }
  QWidget widget;
  QVBoxLayout* column;
};

// Opens the dialog during construction. The members declared below are already initialised when
// the constructor body runs, so the search and the clock are ready to be handed over.
struct DialogHost : Window {
  DialogHost() {
    show();
    dialog = showEntityPickerDialog(
        &widget, {QStringLiteral("quest"), QStringLiteral("encounter")}, search.function(), QStringLiteral("Select Quest"),
        [this](std::optional<EntitySuggestion> picked) {
          // Tells a dialog that closed without a choice from one that has not answered yet; result
          // is empty in both cases.
          done = true;
          result = std::move(picked);
        },
        timers);
  }
  void type(const QString& text) { QTest::keyClicks(dialog->searchField(), text); }
  // Time stands still until a test advances this clock, so the pause before a search can be
  // checked to the millisecond.
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  HeldSearch search;
  EntityPickerDialog* dialog = nullptr;
  bool done = false;
  std::optional<EntitySuggestion> result;
};

TEST(EntityPickerDialog, GroupsByKindAndSaysNothingFoundOnlyAfterASearch) {
  DialogHost host;
  // Opening searches at once with an empty query, without the clock moving.
  ASSERT_EQ(host.search.calls.size(), 1u);
  EXPECT_EQ(host.search.calls[0].query, "");
  EXPECT_EQ(host.search.calls[0].kinds, QStringList({"quest", "encounter"}));
  EXPECT_TRUE(host.dialog->searchField()->hasFocus());
  EXPECT_LE(host.layer()->panelGeometry().height(), 480);
  EXPECT_EQ(host.dialog->shownState(), "loading");
  // The answer mixes the kinds and includes a room entry that was not asked for. The dialog groups
  // what it gets without filtering it, and within a kind the order of the answer stays: Rescue
  // before Escort.
  host.search.calls[0].answer(EntitySuggestions{hit("q1", "Rescue", "quest"), hit("e1", "Ambush", "encounter"),
                                                hit("q2", "Escort", "quest"), hit("r1", "Hall", "room_entry")});
  EXPECT_EQ(host.dialog->shownRows(),
            QStringList({"Encounter", "Ambush", "Quest", "Rescue", "Escort", "Room entry", "Hall"}));

  host.type(QStringLiteral("zz"));
  host.timers->advance(300);
  ASSERT_EQ(host.search.calls.size(), 2u);
  // A new search returns to loading, so the empty message appears only once that search has
  // answered with nothing.
  EXPECT_EQ(host.dialog->shownState(), "loading");
  host.search.calls[1].answer(EntitySuggestions{});
  EXPECT_EQ(host.dialog->shownState(), "empty");
  EXPECT_EQ(host.dialog->findChild<QLabel*>(QStringLiteral("entityPickerEmpty"))->text(), "No entities found");
}

TEST(EntityPickerDialog, WaitsForAPauseAndDropsReplacedAnswers) {
  DialogHost host;
  host.search.calls[0].answer(EntitySuggestions{});
  // Each letter restarts the wait of 300. After pauses of 100 and 100 the clock stands 299 past
  // the "c", 499 past the "a", and still no new search has gone out; one more step sends a single
  // search for "abc".
  host.type(QStringLiteral("a"));
  host.timers->advance(100);
  host.type(QStringLiteral("b"));
  host.timers->advance(100);
  host.type(QStringLiteral("c"));
  host.timers->advance(299);
  EXPECT_EQ(host.search.calls.size(), 1u);
  host.timers->advance(1);
  ASSERT_EQ(host.search.calls.size(), 2u);
  EXPECT_EQ(host.search.calls[1].query, "abc");

  host.type(QStringLiteral("d"));
  host.timers->advance(300);
  ASSERT_EQ(host.search.calls.size(), 3u);
  // The newer search answers first and the older one after it. The late answer must not overwrite
  // the newer rows.
  host.search.calls[2].answer(EntitySuggestions{hit("q9", "Newer", "quest")});
  host.search.calls[1].answer(EntitySuggestions{hit("q1", "Older", "quest")});
  EXPECT_EQ(host.dialog->shownRows(), QStringList({"Quest", "Newer"}));

  QListWidget* list = host.dialog->resultList();
  // Item 0 is the heading, so the first result is item 1. Item rectangles are in viewport
  // coordinates, so the click goes to the viewport and not to the list.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  ASSERT_TRUE(host.done);
  ASSERT_TRUE(host.result);
  EXPECT_EQ(host.result->entityId, "q9");
}

TEST(EntityPickerDialog, EscapeAPressOutsideAndCloseGiveNoResult) {
  {
    DialogHost host;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(host.done);
    EXPECT_FALSE(host.result);
  }
  {
    DialogHost host;
    // The point in the corner of the layer lies outside the panel.
    QTest::mouseClick(host.layer(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(host.done);
    EXPECT_FALSE(host.result);
    // The search that was running answers into nothing.
    host.search.calls[0].answer(EntitySuggestions{hit("q1", "Late", "quest")});
    // Runs the pending deletes while the host and its search still exist, so trouble after the
    // late answer would show up inside this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  {
    DialogHost host;
    host.dialog->closeButton()->click();
    EXPECT_TRUE(host.done);
    EXPECT_FALSE(host.result);
  }
}

struct SingleHost : Window {
  // Plays the part of a form: each report is stored and handed straight back through setValue, so
  // the tests also cover the redraw after every edit. The callback uses field, which is set only
  // after the constructor returns, so it relies on reports coming from later edits.
  SingleHost(std::optional<QString> value, EntitySearch search) : stored(value) {
    field = new EntityPickerField({QStringLiteral("Quest Giver"), {QStringLiteral("npc")}, QStringLiteral("Who")}, value,
                                  [this](const std::optional<QString>& next) {
                                    // A marker keeps a cleared value apart from an empty text in
                                    // the list of reports.
                                    reported << next.value_or(QStringLiteral("<none>"));
                                    stored = next;
                                    field->setValue(next);
                                  },
                                  std::move(search), &widget);
    column->addWidget(field);
    // A second place for the focus, so that a test can make the field lose it.
    other = new QLineEdit(&widget);
    column->addWidget(other);
    show();
  }
  EntityPickerField* field = nullptr;
  QLineEdit* other = nullptr;
  std::optional<QString> stored;
  QStringList reported;
};

TEST(EntityPickerField, ShowsTheResolvedNameAndKeepsTheStoredText) {
  // The stored text matches the name without regard to case. The field shows the proper spelling
  // but reports nothing, so merely opening it does not change the stored value.
  SingleHost host(QStringLiteral("goblin king"), listSearch({hit("ch_gk", "Goblin King", "npc")}));
  EXPECT_TRUE(host.field->isDisplayMode());
  EXPECT_EQ(host.field->shownText(), "Goblin King");
  EXPECT_EQ(host.field->browseButton()->toolTip(), "Change");
  EXPECT_TRUE(host.reported.isEmpty());

  // A value that resolves to nothing is shown in full, however long it is.
  SingleHost raw(QString(300, u'z'), listSearch({hit("ch_gk", "Goblin King", "npc")}));
  EXPECT_EQ(raw.field->shownText(), QString(300, u'z'));

  host.field->clearButton()->click();
  EXPECT_EQ(host.reported, QStringList({"<none>"}));
  EXPECT_FALSE(host.field->isDisplayMode());
  EXPECT_EQ(host.field->browseButton()->toolTip(), "Browse entities");
}

TEST(EntityPickerField, TypingReportsEachEditAndKeepsTheTextModeWhileFocused) {
  SingleHost host(std::nullopt, listSearch({hit("ch_ogre", "Ogre", "npc")}));
  host.field->lineEdit()->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(host.field->lineEdit(), "Ogre");
  // "O" already finds the Ogre, yet the field must not switch to the name while it has focus, or
  // the next letters would be lost. Leaving the field makes the switch, and the stored value stays
  // the typed text, not the id.
  EXPECT_EQ(host.reported, QStringList({"O", "Og", "Ogr", "Ogre"}));
  EXPECT_FALSE(host.field->isDisplayMode());
  EXPECT_EQ(host.field->lineEdit()->text(), "Ogre");
  host.other->setFocus(Qt::OtherFocusReason);
  EXPECT_TRUE(host.field->isDisplayMode());
  EXPECT_EQ(host.field->shownText(), "Ogre");
  EXPECT_EQ(host.stored, QStringLiteral("Ogre"));
}

TEST(EntityPickerField, APickStoresTheIdAndAStaleNameIsDropped) {
  SingleHost host(std::nullopt, listSearch({hit("ch_gk", "Goblin King", "npc")}));
  host.field->browseButton()->click();
  auto* dialog = qobject_cast<EntityPickerDialog*>(host.layer()->content());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->accessibleName(), "Select Quest Giver");
  QListWidget* list = dialog->resultList();
  // Item 0 is the heading here too. The id is what gets reported, while the field shows the name.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  EXPECT_EQ(host.reported, QStringList({"ch_gk"}));
  EXPECT_TRUE(host.field->isDisplayMode());
  EXPECT_EQ(host.field->shownText(), "Goblin King");

  // Declared before the host, because the field's search points into it.
  HeldSearch held;
  SingleHost slow(QStringLiteral("a"), held.function());
  slow.field->setValue(QStringLiteral("b"));
  ASSERT_EQ(held.calls.size(), 2u);
  // The name for "a" arrives after the value has become "b", so it must be dropped. The lookup for
  // "b" is still open and fills in its own name.
  held.calls[0].answer(EntitySuggestions{hit("a", "Old name", "npc")});
  EXPECT_FALSE(slow.field->displayName());
  held.calls[1].answer(EntitySuggestions{hit("b", "Bee", "npc")});
  EXPECT_EQ(slow.field->shownText(), "Bee");
}

struct MultiHost : Window {
  // The same loop as in SingleHost, with the whole list reported and handed back on each change.
  MultiHost(QStringList values, EntitySearch search) : stored(values) {
    field = new MultiEntityPickerField(
        {QStringLiteral("Connected Quests"), {QStringLiteral("quest")}, QStringLiteral("Related")}, values,
        [this](const QStringList& next) {
          reported.push_back(next);
          stored = next;
          field->setValues(next);
        },
        std::move(search), &widget);
    column->addWidget(field);
    show();
  }
  MultiEntityPickerField* field = nullptr;
  QStringList stored;
  std::vector<QStringList> reported;
};

TEST(MultiEntityPickerField, FreeTextIsSplitAtCommasWithoutRepeats) {
  MultiHost host({QStringLiteral("q1")}, listSearch({hit("q1", "Rescue", "quest")}));
  EXPECT_EQ(host.field->chipTexts(), QStringList({"Rescue"}));
  host.field->textField()->setFocus(Qt::OtherFocusReason);
  // Pasting is one edit and gives one report. The second "a" is dropped, the new values follow the
  // existing q1, and the field is emptied.
  paste(host.field->textField(), QStringLiteral("a, b, a"));
  ASSERT_EQ(host.reported.size(), 1u);
  EXPECT_EQ(host.reported[0], QStringList({"q1", "a", "b"}));
  EXPECT_EQ(host.field->textField()->text(), "");
  // A lone comma holds no value, so nothing is reported and the comma stays in the field. It is
  // cleared below so that it does not stand in front of the "c".
  QTest::keyClicks(host.field->textField(), ",");
  EXPECT_EQ(host.reported.size(), 1u);
  EXPECT_EQ(host.field->textField()->text(), ",");
  host.field->textField()->clear();
  QTest::keyClicks(host.field->textField(), "c");
  QTest::keyClick(host.field->textField(), Qt::Key_Return);
  EXPECT_EQ(host.reported.back(), QStringList({"q1", "a", "b", "c"}));
}

TEST(MultiEntityPickerField, PicksAddOnceAndRemovalsDropTheirNames) {
  QStringList asked;
  MultiHost host({QStringLiteral("q1"), QStringLiteral("loose")},
                 listSearch({hit("q1", "Rescue", "quest"), hit("q2", "Escort", "quest")}, &asked));
  // Each stored value is looked up once, in order, and the unknown "loose" is asked for too.
  EXPECT_EQ(asked, QStringList({"q1", "loose"}));
  const auto pickRow = [&](int row) {
    host.field->browseButton()->click();
    auto* dialog = qobject_cast<EntityPickerDialog*>(host.layer()->content());
    QListWidget* list = dialog->resultList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    // The closed dialog is deleted here, so that the next pick starts without the previous one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  pickRow(1);  // Rescue, already listed
  EXPECT_TRUE(host.reported.empty());
  // Row 2 is Escort, after the heading and Rescue. A new pick goes to the end of the list, and its
  // name shows on the chip.
  pickRow(2);
  ASSERT_EQ(host.reported.size(), 1u);
  EXPECT_EQ(host.reported[0], QStringList({"q1", "loose", "q2"}));
  EXPECT_EQ(host.field->chipTexts(), QStringList({"Rescue", "loose", "Escort"}));

  host.field->removeButtons().at(0)->click();
  EXPECT_EQ(host.stored, QStringList({"loose", "q2"}));
  // Removing a value also forgets its resolved name, so names do not pile up for values that are
  // gone.
  EXPECT_FALSE(host.field->displayNames().contains(QStringLiteral("q1")));
  EXPECT_EQ(host.field->chipTexts(), QStringList({"loose", "Escort"}));
}

// ---- the compendium picker ----

CompendiumEntryInfo info(const char* id, const char* title, Json fields = Json::object()) {
  // The title is passed apart from the custom fields, so a picked entry's name cannot come from
  // those fields.
  CompendiumDocumentMetadata metadata{CompendiumDocumentType::table};
  metadata.customFields = std::move(fields);
  return {id, QString::fromLatin1(title), metadata};
}

struct PickerHost : Window {
  explicit PickerHost(std::vector<CompendiumEntryInfo> entries) {
    show();
    future = showCompendiumPickerDialog(&widget, QStringLiteral("Random Table"), entries);
  }
  CompendiumPickerDialog* dialog() const {
    // With no entries there is no dialog and no layer, so the pointer is checked before its
    // content is read.
    return layer() ? qobject_cast<CompendiumPickerDialog*>(layer()->content()) : nullptr;
  }
  std::optional<CompendiumPickerResult> result() {
    EXPECT_TRUE(future.isFinished());
    // Asking an unfinished future for its result would block the test, so a missing answer fails
    // the check above and returns nothing.
    return future.isFinished() ? future.result() : std::nullopt;
  }
  QFuture<std::optional<CompendiumPickerResult>> future;
};

TEST(CompendiumPickerDialog, AnswersCreateNewOrTheChosenEntryByPosition) {
  // Without entries there is nothing to choose, so the answer is to create a new one, at once and
  // without a dialog.
  PickerHost none({});
  EXPECT_FALSE(none.dialog());
  EXPECT_EQ(none.result(), CompendiumPickerResult::createNewResult());

  // Both entries have the same title, so only the position can tell them apart. Option 0 creates a
  // new one, and entry i is option i + 1.
  const std::vector<CompendiumEntryInfo> entries = {info("d1", "Loot", Json{{"n", 1}}), info("d2", "Loot", Json{{"n", 3}})};
  PickerHost untouched(entries);
  ASSERT_TRUE(untouched.dialog());
  EXPECT_EQ(untouched.dialog()->accessibleName(), "Insert Random Table");
  const QList<QAbstractButton*> options = untouched.dialog()->options();
  ASSERT_EQ(options.size(), 3);
  EXPECT_EQ(options[0]->accessibleName(), "Create new random table");
  EXPECT_TRUE(options[0]->isChecked());
  untouched.dialog()->insertButton()->click();
  EXPECT_EQ(untouched.result(), CompendiumPickerResult::createNewResult());

  PickerHost second(entries);
  // Option 2 is the entry d2. Its number 3 arrives as the text "3" in the block fields.
  second.dialog()->options()[2]->click();
  second.dialog()->insertButton()->click();
  editor::BlockFields fields;
  fields.insert(QStringLiteral("n"), QStringLiteral("3"));
  // The entry's name comes along: older entries keep it in no field.
  EXPECT_EQ(second.result(), CompendiumPickerResult::existing("d2", fields, QStringLiteral("Loot")));

  // Choosing an entry and then going back must leave nothing of that entry in the answer.
  PickerHost back(entries);
  back.dialog()->options()[1]->click();
  back.dialog()->options()[0]->click();
  back.dialog()->insertButton()->click();
  EXPECT_EQ(back.result(), CompendiumPickerResult::createNewResult());
}

TEST(CompendiumPickerDialog, CancelAndAPressOutsideAnswerNothing) {
  const std::vector<CompendiumEntryInfo> entries = {info("d1", "Loot")};
  PickerHost cancel(entries);
  cancel.dialog()->cancelButton()->click();
  EXPECT_EQ(cancel.result(), std::nullopt);
  PickerHost outside(entries);
  QTest::mouseClick(outside.layer(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(outside.result(), std::nullopt);
}

// Pictures for docs/screenshots (./dev shots); nothing is written without the folder.
TEST(TtrpgInputPictures, PickerDialogsInBothLooks) {
  // Static, so the fonts are registered once and stay available until the program ends.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  for (const auto& [look, theme] : {std::pair{QStringLiteral("light"), AppTheme::lightTheme()},
                                    std::pair{QStringLiteral("dark"), AppTheme::darkTheme()}}) {
    applyTheme(*qApp, theme);
    // The loop's names are structured bindings, which C++17 lambdas cannot capture directly, so
    // they are captured by reference under the same names.
    const auto shot = [&, &look = look, &theme = theme](Window& host, const QString& name) {
      // The bare host window gets the theme's background colour and is told to paint it, so the
      // picture shows the dialog over the right backdrop.
      QPalette palette = host.widget.palette();
      palette.setColor(QPalette::Window, theme.scaffoldBackgroundColor);
      host.widget.setPalette(palette);
      host.widget.setAutoFillBackground(true);
      // Lets pending layout and painting finish before the window is grabbed.
      QApplication::processEvents();
      if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        host.widget.grab().save(QDir(dir).filePath(name + QLatin1Char('-') + look + QStringLiteral(".png")));
      }
    };
    Window entities;
    entities.show();
    showEntityPickerDialog(&entities.widget, {}, listSearch({{"ch_1", "Sexton Hobb", "npc", "person"},
                                                             {"ch_2", "Old Marrow", "npc", "person"},
                                                             {"loc_1", "The Flooded Nave", "location", "place"},
                                                             {"item_1", "Emerald Pendant", "item", "inventory_2_outlined"},
                                                             {"room_1", "The Vestry", "room_entry", "meeting_room"}}),
                           QStringLiteral("Select Quest Giver"), {});
    auto* dialog = qobject_cast<EntityPickerDialog*>(entities.layer()->content());
    ASSERT_TRUE(dialog);
    // Five entities in four kinds give five rows and four headings. The check runs even when no
    // picture is written.
    EXPECT_EQ(dialog->shownRows().size(), 9);
    shot(entities, QStringLiteral("entity-picker-dialog"));

    PickerHost tables({info("d1", "Crypt Noises"), info("d2", "Wandering Dead"),
                       info("d3", "A very long table title that does not fit on one line of the dialog at all")});
    ASSERT_TRUE(tables.dialog());
    tables.dialog()->options()[2]->click();
    shot(tables, QStringLiteral("compendium-picker-dialog"));
  }
  // The theme belongs to the application that all tests share, so the dark look must not stay on
  // for later ones.
  applyTheme(*qApp, AppTheme::lightTheme());
}

}  // namespace
}  // namespace tellwick::ttrpg
