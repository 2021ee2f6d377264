// The properties panel over the real layout editor: selection in, each
// finished edit out as one undoable change, read back from the stored rows
// and undone through the history.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gmock/gmock.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/page_layout/layout_fixture_pages.h"
#include "features/page_layout/layout_panel_test_support.h"
#include "features/page_layout/presentation/bloc/layout_editor_bloc.h"
#include "features/page_layout/presentation/widgets/layout_properties_panel.h"
#include "features/page_layout/presentation/widgets/property_editors/color_picker_field.h"
#include "features/page_layout/presentation/widgets/property_editors/layer_controls.h"
#include "features/page_layout/presentation/widgets/property_editors/position_size_editor.h"
#include "features/page_layout/presentation/widgets/property_editors/text_style_editor.h"
#include "features/page_layout/presentation/widgets/property_editors/ttrpg_content_editor.h"
#include "platform/fonts/font_registry.h"
#include "platform/json/json.h"
#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::page_layout {
namespace {

using panel_testing::HandClock;
using panel_testing::retype;

// An element stored before each test. A null style or content leaves that column unset, which is a
// different case from stored empty text. The tests select elements by id.
struct PanelSeed {
  const char* id;
  LayoutElementType type;
  const char* style;
  const char* content;
  double opacity = 1;
};

class PropertiesPanelTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().layoutPages());
    createTable(db().layoutElements());
    createTable(db().layoutTemplates());
    database::DocumentsTableCompanion doc;
    doc.id = "d1";
    doc.projectId = "p1";
    doc.title = "Chapter";
    doc.content = "";
    // The page belongs to a document, so the document row goes in first. LoadLayout below asks for
    // the same "d1" and "p1".
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(doc).ok());
    LayoutPage page = fixtures::fixturePage();
    page.pageNumber = 1;
    page.createdAt = page.updatedAt = DateTime::utc(2031, 3, 5);
    ASSERT_TRUE(repo().createPage(page).ok());
    using T = LayoutElementType;
    // Covers the element types and the stored shapes the tests need: paragraphs and a plain string
    // as text, an opacity that is not a whole percent, and tabletop rows kept under "attributes"
    // or only in "metadata". Tests name these ids and compare whole JSON strings, so changing a
    // seed changes expected values further down.
    const PanelSeed seeds[] = {
        {"text", T::textFrame, R"({"fontFamily":"Courier"})", R"({"paragraphs":[{"text":"A"},{"text":"B"}]})"},
        {"text2", T::textFrame, R"({"textColorHex":"FF0000","padding":4})", R"("Hello")"},
        {"faded", T::textFrame, nullptr, nullptr, 0.456},
        {"rect", T::shapeRect, R"({"fillColorHex":"FF0000"})", nullptr},
        {"ellipse", T::shapeEllipse, nullptr, nullptr},
        {"rule", T::ruleLine, nullptr, nullptr},
        {"image", T::imageFrame, nullptr, nullptr},
        {"flow", T::flowContent, nullptr, nullptr},
        {"block", T::ttrpgBlock, nullptr, nullptr},
        {"block3", T::ttrpgBlock, nullptr,
         R"({"title":"Gate","attributes":[{"label":"A","value":"1"},{"label":"B","value":"2"},{"label":"C","value":"3"}]})"},
        {"blockMeta", T::ttrpgBlock, nullptr,
         R"({"title":"Goblin","metadata":{"accentColorHex":"FF8800","fields":[{"label":"AC","value":"15"},{"key":"HP","value":"7"}]}})"},
    };
    std::int64_t z = 0;
    for (const PanelSeed& s : seeds) {
      // A null seed text becomes nullopt and not an empty string. Every element gets the same box,
      // 300 × 200 pt at (36, 36), which the position test starts from.
      LayoutElement e = fixtures::fixtureElement(s.type, 36, 36, 300, 200,
                                                 s.style ? std::optional(QString::fromUtf8(s.style)) : std::nullopt,
                                                 s.content ? std::optional(QString::fromUtf8(s.content)) : std::nullopt);
      e.id = QString::fromLatin1(s.id);
      e.opacity = s.opacity;
      // Gives the elements distinct depths in the order of the list.
      e.zIndex = z++;
      ASSERT_TRUE(repo().createElement(e).ok());
    }
    store = std::make_unique<RepositoryLayoutStore>(db());
    // The bloc gets plain pointers to the store and the cubits, so they have to outlive it.
    // TearDown resets it while they still exist.
    bloc = std::make_unique<LayoutEditorBloc>(
        LayoutEditorServices{store.get(), &history, &selection, &clipboard, {}, {}});
    bloc->add(LoadLayout(QStringLiteral("d1"), QStringLiteral("p1")));
    // The load is handled through the event loop, so the state is looked at after the loop has
    // run.
    settle();
    ASSERT_EQ(bloc->state().status, LayoutEditorStatus::ready);

    makePanel();
  }
  // A new host window with a panel over the bloc, in the look applied now.
  void makePanel() {
    // The connection ties the panel to the bloc, so it is cut before the window takes the panel
    // down with it. The bloc and its state carry over to the new panel.
    connection = {};
    window.reset();
    LayoutPanelServices services;
    // The panel's quiet times run on this clock, so a waiting edit is sent when a test calls
    // advance() and not by real time passing.
    services.timers = clock;
    // Answers at once, within the call, with whatever pickAnswer holds. An empty answer stands for
    // a picker closed without a choice.
    services.pickImage = [this](QWidget*, const QString& projectId, std::function<void(std::optional<QString>)> done) {
      pickedFor = projectId;
      done(pickAnswer);
    };
    // Three outcomes: "asset-2" is a picture that decodes, "asset-3" is a file that exists but is
    // no picture, and any other id succeeds with no file.
    services.assetFile = [this](const QString& assetId) -> Result<std::optional<QString>, QString> {
      if (assetId == QLatin1String("asset-2")) return std::optional<QString>(picture());
      if (assetId == QLatin1String("asset-3")) {
        const QString file = path(QStringLiteral("asset-3.png"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) out.write("not a picture");
        return std::optional<QString>(file);
      }
      return std::optional<QString>();
    };
    window = std::make_unique<QWidget>();
    window->resize(kLayoutPropertiesPanelWidth, 900);
    // The window is the panel's parent and deletes it, so the member is a plain pointer and is
    // valid until the next makePanel() or TearDown().
    panel = new LayoutPropertiesPanel(QStringLiteral("p1"), services, window.get());
    panel->resize(kLayoutPropertiesPanelWidth, 900);
    // Layer buttons are reported to the host and not applied here, so a test can read which were
    // pressed and in what order.
    connection = connectPropertiesPanel(*panel, *bloc, [this](LayerAction a) { layerActions.push_back(a); });
    window->show();
    window->activateWindow();
    // Keyboard focus needs an active window. Without one, setFocus() would not give a field the
    // focus that the typing tests rely on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  QString picture() {
    const QString file = path(QStringLiteral("asset-2.png"));
    QFile out(file);
    if (out.open(QIODevice::WriteOnly)) out.write(fixtures::fixturePng());
    return file;
  }
  // Takes things down from the outside in: the connection, the panel, then the bloc, all before
  // the base class closes the test's database.
  void TearDown() override {
    connection = {};
    window.reset();
    bloc.reset();
    DatabaseTest::TearDown();
  }

  // A fresh repository over the same database, so what it reads is what was stored and not what
  // the bloc holds in memory.
  LayoutRepository repo() { return LayoutRepository(db()); }
  // Handling one event can post another, so the loop is turned many times. It does not wait for
  // other threads, which is why the thumbnail checks use waitUntil() as well.
  void settle() {
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  }
  // Goes through the bloc, so the panel learns of the selection in the same way as in the editor.
  void select(const char* id) {
    bloc->add(SelectElement(QString::fromLatin1(id)));
    settle();
  }
  // Reads the row from the database, so a change that got no further than the bloc's state does
  // not count. A missing id fails the test and returns a default element.
  LayoutElement stored(const char* id) {
    const std::vector<LayoutElement> all = repo().getElementsForPage(QStringLiteral("pg")).value();
    for (const LayoutElement& e : all) {
      if (e.id == QLatin1String(id)) return e;
    }
    ADD_FAILURE() << id;
    return {};
  }
  // The one step the edit made goes back, and nothing else was recorded.
  void expectOneUndoStepBackTo(const char* id, const LayoutElement& before) {
    // Needs a history that was empty before the edit. One undo must then bring the stored values
    // back and leave nothing more to undo, which shows that the edit was recorded as exactly one
    // step.
    ASSERT_TRUE(history.state().canUndo);
    bloc->add(Undo());
    settle();
    const LayoutElement after = stored(id);
    EXPECT_EQ(after.styleJson, before.styleJson);
    EXPECT_EQ(after.contentJson, before.contentJson);
    EXPECT_EQ(after.opacity, before.opacity);
    EXPECT_EQ(after.width, before.width);
    EXPECT_FALSE(history.state().canUndo);
  }
  // Searches the panel anew on each call, because the fields on show depend on the selected
  // element. Callers use the result straight away, so a label that is not found also ends in a
  // null pointer.
  ColorPickerField* colorField(const QString& label) {
    for (ColorPickerField* f : panel->findChildren<ColorPickerField*>()) {
      if (f->label() == label) return f;
    }
    ADD_FAILURE() << label.toStdString();
    return nullptr;
  }
  static bool shows(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
      // isVisibleTo() asks whether the label would show if root did, so a label inside a hidden
      // part does not count even though its text matches.
      if (label->text() == text && label->isVisibleTo(root)) return true;
    }
    return false;
  }

  // Shared with the panel's services, so it stays alive for a panel that still holds timers.
  std::shared_ptr<HandClock> clock = std::make_shared<HandClock>();
  // The cubits and the store stand before the bloc because members are destroyed in reverse order
  // and the bloc points to them.
  LayoutHistoryCubit history;
  LayoutSelectionCubit selection;
  LayoutClipboardCubit clipboard;
  std::unique_ptr<RepositoryLayoutStore> store;
  std::unique_ptr<LayoutEditorBloc> bloc;
  std::unique_ptr<QWidget> window;
  LayoutPropertiesPanel* panel = nullptr;
  Subscription connection;
  std::vector<LayerAction> layerActions;
  std::optional<QString> pickAnswer;
  QString pickedFor;
};

