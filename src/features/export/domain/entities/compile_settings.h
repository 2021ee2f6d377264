#pragma once

// Every choice of one compile, as the compile studio edits it and an export
// preset stores it (its JSON text). Plain values compared field by field.

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "features/binder/domain/section_type.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::exporting {

struct WritingLayoutPreset;

enum class ExportFormat { pdf, epub, docx, markdown, plainText, fountain, fdx, rtf };
enum class PdfPageSize { letter, a4, a5, legal };
enum class MarkdownFlavor { standard, quarto };
enum class TitleCase { none, uppercase, titleCase, smallCaps };
enum class NumberingScheme { none, numeric, roman, spelledOut };

QString exportFormatName(ExportFormat format);
QString titleCaseName(TitleCase value);
QString numberingSchemeName(NumberingScheme value);
// The value whose name equals the text; none for no text or another text.
std::optional<TitleCase> titleCaseFromString(const std::optional<QString>& text);
std::optional<NumberingScheme> numberingSchemeFromString(const std::optional<QString>& text);

// Why a stored record could not be read: the key and what was wrong with it.
struct CompileSettingsError {
  QString key;
  QString message;
};

struct UserReplacement {
  QString find;
  QString replace;
  bool isRegex = false;

  // A field of another kind than its own makes the record unreadable.
  static Result<UserReplacement, CompileSettingsError> fromJson(const Json& json);
  Json toJson() const;
  friend bool operator==(const UserReplacement&, const UserReplacement&) = default;
};

enum class TitlePageField {
  title,
  creditLine,
  authors,
  sourceMaterial,
  draftDate,
  contactInfo,
  copyrightNotice,
  agentInfo,
  wgaRegistration,
};

struct TitlePageData {
  std::optional<QString> title{};
  std::optional<QString> creditLine{};
  std::optional<QString> authors{};
  std::optional<QString> sourceMaterial{};
  std::optional<QString> draftDate{};
  std::optional<QString> contactInfo{};
  std::optional<QString> copyrightNotice{};
  std::optional<QString> agentInfo{};
  std::optional<QString> wgaRegistration{};

  // Every field absent or empty; blanks count as content.
  bool isEmpty() const;
  const std::optional<QString>& field(TitlePageField f) const;
  std::optional<QString>& field(TitlePageField f);

  // A field of another kind than text makes the record unreadable.
  static Result<TitlePageData, CompileSettingsError> fromJson(const Json& json);
  Json toJson() const;
  friend bool operator==(const TitlePageData&, const TitlePageData&) = default;
};

// How one kind of section opens in a compile.
struct SectionFormatRule {
  bool pageBreakBefore = false;
  bool includeTitle = true;
  NumberingScheme numberingScheme = NumberingScheme::none;
  QString separatorText;
  std::optional<QString> titleFontFamily;
  std::optional<double> titleFontSize;
  std::optional<QString> titleFontWeight;
  std::optional<QString> titleAlignment;
  std::optional<TitleCase> titleCase;
  std::optional<QString> titlePrefix;
  std::optional<QString> titleSuffix;
  std::optional<double> titleSpaceAfter;
  std::optional<QString> bodyFontFamily;
  std::optional<double> bodyFontSize;
  std::optional<double> bodyLineHeight;
  std::optional<QString> bodyAlignment;
  std::optional<double> bodyFirstLineIndent;
  std::optional<bool> bodyFirstParaNoIndent;
  std::optional<double> separatorSpaceBefore;
  std::optional<double> separatorSpaceAfter;

  static Result<SectionFormatRule, CompileSettingsError> fromJson(const Json& json);
  Json toJson() const;
  friend bool operator==(const SectionFormatRule&, const SectionFormatRule&) = default;
};

// One rule for each of the 20 section types, every optional field absent.
const SectionFormatRule& defaultSectionRule(binder::SectionType type);
const std::map<binder::SectionType, SectionFormatRule>& defaultSectionRules();

// Points.
struct CompileMargins {
  double top = 72;
  double bottom = 72;
  double left = 72;
  double right = 72;
  friend bool operator==(const CompileMargins&, const CompileMargins&) = default;
};

// A list of ids without duplicates that keeps the order it was built in (for
// its JSON list) and compares as a set.
class DocumentIdSet {
 public:
  DocumentIdSet() = default;
  DocumentIdSet(std::initializer_list<QString> ids);
  explicit DocumentIdSet(const QStringList& ids);

  bool insert(const QString& id);  // false when it was there already
  bool contains(const QString& id) const;
  int size() const { return static_cast<int>(ordered_.size()); }
  bool isEmpty() const { return ordered_.isEmpty(); }
  const QStringList& inOrder() const { return ordered_; }

  friend bool operator==(const DocumentIdSet& a, const DocumentIdSet& b);

 private:
  QStringList ordered_;
};

struct CompileSettings {
  QString name = "Default";
  ExportFormat format = ExportFormat::pdf;
  DocumentIdSet includedDocumentIds;
  bool includeTableOfContents = true;
  bool includePageNumbers = true;
  bool includeTitlePage = true;
  std::optional<QString> customTitle;
  std::optional<QString> authorName;
  PdfPageSize pageSize = PdfPageSize::letter;
  QString fontFamily = "Times New Roman";
  double fontSize = 12;
  double lineHeight = 1.5;
  CompileMargins margins;
  bool chapterPageBreaks = true;
  bool sceneBreaks = true;
  QString sceneBreakMarker = "* * *";
  QString layoutPresetId = "prose_manuscript_us";
  MarkdownFlavor markdownFlavor = MarkdownFlavor::standard;
  bool includeFrontMatter = false;
  bool autoContd = true;
  bool includeSceneNumbers = false;
  std::optional<TitlePageData> titlePageData;
  bool showRevisionMarks = false;
  int currentRevisionIndex = 1;
  std::vector<UserReplacement> compileReplacements;
  bool stripAnnotations = true;
  std::map<QString, SectionFormatRule> sectionRules;  // keyed by section type name
  QStringList statusFilter;
  QStringList labelFilter;

  // Strict: a key of the wrong JSON kind or a page size outside 0-3 makes the
  // whole record unreadable; the caller falls back to a default record.
  static Result<CompileSettings, CompileSettingsError> fromJson(const Json& json);
  Json toJson() const;

  // The title page's authors when not blank, else authorName.
  std::optional<QString> resolvedAuthor() const;
  // The title page's title when not blank, else customTitle.
  std::optional<QString> resolvedTitle() const;
  // The preset named by layoutPresetId, else prose_manuscript_us.
  const WritingLayoutPreset& resolvedPreset() const;

  friend bool operator==(const CompileSettings&, const CompileSettings&) = default;
};

}  // namespace tellwick::exporting
