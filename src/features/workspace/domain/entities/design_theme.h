#pragma once

// How a compiled book looks: fonts, sizes and spacing, trim size and margins,
// chapter openings, the scene-break ornament, running heads, widow control,
// the contents page, the page background and the colours of text and entity
// cards. One record per project is active; every change makes a new record.
// Stored as JSON with every key, in field order.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::workspace {

enum class ParagraphStyle { firstLineIndent, blockParagraph };
enum class BodyTextAlignment { justified, left };
enum class ChapterNumberFormat { numeric, spelledOut, roman, none };
enum class OpeningParagraphStyle { plain, smallCapsLeadIn, dropCap };
enum class ChapterTitleCase { asWritten, uppercase, titleCase, lowercase };
enum class SceneBreakOrnament {
  threeAsterisks,
  centeredRule,
  blankLine,
  fleuron,
  fourDiamond,
  asterism,
  starFour,
  florette,
  snowflake,
  reference,
  asterisk8,
  diamondOpen,
  customImage,
};
enum class RunningContentType { bookTitle, chapterTitle, authorName, none };
enum class FooterContentType { pageNumber, none };
enum class WidowOrphanMode { off, preventBoth, preventWidows, preventOrphans };
enum class TocLeaderStyle { dots, dashes, none };
enum class ChapterImagePosition { none, aboveTitle, belowTitle };
enum class PageBackgroundTexture { none, parchment, darkParchment, agedPaper, slate, metallic, linen };

// The text the compile puts between scenes ("" for blankLine and customImage).
QString sceneBreakMarker(SceneBreakOrnament ornament);
// What theme cards and the ornament panel show ("❧ Fleuron").
QString sceneBreakLabel(SceneBreakOrnament ornament);
// "assets/textures/<name>.png", none for none. The images ship as Qt
// resources under the same path (":/assets/textures/…").
std::optional<QString> textureAssetPath(PageBackgroundTexture texture);
QString textureResourcePath(PageBackgroundTexture texture);  // empty for none
// Registers the texture images with Qt's resource system (idempotent).
void initPageTextures();

// ARGB from "RRGGBB" or "AARRGGBB", the first "#" removed; none for any other text.
std::optional<std::uint32_t> colorFromHex(const std::optional<QString>& hex);

struct DesignThemeError {
  QString key;  // the field that failed, empty when the text was no JSON object
  QString message;
};

struct DesignTheme {
  QString name = "Custom";
  QString id = "custom";
  bool isBuiltIn = false;
  QString bodyFontFamily = "Garamond";
  QString headingFontFamily = "Garamond";
  double fontSize = 11;
  double lineHeight = 1.5;
  ParagraphStyle paragraphStyle = ParagraphStyle::firstLineIndent;
  double paragraphIndent = 24;
  BodyTextAlignment textAlignment = BodyTextAlignment::justified;
  double paragraphSpacing = 0;
  std::optional<double> pageWidth;  // inches
  std::optional<double> pageHeight;
  std::optional<double> marginInside;
  std::optional<double> marginOutside;
  std::optional<double> marginTop;
  std::optional<double> marginBottom;
  bool mirrorMargins = true;
  ChapterNumberFormat chapterNumberFormat = ChapterNumberFormat::numeric;
  double chapterTitleFontSize = 18;
  std::int64_t chapterTitleFontWeight = 700;
  BodyTextAlignment chapterTitleAlignment = BodyTextAlignment::left;
  std::int64_t chapterSinkLines = 6;
  OpeningParagraphStyle openingParagraphStyle = OpeningParagraphStyle::plain;
  ChapterTitleCase chapterTitleCase = ChapterTitleCase::asWritten;
  std::int64_t dropCapLines = 3;
  std::optional<QString> dropCapFontFamily;
  SceneBreakOrnament sceneBreakOrnament = SceneBreakOrnament::threeAsterisks;
  bool applyOpeningStyleAfterSceneBreak = false;
  std::optional<QString> customOrnamentAssetId;
  double customOrnamentMaxHeight = 24;
  RunningContentType headerLeft = RunningContentType::authorName;
  RunningContentType headerRight = RunningContentType::chapterTitle;
  FooterContentType footer = FooterContentType::pageNumber;
  bool suppressHeaderOnChapterOpening = true;
  bool autoKdpGutter = false;
  WidowOrphanMode widowOrphanControl = WidowOrphanMode::preventBoth;
  std::int64_t minLinesBeforeBreak = 2;
  std::int64_t minLinesAfterBreak = 2;
  std::int64_t tocDepth = 3;
  TocLeaderStyle tocLeaderStyle = TocLeaderStyle::dots;
  QString tocTitle = "Table of Contents";
  double tocFontSizeMultiplier = 1;
  std::optional<QString> chapterImageAssetId;
  ChapterImagePosition chapterImagePosition = ChapterImagePosition::none;
  double chapterImageMaxHeight = 48;
  PageBackgroundTexture pageBackgroundTexture = PageBackgroundTexture::none;
  std::optional<QString> pageBackgroundColorHex;
  double pageBackgroundOpacity = 1;
  std::optional<QString> bodyTextColorHex;
  std::optional<QString> headingTextColorHex;
  std::optional<QString> accentColorHex;
  std::optional<QString> entityAccentColorHex;
  std::optional<QString> entityBackgroundColorHex;

