/*
 * Tests document templates at three levels: the string edit that removes entity references, the
 * repository over its user_templates table, and the dialogs that save, pick and apply templates.
 * The fixture supplies the table, a clock that moves on with every reading and a shown host
 * window. Dialogs report through callbacks, which the fixture or the test stores in optionals, so
 * a test clicks, calls settle() to let queued work run, and then reads the stored answer, the
 * snack bar or the database.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/icon_button.h"
#include "features/binder/presentation/binder_add_dialogs.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "core/widgets/home_form_dialogs.h"
#include "features/templates/data/template_repository.h"
#include "features/templates/presentation/save_as_template_dialog.h"
#include "features/templates/presentation/template_picker_dialog.h"
#include "platform/fonts/font_registry.h"
#include "platform/json/json.h"

namespace tellwick::templates {
namespace {

// The offsets index the text in paragraph() with an inclusive end: 0 to 2 is "Ann", and the bold
// span's 8 to 10 is "Bob".
const char* const kRef =
    R"({"start":0,"end":2,"attribution":{"type":"entity_ref","entityType":"character","entityId":"c1"}})";
const char* const kBold = R"({"start":8,"end":10,"attribution":{"type":"bold"}})";

// Pastes the spans in verbatim, so a caller with two of them must supply the comma between. The
// tests compare exact strings, so the key order and the lack of spaces here are part of the
// expected values.
std::string paragraph(const std::string& spans) {
  return R"({"type":"paragraph","id":"n1","text":{"text":"Ann met Bob","spans":[)" + spans + "]}}";
}

// Results are compared character by character, so parsing the content and writing it out again in
// another style would fail even if the meaning stayed the same.
TEST(TemplateStripTest, EntityReferencesGoAndEverythingElseStays) {
  struct Case {
    const char* name;
    std::string content;
    std::string expected;
  };
  const std::string bare = "[" + paragraph(std::string(kRef) + "," + kBold) + "]";
  // The key "b" before "a" and the number 2.0 are there to expose a rewrite: sorted keys or a 2 in
  // place of 2.0 would break the comparison.
  const std::string versioned = R"({"version":2,"nodes":)" + bare + R"(,"meta":{"b":1,"a":2.0}})";
  // The first two rows lose their reference. In the later rows the output equals the input, even
  // where a real reference sits beside a node whose text is a number: content that can't be read
  // as a document is left whole, not stripped in part.
  const Case cases[] = {
      {"a bare node list", bare, "[" + paragraph(kBold) + "]"},
      {"the versioned form keeps its other keys in order", versioned,
       R"({"version":2,"nodes":[)" + paragraph(kBold) + R"(],"meta":{"b":1,"a":2.0}})"},
      {"plain text", "Ann met Bob", "Ann met Bob"},
      {"a bracket and no JSON", "[not json at all", "[not json at all"},
      {"a text that is a number fails the whole content", "[" + paragraph(kRef) + R"(,{"type":"paragraph","text":5}])",
       "[" + paragraph(kRef) + R"(,{"type":"paragraph","text":5}])"},
      {"spans that are not a list", R"([{"text":{"text":"x","spans":{}}}])", R"([{"text":{"text":"x","spans":{}}}])"},
      {"an empty spans list keeps its node", R"([ {"type":"paragraph","text":{"text":"x","spans":[]}} ])",
       R"([ {"type":"paragraph","text":{"text":"x","spans":[]}} ])"},
      {"a node without text and a non-object element", R"([{"type":"divider"},7])", R"([{"type":"divider"},7])"},
      {"another JSON object", R"({"nodes":[1]})", R"({"nodes":[1]})"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the trace above
    // names the row that failed.
    EXPECT_EQ(TemplateRepository::stripEntityRefs(c.content), c.expected);
  }
}

// Checks the stripped string through the document serializer instead of by exact text: the plain
// text must match, the reference must be gone and the bold span must survive, for the bare list
// and for the versioned object.
TEST(TemplateStripTest, StrippedContentReadsAsTheSameDocumentWithoutItsReferences) {
  const std::string bare = "[" + paragraph(std::string(kRef) + "," + kBold) + "]";
  for (const std::string& content : {bare, R"({"version":1,"nodes":)" + bare + "}"}) {
    SCOPED_TRACE(content);
    const std::string stripped = TemplateRepository::stripEntityRefs(content);
    auto before = editor::DocumentSerializer::fromJsonFlexible(content);
    auto after = editor::DocumentSerializer::fromJsonFlexible(stripped);
    // Both results are dereferenced below, so a failed parse has to end the test here.
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_EQ(editor::DocumentSerializer::extractPlainText(stripped),
              editor::DocumentSerializer::extractPlainText(content));
    const std::string written = editor::DocumentSerializer::toJson(**after);
    EXPECT_EQ(written.find("entity_ref"), std::string::npos);
    EXPECT_NE(written.find("\"bold\""), std::string::npos);
    // The control for the check on the stripped document: the serializer does write entity_ref
    // when the document has one, so its absence above comes from the stripping and not from the
    // writer.
    EXPECT_NE(editor::DocumentSerializer::toJson(**before).find("entity_ref"), std::string::npos);
  }
}

// Holds what the repository and dialog tests share. The window is the parent for every dialog, and
// the callbacks capture this, so the answers land in the members at the bottom.
class TemplatesTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Static, so the fonts are registered by the first test that gets here and stay registered for
    // the later ones in the process.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    createTable(db().userTemplatesTable());
    // The clock steps one second before it answers, so templates made one after the other get
    // different times and "newest first" has one right order.
    repository = std::make_shared<TemplateRepository>(db(), [this] { return now = now.addSeconds(1); });
    window = std::make_unique<QWidget>();
    window->resize(1000, 760);
    window->show();
    // A field reports hasFocus() only inside the active window, which the focus check in the
    // saving test depends on.
    QApplication::setActiveWindow(window.get());
  }
  // The window goes first and takes its child dialogs with it. Deletions still queued are then
  // carried out before the base class tears the database down.
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseTest::TearDown();
  }
  // Runs several passes because handling one event can post the next, such as a callback that
  // triggers a reload. processEvents() does not by itself carry out deleteLater() when called
  // outside a running event loop, so those deletions are sent explicitly; without that, closed
  // dialogs would still be found among the window's children.
  void settle() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Takes the last bar in child order, so a message left from an earlier step doesn't hide a newer
  // one. An empty string means no bar exists.
  QString snackText() const {
    const auto bars = window->findChildren<AppSnackBar*>();
    return bars.isEmpty() ? QString() : bars.last()->text();
  }
  // ASSERT can't be used in a function that returns a value, so a failed insert is recorded with
  // EXPECT and an empty entity is handed back.
  TemplateEntity made(const std::string& type, const std::string& name, const std::string& content = "[]") {
    auto stored = repository->createTemplate(type, content, std::nullopt, name);
    EXPECT_TRUE(stored.ok());
    return stored.ok() ? *stored : TemplateEntity{};
  }
  // Keeps the order the repository returns, so comparing the result with a list checks the sorting
  // as well as the contents.
  std::vector<std::string> names(const std::string& type) {
    std::vector<std::string> out;
    auto read = repository->getTemplatesByBlockType(type);
    EXPECT_TRUE(read.ok());
    if (read.ok()) {
      for (const auto& t : *read) out.push_back(t.name);
    }
    return out;
  }
  // An empty repo means the fixture's own. The returned QPointer turns null once the dialog is
  // deleted, which is why tests check it before use after a save. saveOutcome is not cleared here,
  // so an older answer stays until this dialog gives its own.
  QPointer<SaveAsTemplateDialog> openSave(const std::string& type, std::shared_ptr<TemplateRepository> repo = {}) {
    auto dialog = showSaveAsTemplateDialog(window.get(), repo ? repo : repository, type, "[]",
                                           QStringLiteral("Opening Template"), theme,
                                           [this](std::optional<bool> r) { saveOutcome = r; });
    settle();
    return dialog;
  }
  // The answer alone can't tell an open picker from a cancelled one, since both leave picked
  // empty; pickerClosed records that the callback ran.
  QPointer<TemplatePickerDialog> openPicker(const std::string& type) {
    auto dialog = showTemplatePickerDialog(window.get(), repository, type, theme,
                                           [this](std::optional<TemplatePickerResult> r) {
                                             pickerClosed = true;
                                             picked = std::move(r);
                                           });
    settle();
    return dialog;
  }

  // Kept in local time on purpose of the storage check: the repository test reads the raw column
  // and expects a UTC text there.
  DateTime now = DateTime::utc(2026, 1, 1).toLocal();
  ThemeData theme = AppTheme::lightTheme();
  std::shared_ptr<TemplateRepository> repository;
  std::unique_ptr<QWidget> window;
  // Empty until a save dialog answers, then true after a save and false after a cancel.
  std::optional<bool> saveOutcome;
  bool pickerClosed = false;
  // Holds a default result for "Blank Document", a filled one for a template, and nothing after a
  // cancel.
  std::optional<TemplatePickerResult> picked;
};

TEST_F(TemplatesTest, TemplatesAreListedByTypeNewestFirstAndDeleted) {
  const TemplateEntity first = made("scene", "First");
  made("scene", "Second");
  made("chapter", "Chapter one");
  // "First" was stamped one second before "Second", so it comes last.
  EXPECT_EQ(names("scene"), (std::vector<std::string>{"Second", "First"}));
  EXPECT_EQ(names("chapter"), std::vector<std::string>{"Chapter one"});
  // The type is matched with its case: "Scene" finds none of the "scene" templates.
  EXPECT_TRUE(names("Scene").empty());

  auto stored = repository->getTemplatesByBlockType("scene");
  ASSERT_TRUE(stored.ok());
  // The oldest row is at the back. Comparing whole entities shows that what createTemplate()
  // returned is what a later read gives, times included.
  EXPECT_EQ(stored->back(), first);
  // Equal times mean one clock reading serves both fields; two readings would differ by a second.
  EXPECT_EQ(first.createdAt, first.updatedAt);
  // Stored in UTC, read back as the same instant.
  const sql::Row row = rawRow("SELECT created_at, description FROM user_templates WHERE id = ?", {first.id});
  EXPECT_TRUE(row["created_at"].asText().ends_with("Z"));
  // A missing description is stored as SQL NULL, not as an empty text.
  EXPECT_TRUE(row["description"].isNull());

  EXPECT_TRUE(repository->deleteTemplate(first.id).ok());
  // Deleting an id that doesn't exist counts as success and leaves the other rows alone.
  EXPECT_TRUE(repository->deleteTemplate("no such id").ok());
  EXPECT_EQ(names("scene"), std::vector<std::string>{"Second"});
}

// Walks one type through the save dialog's cases: "beat" is not among the offered types, so it
// must survive a save unless the writer picks another.
TEST_F(TemplatesTest, SavingTrimsAndStoresTheChosenTypeOrKeepsAnUnofferedOne) {
  auto dialog = openSave("beat");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->nameField()->text(), "Opening Template");
  EXPECT_TRUE(dialog->nameField()->hasFocus());
  // Typing replaces the suggested name.
  QTest::keyClicks(dialog->nameField(), "Ballad");
  EXPECT_EQ(dialog->nameField()->text(), "Ballad");
  // No entry is selected because "beat" is not one of the six; the dialog has to remember the type
  // itself.
  EXPECT_EQ(dialog->typeField()->currentIndex(), -1);
  EXPECT_EQ(dialog->typeField()->count(), 6);

  // A name of blanks saves nothing and stays open.
  dialog->nameField()->setText("   ");
  QTest::keyClick(dialog->nameField(), Qt::Key_Return);
  settle();
  ASSERT_TRUE(dialog && dialog->isVisible());
  EXPECT_TRUE(names("beat").empty());

  dialog->nameField()->setText("  Beat sheet  ");
  dialog->descriptionField()->setPlainText("   ");
  QTest::keyClick(dialog->nameField(), Qt::Key_Return);
  // Read before settle(), while the save is still under way. This is the moment in which a second
  // press must find the buttons disabled.
  EXPECT_TRUE(dialog->isSaving());
  EXPECT_FALSE(dialog->saveButton()->isEnabled());
  EXPECT_FALSE(dialog->cancelButton()->isEnabled());
  settle();
  // A closed dialog may be deleted already or merely hidden, and the condition accepts both.
  EXPECT_FALSE(dialog && dialog->isVisible());
  EXPECT_EQ(saveOutcome, std::optional<bool>(true));
  EXPECT_EQ(snackText(), "Template saved");
  auto beats = repository->getTemplatesByBlockType("beat");
  ASSERT_TRUE(beats.ok());
  ASSERT_EQ(beats->size(), 1u);
  EXPECT_EQ(beats->front().name, "Beat sheet");
  // The field held three blanks, which trim to nothing and so are stored as no description.
  EXPECT_EQ(beats->front().description, std::nullopt);

  // A chosen type wins.
  dialog = openSave("beat");
  dialog->typeField()->setCurrentIndex(1);
  // setCurrentIndex() in code doesn't emit activated(), which Qt sends for a user's choice, so the
  // test emits it to stand for the click.
  emit dialog->typeField()->activated(1);
  dialog->descriptionField()->setPlainText(" For openings ");
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  settle();
  // Entry 1 is the scene type, and the template lands there although the dialog was opened for
  // "beat".
  auto scenes = repository->getTemplatesByBlockType("scene");
  ASSERT_TRUE(scenes.ok());
  ASSERT_EQ(scenes->size(), 1u);
  EXPECT_EQ(scenes->front().description, std::optional<std::string>("For openings"));

  dialog = openSave("chapter");
  EXPECT_EQ(dialog->typeField()->currentText(), "Chapter");
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(saveOutcome, std::optional<bool>(false));
}

// Covers the error paths of both dialogs against one dropped table: the save dialog must stay open
// with its input, and the picker must show a message.
TEST_F(TemplatesTest, AFailedSaveSaysSoAndKeepsTheFields) {
  // A store without its table: every insert fails.
  auto broken = std::make_shared<TemplateRepository>(db());
  ASSERT_TRUE(connection().execute("DROP TABLE user_templates"));
  auto dialog = openSave("chapter", broken);
  dialog->nameField()->setText("Kept");
  dialog->descriptionField()->setPlainText("Also kept");
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(dialog && dialog->isVisible());
  EXPECT_EQ(snackText(), "Failed to save template. Please try again.");
  EXPECT_FALSE(dialog->isSaving());
  EXPECT_TRUE(dialog->saveButton()->isEnabled());
  EXPECT_EQ(dialog->saveButton()->text(), "Save Template");
  EXPECT_EQ(dialog->nameField()->text(), "Kept");
  EXPECT_EQ(dialog->descriptionField()->toPlainText(), "Also kept");
  // A failed save gives no answer at all, so the caller isn't told of a cancel while the dialog is
  // still open for another try.
  EXPECT_EQ(saveOutcome, std::nullopt);

  auto picker = openPicker("chapter");
  // A load error is a state of the open picker, not a reason to close it.
  EXPECT_EQ(picker->phase(), TemplatePickerDialog::Phase::failed);
  EXPECT_EQ(picker->messageLabel()->text(), "Failed to load templates");
}

TEST_F(TemplatesTest, ThePickerOffersBlankFirstThenTheTypesTemplates) {
  auto empty = openPicker("chapter");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->phase(), TemplatePickerDialog::Phase::list);
  // With nothing stored, the list still has its blank entry, and the hint is a separate label, not
  // an entry.
  ASSERT_EQ(empty->entries().size(), 1u);
  EXPECT_EQ(empty->entries().front()->text(), "Blank Document");
  bool noted = false;
  for (QLabel* label : empty->findChildren<QLabel*>()) {
    noted = noted || label->text() == "No templates yet. Save a document as a template from the editor menu.";
  }
  EXPECT_TRUE(noted);
  QTest::mouseClick(empty->entries().front(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(pickerClosed);
  ASSERT_TRUE(picked.has_value());
  // Choosing blank answers with a default result, which has to stay distinct from the empty
  // optional of a cancel.
  EXPECT_EQ(*picked, TemplatePickerResult{});

  made("scene", "Older", R"([{"type":"paragraph","text":"one"}])");
  made("scene", "Newer", R"([{"type":"paragraph","text":"two"}])");
  made("chapter", "Not a scene");
  pickerClosed = false;
  made("beat", "A beat");
  auto picker = openPicker("scene");
  // Every saved template: the chosen type's first, then the others by type.
  ASSERT_EQ(picker->entries().size(), 5u);
  // Index 0 is the blank entry, so templates start at 1. The five entries are blank, two scenes,
  // one beat and one chapter.
  EXPECT_EQ(picker->entries()[1]->text(), "Newer");
  EXPECT_EQ(picker->entries()[2]->text(), "Older");
  EXPECT_EQ(picker->entries()[3]->text(), "A beat");
  EXPECT_EQ(picker->entries()[4]->text(), "Not a scene");
  QStringList headings;
  // Headings are picked out by their ending, since the picker's other labels come back from
  // findChildren() too.
  for (QLabel* label : picker->findChildren<QLabel*>()) {
    if (label->text().endsWith(QLatin1String(" Templates"))) headings << label->text();
  }
  EXPECT_EQ(headings, (QStringList{"Scene Templates", "Beat Templates", "Chapter Templates"}));
  EXPECT_EQ(picker->entries()[1]->deleteButton()->toolTip(), "Delete template");
  QTest::mouseClick(picker->entries()[2], Qt::LeftButton);
  settle();
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->name, std::optional<std::string>("Older"));
  EXPECT_EQ(picked->content, std::optional<std::string>(R"([{"type":"paragraph","text":"one"}])"));

  // "Cancel" is no answer at all, unlike "Blank Document".
  picker = openPicker("scene");
  QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
  settle();
  // picked still held "Older" from the picker before, so finding it empty shows that the cancel
  // callback ran and overwrote it.
  EXPECT_EQ(picked, std::nullopt);
}

TEST_F(TemplatesTest, DeletingFromThePickerAsksFirstThenReloads) {
  made("scene", "Keep");
  made("scene", "Drop");
  auto picker = openPicker("scene");
  ASSERT_EQ(picker->entries().size(), 3u);
  // Entry 1 is "Drop", the newer of the two, behind the blank entry.
  QTest::mouseClick(picker->entries()[1]->deleteButton(), Qt::LeftButton);
  settle();
  projects::ConfirmDialog* question = picker->deleteQuestion();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->message(), "Delete \"Drop\"? This cannot be undone.");
  QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
  settle();
  // Saying no to the question leaves both templates in the store.
  EXPECT_EQ(names("scene").size(), 2u);

  QTest::mouseClick(picker->entries()[1]->deleteButton(), Qt::LeftButton);
  settle();
  QTest::mouseClick(picker->deleteQuestion()->confirmButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(snackText(), "Template deleted");
  EXPECT_EQ(names("scene"), std::vector<std::string>{"Keep"});
  ASSERT_TRUE(picker && picker->isVisible());
  // The entries are asked for again because the list was rebuilt after the delete: blank and
  // "Keep" remain.
  ASSERT_EQ(picker->entries().size(), 2u);
  EXPECT_EQ(picker->entries()[1]->text(), "Keep");
}

// A long name is cut with an ellipsis, so the delete button beside it stays
// on the dialog and the writer can still remove that template.
TEST_F(TemplatesTest, ALongTemplateNameKeepsItsDeleteButtonInView) {
  // The phrase has 22 characters, so 23 copies give 506 and the cut leaves 500. That ends in
  // "epi", not in a blank, so trimming can't change the name.
  const std::string name = QString(QStringLiteral("Chapter with epigraph ")).repeated(23).left(500).toStdString();
  made("chapter", name);
  auto picker = openPicker("chapter");
  ASSERT_TRUE(picker);
  ASSERT_EQ(picker->entries().size(), 2u);
  TemplatePickerEntry* entry = picker->entries()[1];
  // The cut is for display: text() and the accessible name still carry the full 500 characters.
  EXPECT_EQ(entry->text().toStdString(), name);
  EXPECT_EQ(entry->accessibleName().toStdString(), name);
  auto* scroll = picker->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  QWidget* view = scroll->viewport();
  // Mapped into the viewport's coordinates, because the entry itself could be wider than the
  // visible part of the list and would still contain its button.
  const QRect button(entry->deleteButton()->mapTo(view, QPoint(0, 0)), entry->deleteButton()->size());
  EXPECT_TRUE(view->rect().contains(button)) << "the delete button lies outside the list it belongs to";
  QStringList shown;
  for (QLabel* label : entry->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) shown << label->text();
  }
  // With a single non-empty label in the entry, the ellipsis checked next must be on the name.
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown.front().endsWith(QChar(0x2026))) << shown.front().toStdString();
}

// Follows a template from the picker into the event the add dialog sends, with a change of type in
// between that must drop it.
TEST_F(TemplatesTest, TheAddDialogTakesATemplatesContentAndForgetsItWithAnotherType) {
  made("chapter", "Epigraph", R"([{"type":"paragraph","text":"From the template"}])");
  binder::AddDialogContext context{"p", std::nullopt, std::nullopt, std::nullopt, projects::WritingLayoutType::prose, {}};
  std::string askedFor;
  // The add dialog asks for a template through this function and gets the answer through done, so
  // the real picker can be plugged in here while askedFor records the type it was opened for.
  context.pickTemplate = [&](const std::string& blockType,
                             std::function<void(std::optional<TemplatePickerResult>)> done) {
    askedFor = blockType;
    showTemplatePickerDialog(window.get(), repository, blockType, theme, std::move(done));
  };
  std::optional<binder::CreateDocumentEvent> sent;
  binder::showAddDocumentDialog(window.get(), context, theme,
                                [&](const binder::CreateDocumentEvent& e) { sent = e; });
  settle();
  auto* dialog = window->findChild<binder::AddDocumentDialog*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->fromTemplateButton(), nullptr);
  EXPECT_TRUE(dialog->fromTemplateButton()->isVisible());
  // The box for a chosen template exists from the start and swaps places with the button: one is
  // visible while the other is hidden.
  EXPECT_FALSE(dialog->chosenTemplateBox()->isVisible());

  QTest::mouseClick(dialog->fromTemplateButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(askedFor, "chapter");
  auto* picker = window->findChild<TemplatePickerDialog*>();
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->entries().size(), 2u);
  QTest::mouseClick(picker->entries()[1], Qt::LeftButton);
  settle();
  EXPECT_TRUE(dialog->chosenTemplateBox()->isVisible());
  EXPECT_FALSE(dialog->fromTemplateButton()->isVisible());

  // Another type forgets the template.
  dialog->typeField()->setCurrentIndex(1);
  EXPECT_FALSE(dialog->chosenTemplate().has_value());
  EXPECT_TRUE(dialog->fromTemplateButton()->isVisible());
  // Going back to the first type doesn't bring the template back, so it has to be picked again
  // below.
  dialog->typeField()->setCurrentIndex(0);

  QTest::mouseClick(dialog->fromTemplateButton(), Qt::LeftButton);
  settle();
  // Looked up afresh, because the earlier pointer belongs to the picker that closed with its
  // answer.
  picker = window->findChild<TemplatePickerDialog*>();
  ASSERT_NE(picker, nullptr);
  QTest::mouseClick(picker->entries()[1], Qt::LeftButton);
  settle();
  dialog->titleField()->setText("Chapter One");
  dialog->submit();
  // Read straight after submit() with no settle(): the event is sent within the call.
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->content, std::optional<std::string>(R"([{"type":"paragraph","text":"From the template"}])"));
  EXPECT_EQ(sent->documentType, binder::DocumentType::chapter);
}

// The picker lists every type's templates: one of another type brings that type, even one the folder does not offer.
TEST_F(TemplatesTest, ATemplateOfAnotherTypeBringsItsTypeIntoTheAddDialogAndTheStore) {
  made("scene", "Cold open", R"([{"type":"paragraph","text":"INT. HARBOUR - NIGHT"}])");
  struct Case {
    const char* name;
    std::optional<binder::FolderType> folder;
  };
  // The root offers scenes but starts on another type, while the characters folder stands for a
  // place whose list lacks them.
  for (const Case& c : {Case{"the binder's root, chapter chosen", std::nullopt},
                        Case{"the characters folder", binder::FolderType::characters}}) {
    SCOPED_TRACE(c.name);
    binder::AddDialogContext context{"p", std::nullopt, c.folder, std::nullopt, projects::WritingLayoutType::prose, {}};
    context.pickTemplate = [&](const std::string& blockType,
                               std::function<void(std::optional<TemplatePickerResult>)> done) {
      showTemplatePickerDialog(window.get(), repository, blockType, theme, std::move(done));
    };
    // Declared inside the loop, so an event from the first round can't satisfy the second.
    std::optional<binder::CreateDocumentEvent> sent;
    binder::showAddDocumentDialog(window.get(), context, theme,
                                  [&](const binder::CreateDocumentEvent& e) { sent = e; });
    settle();
    auto* dialog = window->findChild<binder::AddDocumentDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Makes sure the later "Scene" comes from the template and was not the starting choice.
    EXPECT_NE(dialog->typeField()->currentText(), "Scene");
    QTest::mouseClick(dialog->fromTemplateButton(), Qt::LeftButton);
    settle();
    auto* picker = window->findChild<TemplatePickerDialog*>();
    ASSERT_NE(picker, nullptr);
    // Blank and "Cold open": the scene template is listed although the picker was opened for
    // another type.
    ASSERT_EQ(picker->entries().size(), 2u);
    QTest::mouseClick(picker->entries()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog->typeField()->currentText(), "Scene");
    ASSERT_TRUE(dialog->chosenTemplate().has_value());
    dialog->titleField()->setText("Harbour");
    dialog->submit();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->documentType, binder::DocumentType::scene);
    EXPECT_EQ(sent->content, std::optional<std::string>(R"([{"type":"paragraph","text":"INT. HARBOUR - NIGHT"}])"));
    settle();
    // Removes a dialog that may remain, so the next round's findChild() can't return it. Deleting
    // null does nothing if it has gone already.
    delete window->findChild<binder::AddDocumentDialog*>();
  }
}

TEST_F(TemplatesTest, WithoutTemplatesTheAddDialogHasNoTemplateRow) {
  // pickTemplate is left unset, and that alone decides that the button is not created: the getter
  // returns null instead of a hidden button.
  binder::AddDialogContext context{"p", std::nullopt, std::nullopt, std::nullopt, projects::WritingLayoutType::prose, {}};
  binder::showAddDocumentDialog(window.get(), context, theme, [](const binder::CreateDocumentEvent&) {});
  settle();
  auto* dialog = window->findChild<binder::AddDocumentDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->fromTemplateButton(), nullptr);
}

}  // namespace
}  // namespace tellwick::templates
