/*
 * Reads the export settings from JSON, writes them back, copies them with changes and works out
 * the values an export finally uses. Reading goes through SettingsReader and two macros, which
 * leave the enclosing fromJson at the first value of a wrong kind, while a missing or null key
 * keeps a default or leaves the field unset. Enum values are stored as names from tables or as
 * plain numbers, and both depend on the order of the enums. CompileSettings hands its nested parts
 * to the matching methods of the title page, section rule and replacement types.
 */
#include "features/export/domain/entities/compile_settings.h"

#include <QSet>
#include <array>
#include <cstdint>

#include "features/export/domain/entities/writing_layout_preset.h"
#include "platform/json/json.h"

namespace tellwick::exporting {

namespace {

// The position in the table is the enum's value: exportFormatName and CompileSettings::fromJson
// cast between the two, and a format stored as a number counts on it as well. Here 3 stands for
// "markdown", so a new name has to go in at the place of its enum value.
constexpr std::array<const char*, 8> kExportFormatNames{"pdf",      "epub",     "docx", "markdown",
                                                        "plainText", "fountain", "fdx",  "rtf"};
// Indexed by TitleCase, and the next table by NumberingScheme, so each must follow the order of
// its enum.
constexpr std::array<const char*, 4> kTitleCaseNames{"none", "uppercase", "titleCase", "smallCaps"};
constexpr std::array<const char*, 4> kNumberingSchemeNames{"none", "numeric", "roman", "spelledOut"};

// Compares exactly, case included: among the numbering schemes "roman" gives 2 and "Roman"
// nothing. Callers decide what an unknown name means.
template <std::size_t N>
std::optional<int> settingsIndexOfName(const std::array<const char*, N>& names, const QString& text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text == QLatin1String(names[i])) return static_cast<int>(i);
  }
  return std::nullopt;
}

CompileSettingsError settingsWrongKind(const char* key, const char* expected) {
  return {QString::fromLatin1(key), QStringLiteral("expected %1").arg(QLatin1String(expected))};
}

// The strict field reads: absent and null give nothing, another kind is an error.
struct SettingsReader {
  // Held by reference, so the reader must not outlive the JSON value it was made from.
  const Json& json;

  const Json* present(const char* key) const {
    const Json* v = jsonFind(json, key);
    return v && !v->is_null() ? v : nullptr;
  }
  // The result has two layers: the outer one fails on a wrong kind, the inner one is empty when
  // the key is missing or null. The readers below work alike.
  Result<std::optional<QString>, CompileSettingsError> text(const char* key) const {
    const Json* v = present(key);
    if (!v) return std::optional<QString>{};
    if (!v->is_string()) return fail(settingsWrongKind(key, "a text"));
    return std::optional<QString>{toQString(v->get_ref<const std::string&>())};
  }
  Result<std::optional<bool>, CompileSettingsError> boolean(const char* key) const {
    const Json* v = present(key);
    if (!v) return std::optional<bool>{};
    // A number is no substitute, so 0 or 1 is an error here.
    if (!v->is_boolean()) return fail(settingsWrongKind(key, "true or false"));
    return std::optional<bool>{v->get<bool>()};
  }
  Result<std::optional<double>, CompileSettingsError> number(const char* key) const {
    const Json* v = present(key);
    if (!v) return std::optional<double>{};
    // Whole numbers are accepted too, so 12 is read as 12.0.
    if (!v->is_number()) return fail(settingsWrongKind(key, "a number"));
    return std::optional<double>{v->get<double>()};
  }
  Result<std::optional<std::int64_t>, CompileSettingsError> integer(const char* key) const {
    const Json* v = present(key);
    if (!v) return std::optional<std::int64_t>{};
    // Asks how the number is held, not whether it is whole: 2 is read, 2.0 is an error.
    if (!v->is_number_integer()) return fail(settingsWrongKind(key, "a whole number"));
    return std::optional<std::int64_t>{v->get<std::int64_t>()};
  }
  Result<std::optional<QStringList>, CompileSettingsError> texts(const char* key) const {
    const Json* v = present(key);
    if (!v) return std::optional<QStringList>{};
    if (!v->is_array()) return fail(settingsWrongKind(key, "a list of texts"));
    QStringList out;
    for (const Json& item : *v) {
      // One item of another kind fails the whole list. An empty list still counts as a value,
      // distinct from a missing key.
      if (!item.is_string()) return fail(settingsWrongKind(key, "a list of texts"));
      out.append(toQString(item.get_ref<const std::string&>()));
    }
    return std::optional<QStringList>{std::move(out)};
  }
};

