#pragma once

// The vocabulary the import's readers and its wizard share: a reader turns a
// picked file into an ImportPreview (a tree of DetectedChapters with the
// work's metadata and warnings), the wizard keeps everything it knows in one
// ImportState, and a finished import yields an ImportResult. Every value is
// immutable and compares by value over all its fields.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "platform/result/result.h"

namespace tellwick::importing {

// In the order of the format cards, the pick buttons and the file filters.
enum class ImportFormat { docx, scrivener, markdown, fountain, fdx };

enum class ImportStep { selectFormat, preview, importing, done, error };

enum class ImportWarningLevel { info, warning, error };

enum class DetectedChapterType { chapter, scene, research, folder };

// Text keys to text values, in the order the source gave them.
using OrderedTexts = std::vector<std::pair<QString, QString>>;

struct ImportWarning {
  ImportWarningLevel level = ImportWarningLevel::info;
  QString message;  // shown unchanged

  bool operator==(const ImportWarning&) const = default;
};

// A comment of the source anchored to a stretch of one node of the item's
// document JSON: [start, end) in that node's text.
struct ImportedComment {
  QString nodeId;
  int start = 0;
  int end = 0;
  QString body;
  QString author;

  bool operator==(const ImportedComment&) const = default;
};

// One item that becomes one binder row; children are written below it.
struct DetectedChapter {
  QString id;  // the reader's prefix and a running number; never written
  QString title;
  QString content;  // plain text, Markdown or document JSON, written unchanged
  DetectedChapterType type = DetectedChapterType::chapter;
  int wordCount = 0;
  int level = 0;  // nesting in the source, for information only
  std::vector<DetectedChapter> children;
  bool includeInImport = true;  // an excluded item's children still count
  std::optional<QString> synopsis;
  std::optional<QString> label;
  std::optional<QString> status;
  std::optional<QString> sourceId;  // kept in the preview only
  std::optional<QString> importNotes;
  QStringList keywords;
  std::optional<QString> sectionType;
  OrderedTexts customFields;  // by field title (or the source's field id)
  std::optional<int> targetWordCount;
  // Whether the written row takes part in the compile; absent means it does.
  std::optional<bool> includeInCompile;
  std::vector<ImportedComment> comments;  // written as the project's comments

  // The only two fields the wizard changes.
  DetectedChapter copyWith(std::optional<std::vector<DetectedChapter>> newChildren,
                           std::optional<bool> newIncludeInImport = std::nullopt) const;

  bool operator==(const DetectedChapter&) const = default;
};

struct ImportMetadata {
  std::optional<QString> title;
  std::optional<QString> author;
  std::optional<QString> description;

  bool operator==(const ImportMetadata&) const = default;
};

struct ImportPreview {
  ImportFormat format = ImportFormat::markdown;
  QString fileName;  // with its extension; "<n> files" for several Markdown files
  std::vector<DetectedChapter> chapters;
  ImportMetadata metadata;
  std::vector<ImportWarning> warnings;
  std::optional<QString> flavorLabel;                  // "Markdown" or "Quarto"
  std::optional<OrderedTexts> frontMatter;             // display texts, in source order
  std::optional<QString> frontMatterJson;              // the whole front matter as one JSON object
  std::optional<OrderedTexts> customFieldDefinitions;  // source field id to title
  // The compile's title-page fields the file gave ("title", "creditLine",
  // "authors", "draftDate", "contactInfo", ...), in source order.
  std::optional<OrderedTexts> titlePage;

  // Every item at every depth, excluded ones included.
  int totalWordCount() const;

  bool operator==(const ImportPreview&) const = default;
};

// A file a reader could open but refuses, because it passes one of the
// readers' limits (it is not corrupt). The wizard shows "Error parsing file: "
// followed by the message.
struct ImportReadError {
  QString message;

  bool operator==(const ImportReadError&) const = default;
};

// What every reader gives: a preview; none when the file cannot be read (it
// is not of the reader's kind, or corrupt); or the limit it passes.
using ImportRead = Result<std::optional<ImportPreview>, ImportReadError>;

struct ImportResult {
  QString projectId;
  int documentsImported = 0;
  int foldersCreated = 0;  // the root folder included
  int totalWords = 0;
  std::vector<ImportWarning> warnings;
  std::chrono::microseconds duration{0};
  bool success = true;

  bool operator==(const ImportResult&) const = default;
};

// One picked file: its whole content and its name with the extension.
struct ImportFile {
  QByteArray bytes;
  QString name;

  bool operator==(const ImportFile&) const = default;
};

// True when some item at any depth is included, also below excluded parents.
bool anyIncluded(const std::vector<DetectedChapter>& items);

struct ImportState {
  ImportStep step = ImportStep::selectFormat;
  std::optional<ImportFormat> format;
  std::optional<QString> selectedFileName;
  std::optional<QByteArray> selectedFileBytes;
  std::optional<std::vector<ImportFile>> selectedFiles;  // in the dialog's order
  std::optional<ImportPreview> preview;
  std::optional<ImportResult> result;
  double progress = 0.0;
  std::optional<QString> currentItemName;
  std::optional<QString> errorMessage;
  bool isLoading = false;

  // An absent value keeps the field; the clear flags win over given values
  // and are the only way to empty a field. The format never changes here.
  struct Changes {
    std::optional<ImportStep> step{};
    std::optional<double> progress{};
    std::optional<QString> selectedFileName{};
    std::optional<QByteArray> selectedFileBytes{};
    std::optional<std::vector<ImportFile>> selectedFiles{};
    std::optional<ImportPreview> preview{};
    std::optional<ImportResult> result{};
    std::optional<QString> currentItemName{};
    std::optional<QString> errorMessage{};
    std::optional<bool> isLoading{};
    bool clearFileBytes = false;  // both the one file and the several
    bool clearPreview = false;
    bool clearError = false;
  };
  ImportState copyWith(const Changes& changes) const;

  // Whether the wizard's forward button is enabled.
  bool canProceed() const;

  bool operator==(const ImportState&) const = default;
};

// The section type a reader gives an item it found: the one its title names
// ("Prologue", "Part Two", "Acknowledgments"), else "chapter" for a chapter and
// "scene" for a scene; none for folders and research.
std::optional<QString> importSectionType(const QString& title, DetectedChapterType type);

// The content version a row is written with: 1 only for content that begins
// with exactly `{"version":`, 0 for everything else.
int importContentVersion(const QString& content);

}  // namespace tellwick::importing
