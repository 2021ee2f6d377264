#pragma once

// Every choice of one compile, as the compile studio edits it and an export
// preset stores it (its JSON text). Plain values compared field by field.

#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "features/documents/domain/entities/markdown_flavor.h"
#include "features/documents/domain/section_type.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::exporting {

// An argument that can be left out, given as none or given a value: a copy
// that may clear an optional field tells the first two apart.
template <class T>
class FieldChange {
 public:
  FieldChange() = default;
  FieldChange(std::nullopt_t) : given_(true) {}
  FieldChange(T value) : given_(true), value_(std::move(value)) {}
  FieldChange(std::optional<T> value) : given_(true), value_(std::move(value)) {}
  template <class U>
    requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::decay_t<U>, T>) &&
             (!std::is_same_v<std::decay_t<U>, std::nullopt_t>) &&
             (!std::is_same_v<std::decay_t<U>, std::optional<T>>)
  FieldChange(U&& value) : given_(true), value_(T(std::forward<U>(value))) {}

  bool isGiven() const { return given_; }
  // The field's new value when given, else the current one.
  std::optional<T> applyTo(const std::optional<T>& current) const { return given_ ? value_ : current; }

 private:
  bool given_ = false;
  std::optional<T> value_;
};

enum class ExportFormat { pdf, epub, docx, markdown, plainText, fountain, fdx, rtf };
enum class PdfPageSize { letter, a4, a5, legal };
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
  // A field given replaces the current one; none keeps it, so a copy can set
  // the empty text but never none. The changes are title page data themselves.
  using Changes = TitlePageData;
  TitlePageData copyWith(const Changes& changes) const;
  // The fields the title page of a layout type offers, in declaration order.
  static std::vector<TitlePageField> fieldsForLayoutType(WritingLayoutType type);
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

  // Required fields: none keeps. Optional fields: left out keeps, none clears.
  // The two font families are always carried over.
  struct Changes {
    std::optional<bool> pageBreakBefore{};
    std::optional<bool> includeTitle{};
    std::optional<NumberingScheme> numberingScheme{};
    std::optional<QString> separatorText{};
    FieldChange<double> titleFontSize{};
    FieldChange<QString> titleFontWeight{};
    FieldChange<QString> titleAlignment{};
    FieldChange<TitleCase> titleCase{};
    FieldChange<QString> titlePrefix{};
    FieldChange<QString> titleSuffix{};
    FieldChange<double> titleSpaceAfter{};
    FieldChange<double> bodyFontSize{};
    FieldChange<double> bodyLineHeight{};
    FieldChange<QString> bodyAlignment{};
    FieldChange<double> bodyFirstLineIndent{};
    FieldChange<bool> bodyFirstParaNoIndent{};
    FieldChange<double> separatorSpaceBefore{};
    FieldChange<double> separatorSpaceAfter{};
  };
  SectionFormatRule copyWith(const Changes& changes) const;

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
  QSet<QString> members_;  // look-ups stay constant-time for large selections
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
  // A script's notes printed in its PDF, DOCX and RTF (a reading copy); off,
  // they stay the writer's own (Fountain and Final Draft keep them as notes).
  bool printNotes = false;
  std::optional<TitlePageData> titlePageData;
  bool showRevisionMarks = false;
  int currentRevisionIndex = 1;
  std::vector<UserReplacement> compileReplacements;
  bool stripAnnotations = true;
  // A Word file's italics written as underline (the manuscript habit); off
  // for files bound for e-book and HTML converters, which drop underline.
  bool italicsAsUnderline = true;
  std::map<QString, SectionFormatRule> sectionRules;  // keyed by section type name
  QStringList statusFilter;
  QStringList labelFilter;

  // Every value given replaces its field, every one left out keeps it; there
  // is no way to set a field back to none. stripAnnotations is always kept.
  struct Changes {
    std::optional<QString> name{};
    std::optional<ExportFormat> format{};
    std::optional<MarkdownFlavor> markdownFlavor{};
    std::optional<QString> layoutPresetId{};
    std::optional<DocumentIdSet> includedDocumentIds{};
    std::optional<QStringList> statusFilter{};
    std::optional<QStringList> labelFilter{};
    std::optional<bool> includeTableOfContents{};
    std::optional<bool> includePageNumbers{};
    std::optional<bool> includeTitlePage{};
    std::optional<bool> includeFrontMatter{};
    std::optional<TitlePageData> titlePageData{};
    std::optional<QString> customTitle{};
    std::optional<QString> authorName{};
    std::optional<PdfPageSize> pageSize{};
    std::optional<QString> fontFamily{};
    std::optional<double> fontSize{};
    std::optional<double> lineHeight{};
    std::optional<CompileMargins> margins{};
    std::optional<bool> chapterPageBreaks{};
    std::optional<bool> sceneBreaks{};
    std::optional<QString> sceneBreakMarker{};
    std::optional<bool> includeSceneNumbers{};
    std::optional<bool> autoContd{};
    std::optional<bool> printNotes{};
    std::optional<bool> showRevisionMarks{};
    std::optional<int> currentRevisionIndex{};
    std::optional<std::vector<UserReplacement>> compileReplacements{};
    std::optional<std::map<QString, SectionFormatRule>> sectionRules{};
    std::optional<bool> italicsAsUnderline{};
  };
  CompileSettings copyWith(const Changes& changes) const;
  // ".qmd" for Quarto Markdown, else the format's own extension with its dot.
  QString resolvedFileExtension() const;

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

// The settings with layout preset `id`; a screenplay or stage-play layout also
// brings the scripts' Courier face to every writer.
CompileSettings withLayoutPreset(const CompileSettings& settings, const QString& id);

}  // namespace tellwick::exporting