// Reads into `target` when present; leaves it when absent; reports a wrong kind.
#define TELLWICK_READ_INTO(reader, kind, key, target)     \
  do {                                                    \
    auto read_ = (reader).kind(key);                      \
    if (!read_) return fail(read_.error());               \
    if (read_.value()) (target) = *read_.value();         \
  } while (false)

// Unlike TELLWICK_READ_INTO, this one also writes when the key is missing: the target becomes
// empty, whatever it held before. Both macros contain a return, so they fit only functions whose
// result can carry a CompileSettingsError.
#define TELLWICK_READ_OPTIONAL(reader, kind, key, target) \
  do {                                                    \
    auto read_ = (reader).kind(key);                      \
    if (!read_) return fail(read_.error());               \
    (target) = read_.value();                             \
  } while (false)

// Only the test trims. The text comes back as stored, so " Ann " keeps its spaces, while a text of
// blanks alone gives none.
std::optional<QString> settingsNonEmpty(const std::optional<QString>& text) {
  if (text && !text->trimmed().isEmpty()) return text;
  return std::nullopt;
}

// An unset text keeps its key with a null, which SettingsReader treats like a missing key, so it
// is unset again after reading back.
Json settingsOptionalText(const std::optional<QString>& text) {
  return text ? Json(text->toStdString()) : Json(nullptr);
}

// Has to hold a rule for each section type, because defaultSectionRule looks the type up with
// at(), which throws std::out_of_range when there is none.
std::map<binder::SectionType, SectionFormatRule> makeDefaultSectionRules() {
  using binder::SectionType;
  auto rule = [](bool pageBreak, bool title, NumberingScheme numbering, const char* separator) {
    SectionFormatRule r;
    r.pageBreakBefore = pageBreak;
    r.includeTitle = title;
    r.numberingScheme = numbering;
    r.separatorText = separator;
    return r;
  };
  std::map<SectionType, SectionFormatRule> rules;
  rules[SectionType::chapter] = rule(true, true, NumberingScheme::numeric, "");
  rules[SectionType::scene] = rule(false, false, NumberingScheme::none, "* * *");
  // These start a new page and show their title but take no number, so chapters alone are numbered
  // by default.
  for (SectionType t : {SectionType::beat, SectionType::part, SectionType::prologue, SectionType::epilogue,
                        SectionType::interlude, SectionType::appendix}) {
    rules[t] = rule(true, true, NumberingScheme::none, "");
  }
  rules[SectionType::asIs] = rule(false, false, NumberingScheme::none, "");
  // These start a new page as well, but includeTitle is off.
  for (SectionType t : {SectionType::halfTitle, SectionType::titlePage, SectionType::copyrightPage,
                        SectionType::dedication, SectionType::epigraph, SectionType::foreword,
                        SectionType::acknowledgments, SectionType::aboutAuthor, SectionType::alsoBy,
                        SectionType::glossary, SectionType::colophon}) {
    rules[t] = rule(true, false, NumberingScheme::none, "");
  }
  return rules;
}

}  // namespace

// Needs a value of the enum, since the table is indexed without a range check. The two functions
// below need the same.
QString exportFormatName(ExportFormat format) {
  return QString::fromLatin1(kExportFormatNames[static_cast<std::size_t>(format)]);
}
QString titleCaseName(TitleCase value) {
  return QString::fromLatin1(kTitleCaseNames[static_cast<std::size_t>(value)]);
}
QString numberingSchemeName(NumberingScheme value) {
  return QString::fromLatin1(kNumberingSchemeNames[static_cast<std::size_t>(value)]);
}

// An unknown name gives nothing rather than a default, which leaves the choice to
// SectionFormatRule::fromJson.
std::optional<TitleCase> titleCaseFromString(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  if (auto i = settingsIndexOfName(kTitleCaseNames, *text)) return static_cast<TitleCase>(*i);
  return std::nullopt;
}

std::optional<NumberingScheme> numberingSchemeFromString(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  if (auto i = settingsIndexOfName(kNumberingSchemeNames, *text)) return static_cast<NumberingScheme>(*i);
  return std::nullopt;
}

// ---- UserReplacement ----

Result<UserReplacement, CompileSettingsError> UserReplacement::fromJson(const Json& json) {
  // The error names the list, since this object is one of its items.
  if (!json.is_object()) return fail(settingsWrongKind("compileReplacements", "a list of objects"));
  const SettingsReader r{json};
  UserReplacement out;
  TELLWICK_READ_INTO(r, text, "find", out.find);
  TELLWICK_READ_INTO(r, text, "replace", out.replace);
  TELLWICK_READ_INTO(r, boolean, "isRegex", out.isRegex);
  return out;
}