TEST_F(PropertiesPanelTest, TheEmptyStateAndTheSectionsOfEachType) {
  EXPECT_TRUE(panel->showsEmptyState());
  EXPECT_TRUE(shows(panel, QStringLiteral("No selection")));
  EXPECT_TRUE(shows(panel, QStringLiteral("Select an element to edit its properties")));
  EXPECT_EQ(panel->width(), 300);

  struct Case {
    const char* id;
    const char* header;
    QStringList sections;
  };
  const Case cases[] = {
      {"text", "Text Frame", {"Display", "Text", "Layer", "Advanced"}},
      {"image", "Image Frame", {"Display", "Image", "Layer", "Advanced"}},
      {"block", "TTRPG Block", {"Display", "Block Style", "TTRPG Content", "Layer", "Advanced"}},
      {"rect", "Rectangle", {"Display", "Shape Style", "Layer", "Advanced"}},
      {"ellipse", "Ellipse", {"Display", "Shape Style", "Layer", "Advanced"}},
      {"rule", "Rule Line", {"Display", "Rule Line Style", "Layer", "Advanced"}},
      {"flow", "Flow Content", {"Display", "Layer", "Advanced"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    select(c.id);
    ASSERT_FALSE(panel->showsEmptyState());
    EXPECT_EQ(panel->headerLabel()->text(), QString::fromLatin1(c.header));
    // Compares the whole list, so an extra section or a changed order fails as well.
    EXPECT_EQ(panel->sectionTitles(), c.sections);
    EXPECT_TRUE(panel->section(QStringLiteral("Display"))->isExpanded());
    EXPECT_FALSE(panel->section(QStringLiteral("Layer"))->isExpanded());
    EXPECT_FALSE(panel->section(QStringLiteral("Advanced"))->isExpanded());
    EXPECT_NE(panel->opacitySlider(), nullptr);
  }
  // Corner Radius belongs to rectangles and blocks, not to ellipses.
  auto labels = [this] {
    // Collected afresh on each call, since selecting another element changes which fields exist.
    QStringList out;
    for (PropertyField* f : panel->findChildren<PropertyField*>()) out.append(f->label());
    return out;
  };
  select("rect");
  EXPECT_TRUE(labels().contains(QStringLiteral("Corner Radius")));
  select("ellipse");
  EXPECT_FALSE(labels().contains(QStringLiteral("Corner Radius")));
  select("rule");
  // Asks for a subset because the panel shows other fields besides these two.
  EXPECT_THAT(labels(), ::testing::IsSupersetOf({QStringLiteral("Stroke Color"), QStringLiteral("Stroke Width")}));
  // Selecting nullopt clears the selection, which brings back the empty state.
  bloc->add(SelectElement(std::nullopt));
  settle();
  EXPECT_TRUE(panel->showsEmptyState());
}

TEST_F(PropertiesPanelTest, OpacityShowsItsPercentAndADragIsOneStepAtTheRelease) {
  select("faded");
  // 0.456 is 45.6 percent and is shown rounded. The stored value keeps its fraction, which the
  // undo check below compares.
  EXPECT_EQ(panel->opacityLabel()->text(), QStringLiteral("46%"));
  EXPECT_EQ(panel->opacitySlider()->toolTip(), QStringLiteral("46%"));
  const LayoutElement before = stored("faded");
  QSlider* slider = panel->opacitySlider();
  // Holding the slider down marks a drag. The three values that follow move the label but reach
  // neither the store nor the history.
  slider->setSliderDown(true);
  for (int v : {40, 30, 20}) slider->setValue(v);
  settle();
  EXPECT_EQ(panel->opacityLabel()->text(), QStringLiteral("20%"));
  EXPECT_FALSE(history.state().canUndo);
  // The release sends the last value, 20, stored as 0.2. The values passed on the way, 40 and 30,
  // leave no steps of their own.
  slider->setSliderDown(false);
  settle();
  EXPECT_DOUBLE_EQ(stored("faded").opacity, 0.2);
  EXPECT_EQ(panel->opacityLabel()->text(), QStringLiteral("20%"));
  expectOneUndoStepBackTo("faded", before);
  EXPECT_EQ(panel->opacityLabel()->text(), QStringLiteral("46%"));

  // A switch is one step too, and its icon follows it.
  QTest::mouseClick(panel->lockedSwitch(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(stored("faded").locked);
  EXPECT_TRUE(panel->lockedSwitch()->isChecked());
  // The element is locked by now, and its visibility can still be changed.
  QTest::mouseClick(panel->visibleSwitch(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(stored("faded").visible);
}

TEST_F(PropertiesPanelTest, StyleKeysAreSetOrRemovedAsEachControlSays) {
  struct Case {
    const char* name;
    const char* id;
    std::function<void()> edit;
    // nullopt means that the style column itself is empty, not that it holds an empty object.
    std::optional<QString> styleAfter;
  };
  // Builds an edit for the field with the given label. The label is captured by value because the
  // inner function runs later, from the case loop.
  auto empty = [this](const char* label) {
    return [this, label] {
      ColorPickerField* field = colorField(QString::fromLatin1(label));
      retype(field->lineEdit(), QString());
      // Return sends the edit at once, so these cases do not move the clock.
      QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    };
  };
  // Emptying differs by key: an emptied fill stays as an explicit null, while an emptied text
  // colour takes its key away. When the last key goes, the whole style goes with it. New keys are
  // added after those already stored, and the comparison with whole strings depends on that order.
  const Case cases[] = {
      {"an emptied fill is stored as null", "rect", empty("Fill Color"), QStringLiteral(R"({"fillColorHex":null})")},
      {"an emptied text colour is removed", "text2", empty("Text Color"), QStringLiteral(R"({"padding":4})")},
      {"Inherit removes the only key", "text",
       [this] { emit panel->textStyleEditor()->fontFamily()->comboBox()->activated(0); }, std::nullopt},
      {"a family is set", "text2",
       [this] { emit panel->textStyleEditor()->fontFamily()->comboBox()->activated(3); },
       QStringLiteral(R"({"textColorHex":"FF0000","padding":4,"fontFamily":"Merriweather"})")},
      {"a font size is set", "text2",
       [this] {
         PropertyField* size = nullptr;
         for (PropertyField* f : panel->findChildren<PropertyField*>()) {
           if (f->label() == QLatin1String("Font Size")) size = f;
         }
         retype(size->lineEdit(), QStringLiteral("0"));  // only sizes above 0 are sent
         QTest::keyClick(size->lineEdit(), Qt::Key_Return);
         // Had the 0 been sent, it would be a step of its own, and the check for a single undo
         // step after this case would fail. The 12 is stored as a floating-point number, hence
         // 12.0.
         retype(size->lineEdit(), QStringLiteral("12"));
         QTest::keyClick(size->lineEdit(), Qt::Key_Return);
       },
       QStringLiteral(R"({"textColorHex":"FF0000","padding":4,"fontSize":12.0})")},
      {"an alignment is set", "text2",
       [this] { panel->textStyleEditor()->alignment()->segment(3)->click(); },
       QStringLiteral(R"({"textColorHex":"FF0000","padding":4,"textAlignment":"justified"})")},
  };
  // Each case is undone before the next, so several can use "text2" and start from the seeded
  // style and an empty history.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.id);
    const LayoutElement before = stored(c.id);
    c.edit();
    settle();
    EXPECT_EQ(stored(c.id).styleJson, c.styleAfter);
    expectOneUndoStepBackTo(c.id, before);
  }
  // A family the list does not hold shows as "Inherit".
  select("text");
  // The undo above has put "Courier" back into this element's style.
  EXPECT_EQ(panel->textStyleEditor()->fontFamily()->currentText(), QStringLiteral("Inherit"));
}

TEST_F(PropertiesPanelTest, PlaceSizeAndRotationKeepTheirBounds) {
  select("rect");
  PositionSizeEditor* advanced = panel->positionSizeEditor();
  // Types into the field and presses Return, which sends the value without the quiet time.
  auto enter = [&](const char* label, const char* text) {
    QLineEdit* edit = advanced->field(QString::fromLatin1(label))->lineEdit();
    retype(edit, QString::fromLatin1(text));
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
  };
  // Fields are in inches and rows in points, 72 to the inch. 0.2 inch is 14.4 points, which is too
  // narrow and is refused outright, so the width stays at 300. 0.25 inch is 18 points and is
  // taken.
  enter("W", "0.2");
  EXPECT_FALSE(history.state().canUndo);
  EXPECT_EQ(stored("rect").width, 300);
  enter("W", "0.25");
  EXPECT_EQ(stored("rect").width, 18);
  // A rotation past the full turn is brought back to 360, where a width that is too small is
  // refused.
  enter("Rotation", "400");
  EXPECT_EQ(stored("rect").rotation, 360);
  // The version shows whether anything was recorded, which canUndo can no longer tell once there
  // are steps to undo.
  const auto steps = history.state().version;
  // A lone minus sign is not a number yet, so nothing is sent.
  enter("Rotation", "-");
  EXPECT_EQ(history.state().version, steps);
  // Positions may be negative, so an element can start left of the page: -0.5 × 72 = -36.
  enter("X", "-0.5");
  EXPECT_EQ(stored("rect").x, -36);
  enter("H", "1.5");
  // 1.5 × 72 = 108 points, while the field goes on showing inches.
  EXPECT_EQ(stored("rect").height, 108);
  EXPECT_EQ(advanced->field(QStringLiteral("H"))->lineEdit()->text(), QStringLiteral("1.5"));

  // A field still being typed in when its view goes (the selection is gone, the
  // focus with it) sends nothing.
  QLineEdit* x = advanced->field(QStringLiteral("X"))->lineEdit();
  // Typed without Return, so the edit is still waiting when the selection goes.
  retype(x, QStringLiteral("3"));
  ASSERT_TRUE(x->hasFocus());
  const auto before = history.state().version;
  bloc->add(SelectElement(std::nullopt));
  settle();
  // Lets any timer left over from the typing fall due, so that a late send would show in the
  // checks below.
  clock->advance(kLayoutEditQuietMs);
  settle();
  EXPECT_TRUE(panel->showsEmptyState());
  EXPECT_EQ(history.state().version, before);
  // Had the 3 been sent, x would be 3 × 72 = 216.
  EXPECT_EQ(stored("rect").x, -36);
}

TEST_F(PropertiesPanelTest, ContentIsStoredAsOneStringLiteralAfterTheQuietTime) {
  select("text");
  QPlainTextEdit* box = panel->textStyleEditor()->content();
  // The two stored paragraphs are shown as two lines.
  EXPECT_EQ(box->toPlainText(), QStringLiteral("A\nB"));
  const LayoutElement before = stored("text");
  box->setFocus();
  box->selectAll();
  // The hand clock stands still while the keys are typed, so the quiet time is measured in full
  // from the last of them.
  QTest::keyClicks(box, QStringLiteral("Say \"hi\""));
  // One millisecond short of the quiet time nothing may be stored yet, and the next advance
  // supplies that millisecond.
  clock->advance(kLayoutEditQuietMs - 1);
  settle();
  EXPECT_EQ(stored("text").contentJson, before.contentJson);
  clock->advance(1);
  settle();
  // The paragraphs object is replaced by a single JSON string, with the typed quotes escaped.
  EXPECT_EQ(stored("text").contentJson, QStringLiteral(R"("Say \"hi\"")"));
  // The box keeps what was typed when its own edit comes back.
  EXPECT_EQ(box->toPlainText(), QStringLiteral("Say \"hi\""));
  expectOneUndoStepBackTo("text", before);

  // Emptied, the content goes; a pending edit is dropped when the selection moves.
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Backspace);
  clock->advance(kLayoutEditQuietMs);
  settle();
  // Emptied text clears the column. An empty JSON string is not stored.
  EXPECT_EQ(stored("text").contentJson, std::nullopt);
  QTest::keyClicks(box, QStringLiteral("late"));
  // The move to another frame comes before the quiet time is over. "late" must not reach the frame
  // it was typed in, nor the one selected now.
  select("text2");
  clock->advance(kLayoutEditQuietMs);
  settle();
  EXPECT_EQ(stored("text").contentJson, std::nullopt);
  EXPECT_EQ(stored("text2").contentJson, QStringLiteral(R"("Hello")"));
  // The same box now shows the new element's text. The test relies on the editor being kept when
  // the selection moves from one text frame to another.
  EXPECT_EQ(box->toPlainText(), QStringLiteral("Hello"));
}

TEST_F(PropertiesPanelTest, TextAndColourEditsOfATextFrameReachItsStoredStyle) {
  select("text2");
  const LayoutElement before = stored("text2");
  ColorPickerField* colour = colorField(QStringLiteral("Text Color"));
  retype(colour->lineEdit(), QStringLiteral("7a3e9d"));
  // No Return here, so the edit goes out through the quiet time.
  clock->advance(kLayoutEditQuietMs);
  settle();
  // Typed in lower case and stored in upper case.
  EXPECT_EQ(stored("text2").textColorHex(), QStringLiteral("7A3E9D"));
  EXPECT_EQ(colour->swatchColor(), QColor(0x7A, 0x3E, 0x9D));
  expectOneUndoStepBackTo("text2", before);
  // Undo changes the stored row, and the field follows it back to the seeded colour.
  EXPECT_EQ(colour->lineEdit()->text(), QStringLiteral("FF0000"));
}

TEST_F(PropertiesPanelTest, TheTabletopEditorWritesOnlyItsOwnKeys) {
  select("block");
  TtrpgContentEditor* editor = panel->ttrpgContentEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->rowCount(), 0);
  const LayoutElement before = stored("block");
  editor->titleField()->setFocus();
  QTest::keyClicks(editor->titleField(), QStringLiteral("Ambush"));
  // The same edge as for frame text: nothing a millisecond early, everything once the quiet time
  // is full.
  clock->advance(kLayoutEditQuietMs - 1);
  settle();
  EXPECT_EQ(stored("block").contentJson, std::nullopt);
  clock->advance(1);
  settle();
  // One title edit writes all five of the editor's keys, the untouched ones empty. No accent key
  // appears, because none is set.
  EXPECT_EQ(stored("block").contentJson,
            QStringLiteral(R"({"title":"Ambush","subtitle":"","body":"","footerText":"","attributes":[]})"));
  expectOneUndoStepBackTo("block", before);

  // Removing the middle one of three rows keeps the first and the third.
  select("block3");
  // Fetched again because the selection has changed, so the test does not depend on the earlier
  // editor still being there.
  editor = panel->ttrpgContentEditor();
  ASSERT_EQ(editor->rowCount(), 3);
  // Rows count from 0, so this removes "B".
  QTest::mouseClick(editor->removeButton(1), Qt::LeftButton);
  clock->advance(kLayoutEditQuietMs);
  settle();
  // Keys that were already stored keep their places, here title and attributes, and the missing
  // ones are added at the end. The expected string follows that order.
  EXPECT_EQ(stored("block3").contentJson,
            QStringLiteral(R"({"title":"Gate","attributes":[{"label":"A","value":"1"},{"label":"C","value":"3"}],)"
                           R"("subtitle":"","body":"","footerText":""})"));
  // An added row waits for another edit, then is stored empty.
  const auto steps = history.state().version;
  QTest::mouseClick(editor->addButton(), Qt::LeftButton);
  // Adding a row starts no edit of its own, so even after a full quiet time the history is
  // unchanged although the editor shows three rows again.
  clock->advance(kLayoutEditQuietMs);
  settle();
  EXPECT_EQ(history.state().version, steps);
  ASSERT_EQ(editor->rowCount(), 3);
  QTest::keyClicks(editor->footerField(), QStringLiteral("End"));
  // Return sends the whole content and takes the blank row with it.
  QTest::keyClick(editor->footerField(), Qt::Key_Return);
  settle();
  const Json written = parseJson(*stored("block3").contentJson).value();
  EXPECT_EQ(written["attributes"].size(), 3u);
  EXPECT_EQ(dumpJson(written["attributes"][2]), R"({"label":"","value":""})");
  EXPECT_EQ(written["footerText"], "End");

  // An edit still waiting when another kind of element is selected is dropped.
  const QString kept = *stored("block3").contentJson;
  editor->titleField()->setFocus();
  QTest::keyClicks(editor->titleField(), QStringLiteral("!"));
  // A rectangle has no tabletop editor, so the edit's own view goes away while the edit is
  // waiting. The full quiet time then passes to show that nothing arrives late.
  select("rect");
  clock->advance(kLayoutEditQuietMs);
  settle();
  EXPECT_EQ(stored("block3").contentJson, kept);
  EXPECT_EQ(panel->ttrpgContentEditor(), nullptr);
}

TEST_F(PropertiesPanelTest, RowsKeptOnlyInTheMetadataOpenAndSurviveATitleEdit) {
  select("blockMeta");
  TtrpgContentEditor* editor = panel->ttrpgContentEditor();
  // The element has no "attributes", so both rows come from metadata.fields. The second one has
  // "key" in place of "label", and the editor shows that as its label.
  ASSERT_EQ(editor->rowCount(), 2);
  EXPECT_EQ(editor->labelField(0)->text(), QStringLiteral("AC"));
  EXPECT_EQ(editor->valueField(0)->text(), QStringLiteral("15"));
  EXPECT_EQ(editor->labelField(1)->text(), QStringLiteral("HP"));
  editor->titleField()->setFocus();
  // Puts the cursor after "Goblin" without marking it, so the typed text is added and does not
  // replace the title.
  editor->titleField()->end(false);
  QTest::keyClicks(editor->titleField(), QStringLiteral(" Chief"));
  clock->advance(kLayoutEditQuietMs);
  settle();
  const LayoutElement edited = stored("blockMeta");
  const Json content = parseJson(*edited.contentJson).value();
  EXPECT_EQ(content["title"], "Goblin Chief");
  // The metadata has to come through exactly as it was, down to the second field's "key", which
  // the editor may not rewrite as "label".
  EXPECT_EQ(dumpJson(content["metadata"]),
            R"({"accentColorHex":"FF8800","fields":[{"label":"AC","value":"15"},{"key":"HP","value":"7"}]})");

  // The printed block still shows its rows.
  LayoutToPdf renderer;
  // Prints the element as the edit left it, because the rows could survive in the row's JSON and
  // still go missing on paper.
  const QByteArray pdf = fixtures::fixturePdf(renderer, {edited});
  const QString file = path(QStringLiteral("block.pdf"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(pdf);
  // Closed by hand so that the bytes are on disk before the text is read back from the file.
  out.close();
  const QString text = testing::pdfText(file);
  for (const char* word : {"Goblin Chief", "AC", "15", "HP", "7"}) {
    EXPECT_TRUE(text.contains(QString::fromLatin1(word))) << word << " in " << text.toStdString();
  }
}

TEST_F(PropertiesPanelTest, ImagesArePickedAndClearedAndLayerActionsGoToTheHost) {
  select("image");
  ImageStyleSection* section = panel->styleEditor()->imageSection();
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->chooseButton()->text(), QStringLiteral("Choose Image"));
  EXPECT_TRUE(section->clearButton()->isHidden());
  // The picker is closed without a choice: the panel asked for the right project, but no change is
  // recorded.
  pickAnswer = std::nullopt;
  section->chooseButton()->click();
  settle();
  EXPECT_EQ(pickedFor, QStringLiteral("p1"));
  EXPECT_FALSE(history.state().canUndo);
  pickAnswer = QStringLiteral("asset-1");
  section->chooseButton()->click();
  settle();
  EXPECT_EQ(stored("image").styleJson, QStringLiteral(R"({"imageAssetId":"asset-1"})"));
  // No file for the asset: the buttons, but no thumbnail.
  EXPECT_EQ(section->chooseButton()->text(), QStringLiteral("Change Image"));
  EXPECT_FALSE(section->clearButton()->isHidden());
  EXPECT_TRUE(section->thumbnail().isNull());
  // A file that is there shows as the thumbnail, loaded off the UI thread.
  pickAnswer = QStringLiteral("asset-2");
  section->chooseButton()->click();
  settle();
  // The file is decoded on another thread, so turning the event loop alone does not guarantee that
  // it is done.
  EXPECT_TRUE(testing::waitUntil([section] { return !section->isLoading(); }));
  EXPECT_EQ(section->thumbnail().size(), QSize(40, 20));
  EXPECT_FALSE(section->showsBrokenImage());
  // A file that does not decode shows the broken-image placeholder.
  pickAnswer = QStringLiteral("asset-3");
  section->chooseButton()->click();
  settle();
  EXPECT_TRUE(testing::waitUntil([section] { return !section->isLoading(); }));
  // By now the thumbnail of "asset-2" has been shown in this same section, so this also covers
  // going from a good picture to a broken one.
  EXPECT_TRUE(section->showsBrokenImage());
  section->clearButton()->click();
  settle();
  // The asset id was the only key, so clearing it empties the style column. The broken-image mark
  // has to go as well, since there is no longer an image to be broken.
  EXPECT_EQ(stored("image").styleJson, std::nullopt);
  EXPECT_TRUE(section->thumbnail().isNull());
  EXPECT_FALSE(section->showsBrokenImage());

  // The Layer section starts collapsed, so it is opened before its buttons are used.
  panel->section(QStringLiteral("Layer"))->setExpanded(true);
  for (const char* tip : {"Bring to Front", "Bring Forward", "Send Backward", "Send to Back"}) {
    panel->layerControls()->button(QString::fromLatin1(tip))->click();
  }
  // One action for each click, in the order clicked.
  EXPECT_EQ(layerActions, (std::vector<LayerAction>{LayerAction::bringToFront, LayerAction::bringForward,
                                                    LayerAction::sendBackward, LayerAction::sendToBack}));
}

// Checks the writing and reading functions directly, without a panel. The same title and row are
// written over different stored texts, so the cases differ only in what was there before and in
// the accent.
TEST(TtrpgContentWriting, TheEditorsKeysAreReplacedInPlaceAndOthersKept) {
  TtrpgEditorContent content;
  content.title = QStringLiteral("T2");
  content.attributes = {{QStringLiteral("DC"), QStringLiteral("12")}};
  struct Case {
    const char* name;
    std::optional<QString> stored;
    std::optional<QString> accent;
    const char* written;
  };
  // Content that cannot be parsed is treated like none and written afresh. Where an object was
  // stored, a foreign key such as "extra" stays and "title" is replaced where it stands, so it
  // comes out second, ahead of the keys that are added. An accent of nullopt removes a stored one.
  const Case cases[] = {
      {"nothing stored", std::nullopt, std::nullopt,
       R"({"title":"T2","subtitle":"","body":"","footerText":"","attributes":[{"label":"DC","value":"12"}]})"},
      {"unreadable content", QStringLiteral("not json"), QStringLiteral("FF0000"),
       R"({"title":"T2","subtitle":"","body":"","footerText":"","attributes":[{"label":"DC","value":"12"}],"accentColorHex":"FF0000"})"},
      {"another key stays", QStringLiteral(R"({"extra":1,"title":"T"})"), std::nullopt,
       R"({"extra":1,"title":"T2","subtitle":"","body":"","footerText":"","attributes":[{"label":"DC","value":"12"}]})"},
      {"an emptied accent is removed", QStringLiteral(R"({"accentColorHex":"00FF00","title":"T"})"), std::nullopt,
       R"({"title":"T2","subtitle":"","body":"","footerText":"","attributes":[{"label":"DC","value":"12"}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The accent is the one part of the new content that changes between cases, so it is set again
    // every time, including back to nullopt.
    content.accentColorHex = c.accent;
    EXPECT_EQ(writeTtrpgEditorContent(c.stored, content), QString::fromUtf8(c.written));
  }
  // Reading: items that are not objects are skipped; values of another kind read as empty.
  const TtrpgEditorContent read = readTtrpgEditorContent(
      QStringLiteral(R"({"title":7,"attributes":[3,{"label":"AC"},{"label":1,"value":"x"}],"accentColorHex":"ABC"})"));
  // A number is not turned into text: the title 7 reads as empty, and so does the label 1 below.
  EXPECT_EQ(read.title, QString());
  // Three items went in. The bare 3 is skipped, while an object with one of its two keys missing
  // or of the wrong kind still makes a row.
  ASSERT_EQ(read.attributes.size(), 2u);
  EXPECT_EQ(read.attributes[0], std::pair(QStringLiteral("AC"), QString()));
  EXPECT_EQ(read.attributes[1], std::pair(QString(), QStringLiteral("x")));
  // Passed on as stored. Reading does not check that it is a colour of six or eight digits.
  EXPECT_EQ(read.accentColorHex, QStringLiteral("ABC"));
}

// Pictures of the panel in a test host: a selected text frame in both looks
// (docs/screenshots/layout-properties-panel-light.png, -dark.png) and a
// tabletop block's content (layout-ttrpg-content-editor-light.png), written
// when TELLWICK_SCREENSHOT_DIR names a folder.
TEST_F(PropertiesPanelTest, PicturesOfTheSelectedTextFrameAndATabletopBlock) {
  // Static, so the registry stays alive after this test ends.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  // Without the variable the test still builds and draws each view and leaves out just the saving.
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  struct Shot {
    const char* name;
    ThemeData theme;
    const char* id;
  } shots[] = {{"layout-properties-panel-light", AppTheme::lightTheme(), "text2"},
               {"layout-properties-panel-dark", AppTheme::darkTheme(), "text2"},
               {"layout-ttrpg-content-editor-light", AppTheme::lightTheme(), "blockMeta"}};
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    // The look goes on before the panel is built, because makePanel() builds it in the look in
    // force at that moment.
    applyTheme(*qApp, shot.theme);
    makePanel();
    // The bare host window is given the theme's surface colour, so the panel is not pictured
    // against the default window background.
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, shot.theme.colorScheme.surfaceContainerLow);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    // Comes after makePanel(), since the new panel has to be connected to follow the selection.
    select(shot.id);
    if (QLatin1String(shot.id) == QLatin1String("text2")) {
      ColorPickerField* colour = colorField(QStringLiteral("Text Color"));
      // The colour is sent with Return and stays stored, so the light and the dark picture of the
      // text frame show the same value.
      retype(colour->lineEdit(), QStringLiteral("7A3E9D"));
      QTest::keyClick(colour->lineEdit(), Qt::Key_Return);
    } else {
      // Collapsed to leave the window's height to the content editor, which is the subject of this
      // picture.
      panel->section(QStringLiteral("Block Style"))->setExpanded(false);
    }
    settle();
    const QImage picture = window->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    if (!dir.isEmpty()) {
      EXPECT_TRUE(picture.save(QDir(dir).filePath(QString::fromLatin1(shot.name) + ".png")));
    }
  }
  // The theme belongs to the whole application, so the light one is put back for tests that run
  // after this in the same process.
  applyTheme(*qApp, AppTheme::lightTheme());
}

}  // namespace
}  // namespace tellwick::page_layout
