/*
 * Checks the import model on its own, without a reader, database or bloc: walks over the chapter
 * tree, the rule for moving on in the wizard, the copyWith functions, the content version probe
 * and event equality. Trees come from one helper and wizard states are filled in by hand. Where
 * many inputs share a rule, a table of cases runs in a loop and SCOPED_TRACE names the failing
 * row.
 */
#include "features/import/domain/entities/import_entities.h"

#include <gtest/gtest.h>

#include "features/import/domain/entities/import_events.h"

namespace tellwick::importing {
namespace {

// The id doubles as the title. The word count comes after the children, so a leaf with words has
// to pass an empty list first.
DetectedChapter item(const char* id, bool included, std::vector<DetectedChapter> children = {}, int words = 0) {
  DetectedChapter c;
  c.id = QString::fromLatin1(id);
  c.title = c.id;
  c.includeInImport = included;
  c.children = std::move(children);
  c.wordCount = words;
  return c;
}

TEST(ImportModel, AnyIncludedLooksBelowExcludedParents) {
  EXPECT_TRUE(anyIncluded({item("a", false, {item("b", false, {item("c", true)})})}));
  // One included item at any depth is enough, so the answer is false only when every node is
  // excluded; an empty list counts as nothing included.
  EXPECT_FALSE(anyIncluded({item("a", false, {item("b", false, {item("c", false)})}), item("d", false)}));
  EXPECT_FALSE(anyIncluded({}));
}

TEST(ImportModel, TotalWordCountSumsEveryDepthIncludingExcludedItems) {
  ImportPreview preview;
  EXPECT_EQ(preview.totalWordCount(), 0);
  // The sum is 5 + 3 + 7 = 15: the excluded parent adds its own 5 and does not hide its child's 3.
  preview.chapters = {item("a", false, {item("b", true, {}, 3)}, 5), item("c", true, {}, 7)};
  EXPECT_EQ(preview.totalWordCount(), 15);
}

TEST(ImportModel, CanProceedInEachStep) {
  ImportPreview withIncluded;
  withIncluded.chapters = {item("a", false, {item("b", true)})};
  ImportPreview allExcluded;
  allExcluded.chapters = {item("a", false)};

  ImportState fileChosen;
  fileChosen.format = ImportFormat::docx;
  fileChosen.selectedFileBytes = QByteArray("x");
  ImportState filesChosen;
  filesChosen.format = ImportFormat::markdown;
  filesChosen.selectedFiles = std::vector<ImportFile>{{QByteArray("x"), QStringLiteral("a.md")}};
  // The list is present but empty, which is not the same as no list: a check of has_value() alone
  // would let this state through.
  ImportState noFiles = filesChosen;
  noFiles.selectedFiles = std::vector<ImportFile>{};
  ImportState formatOnly;
  formatOnly.format = ImportFormat::fdx;
  ImportState fileWithoutFormat;
  fileWithoutFormat.selectedFileBytes = QByteArray("x");

  const auto inStep = [](ImportStep step, std::optional<ImportPreview> preview) {
    ImportState s;
    s.step = step;
    s.preview = std::move(preview);
    return s;
  };
  const auto loading = [](ImportState s) {
    s.isLoading = true;
    return s;
  };

  // The importing, done and error rows carry a preview with an included item, so the step alone
  // has to account for their false.
  struct Case {
    const char* name;
    ImportState state;
    bool expected;
  } cases[] = {
      {"one file picked", fileChosen, true},
      {"several files picked", filesChosen, true},
      {"an empty pick of several", noFiles, false},
      {"a format but no file", formatOnly, false},
      {"a file but no format", fileWithoutFormat, false},
      {"picking while loading", loading(fileChosen), false},
      {"preview with an included grandchild", inStep(ImportStep::preview, withIncluded), true},
      {"preview with everything excluded", inStep(ImportStep::preview, allExcluded), false},
      {"preview step without a preview", inStep(ImportStep::preview, std::nullopt), false},
      {"preview while loading", loading(inStep(ImportStep::preview, withIncluded)), false},
      {"importing", inStep(ImportStep::importing, withIncluded), false},
      {"done", inStep(ImportStep::done, withIncluded), false},
      {"error", inStep(ImportStep::error, withIncluded), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.state.canProceed(), c.expected);
  }
}

TEST(ImportModel, CopyWithKeepsOmittedFieldsAndItsClearFlagsWin) {
  ImportState start;
  start.format = ImportFormat::markdown;
  start.selectedFileBytes = QByteArray("old");
  start.selectedFiles = std::vector<ImportFile>{{QByteArray("x"), QStringLiteral("x.md")}};
  start.preview = ImportPreview{};
  start.errorMessage = QStringLiteral("old error");

  // Only progress is named; the other members of the argument keep their defaults, which copyWith
  // takes as "leave alone".
  const ImportState kept = start.copyWith({.progress = 0.5});
  EXPECT_EQ(kept.progress, 0.5);
  EXPECT_EQ(kept.format, ImportFormat::markdown);
  EXPECT_EQ(kept.selectedFileBytes, QByteArray("old"));
  EXPECT_TRUE(kept.preview.has_value());
  EXPECT_EQ(kept.errorMessage, QStringLiteral("old error"));

  // Values and clear flags are given together to show which one wins. selectedFiles has no flag of
  // its own here: clearFileBytes drops it along with the single file's bytes.
  const ImportState cleared = start.copyWith({.selectedFileBytes = QByteArray("new"),
                                              .selectedFiles = std::vector<ImportFile>{},
                                              .preview = ImportPreview{},
                                              .errorMessage = QStringLiteral("new error"),
                                              .clearFileBytes = true,
                                              .clearPreview = true,
                                              .clearError = true});
  EXPECT_FALSE(cleared.selectedFileBytes.has_value());
  EXPECT_FALSE(cleared.selectedFiles.has_value());
  EXPECT_FALSE(cleared.preview.has_value());
  EXPECT_FALSE(cleared.errorMessage.has_value());
  EXPECT_EQ(cleared.format, ImportFormat::markdown);
}

TEST(ImportModel, DetectedChapterCopyWithAndEqualityOverEveryField) {
  const DetectedChapter a = item("a", true, {item("b", true)});
  DetectedChapter other = a;
  other.sourceId = QStringLiteral("uuid-1");
  EXPECT_NE(a, other);

  const DetectedChapter excluded = a.copyWith(std::nullopt, false);
  EXPECT_FALSE(excluded.includeInImport);
  EXPECT_EQ(excluded.children, a.children);
  // An empty list is a value and replaces the children, while the nullopt above keeps them.
  const DetectedChapter childless = a.copyWith(std::vector<DetectedChapter>{});
  EXPECT_TRUE(childless.children.empty());
  EXPECT_TRUE(childless.includeInImport);
  EXPECT_EQ(childless.copyWith(a.children), a);
}

// The version depends on how the text begins, not on its being complete JSON: the cut-off second
// row still gives 1. A space before the brace, after it or before the colon gives 0, as does a
// version key that comes later.
TEST(ImportModel, ContentVersionIsOneOnlyForTheExactPrefix) {
  struct Case {
    const char* content;
    int version;
  } cases[] = {
      {R"({"version":1,"nodes":[]})", 1},
      {R"({"version":)", 1},
      {R"({ "version":1,"nodes":[]})", 0},
      {R"({"version" :1})", 0},
      {R"({"nodes":[],"version":1})", 0},
      {R"( {"version":1})", 0},
      {"# Chapter", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(importContentVersion(QString::fromUtf8(c.content)), c.version);
  }
}

TEST(ImportModel, EventsCompareByTypeAndFields) {
  EXPECT_EQ(ToggleChapterInclusion(QStringLiteral("md_1")), ToggleChapterInclusion(QStringLiteral("md_1")));
  EXPECT_NE(ToggleChapterInclusion(QStringLiteral("md_1")), ToggleChapterInclusion(QStringLiteral("md_2")));
  // The casts to the base type bring two different event types into one comparison. Neither is
  // given an argument, so the type has to tell them apart.
  EXPECT_FALSE(static_cast<const ImportEvent&>(PickFile()) == static_cast<const ImportEvent&>(PickMultipleFiles()));
  EXPECT_NE(FileBytesSelected(QByteArray("a"), QStringLiteral("x.md")),
            FileBytesSelected(QByteArray("b"), QStringLiteral("x.md")));
}

}  // namespace
}  // namespace tellwick::importing