Json UserReplacement::toJson() const {
  Json j = Json::object();
  j["find"] = find.toStdString();
  j["replace"] = replace.toStdString();
  // Written only when true; without the key, reading back leaves the member at its default.
  if (isRegex) j["isRegex"] = true;
  return j;
}

// ---- TitlePageData ----

namespace {
struct TitlePageKey {
  TitlePageField field;
  const char* key;
};
// Drives isEmpty, fromJson, toJson and copyWith. A field without a row here would be passed over
// by all four without an error, so a new field needs a row as well as a case in field().
constexpr std::array<TitlePageKey, 9> kTitlePageKeys{{
    {TitlePageField::title, "title"},
    {TitlePageField::creditLine, "creditLine"},
    {TitlePageField::authors, "authors"},
    {TitlePageField::sourceMaterial, "sourceMaterial"},
    {TitlePageField::draftDate, "draftDate"},
    {TitlePageField::contactInfo, "contactInfo"},
    {TitlePageField::copyrightNotice, "copyrightNotice"},
    {TitlePageField::agentInfo, "agentInfo"},
    {TitlePageField::wgaRegistration, "wgaRegistration"},
}};
}  // namespace

const std::optional<QString>& TitlePageData::field(TitlePageField f) const {
  switch (f) {
    case TitlePageField::title: return title;
    case TitlePageField::creditLine: return creditLine;
    case TitlePageField::authors: return authors;
    case TitlePageField::sourceMaterial: return sourceMaterial;
    case TitlePageField::draftDate: return draftDate;
    case TitlePageField::contactInfo: return contactInfo;
    case TitlePageField::copyrightNotice: return copyrightNotice;
    case TitlePageField::agentInfo: return agentInfo;
    case TitlePageField::wgaRegistration: return wgaRegistration;
  }
  // Reached only by a value outside the enum; a reference has to be returned even then.
  return title;
}

std::optional<QString>& TitlePageData::field(TitlePageField f) {
  // Runs the const overload and takes the const off again, so the switch exists only once. The
  // cast is valid because this overload is called on an object that is not const.
  return const_cast<std::optional<QString>&>(std::as_const(*this).field(f));
}

bool TitlePageData::isEmpty() const {
  for (const auto& k : kTitlePageKeys) {
    const auto& value = field(k.field);
    // Nothing is trimmed here: a title of one space makes the page count as filled, while
    // resolvedTitle passes over it.
    if (value && !value->isEmpty()) return false;
  }
  return true;
}

Result<TitlePageData, CompileSettingsError> TitlePageData::fromJson(const Json& json) {
  if (!json.is_object()) return fail(settingsWrongKind("titlePageData", "an object"));
  const SettingsReader r{json};
  TitlePageData out;
  // out.field gives a reference to the member itself, so one loop fills all nine fields. The first
  // value that is no text ends the read.
  for (const auto& k : kTitlePageKeys) TELLWICK_READ_OPTIONAL(r, text, k.key, out.field(k.field));
  return out;
}

Json TitlePageData::toJson() const {
  Json j = Json::object();
  for (const auto& k : kTitlePageKeys) {
    // An unset field leaves no key, but an empty text is written as "", so the two stay apart
    // after reading back.
    if (const auto& value = field(k.field)) j[k.key] = value->toStdString();
  }
  return j;
}

// ---- SectionFormatRule ----

