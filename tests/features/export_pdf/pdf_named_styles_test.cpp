// Named styles in PDF output, read from the rendered elements: a paragraph's
// style over the element rule, span styles and which runs take which face,
// and the writer loading each named family once.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/documents/domain/font_resolver.h"
#include "features/export/domain/usecases/pdf/export_pdf.h"
#include "features/export/domain/usecases/pdf/pdf_block_pipeline.h"
#include "platform/fonts/font_registry.h"
#include "platform/json/json.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"
#include "platform/pdf/pdf_tools.h"

namespace tellwick::export_pdf {
namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using exporting::InlineSpan;
using exporting::InlineStyle;

// Cinzel alone stands for the shipped set, tested by its first file in the default fonts folder.
// The && matters: the asset is dereferenced only once the lookup has found one. namedTheme()
// reports a missing Merriweather by itself.
bool namedHaveFonts() {
  return pdfFontAsset("Cinzel") && !pdfFontAssetFile(fonts::defaultFontsDir(), *pdfFontAsset("Cinzel"), 0).isEmpty();
}

// Has to be a macro: GTEST_SKIP() returns from the function it is written in, so inside a helper
// it would leave the helper and the test would run on. Use it directly in a test body, before the
// first font is loaded.
#define SKIP_WITHOUT_NAMED_FONTS() \
  if (!namedHaveFonts()) GTEST_SKIP() << "the shipped fonts are not in place (tools/fetch_fonts.sh)"

PdfFontLoader namedLoader() {
  return PdfFontLoader([](const QString& f) { return resolvePdfFontFamily(f); });
}

// The id serves as the name too, so a failure can be matched to the id a block refers to.
// Formatting is JSON text, parsed as it would be for a block's metadata, and it may leave out any
// property; the tests rely on that to tell an unset property from a set one.
StyleDefinition namedStyle(const char* id, const char* formatting, StyleType type = StyleType::paragraph) {
  StyleDefinition s;
  s.id = QString::fromLatin1(id);
  s.name = s.id;
  s.type = type;
  s.formatting = Json::parse(formatting);
  return s;
}

// Builds by hand what the pipeline needs when no writer is involved: the styles plus the faces
// already loaded. Only Cinzel and Lora are put in the map, so a style naming another family, such
// as Papyrus, finds no face and its text stays in the theme's font. A family that fails to load is
// left out without a failure here.
std::shared_ptr<const PdfNamedStyles> namedSet(std::vector<StyleDefinition> styles) {
  auto set = std::make_shared<PdfNamedStyles>();
  set->styles = std::move(styles);
  const PdfFontLoader loader = namedLoader();
  for (const char* family : {"Cinzel", "Lora"}) {
    if (auto font = loader.loadSingleFont(QString::fromLatin1(family))) set->fonts.insert(family, *font);
  }
  return set;
}

struct NamedRun {
  QString text;
  pdf::PdfTextStyle style;  // effective, over the document's theme
};

// Value-initialised by namedRender(), so a block that does not unwrap as expected yields no runs,
// and the callers' check of the run count stops them before they index into it.
struct NamedRendered {
  pdf::PdfEdgeInsets padding;
  pdf::PdfTextAlign align;
  double firstLineIndent;
  std::vector<NamedRun> runs;
};

// One text block rendered alone, unwrapped to its text.
NamedRendered namedRender(const ExportBlock& block, const pdf::PdfTextTheme& theme,
                          std::shared_ptr<const PdfNamedStyles> styles) {
  PdfRenderOptions options;
  options.namedStyles = std::move(styles);
  // at(0) throws on an empty list, where plain indexing would be undefined; the size check above
  // it only records a failure and goes on.
  const auto elements = PdfBlockPipeline(true).renderBlocks({block}, exporting::defaultLayoutPreset(), nullptr, options);
  EXPECT_EQ(elements.size(), 1u);
  NamedRendered out{};
  // The unwrapping counts on one fixed shape, a PdfPadding around a PdfRichText. This function
  // returns a value, so the ASSERT macros can't be used in it; each cast is followed by an EXPECT
  // and an early return with what was gathered so far.
  auto padding = std::dynamic_pointer_cast<pdf::PdfPadding>(elements.at(0));
  EXPECT_TRUE(padding);
  if (!padding) return out;
  out.padding = padding->padding();
  auto text = std::dynamic_pointer_cast<pdf::PdfRichText>(padding->child());
  EXPECT_TRUE(text);
  if (!text) return out;
  out.align = text->options().align;
  out.firstLineIndent = text->options().firstLineIndent;
  // The walk starts from the theme's default style, so a run that sets no font or colour of its
  // own still reports the inherited one. Spans without text are dropped, since they would upset
  // the run counts the tests compare.
  text->text().visit(theme.defaultStyle(), [&](const pdf::PdfTextSpan& span, const pdf::PdfTextStyle& style) {
    if (!span.text.isEmpty()) out.runs.push_back({span.text, style});
  });
  return out;
}

// On a failed load the test is already marked as failed, and the basic theme only lets it finish
// without dereferencing an empty result.
pdf::PdfTextTheme namedTheme() {
  auto theme = namedLoader().tryLoadFont(QStringLiteral("Merriweather"));
  EXPECT_TRUE(theme);
  return theme ? *theme : pdf::PdfTextTheme::basic();
}

TEST(PdfNamedStyles, ParagraphStyleOverTheElementRule) {
  SKIP_WITHOUT_NAMED_FONTS();
  const pdf::PdfTextTheme theme = namedTheme();
  // Three styles for three questions: s1 sets nearly everything the table checks, "plain" sets a
  // single property so the others must come from the block or the rule, and "missing-font" names a
  // family that namedSet() never loads.
  const auto styles = namedSet({namedStyle("s1", R"({"fontSize":20,"color":"#FF0000","lineHeight":3,
      "alignment":"center","indent":0.25,"bold":true,"fontFamily":"Cinzel"})"),
                                namedStyle("plain", R"({"underline":true})"),
                                namedStyle("missing-font", R"({"fontFamily":"Papyrus"})")});
  // Sizes are in points. Line spacing is the extra space beyond one line: 12 pt at double spacing
  // gives 12 * (2 - 1) = 12, and s1 gives 20 * (3 - 1) = 40. Indents are given in inches and come
  // out times 72, so s1's 0.25 becomes 18 and the rule's half inch 36.
  struct Case {
    const char* metadata;
    double size;
    double lineSpacing;
    pdf::PdfTextAlign align;
    double indent;
    bool bold;
    bool underline;
    QString family;
    pdf::PdfColor color;
  };
  // The prose paragraph rule: left, a half-inch first-line indent, preset 12 pt double-spaced.
  const pdf::PdfColor black = pdf::PdfColor::black();
  // An unknown style id behaves like none. In the fourth row the two block settings fare
  // differently: the style's "center" beats the block's textAlign, but the block's
  // sectionBodyFirstLineIndent of 1 beats the style's 0.25 and gives 72. In the fifth, a style
  // without an alignment leaves the block's "right" in force.
  for (const Case& c : std::vector<Case>{
           {R"({})", 12, 12, pdf::PdfTextAlign::left, 36, false, false, "Merriweather", black},
           {R"({"namedStyleId":"nope"})", 12, 12, pdf::PdfTextAlign::left, 36, false, false, "Merriweather", black},
           {R"({"namedStyleId":"s1"})", 20, 40, pdf::PdfTextAlign::center, 18, true, false, "Cinzel", pdf::PdfColor(255, 0, 0)},
           {R"({"namedStyleId":"s1","textAlign":"right","sectionBodyFirstLineIndent":1})", 20, 40,
            pdf::PdfTextAlign::center, 72, true, false, "Cinzel", pdf::PdfColor(255, 0, 0)},
           {R"({"namedStyleId":"plain","textAlign":"right"})", 12, 12, pdf::PdfTextAlign::right, 36, false, true,
            "Merriweather", black},
           {R"({"namedStyleId":"missing-font"})", 12, 12, pdf::PdfTextAlign::left, 36, false, false, "Merriweather",
            black},
       }) {
    SCOPED_TRACE(c.metadata);
    const NamedRendered r =
        namedRender(ExportBlock(ExportBlockType::paragraph, "Styled words", Json::parse(c.metadata)), theme, styles);
    // Must be an ASSERT, since the next line takes the first run. One run also shows that a
    // paragraph style does not split the text.
    ASSERT_EQ(r.runs.size(), 1u);
    const pdf::PdfTextStyle& s = r.runs[0].style;
    EXPECT_DOUBLE_EQ(s.size(), c.size);
    EXPECT_DOUBLE_EQ(s.resolvedLineSpacing(), c.lineSpacing);
    EXPECT_EQ(r.align, c.align);
    EXPECT_DOUBLE_EQ(r.firstLineIndent, c.indent);
    EXPECT_EQ(s.isBold(), c.bold);
    EXPECT_EQ(s.isUnderlined(), c.underline);
    EXPECT_EQ(s.resolvedFont().family(), c.family);
    EXPECT_EQ(s.resolvedColor(), c.color);
    // Without a rule the space after is half the extra line spacing; the rule says 0.
    EXPECT_DOUBLE_EQ(r.padding.bottom, 0);
  }
}

