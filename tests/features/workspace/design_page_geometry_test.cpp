/*
 * Checks how a theme's page size and margins, given in inches, become points at 72 to the inch,
 * and how margins that leave too little room are scaled down to keep 72 pt for the text. The first
 * test pins the geometry by itself. The next sends themes through the bridge into compile
 * settings, and the last writes a whole PDF from a theme whose margins are wider than its page and
 * reads it back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "features/documents/domain/font_resolver.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/design_theme_bridge.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/domain/usecases/pdf/export_pdf.h"
#include "features/export/domain/usecases/pdf/pdf_shared_widgets.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "features/workspace/domain/usecases/design_page_geometry.h"
#include "platform/json/json.h"
#include "support/outside_programs.h"

namespace tellwick::workspace {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DesignPageGeometry, PageAndMarginsInPoints) {
  struct Case {
    const char* name;
    DesignTheme::Changes theme;
    bool isTtrpg;
    DesignPageGeometry expected;
  };
  // The six figures are width, height, then the inside, outside, top and bottom margins. A size
  // counts only when both dimensions are usable: a width of -6 drops the height too, and the
  // default page holds. A margin that is not a number falls back to its default of 63, while a
  // negative one becomes 0. A page 0.5 in wide is 36 pt, less than the 72 pt kept for text, so
  // both side margins go to 0.
  const Case cases[] = {
      {"prose without a size", {}, false, {432, 648, 63, 54, 54, 54}},
      {"tabletop without a size", {}, true, {612, 792, 63, 54, 54, 54}},
      {"one dimension is no size", {.pageWidth = 5.0}, false, {432, 648, 63, 54, 54, 54}},
      {"the theme's own size", {.pageWidth = 5.0, .pageHeight = 8.0}, true, {360, 576, 63, 54, 54, 54}},
      {"only the top margin", {.marginTop = 1.0}, false, {432, 648, 63, 54, 72, 54}},
      // 432 - 72 = 360 left for the margins, shared as they were (1 : 1).
      {"margins that meet", {.pageWidth = 6.0, .pageHeight = 9.0, .marginInside = 4.0, .marginOutside = 4.0},
       false, {432, 648, 180, 180, 54, 54}},
      // 648 - 72 = 576 shared 3 : 1.
      {"margins past the page, unequal", {.marginTop = 9.0, .marginBottom = 3.0}, false, {432, 648, 63, 54, 432, 144}},
      {"a page narrower than a text block", {.pageWidth = 0.5, .pageHeight = 9.0}, false, {36, 648, 0, 0, 54, 54}},
      {"numbers no page can have",
       {.pageWidth = -6.0, .pageHeight = 9.0, .marginInside = kNaN, .marginOutside = -1.0}, false,
       {432, 648, 63, 0, 54, 54}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DesignPageGeometry g = designPageGeometry(DesignTheme().copyWith(c.theme), c.isTtrpg);
    EXPECT_EQ(g, c.expected);
  }
}

// The side margins come to 8 in, or 576 pt, on a page of 432 pt, so they cannot be used as they
// stand.
DesignTheme crampedTheme() {
  return classicTheme().copyWith({.pageWidth = 6.0, .pageHeight = 9.0, .marginInside = 4.0, .marginOutside = 4.0});
}

TEST(DesignThemeBridge, WhatReachesACompileIsPrintable) {
  exporting::CompileSettings settings;
  settings.fontSize = 12;
  settings.lineHeight = 1.4;
  const exporting::CompileSettings cramped = DesignThemeBridge::applyToCompileSettings(crampedTheme(), settings);
  // The 360 pt left after the text block are split evenly, 180 a side, because both margins asked
  // for the same.
  EXPECT_DOUBLE_EQ(cramped.margins.left + cramped.margins.right, 432 - 72);
  EXPECT_DOUBLE_EQ(cramped.margins.left, cramped.margins.right);

  // The theme's page is larger than the compile's: the compile's page holds.
  exporting::CompileSettings a5 = settings;
  a5.pageSize = exporting::PdfPageSize::a5;
  // Asks for 864 pt of margins on a page 8.27 in high, about 595 pt, so they have to shrink to
  // about 523 pt together.
  const DesignTheme tall = classicTheme().copyWith({.marginTop = 6.0, .marginBottom = 6.0});
  const exporting::CompileSettings onA5 = DesignThemeBridge::applyToCompileSettings(tall, a5);
  EXPECT_NEAR(onA5.margins.top + onA5.margins.bottom, 8.27 * 72 - 72, 1e-9);

  struct Case {
    const char* name;
    double fontSize;
    double lineHeight;
    double expectedSize;
    double expectedLineHeight;
  };
  // The values fallen back to are the 12 and 1.4 set in the compile settings above, so an unusable
  // theme value leaves the compile's own in place.
  const Case cases[] = {
      {"usable", 10.5, 1.8, 10.5, 1.8},
      {"zero", 0, 0, 12, 1.4},
      {"below zero", -3, -1, 12, 1.4},
      {"not finite", kNaN, std::numeric_limits<double>::infinity(), 12, 1.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DesignTheme theme = classicTheme().copyWith({.fontSize = c.fontSize, .lineHeight = c.lineHeight});
    const exporting::CompileSettings out = DesignThemeBridge::applyToCompileSettings(theme, settings);
    EXPECT_EQ(out.fontSize, c.expectedSize);
    EXPECT_EQ(out.lineHeight, c.expectedLineHeight);
    // The theme itself still reads as stored.
    auto read = DesignTheme::fromJson(theme.toJson());
    ASSERT_TRUE(read.ok());
    // NaN is unequal even to itself, so comparing it would fail whatever was read back.
    if (std::isfinite(c.fontSize)) {
      EXPECT_EQ(read->fontSize, c.fontSize);
    }
  }
}

TEST(DesignThemeBridge, ACrampedThemeStillCompilesToASoundPdf) {
  using exporting::ExportBlock;
  using exporting::ExportBlockType;
  const DesignTheme theme = crampedTheme();
  exporting::CompileSettings settings = DesignThemeBridge::applyToCompileSettings(theme, exporting::CompileSettings());
  export_pdf::PdfExportInput in;
  in.title = "Three Tides";
  in.preset = exporting::pdfPresetFor(settings);
  in.designTheme = theme;
  // The page the PDF compile lays out keeps its text block too.
  const pdf::PdfPageFormat format = export_pdf::pdfPageFormatFor(in.preset, &theme);
  // Across, the margins were too wide, so exactly the minimum is left. Down the page they may
  // leave more, hence the looser check on the height.
  EXPECT_DOUBLE_EQ(format.width - format.marginLeft - format.marginRight, 72);
  EXPECT_GE(format.height - format.marginTop - format.marginBottom, 72);
  for (const char* chapter : {"One", "Two", "Three"}) {
    in.blocks.emplace_back(ExportBlockType::heading1, QString("Chapter %1").arg(chapter),
                           Json::parse(R"({"sectionType":"chapter"})"));
    in.blocks.emplace_back(ExportBlockType::paragraph, QString("The tide came in over the sand, %1.").arg(chapter));
  }
  export_pdf::PdfFontLoader loader([](const QString& f) { return resolvePdfFontFamily(f); });
  auto bytes = export_pdf::ExportPdf(loader).exportFromBlocks(in);
  ASSERT_TRUE(bytes.ok());
  QTemporaryDir dir;
  const QString path = dir.filePath("cramped.pdf");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(*bytes);
  // Closing the file writes out what is still buffered, so the outside program finds the complete
  // PDF.
  file.close();
  const auto check = tellwick::testing::runOutsideProgram("qpdf", {"--check", path}, "qpdf");
  ASSERT_TRUE(check);
  EXPECT_EQ(check->exitCode, 0) << check->output.toStdString();
  // A text block of 72 pt breaks lines inside words; every word is there.
  const QString text = tellwick::testing::pdfText(path).remove(QRegularExpression("\\s"));
  // With the spaces and line breaks removed, "Chapter One" reads "ChapterOne" and the end of its
  // paragraph "thesand,One.", wherever the narrow lines were broken.
  for (const char* chapter : {"One", "Two", "Three"}) {
    EXPECT_TRUE(text.contains(QString("Chapter%1").arg(chapter))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("thesand,%1.").arg(chapter))) << text.toStdString();
  }
}

}  // namespace
}  // namespace tellwick::workspace