Result<SectionFormatRule, CompileSettingsError> SectionFormatRule::fromJson(const Json& json) {
  // There is no test for an object here; CompileSettings::fromJson skips entries of other kinds
  // before it calls.
  const SettingsReader r{json};
  SectionFormatRule out;
  TELLWICK_READ_INTO(r, boolean, "pageBreakBefore", out.pageBreakBefore);
  TELLWICK_READ_INTO(r, boolean, "includeTitle", out.includeTitle);
  std::optional<QString> scheme;
  TELLWICK_READ_OPTIONAL(r, text, "numberingScheme", scheme);
  // A missing and an unknown scheme both become none; only a value that is no text is an error.
  out.numberingScheme = numberingSchemeFromString(scheme).value_or(NumberingScheme::none);
  TELLWICK_READ_INTO(r, text, "separatorText", out.separatorText);
  TELLWICK_READ_OPTIONAL(r, text, "titleFontFamily", out.titleFontFamily);
  TELLWICK_READ_OPTIONAL(r, number, "titleFontSize", out.titleFontSize);
  TELLWICK_READ_OPTIONAL(r, text, "titleFontWeight", out.titleFontWeight);
  TELLWICK_READ_OPTIONAL(r, text, "titleAlignment", out.titleAlignment);
  std::optional<QString> titleCase;
  TELLWICK_READ_OPTIONAL(r, text, "titleCase", titleCase);
  // Here missing and unknown differ: without the key the case stays unset, while a name such as
  // "camel" sets it to TitleCase::none.
  if (titleCase) out.titleCase = titleCaseFromString(titleCase).value_or(TitleCase::none);
  TELLWICK_READ_OPTIONAL(r, text, "titlePrefix", out.titlePrefix);
  TELLWICK_READ_OPTIONAL(r, text, "titleSuffix", out.titleSuffix);
  TELLWICK_READ_OPTIONAL(r, number, "titleSpaceAfter", out.titleSpaceAfter);
  TELLWICK_READ_OPTIONAL(r, text, "bodyFontFamily", out.bodyFontFamily);
  TELLWICK_READ_OPTIONAL(r, number, "bodyFontSize", out.bodyFontSize);
  TELLWICK_READ_OPTIONAL(r, number, "bodyLineHeight", out.bodyLineHeight);
  TELLWICK_READ_OPTIONAL(r, text, "bodyAlignment", out.bodyAlignment);
  TELLWICK_READ_OPTIONAL(r, number, "bodyFirstLineIndent", out.bodyFirstLineIndent);
  TELLWICK_READ_OPTIONAL(r, boolean, "bodyFirstParaNoIndent", out.bodyFirstParaNoIndent);
  TELLWICK_READ_OPTIONAL(r, number, "separatorSpaceBefore", out.separatorSpaceBefore);
  TELLWICK_READ_OPTIONAL(r, number, "separatorSpaceAfter", out.separatorSpaceAfter);
  return out;
}

Json SectionFormatRule::toJson() const {
  Json j = Json::object();
  // These four are written even at their defaults, the optional ones below only when set, so that
  // an unset field is still unset after reading back.
  j["pageBreakBefore"] = pageBreakBefore;
  j["includeTitle"] = includeTitle;
  j["numberingScheme"] = numberingSchemeName(numberingScheme).toStdString();
  j["separatorText"] = separatorText.toStdString();
  auto text = [&j](const char* key, const std::optional<QString>& v) {
    if (v) j[key] = v->toStdString();
  };
  auto number = [&j](const char* key, const std::optional<double>& v) {
    if (v) j[key] = *v;
  };
  text("titleFontFamily", titleFontFamily);
  number("titleFontSize", titleFontSize);
  text("titleFontWeight", titleFontWeight);
  text("titleAlignment", titleAlignment);
  if (titleCase) j["titleCase"] = titleCaseName(*titleCase).toStdString();
  text("titlePrefix", titlePrefix);
  text("titleSuffix", titleSuffix);
  number("titleSpaceAfter", titleSpaceAfter);
  text("bodyFontFamily", bodyFontFamily);
  number("bodyFontSize", bodyFontSize);
  number("bodyLineHeight", bodyLineHeight);
  text("bodyAlignment", bodyAlignment);
  number("bodyFirstLineIndent", bodyFirstLineIndent);
  if (bodyFirstParaNoIndent) j["bodyFirstParaNoIndent"] = *bodyFirstParaNoIndent;
  number("separatorSpaceBefore", separatorSpaceBefore);
  number("separatorSpaceAfter", separatorSpaceAfter);
  return j;
}

const std::map<binder::SectionType, SectionFormatRule>& defaultSectionRules() {
  // Built at the first call and kept for the rest of the program, so the references given out here
  // and by defaultSectionRule stay valid.
  static const std::map<binder::SectionType, SectionFormatRule> rules = makeDefaultSectionRules();
  return rules;
}

const SectionFormatRule& defaultSectionRule(binder::SectionType type) { return defaultSectionRules().at(type); }

// ---- DocumentIdSet ----

DocumentIdSet::DocumentIdSet(std::initializer_list<QString> ids) {
  // Going through insert drops repeats: a, b, a becomes a, b.
  for (const QString& id : ids) insert(id);
}

DocumentIdSet::DocumentIdSet(const QStringList& ids) {
  for (const QString& id : ids) insert(id);
}

// The list keeps the order of first insertion, and the hash set answers contains() without a
// search through it. Both must change together, as operator== relies on them holding the same ids.
bool DocumentIdSet::insert(const QString& id) {
  if (members_.contains(id)) return false;
  members_.insert(id);
  ordered_.append(id);
  return true;
}