  // All 54 keys in field order; unset optional fields as null.
  Json toJson() const;
  QString toJsonString() const;
  // Texts, bools and integers must have their JSON kind (700.0 is no integer),
  // reals take any number; enums read by name or position and never fail.
  static Result<DesignTheme, DesignThemeError> fromJson(const Json& json);
  static Result<DesignTheme, DesignThemeError> fromJsonString(const QString& text);

  // What copyWith replaces. An absent member keeps the field; for the
  // fourteen optional fields a given member holds the new value, which may
  // be none (this is how an editor clears a margin or a colour). The eight
  // fields no editor sets are always copied unchanged.
  struct Changes {
    std::optional<QString> name{};
    std::optional<QString> id{};
    std::optional<bool> isBuiltIn{};
    std::optional<QString> bodyFontFamily{};
    std::optional<QString> headingFontFamily{};
    std::optional<double> fontSize{};
    std::optional<double> lineHeight{};
    std::optional<ParagraphStyle> paragraphStyle{};
    std::optional<double> paragraphIndent{};
    std::optional<BodyTextAlignment> textAlignment{};
    std::optional<double> paragraphSpacing{};
    std::optional<std::optional<double>> pageWidth{};
    std::optional<std::optional<double>> pageHeight{};
    std::optional<std::optional<double>> marginInside{};
    std::optional<std::optional<double>> marginOutside{};
    std::optional<std::optional<double>> marginTop{};
    std::optional<std::optional<double>> marginBottom{};
    std::optional<bool> mirrorMargins{};
    std::optional<ChapterNumberFormat> chapterNumberFormat{};
    std::optional<double> chapterTitleFontSize{};
    std::optional<std::int64_t> chapterTitleFontWeight{};
    std::optional<BodyTextAlignment> chapterTitleAlignment{};
    std::optional<std::int64_t> chapterSinkLines{};
    std::optional<OpeningParagraphStyle> openingParagraphStyle{};
    std::optional<ChapterTitleCase> chapterTitleCase{};
    std::optional<std::int64_t> dropCapLines{};
    std::optional<SceneBreakOrnament> sceneBreakOrnament{};
    std::optional<bool> applyOpeningStyleAfterSceneBreak{};
    std::optional<std::optional<QString>> customOrnamentAssetId{};
    std::optional<double> customOrnamentMaxHeight{};
    std::optional<RunningContentType> headerLeft{};
    std::optional<RunningContentType> headerRight{};
    std::optional<FooterContentType> footer{};
    std::optional<bool> suppressHeaderOnChapterOpening{};
    std::optional<bool> autoKdpGutter{};
    std::optional<std::optional<QString>> chapterImageAssetId{};
    std::optional<ChapterImagePosition> chapterImagePosition{};
    std::optional<double> chapterImageMaxHeight{};
    std::optional<PageBackgroundTexture> pageBackgroundTexture{};
    std::optional<std::optional<QString>> pageBackgroundColorHex{};
    std::optional<double> pageBackgroundOpacity{};
    std::optional<std::optional<QString>> bodyTextColorHex{};
    std::optional<std::optional<QString>> headingTextColorHex{};
    std::optional<std::optional<QString>> accentColorHex{};
    std::optional<std::optional<QString>> entityAccentColorHex{};
    std::optional<std::optional<QString>> entityBackgroundColorHex{};
  };
  DesignTheme copyWith(const Changes& changes) const;

  friend bool operator==(const DesignTheme&, const DesignTheme&) = default;
};

// Over the same 54 fields as equality.
std::size_t qHash(const DesignTheme& theme, std::size_t seed = 0);

}  // namespace tellwick::workspace
