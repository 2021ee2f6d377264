/*
 * Checks that the properties dialog reports real edits and nothing else. The comparison is tested
 * first as a plain function, which takes the opened document and the raw field texts and returns
 * the differences. The dialog tests then drive the widgets. Title, synopsis and target are held
 * back until Save, which emits the differences once, while a picked section type goes straight to
 * the callback and is not undone by Cancel.
 */
#include "features/editor/presentation/dialogs/document_properties_dialog.h"

#include <gmock/gmock.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/theme/app_theme.h"
#include "platform/json/json.h"

namespace tellwick::editor {
namespace {

using binder::DocumentEntity;
using binder::DocumentType;
using binder::SectionType;

// The baseline for the change tests: a field that still reads Storm, Rain or 1500 counts as
// untouched.
DocumentEntity propertiesDocument(DocumentType type = DocumentType::scene) {
  DocumentEntity d;
  d.id = "d1";
  d.title = "Storm";
  d.synopsis = "Rain";
  d.targetWordCount = 1500;
  d.documentType = type;
  return d;
}

TEST(DocumentPropertiesChanges, SendsOnlyWhatDiffersFromTheOpenedDocument) {
  struct Case {
    const char* title;
    const char* synopsis;
    const char* target;
    DocumentPropertiesChanges expected;
  };
  // A blank title is ignored, yet a blank synopsis is a real change to "". An empty target removes
  // the goal, which differs from a goal of 0, hence the separate targetChanged flag. Texts are
  // trimmed and leading zeros dropped, so "0020" gives 20.
  const std::vector<Case> cases{
      {"Storm", "Rain", "1500", {}},
      {"  ", "Rain", "1500", {}},
      {" Calm ", "Rain", "1500", {.title = "Calm"}},
      {"Storm", "   ", "1500", {.synopsis = ""}},
      {"Storm", "Rain", "", {.targetChanged = true, .target = std::nullopt}},
      {"Storm", "Rain", "0", {.targetChanged = true, .target = 0}},
      {"Storm", "Rain", "0020", {.targetChanged = true, .target = 20}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(documentPropertiesChanges(propertiesDocument(), c.title, c.synopsis, c.target), c.expected)
        << c.title << "|" << c.synopsis << "|" << c.target;
  }
  // An absent synopsis or target equals an empty field, so opening and saving a bare document
  // changes nothing.
  DocumentEntity bare = propertiesDocument();
  bare.synopsis.reset();
  bare.targetWordCount.reset();
  EXPECT_EQ(documentPropertiesChanges(bare, "Storm", "", ""), DocumentPropertiesChanges{});
}

TEST(DocumentPropertiesDialog, SectionTypeOnlyForChaptersScenesAndBeats) {
  const ThemeData theme = AppTheme::lightTheme();
  DocumentPropertiesDialog note(propertiesDocument(DocumentType::note), theme, {});
  EXPECT_EQ(note.sectionTypeField(), nullptr);
  DocumentPropertiesDialog scene(propertiesDocument(DocumentType::scene), theme, {});
  ASSERT_NE(scene.sectionTypeField(), nullptr);
  // The document has no metadata, so the field falls back to the default label.
  EXPECT_TRUE(scene.sectionTypeField()->text().startsWith(QStringLiteral("Chapter (default)")));
  EXPECT_EQ(documentSectionTypeLabel(SectionType::aboutAuthor), QStringLiteral("About the Author"));
}

TEST(DocumentPropertiesDialog, APickedTypeIsSentAtOnceAndStaysOnCancel) {
  std::vector<std::optional<std::string>> sent;
  DocumentEntity document = propertiesDocument(DocumentType::chapter);
  document.metadata = Json{{"sectionType", "epilogue"}};
  DocumentPropertiesDialog dialog(document, AppTheme::lightTheme(),
                                  [&](const std::string& id, std::optional<std::string> type) {
                                    EXPECT_EQ(id, "d1");
                                    sent.push_back(type);
                                  });
  QSignalSpy cancelled(&dialog, &DocumentPropertiesDialog::cancelled);
  // The outer optional tells whether a pick was made. Empty means the picker was dismissed, so
  // nothing is sent.
  dialog.takeSectionTypePick(std::nullopt);  // dismissed
  dialog.takeSectionTypePick(std::optional<SectionType>(SectionType::epilogue));  // already set
  EXPECT_TRUE(sent.empty());
  dialog.takeSectionTypePick(std::optional<SectionType>(SectionType::prologue));
  EXPECT_TRUE(dialog.sectionTypeField()->text().startsWith(QStringLiteral("Prologue")));
  // Here the outer optional is set and the inner one is empty: the user chose to have no type,
  // which is sent as nullopt.
  dialog.takeSectionTypePick(std::optional<std::optional<SectionType>>(std::optional<SectionType>()));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "prologue");
  EXPECT_EQ(sent[1], std::nullopt);
  QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
  EXPECT_EQ(cancelled.count(), 1);
  EXPECT_EQ(sent.size(), 2u);
}

TEST(DocumentPropertiesDialog, LimitsStopTypingButKeepALongerStoredText) {
  DocumentEntity document = propertiesDocument();
  // Longer than the limit of 255. A stored title must not be cut just by opening the dialog, since
  // that would show up as an edit.
  document.title = std::string(300, 'a');
  DocumentPropertiesDialog dialog(document, AppTheme::lightTheme(), {});
  dialog.show();
  EXPECT_EQ(dialog.titleField()->text().size(), 300);
  dialog.titleField()->setFocus();
  dialog.titleField()->end(false);
  QTest::keyClicks(dialog.titleField(), QStringLiteral("bc"));
  EXPECT_EQ(dialog.titleField()->text().size(), 300);
  EXPECT_EQ(dialog.changes(), DocumentPropertiesChanges{});

  dialog.titleField()->clear();
  // Once the field is cleared the limit applies again: of 260 keys, 255 are kept.
  QTest::keyClicks(dialog.titleField(), QString(260, QLatin1Char('x')));
  EXPECT_EQ(dialog.titleField()->text().size(), DocumentPropertiesDialog::kTitleLimit);
  dialog.synopsisField()->setPlainText(QString(600, QLatin1Char('s')));
  EXPECT_EQ(dialog.synopsisField()->toPlainText().size(), DocumentPropertiesDialog::kSynopsisLimit);

  dialog.targetField()->clear();
  // The letter is dropped and typing stops after nine digits, so 12a3456789012 leaves 123456789.
  QTest::keyClicks(dialog.targetField(), QStringLiteral("12a3456789012"));
  EXPECT_EQ(dialog.targetField()->text(), QStringLiteral("123456789"));

  std::vector<DocumentPropertiesChanges> saved;
  QObject::connect(&dialog, &DocumentPropertiesDialog::saved,
                   [&](const DocumentPropertiesChanges& changes) { saved.push_back(changes); });
  QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].target, 123456789);
  EXPECT_EQ(saved[0].title, std::string(255, 'x'));
}

}  // namespace
}  // namespace tellwick::editor