bool DocumentIdSet::contains(const QString& id) const { return members_.contains(id); }

// Order does not count: a, b equals b, a.
bool operator==(const DocumentIdSet& a, const DocumentIdSet& b) {
  if (a.size() != b.size()) return false;
  // Qt lists share their buffer until one of them is changed, so equal pointers settle the matter
  // without comparing the sets.
  if (a.ordered_.constData() == b.ordered_.constData()) return true;  // copies of one value
  return a.members_ == b.members_;
}

// ---- CompileSettings ----

Result<CompileSettings, CompileSettingsError> CompileSettings::fromJson(const Json& json) {
  // The key is left empty because the error concerns the whole value and no single entry.
  if (!json.is_object()) return fail(CompileSettingsError{QString(), QStringLiteral("expected an object")});
  const SettingsReader r{json};
  CompileSettings s;
  TELLWICK_READ_INTO(r, text, "name", s.name);

  // More lenient than the other fields: an unknown name gives index 0, which is pdf, and a number
  // outside 0 to 7 or a value of another kind keeps the default without an error. The number 4 is
  // read as plainText.
  if (const Json* format = r.present("format")) {
    if (format->is_string()) {
      s.format = static_cast<ExportFormat>(
          settingsIndexOfName(kExportFormatNames, toQString(format->get_ref<const std::string&>())).value_or(0));
    } else if (format->is_number_integer()) {
      const auto index = format->get<std::int64_t>();
      if (index >= 0 && index < static_cast<std::int64_t>(kExportFormatNames.size())) {
        s.format = static_cast<ExportFormat>(index);
      }
    }
  }

  std::optional<QStringList> ids;
  TELLWICK_READ_OPTIONAL(r, texts, "includedDocumentIds", ids);
  // The set is built from the list, which removes repeats but keeps the order. A missing key
  // leaves the default set, while an empty list replaces it with an empty one.
  if (ids) s.includedDocumentIds = DocumentIdSet(*ids);
  TELLWICK_READ_INTO(r, boolean, "includeTableOfContents", s.includeTableOfContents);
  TELLWICK_READ_INTO(r, boolean, "includePageNumbers", s.includePageNumbers);
  TELLWICK_READ_INTO(r, boolean, "includeTitlePage", s.includeTitlePage);
  TELLWICK_READ_OPTIONAL(r, text, "customTitle", s.customTitle);
  TELLWICK_READ_OPTIONAL(r, text, "authorName", s.authorName);

  std::optional<std::int64_t> pageSize;
  TELLWICK_READ_OPTIONAL(r, integer, "pageSize", pageSize);
  if (pageSize) {
    // Tested before the cast, so no value outside the range gets into the enum: 0 to 3 pass, and 4
    // fails the whole read instead of falling back to a default.
    if (*pageSize < 0 || *pageSize > 3) {
      return fail(CompileSettingsError{"pageSize", QStringLiteral("no page size has the index %1").arg(*pageSize)});
    }
    s.pageSize = static_cast<PdfPageSize>(*pageSize);
  }

  TELLWICK_READ_INTO(r, text, "fontFamily", s.fontFamily);
  TELLWICK_READ_INTO(r, number, "fontSize", s.fontSize);
  TELLWICK_READ_INTO(r, number, "lineHeight", s.lineHeight);

  // Sides that are not given keep their defaults. A wrong kind is reported under the side's own
  // key, such as "top", without "margins".
  if (const Json* margins = r.present("margins")) {
    if (!margins->is_object()) return fail(settingsWrongKind("margins", "an object"));
    const SettingsReader m{*margins};
    TELLWICK_READ_INTO(m, number, "top", s.margins.top);
    TELLWICK_READ_INTO(m, number, "bottom", s.margins.bottom);
    TELLWICK_READ_INTO(m, number, "left", s.margins.left);
    TELLWICK_READ_INTO(m, number, "right", s.margins.right);
  }

  TELLWICK_READ_INTO(r, boolean, "chapterPageBreaks", s.chapterPageBreaks);
  TELLWICK_READ_INTO(r, boolean, "sceneBreaks", s.sceneBreaks);
  TELLWICK_READ_INTO(r, text, "sceneBreakMarker", s.sceneBreakMarker);
  TELLWICK_READ_INTO(r, text, "layoutPresetId", s.layoutPresetId);

  std::optional<std::int64_t> flavor;
  TELLWICK_READ_OPTIONAL(r, integer, "markdownFlavor", flavor);
  // Only 1 means quarto; 0, other whole numbers and a missing key all give standard. The member is
  // assigned in each case, so its default does not survive the read.
  s.markdownFlavor = flavor == 1 ? MarkdownFlavor::quarto : MarkdownFlavor::standard;

  TELLWICK_READ_INTO(r, boolean, "includeFrontMatter", s.includeFrontMatter);
  TELLWICK_READ_INTO(r, boolean, "autoContd", s.autoContd);
  TELLWICK_READ_INTO(r, boolean, "includeSceneNumbers", s.includeSceneNumbers);
  TELLWICK_READ_INTO(r, boolean, "printNotes", s.printNotes);

  // An empty object still sets titlePageData, with its fields unset; a missing or null key leaves
  // the member alone.
  if (const Json* titlePage = r.present("titlePageData")) {
    auto read = TitlePageData::fromJson(*titlePage);
    if (!read) return fail(read.error());
    s.titlePageData = std::move(read).value();
  }

  TELLWICK_READ_INTO(r, boolean, "showRevisionMarks", s.showRevisionMarks);
  std::optional<std::int64_t> revision;
  TELLWICK_READ_OPTIONAL(r, integer, "currentRevisionIndex", revision);
  if (revision) s.currentRevisionIndex = static_cast<int>(*revision);

  if (const Json* replacements = r.present("compileReplacements")) {
    if (!replacements->is_array()) return fail(settingsWrongKind("compileReplacements", "a list of objects"));
    // Replacements are appended in the order of the list, and the first bad item fails the whole
    // read.
    for (const Json& item : *replacements) {
      auto read = UserReplacement::fromJson(item);
      if (!read) return fail(read.error());
      s.compileReplacements.push_back(std::move(read).value());
    }
  }

  TELLWICK_READ_INTO(r, boolean, "stripAnnotations", s.stripAnnotations);
  TELLWICK_READ_INTO(r, boolean, "italicsAsUnderline", s.italicsAsUnderline);

  // Lenient outside and strict within: a value that is no object is ignored, and so is an entry
  // that is none, but a wrong kind inside an entry is an error. A text as "bodyFontSize" gives the
  // key "sectionRules" with the message "bodyFontSize: expected a number".
  if (const Json* rules = r.present("sectionRules"); rules && rules->is_object()) {
    for (const auto& [key, value] : rules->items()) {
      if (!value.is_object()) continue;
      auto read = SectionFormatRule::fromJson(value);
      if (!read) return fail(CompileSettingsError{"sectionRules", read.error().key + ": " + read.error().message});
      // The key stays plain text and is not checked against the section types, so a rule under an
      // unknown name is kept and written out again by toJson.
      s.sectionRules[toQString(key)] = std::move(read).value();
    }
  }

  std::optional<QStringList> status, labels;
  TELLWICK_READ_OPTIONAL(r, texts, "statusFilter", status);
  TELLWICK_READ_OPTIONAL(r, texts, "labelFilter", labels);
  // As with the other lists, a missing key keeps the default filter, while a given one replaces it
  // whole.
  if (status) s.statusFilter = *status;
  if (labels) s.labelFilter = *labels;
  return s;
}