TEST(PdfNamedStyles, SpanRunsTakeFacesOnlyFromTheirOwnStyle) {
  SKIP_WITHOUT_NAMED_FONTS();
  const pdf::PdfTextTheme theme = namedTheme();
  const auto styles = namedSet({namedStyle("para", R"({"fontFamily":"Cinzel"})"),
                                namedStyle("char", R"({"italic":true,"color":"#0000FF","fontFamily":"Lora"})",
                                           StyleType::character),
                                namedStyle("bare", R"({"color":"#00FF00"})", StyleType::character)});
  // Each word has three letters and a space, so word n, counted from 0, covers offsets 4n to 4n +
  // 3 with the end left out: "bbb" is 4 to 7. The last word has no span on purpose.
  ExportBlock block(ExportBlockType::paragraph, "aaa bbb ccc ddd eee fff", Json::parse(R"({"namedStyleId":"para"})"));
  block.spans = {InlineSpan(0, 3, InlineStyle::bold), InlineSpan(4, 7, InlineStyle::namedStyle, QStringLiteral("char")),
                 InlineSpan(8, 11, InlineStyle::strikethrough), InlineSpan(12, 15, InlineStyle::italic),
                 InlineSpan(16, 19, InlineStyle::namedStyle, QStringLiteral("bare"))};
  const NamedRendered r = namedRender(block, theme, styles);
  struct Expected {
    QString text;
    QString family;
    bool bold, italic, underline;
    pdf::PdfColor color;
  };
  const pdf::PdfColor black = pdf::PdfColor::black();
  // Five spanned words, the four spaces between them, and " fff", where the last space joins the
  // unspanned word: ten runs. Unspanned text takes the paragraph style's Cinzel. A spanned word
  // does not inherit it: "eee" has a named style without a family and falls back to the theme's
  // Merriweather, just as the bold "aaa" does.
  const std::vector<Expected> expected{
      {"aaa", "Merriweather", true, false, false, black},
      {" ", "Cinzel", false, false, false, black},
      // A named-style span stays italic in prose and takes its own face.
      {"bbb", "Lora", false, true, false, pdf::PdfColor(0, 0, 255)},
      {" ", "Cinzel", false, false, false, black},
      {"ccc", "Merriweather", false, false, false, black},
      {" ", "Cinzel", false, false, false, black},
      // Prose italics are underlined.
      {"ddd", "Merriweather", false, false, true, black},
      {" ", "Cinzel", false, false, false, black},
      {"eee", "Merriweather", false, false, false, pdf::PdfColor(0, 255, 0)},
      {" fff", "Cinzel", false, false, false, black},
  };
  ASSERT_EQ(r.runs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const pdf::PdfTextStyle& s = r.runs[i].style;
    EXPECT_EQ(r.runs[i].text, expected[i].text);
    EXPECT_EQ(s.resolvedFont().family(), expected[i].family);
    EXPECT_EQ(s.isBold(), expected[i].bold);
    EXPECT_EQ(s.isItalic(), expected[i].italic);
    EXPECT_EQ(s.isUnderlined(), expected[i].underline);
    EXPECT_EQ(s.resolvedColor(), expected[i].color);
  }
}

TEST(PdfNamedStyles, TheWriterLoadsNamedFamiliesAndEmbedsThem) {
  SKIP_WITHOUT_NAMED_FONTS();
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdffonts"));
  PdfExportInput in;
  in.title = QStringLiteral("Styles");
  in.fontFamily = QStringLiteral("Times New Roman");
  in.preset = exporting::defaultLayoutPreset();
  // Two styles share Cinzel, and no block uses "b". "c" names a family that can't be found, and
  // its paragraph must still be printed.
  in.namedStyles = {namedStyle("a", R"({"fontFamily":"Cinzel"})"), namedStyle("b", R"({"fontFamily":"Cinzel","bold":true})"),
                    namedStyle("c", R"({"fontFamily":"Papyrus"})")};
  in.blocks = {ExportBlock(ExportBlockType::paragraph, "Carved letters.", Json::parse(R"({"namedStyleId":"a"})")),
               ExportBlock(ExportBlockType::paragraph, "Unknown family.", Json::parse(R"({"namedStyleId":"c"})"))};
  PdfFontLoader loader = namedLoader();
  auto bytes = ExportPdf(loader).exportFromBlocks(in);
  ASSERT_TRUE(bytes.ok());
  const QString fonts = pdf::testing::runPdfTool(QStringLiteral("pdffonts"), {}, *bytes).value_or(QString());
  EXPECT_TRUE(fonts.contains(QStringLiteral("Cinzel"))) << fonts.toStdString();
  // The document's own family, Times New Roman, is expected to appear as Liberation Serif.
  // Substring checks are used because pdffonts may put a subset prefix before a font's name.
  EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSerif"))) << fonts.toStdString();
  const QString text = pdf::testing::pdfPageText(*bytes).value_or(QString());
  EXPECT_TRUE(text.contains(QStringLiteral("Carved letters."))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Unknown family."))) << text.toStdString();
  // The named-style font changes no warning of the document's own family.
  EXPECT_FALSE(loader.fontWarning());
}

// A worker reads no font file: the named family's preloaded face is used
// even where the loader's fonts folder holds nothing.
TEST(PdfNamedStyles, PreloadedFacesServeAWriterWithoutFontFiles) {
  SKIP_WITHOUT_NAMED_FONTS();
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdffonts"));
  // The bytes are read through the normal loader first, because the loader under test looks in an
  // empty folder.
  const auto cinzel = namedLoader().loadSingleFontBytes(QStringLiteral("Cinzel"));
  ASSERT_TRUE(cinzel);
  QTemporaryDir empty;
  PdfFontLoader loader([](const QString& f) { return resolvePdfFontFamily(f); }, empty.path());
  PdfExportInput in;
  in.title = QStringLiteral("Styles");
  in.preset = exporting::defaultLayoutPreset();
  in.namedStyles = {namedStyle("a", R"({"fontFamily":"Cinzel"})")};
  in.blocks = {ExportBlock(ExportBlockType::paragraph, "Carved letters.", Json::parse(R"({"namedStyleId":"a"})"))};
  in.preloadedStyleFonts.insert(QStringLiteral("Cinzel"), *cinzel);
  auto bytes = ExportPdf(loader).exportFromBlocks(in);
  ASSERT_TRUE(bytes.ok());
  const QString fonts = pdf::testing::runPdfTool(QStringLiteral("pdffonts"), {}, *bytes).value_or(QString());
  EXPECT_TRUE(fonts.contains(QStringLiteral("Cinzel"))) << fonts.toStdString();
  // The counter-check: with the same input and loader but no preloaded face, the export still
  // succeeds and Cinzel is gone. So the face in the first PDF can only have come from the
  // preloaded bytes.
  in.preloadedStyleFonts.clear();
  auto without = ExportPdf(loader).exportFromBlocks(in);
  ASSERT_TRUE(without.ok());
  EXPECT_FALSE(pdf::testing::runPdfTool(QStringLiteral("pdffonts"), {}, *without).value_or(QString()).contains(
      QStringLiteral("Cinzel")));
}

}  // namespace
}  // namespace tellwick::export_pdf