Json CompileSettings::toJson() const {
  Json j = Json::object();
  j["name"] = name.toStdString();
  // Stored by name, while pageSize and markdownFlavor below go out as numbers. Reordering those
  // two enums would change the meaning of settings already saved.
  j["format"] = exportFormatName(format).toStdString();
  j["includedDocumentIds"] = toJsonArray(includedDocumentIds.inOrder());
  j["includeTableOfContents"] = includeTableOfContents;
  j["includePageNumbers"] = includePageNumbers;
  j["includeTitlePage"] = includeTitlePage;
  j["customTitle"] = settingsOptionalText(customTitle);
  j["authorName"] = settingsOptionalText(authorName);
  j["pageSize"] = static_cast<int>(pageSize);
  j["fontFamily"] = fontFamily.toStdString();
  j["fontSize"] = fontSize;
  j["lineHeight"] = lineHeight;
  j["margins"] = Json{{"top", margins.top}, {"bottom", margins.bottom}, {"left", margins.left}, {"right", margins.right}};
  j["chapterPageBreaks"] = chapterPageBreaks;
  j["sceneBreaks"] = sceneBreaks;
  j["sceneBreakMarker"] = sceneBreakMarker.toStdString();
  j["layoutPresetId"] = layoutPresetId.toStdString();
  j["markdownFlavor"] = static_cast<int>(markdownFlavor);
  j["includeFrontMatter"] = includeFrontMatter;
  j["autoContd"] = autoContd;
  j["includeSceneNumbers"] = includeSceneNumbers;
  j["printNotes"] = printNotes;
  if (titlePageData) j["titlePageData"] = titlePageData->toJson();
  j["showRevisionMarks"] = showRevisionMarks;
  j["currentRevisionIndex"] = currentRevisionIndex;
  // An empty list leaves no key, and fromJson then adds nothing. The section rules and the two
  // filters below are left out in the same way.
  if (!compileReplacements.empty()) {
    Json list = Json::array();
    for (const UserReplacement& replacement : compileReplacements) list.push_back(replacement.toJson());
    j["compileReplacements"] = std::move(list);
  }
  j["stripAnnotations"] = stripAnnotations;
  j["italicsAsUnderline"] = italicsAsUnderline;
  if (!sectionRules.empty()) {
    Json rules = Json::object();
    for (const auto& [key, rule] : sectionRules) rules[key.toStdString()] = rule.toJson();
    j["sectionRules"] = std::move(rules);
  }
  if (!statusFilter.isEmpty()) j["statusFilter"] = toJsonArray(statusFilter);
  if (!labelFilter.isEmpty()) j["labelFilter"] = toJsonArray(labelFilter);
  return j;
}

// Authors on the title page win over authorName unless they are blank. authorName is then returned
// untested, so the result can be unset or blank.
std::optional<QString> CompileSettings::resolvedAuthor() const {
  if (titlePageData) {
    if (auto authors = settingsNonEmpty(titlePageData->authors)) return authors;
  }
  return authorName;
}

// Follows the same order as the author: the title page first, then customTitle as it stands.
std::optional<QString> CompileSettings::resolvedTitle() const {
  if (titlePageData) {
    if (auto title = settingsNonEmpty(titlePageData->title)) return title;
  }
  return customTitle;
}

// An id without a preset gives the default one, so callers get a usable reference and need no null
// check.
const WritingLayoutPreset& CompileSettings::resolvedPreset() const {
  const WritingLayoutPreset* preset = getPresetById(layoutPresetId);
  return preset ? *preset : defaultLayoutPreset();
}

CompileSettings withLayoutPreset(const CompileSettings& settings, const QString& id) {
  CompileSettings out = settings.copyWith({.layoutPresetId = id});
  // Asked of the copy, once the new id is in place; `settings` would still answer for the old
  // layout. With an unknown id the type is that of the default preset.
  const WritingLayoutType type = out.resolvedPreset().type;
  // Only the two script layouts set the font. Other layouts leave it as it is, so going from a
  // screenplay to prose keeps Courier Prime.
  if (type == WritingLayoutType::screenplay || type == WritingLayoutType::stagePlay) {
    out.fontFamily = QStringLiteral("Courier Prime");
  }
  return out;
}

#undef TELLWICK_READ_INTO
#undef TELLWICK_READ_OPTIONAL

// An unset field in `c` means keep, so a field can be emptied with "" but not made unset again.
TitlePageData TitlePageData::copyWith(const Changes& c) const {
  TitlePageData d = *this;
  for (const auto& k : kTitlePageKeys) {
    if (const auto& given = c.field(k.field)) d.field(k.field) = given;
  }
  return d;
}

// A stage play takes the screenplay's fields except wgaRegistration, eight instead of nine, and
// prose takes four.
std::vector<TitlePageField> TitlePageData::fieldsForLayoutType(WritingLayoutType type) {
  using F = TitlePageField;
  switch (type) {
    case WritingLayoutType::prose: return {F::title, F::creditLine, F::authors, F::copyrightNotice};
    case WritingLayoutType::screenplay:
      return {F::title,       F::creditLine,      F::authors,   F::sourceMaterial, F::draftDate,
              F::contactInfo, F::copyrightNotice, F::agentInfo, F::wgaRegistration};
    case WritingLayoutType::stagePlay:
      return {F::title,       F::creditLine,      F::authors,  F::sourceMaterial,
              F::draftDate,   F::contactInfo,     F::copyrightNotice, F::agentInfo};
  }
  return {};
}

SectionFormatRule SectionFormatRule::copyWith(const Changes& c) const {
  SectionFormatRule r = *this;
  if (c.pageBreakBefore) r.pageBreakBefore = *c.pageBreakBefore;
  if (c.includeTitle) r.includeTitle = *c.includeTitle;
  if (c.numberingScheme) r.numberingScheme = *c.numberingScheme;
  if (c.separatorText) r.separatorText = *c.separatorText;
  // From here on the members are optional themselves, so a plain "given or not" could not tell
  // keeping a value from clearing it. applyTo gets the current value and returns the one to store.
  r.titleFontSize = c.titleFontSize.applyTo(titleFontSize);
  r.titleFontWeight = c.titleFontWeight.applyTo(titleFontWeight);
  r.titleAlignment = c.titleAlignment.applyTo(titleAlignment);
  r.titleCase = c.titleCase.applyTo(titleCase);
  r.titlePrefix = c.titlePrefix.applyTo(titlePrefix);
  r.titleSuffix = c.titleSuffix.applyTo(titleSuffix);
  r.titleSpaceAfter = c.titleSpaceAfter.applyTo(titleSpaceAfter);
  r.bodyFontSize = c.bodyFontSize.applyTo(bodyFontSize);
  r.bodyLineHeight = c.bodyLineHeight.applyTo(bodyLineHeight);
  r.bodyAlignment = c.bodyAlignment.applyTo(bodyAlignment);
  r.bodyFirstLineIndent = c.bodyFirstLineIndent.applyTo(bodyFirstLineIndent);
  r.bodyFirstParaNoIndent = c.bodyFirstParaNoIndent.applyTo(bodyFirstParaNoIndent);
  r.separatorSpaceBefore = c.separatorSpaceBefore.applyTo(separatorSpaceBefore);
  r.separatorSpaceAfter = c.separatorSpaceAfter.applyTo(separatorSpaceAfter);
  return r;
}

CompileSettings CompileSettings::copyWith(const Changes& c) const {
  CompileSettings s = *this;
// Needs the same member name in the changes and in the settings. A member that is not given keeps
// the value copied from *this.
#define TELLWICK_COPY_GIVEN(field) \
  if (c.field) s.field = *c.field;
  TELLWICK_COPY_GIVEN(name)
  TELLWICK_COPY_GIVEN(format)
  TELLWICK_COPY_GIVEN(markdownFlavor)
  TELLWICK_COPY_GIVEN(layoutPresetId)
  TELLWICK_COPY_GIVEN(includedDocumentIds)
  TELLWICK_COPY_GIVEN(statusFilter)
  TELLWICK_COPY_GIVEN(labelFilter)
  TELLWICK_COPY_GIVEN(includeTableOfContents)
  TELLWICK_COPY_GIVEN(includePageNumbers)
  TELLWICK_COPY_GIVEN(includeTitlePage)
  TELLWICK_COPY_GIVEN(includeFrontMatter)
  TELLWICK_COPY_GIVEN(titlePageData)
  TELLWICK_COPY_GIVEN(customTitle)
  TELLWICK_COPY_GIVEN(authorName)
  TELLWICK_COPY_GIVEN(pageSize)
  TELLWICK_COPY_GIVEN(fontFamily)
  TELLWICK_COPY_GIVEN(fontSize)
  TELLWICK_COPY_GIVEN(lineHeight)
  TELLWICK_COPY_GIVEN(margins)
  TELLWICK_COPY_GIVEN(chapterPageBreaks)
  TELLWICK_COPY_GIVEN(sceneBreaks)
  TELLWICK_COPY_GIVEN(sceneBreakMarker)
  TELLWICK_COPY_GIVEN(includeSceneNumbers)
  TELLWICK_COPY_GIVEN(autoContd)
  TELLWICK_COPY_GIVEN(printNotes)
  TELLWICK_COPY_GIVEN(showRevisionMarks)
  TELLWICK_COPY_GIVEN(currentRevisionIndex)
  TELLWICK_COPY_GIVEN(compileReplacements)
  TELLWICK_COPY_GIVEN(sectionRules)
  TELLWICK_COPY_GIVEN(italicsAsUnderline)
#undef TELLWICK_COPY_GIVEN
  return s;
}

QString CompileSettings::resolvedFileExtension() const {
  switch (format) {
    case ExportFormat::pdf: return ".pdf";
    case ExportFormat::epub: return ".epub";
    case ExportFormat::docx: return ".docx";
    // The one format with two endings; for the others the flavor is not looked at.
    case ExportFormat::markdown: return markdownFlavor == MarkdownFlavor::quarto ? ".qmd" : ".md";
    case ExportFormat::plainText: return ".txt";
    case ExportFormat::fountain: return ".fountain";
    case ExportFormat::fdx: return ".fdx";
    case ExportFormat::rtf: return ".rtf";
  }
  // Reached only by a value outside the enum.
  return ".pdf";
}

}  // namespace tellwick::exporting
