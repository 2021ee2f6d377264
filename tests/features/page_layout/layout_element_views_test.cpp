// The element views, each painted alone into a picture at zoom 1 and read
// back: text frames with their overset mark and alignments, flow frames'
// labels, colours, rules, ellipses, images, tabletop blocks, the lock
// badge over turned and faded elements, damaged rows, and the layout cache.
// Also writes the picture of every element kind when
// TELLWICK_SCREENSHOT_DIR names a folder.

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <random>

#include "core/theme/app_theme.h"
#include "features/page_layout/presentation/widgets/element_renderers/flow_content_renderer.h"
#include "features/page_layout/presentation/widgets/element_renderers/image_frame_renderer.h"
#include "features/page_layout/presentation/widgets/element_renderers/overset_indicator.h"
#include "features/page_layout/presentation/widgets/element_renderers/text_frame_renderer.h"
#include "features/page_layout/presentation/widgets/layout_element_widget.h"
#include "features/page_layout/presentation/widgets/painters/grid_ruler_painter.h"
#include "features/page_layout/presentation/widgets/painters/layout_page_painter.h"
#include "features/page_layout/presentation/widgets/painters/flow_chain_painter.h"
#include "features/page_layout/presentation/widgets/painters/selection_border_painter.h"
#include "core/widgets/shell_style.h"
#include "platform/fonts/font_registry.h"
#include "platform/json/json.h"

namespace tellwick::page_layout::element_view_checks {
namespace {

// Fixture for the tests that put text in a picture or share the suite's fonts. Tests declared with
// plain TEST do without it because they only call helpers or paint a shape that carries no text.
class ElementViewsTest : public ::testing::Test {
 protected:
  // The registry is a function-local static, so it is built once even if the suite is set up again
  // in the same process, and it lives until the process ends. Every test of the fixture can
  // therefore count on its fonts.
  static void SetUpTestSuite() { static fonts::FontRegistry registry(fonts::defaultFontsDir()); }
};

// Position, rotation, opacity and lock keep their defaults. Most tests read pixels counted from
// the picture's corner, so they rely on an element that sits unturned at the origin; a test that
// needs another place sets it on the returned value.
LayoutElement element(LayoutElementType type, double w, double h, Json style = Json::object(),
                      std::optional<QString> content = std::nullopt) {
  LayoutElement e;
  // The id comes from the kind alone, so two elements of one kind share it. That is harmless when
  // each is painted alone, but a page with several of a kind must give them ids of their own, as
  // allKinds does.
  e.id = "e-" + QString::number(int(type));
  e.type = type;
  e.width = w;
  e.height = h;
  // An empty style leaves styleJson at its default instead of storing "{}", so these tests also
  // cover an element that has no style at all.
  if (!style.empty()) e.styleJson = QString::fromStdString(dumpJson(style));
  e.contentJson = std::move(content);
  return e;
}

// Content in the form of a bare JSON string, not an object. Going through dumpJson adds the quotes
// and escapes the line breaks of a joined text, which pasted text would not have.
QString jsonText(const QString& text) { return QString::fromStdString(dumpJson(Json(text.toStdString()))); }

// Goes through the free function, so no layout is carried from one call to the next in a
// LayoutElementWidget of the test. The painter is not scaled, which makes one point one pixel: a
// frame of 100 × 50 fills columns 0 to 99 and rows 0 to 49. Pass a transparent fill to read how
// much the element itself covers; over white every pixel comes back opaque.
QImage paintAlone(const LayoutElement& e, int w, int h, LayoutElementPaint paint = {}, QColor fill = Qt::white) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  QPainter painter(&image);
  paintLayoutElement(painter, e, paint);
  return image;
}

// QImage::pixel gives the colour unpremultiplied and with its alpha, so this is an exact match of
// all four channels. A pixel that is only partly covered by the colour does not count.
bool sameColor(QRgb pixel, unsigned argb) { return pixel == QRgb(argb); }

// The rows (or columns) holding any pixel that is not white.
std::vector<int> inkedRows(const QImage& image, bool columns = false) {
  std::vector<int> out;
  const int outer = columns ? image.width() : image.height();
  const int inner = columns ? image.height() : image.width();
  // With columns set, the outer loop walks x and the inner one y. The result is in ascending
  // order, so its size is the thickness of a line and its front is the first row or column
  // touched.
  for (int a = 0; a < outer; ++a) {
    for (int b = 0; b < inner; ++b) {
      const QRgb p = columns ? image.pixel(a, b) : image.pixel(b, a);
      if (p != qRgb(255, 255, 255)) {
        out.push_back(a);
        // One inked pixel settles the row. Without leaving here a row would be listed once per
        // pixel, and the sizes the rule test compares would be areas.
        break;
      }
    }
  }
  return out;
}

// Starts from a null rectangle, which united() ignores, so the first inked pixel sets the bounds
// and a blank picture gives an empty rectangle. The comparison is exact, so even the faint edge of
// an antialiased glyph widens the result.
QRect inkBounds(const QImage& image, QRgb background = qRgb(255, 255, 255)) {
  QRect r;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != background) r = r.united(QRect(x, y, 1, 1));
    }
  }
  return r;
}

TEST(ColorFromArgbHexTest, ReadsSixAndEightDigitsAndFallsBackToBlack) {
  struct Case {
    const char* text;
    unsigned argb;
  };
  // Six digits get full alpha, but other lengths are read as a plain number: "#FFF" becomes
  // 0x00000FFF, a fully transparent colour, not white as in CSS. Nine digits keep their low 32
  // bits, so "1FF336699" gives FF336699. Anything that does not parse as hex, including a "#" that
  // is not in front, gives opaque black.
  for (const Case& c : {Case{"#80FF0000", 0x80FF0000}, Case{"FF0000", 0xFFFF0000}, Case{"#00ff00", 0xFF00FF00},
                        Case{"#FFF", 0x00000FFF}, Case{"zz", 0xFF000000}, Case{"", 0xFF000000},
                        Case{"#", 0xFF000000}, Case{"12345G", 0xFF000000}, Case{"1FF336699", 0xFF336699},
                        Case{"x#FFFFFF", 0xFF000000}}) {
    SCOPED_TRACE(c.text);
    // rgba() and not rgb(), because rgb() reports every colour as opaque and would hide the alpha
    // that the "#80FF0000" and "#FFF" cases are about.
    EXPECT_EQ(colorFromArgbHex(QString::fromLatin1(c.text)).rgba(), QRgb(c.argb));
  }
}

TEST_F(ElementViewsTest, TextFrameShowsTheOversetMarkOnlyWhenItsTextDoesNotFit) {
  QStringList ten;
  for (int i = 0; i < 10; ++i) ten << QStringLiteral("Line %1").arg(i + 1);
  struct Case {
    const char* name;
    double padding;
    std::optional<QString> content;
    bool overset;
  };
  // With padding 8 the room is 100 - 16 = 84 by 50 - 16 = 34, too low for ten lines of 12 points.
  // Padding 25 takes 2 × 25 = 50 off the height and leaves 0; such a frame shows no mark although
  // its text cannot fit, since there is no room to speak of.
  for (const Case& c : {Case{"ten lines of 12 points in 84 x 34", 8, jsonText(ten.join('\n')), true},
                        Case{"one short line", 8, jsonText("Fits"), false},
                        Case{"empty", 8, std::nullopt, false},
                        Case{"padding 25 leaves no height", 25, jsonText(ten.join('\n')), false}}) {
    SCOPED_TRACE(c.name);
    const LayoutElement frame =
        element(LayoutElementType::textFrame, 100, 50, Json{{"fontSize", 12}, {"padding", c.padding}}, c.content);
    // A fresh widget for each case, because the four frames share one id and differ only in style
    // and content.
    LayoutElementWidget views;
    // The rectangle the widget reports and the pixels painted below come by separate routes; both
    // must agree on whether the mark is there.
    EXPECT_EQ(views.oversetMarkRect(frame).has_value(), c.overset);
    const QImage image = paintAlone(frame, 100, 50);
    // The mark: 12 points square, 2 from the right and bottom edges.
    EXPECT_EQ(sameColor(image.pixel(87, 37), OversetIndicator::kColor), c.overset);
    EXPECT_EQ(sameColor(image.pixel(97, 47), OversetIndicator::kColor), c.overset);
    // The mark starts at 100 - 2 - 12 = 86 across and 50 - 2 - 12 = 36 down and ends at pixel (97,
    // 47). Column 85 is the first one outside it, so this catches a mark that is too wide or
    // shifted left.
    EXPECT_FALSE(sameColor(image.pixel(85, 37), OversetIndicator::kColor));
    if (c.overset) {
      EXPECT_EQ(*views.oversetMarkRect(frame), QRectF(86, 36, 12, 12));
    }
  }
  EXPECT_EQ(OversetIndicator::tooltip(), "Text overflows this frame. Enlarge the frame or add a linked frame.");
}

TEST_F(ElementViewsTest, AlignmentNamesJustifyBothWaysAndCentreIsLeft) {
  struct Case {
    const char* value;
    Qt::Alignment alignment;
  };
  // Names are matched exactly and with their case. Both spellings of justify are accepted, while
  // "centre" and "Center" are unknown names and fall back to left.
  for (const Case& c : {Case{"left", Qt::AlignLeft}, Case{"center", Qt::AlignHCenter}, Case{"right", Qt::AlignRight},
                        Case{"justify", Qt::AlignJustify}, Case{"justified", Qt::AlignJustify},
                        Case{"centre", Qt::AlignLeft}, Case{"Center", Qt::AlignLeft}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TextFrameRenderer::textAlignment(c.value), c.alignment);
  }
  // Long enough to wrap in a room 184 points wide. That matters because justifying does not
  // stretch the last line of a paragraph: a text of one line would look the same justified as left
  // aligned.
  const QString words = jsonText("A quiet harbour town wakes under grey skies while the fishing boats come home.");
  const auto picture = [&](const char* align) {
    return paintAlone(element(LayoutElementType::textFrame, 200, 120,
                              Json{{"fontSize", 12}, {"padding", 8}, {"textAlignment", align}}, words),
                      200, 120);
  };
  const QImage left = picture("left");
  EXPECT_EQ(picture("centre"), left);
  const QImage justify = picture("justify");
  EXPECT_EQ(picture("justified"), justify);
  // Keeps the comparisons above honest: if alignment were ignored altogether, all the pictures
  // would be equal and those checks would still pass.
  EXPECT_NE(justify, left);
  // The first line of justified text reaches the right edge of its room.
  const QRect firstLine = inkBounds(justify.copy(0, 8, 200, 14));
  // The room runs from 8 to 200 - 8 = 192, so its last pixel column is 191. One column is left for
  // the side bearing of the last glyph.
  EXPECT_GE(firstLine.right(), 190);
  EXPECT_LT(inkBounds(left.copy(0, 8, 200, 14)).right(), firstLine.right());
}

TEST_F(ElementViewsTest, TextFramesTakeTheSharedTextStyle) {
  // No size of its own: the theme's body size, so the frame agrees with the PDF.
  workspace::DesignTheme theme;
  theme.fontSize = 30;
  // The H gives the ink its top and the g its descender, so the height of the ink follows the font
  // size. Padding 0 and a height of 60 leave room for one line at size 30.
  const LayoutElement frame = element(LayoutElementType::textFrame, 200, 60, Json{{"padding", 0}}, jsonText("Hxg"));
  // Paints only the content layer, so that nothing from the adornments can stretch the measured
  // ink.
  const auto height = [&](const workspace::DesignTheme& t) {
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintLayoutElement(painter, frame, {.layers = LayoutElementLayer::content}, t);
    return inkBounds(image).height();
  };
  const int large = height(theme);
  const int body = height(workspace::DesignTheme{});
  // The bounds are loose because ink height depends on the font. Against 30 points they put the
  // default body size between about 7.5 and 15, enough to show that the theme's size was taken up.
  EXPECT_GT(large, 2 * body);
  EXPECT_LT(large, 4 * body);
}

TEST(FlowContentRendererTest, SourceLabelsShortenLongIds) {
  struct Case {
    const char* name;
    Json style;
    std::optional<QString> label;
    std::optional<QString> accessible;
  };
  // Eight characters is the longest id shown whole; the ninth brings the cut to eight plus "...".
  // The accessible name keeps the full id, since only the visible label is short of room. A title
  // replaces the id in both, and an empty id counts as no source.
  for (const Case& c : {Case{"8 characters whole", Json{{"sourceDocumentId", "abcdefgh"}}, "abcdefgh",
                             "Source document: abcdefgh"},
                        Case{"9 characters cut", Json{{"sourceDocumentId", "abcdefghi"}}, "abcdefgh...",
                             "Source document: abcdefghi"},
                        Case{"the title wins", Json{{"sourceDocumentId", "abcdefghi"}, {"sourceDocumentTitle", "Part One"}},
                             "Part One", "Source document: Part One"},
                        Case{"empty id", Json{{"sourceDocumentId", ""}}, std::nullopt, std::nullopt},
                        Case{"no id", Json::object(), std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    const LayoutElement frame = element(LayoutElementType::flowContent, 200, 120, c.style);
    EXPECT_EQ(FlowContentRenderer::sourceLabel(frame), c.label);
    EXPECT_EQ(FlowContentRenderer::sourceAccessibleName(frame), c.accessible);
  }
  EXPECT_EQ(FlowContentRenderer::shortId("chain-123456"), "chain-12...");
}

TEST_F(ElementViewsTest, FlowFrameAdornmentsPaintApartFromItsBox) {
  const LayoutElement frame =
      element(LayoutElementType::flowContent, 200, 120, Json{{"sourceDocumentId", "doc-1"}, {"flowChainId", "c"}});
  // One frame painted three ways: both layers, the box alone, and the marks alone. Each pixel
  // below is then looked up in the pictures that should and should not have it.
  const QImage all = paintAlone(frame, 200, 120, {.chainPosition = 2});
  const QImage content = paintAlone(frame, 200, 120, {.chainPosition = 2, .layers = LayoutElementLayer::content});
  const QImage marks = paintAlone(frame, 200, 120, {.chainPosition = 2, .layers = LayoutElementLayer::adornments});
  // The box's cyan border is content; the chain badge (top right) an adornment.
  EXPECT_EQ(content.pixel(100, 0), QRgb(0xFF00BCD4));
  // White here proves that painting the adornments alone leaves the box's border out, so they can
  // go on top of other content without covering it.
  EXPECT_EQ(marks.pixel(100, 0), qRgb(255, 255, 255));
  EXPECT_EQ(marks.pixel(180, 13), QRgb(0xFF00838F));
  EXPECT_NE(content.pixel(180, 13), QRgb(0xFF00838F));
  EXPECT_EQ(all.pixel(180, 13), QRgb(0xFF00838F));
  // The "Flow Content" header (top left) is the placeholder's: over a proof
  // it would hide the frame's first printed line.
  const QRect header(10, 9, 140, 16);
  // Looks for text by the green channel. The cyan border would count too, as its green is 0xBC =
  // 188, but the strip begins at (10, 9), inside the border, and ends at column 149, short of the
  // badge pixel at 180.
  const auto dark = [&](const QImage& image) {
    const QImage part = image.copy(header);
    for (int y = 0; y < part.height(); ++y) {
      for (int x = 0; x < part.width(); ++x) {
        if (qGreen(part.pixel(x, y)) < 200) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(dark(all));
  EXPECT_TRUE(dark(content));
  EXPECT_TRUE(inkBounds(marks.copy(header)).isEmpty());
  // Without a position there is no badge.
  EXPECT_NE(paintAlone(frame, 200, 120).pixel(180, 13), QRgb(0xFF00838F));
  // Without a source the prompt shows where the source row would be.
  const QImage prompt = paintAlone(element(LayoutElementType::flowContent, 200, 120), 200, 120);
  EXPECT_NE(prompt, paintAlone(frame, 200, 120));
}

TEST_F(ElementViewsTest, RulesAreOnePixelThickAlongTheLongerSide) {
  // The picture is larger than the rule on both sides, so a line that is too long or too thick
  // shows up in the counts. The style gives no colour, which makes black the expected default.
  const QImage across = paintAlone(element(LayoutElementType::ruleLine, 288, 2, Json{{"strokeWidth", 1}}), 300, 10);
  // A line of width 1 centred on the 2-point box would run from 0.5 to 1.5 and, antialiased, stain
  // two rows in grey. Exactly one black row means it is kept on whole pixels.
  EXPECT_EQ(inkedRows(across).size(), 1u);
  EXPECT_EQ(inkedRows(across, true).size(), 288u);
  EXPECT_EQ(across.pixel(100, inkedRows(across).front()), qRgb(0, 0, 0));
  // Nothing in the style names a direction; swapping width and height is all that turns the rule
  // upright.
  const QImage down = paintAlone(element(LayoutElementType::ruleLine, 2, 288, Json{{"strokeWidth", 1}}), 10, 300);
  EXPECT_EQ(inkedRows(down, true).size(), 1u);
  EXPECT_EQ(inkedRows(down).size(), 288u);
  const QImage red = paintAlone(
      element(LayoutElementType::ruleLine, 100, 20, Json{{"strokeWidth", 4}, {"strokeColorHex", "FFFF0000"}}), 100, 20);
  // The stroke width sets the thickness, not the height of the box: 4 points centred in 20 run
  // from 10 - 2 = 8 to 12, which are rows 8 to 11.
  EXPECT_EQ(inkedRows(red), (std::vector<int>{8, 9, 10, 11}));
  EXPECT_EQ(red.pixel(50, 10), qRgb(255, 0, 0));
}

TEST_F(ElementViewsTest, AnEllipseTouchesItsFrameAtTheMiddlesOfItsSides) {
  const QImage image =
      paintAlone(element(LayoutElementType::shapeEllipse, 200, 100, Json{{"fillColorHex", "FF000000"}}), 200, 100);
  for (QPoint p : {QPoint(0, 50), QPoint(199, 50), QPoint(100, 0), QPoint(100, 99)}) {
    // Below 200 and not black, because the curve covers the outermost pixels only in part. The
    // limit still demands clear ink at the very edge of the frame.
    EXPECT_LT(qRed(image.pixel(p)), 200) << p.x() << "," << p.y();
  }
  for (QPoint p : {QPoint(3, 3), QPoint(196, 96)}) EXPECT_EQ(image.pixel(p), qRgb(255, 255, 255));
  // A rectangle with a radius leaves its corners open.
  const QImage rounded = paintAlone(
      element(LayoutElementType::shapeRect, 100, 100, Json{{"fillColorHex", "FF000000"}, {"cornerRadius", 20}}), 100, 100);
  // Pixel (1, 1) lies about 26 from the corner's centre at (20, 20), outside the radius of 20,
  // while (50, 1) is on the straight part of the top edge.
  EXPECT_EQ(rounded.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_EQ(rounded.pixel(50, 1), qRgb(0, 0, 0));
}

// The paint options take the bytes of an encoded picture, not a QImage, so the tests go through
// the same decoding. The buffer writes straight into the byte array and has to be open before
// save.
QByteArray pngOf(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST_F(ElementViewsTest, ImagesFitTheirFrameOrShowThePlaceholder) {
  struct Fit {
    const char* fit;
    QRectF expected;
  };
  const QRectF box(0, 0, 100, 100);
  // The source is 200 × 50. Contain scales by min(0.5, 2) to 100 × 25 and centres it at (100 - 25)
  // / 2 = 37.5. Cover scales by 2 to 400 × 100, starting at (100 - 400) / 2 = -150, so the result
  // may reach outside the box. None keeps the size and centres it. Unknown names act as contain.
  for (const Fit& f : {Fit{"contain", QRectF(0, 37.5, 100, 25)}, Fit{"cover", QRectF(-150, 0, 400, 100)},
                       Fit{"fill", QRectF(0, 0, 100, 100)}, Fit{"none", QRectF(-50, 25, 200, 50)},
                       Fit{"unknown", QRectF(0, 37.5, 100, 25)}}) {
    SCOPED_TRACE(f.fit);
    EXPECT_EQ(ImageFrameRenderer::boxFit(f.fit, QSizeF(200, 50), box), f.expected);
  }
  const LayoutElement frame = element(LayoutElementType::imageFrame, 100, 100, Json{{"imageFit", "contain"}});
  const QImage shown = paintAlone(frame, 100, 100, {.imageBytes = pngOf(QSize(200, 100), Qt::red)});
  EXPECT_EQ(shown.pixel(50, 50), qRgb(255, 0, 0));
  // A 200 × 100 picture contained in 100 × 100 takes rows 25 to 74, so row 10 is in the band above
  // it, where the frame's own fill must show.
  EXPECT_EQ(shown.pixel(50, 10), QRgb(ImageFrameRenderer::kDefaultFill));
  // Bytes that are no picture, and no bytes, show the grey placeholder.
  const QImage empty = paintAlone(frame, 100, 100);
  EXPECT_EQ(paintAlone(frame, 100, 100, {.imageBytes = QByteArray("not a picture")}), empty);
  EXPECT_EQ(empty.pixel(5, 5), QRgb(ImageFrameRenderer::kDefaultFill));
}

TEST_F(ElementViewsTest, TabletopBlocksShowTheirAccentOrThePlaceholder) {
  const QString content = QString::fromStdString(dumpJson(
      Json{{"title", "Goblin"}, {"metadata", {{"accentColorHex", "FF336699"}, {"fields", Json::array({
                                                                            {{"key", "AC"}, {"value", "15"}},
                                                                            {{"label", ""}, {"value", "dropped"}}})}}}}));
  // The pixel read below is far to the right of the short title, so it sees the bar's colour and
  // no letter.
  const QImage block = paintAlone(element(LayoutElementType::ttrpgBlock, 200, 120, Json::object(), content), 200, 120);
  // The title bar in the metadata's accent.
  EXPECT_EQ(block.pixel(150, 6), QRgb(0xFF336699));
  const QImage placeholder =
      paintAlone(element(LayoutElementType::ttrpgBlock, 200, 120, Json::object(), QString("not json")), 200, 120);
  EXPECT_EQ(placeholder.pixel(20, 20), QRgb(0xFFFFF8E1));
  // "[1]" parses, unlike "not json", but is no object. Both must give the very same picture.
  EXPECT_EQ(paintAlone(element(LayoutElementType::ttrpgBlock, 200, 120, Json::object(), QString("[1]")), 200, 120),
            placeholder);
}

TEST_F(ElementViewsTest, TheLockBadgeSitsUnturnedAndUnfadedAtTheBottomRight) {
  // The fill has alpha 0, so the badge is the only ink and its place can be read from the bounds
  // of all that was painted.
  LayoutElement e = element(LayoutElementType::shapeRect, 100, 40, Json{{"fillColorHex", "00FFFFFF"}});
  e.x = 50;
  e.y = 50;
  e.locked = true;
  for (double rotation : {0.0, 90.0, 33.0}) {
    SCOPED_TRACE(rotation);
    e.rotation = rotation;
    const QImage image = paintAlone(e, 200, 200);
    const QRectF badge = lockBadgeRect(layoutElementGeometry(e));
    // The unturned box ends at (150, 90), which puts the badge at 150 - 2 - 12 = 136 and 90 - 2 -
    // 12 = 76. The same numbers are expected at each angle, because the badge follows the box
    // before it is turned.
    EXPECT_EQ(badge, QRectF(136, 76, 12, 12));
    const QRect ink = inkBounds(image);
    ASSERT_FALSE(ink.isEmpty());
    // One pixel of slack on each side allows for antialiased edges.
    EXPECT_TRUE(badge.adjusted(-1, -1, 1, 1).contains(QRectF(ink))) << ink.x() << "," << ink.y();
  }
  // At opacity 0.5 the content is half covered, the badge fully drawn.
  LayoutElement faded = element(LayoutElementType::shapeRect, 100, 40, Json{{"fillColorHex", "FF000000"}});
  faded.locked = true;
  faded.opacity = 0.5;
  // Over a transparent ground the alpha of a pixel is what the element itself put there: 0.5 × 255
  // is about 128 for the black fill.
  const QImage image = paintAlone(faded, 100, 40, {}, Qt::transparent);
  EXPECT_NEAR(qAlpha(image.pixel(10, 10)), 128, 2);
  int strongest = 0;
  // These are the badge's 12 × 12 pixels, from 100 - 14 = 86 across and 40 - 14 = 26 down. The
  // maximum is taken so that the check does not depend on how the badge is drawn inside. The limit
  // of 200 sits just under 0.8 × 255 = 204 to allow for rounding.
  for (int y = 26; y < 38; ++y) {
    for (int x = 86; x < 98; ++x) strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
  }
  // 0x99 black over half-covered black: 0.6 + 0.4 × 0.5 of full.
  EXPECT_GE(strongest, 200);
}

TEST_F(ElementViewsTest, DamagedGeometryPaintsAPlaceholderWithoutAWarning) {
  // Static because Qt takes a plain function pointer, so the handler's lambda cannot capture
  // anything. A static also keeps its contents between runs in one process, hence the clear.
  static QStringList warnings;
  warnings.clear();
  // The handler is global to the process and stays until it is put back at the end. Use EXPECT and
  // not ASSERT in between: an ASSERT that fails returns at once and would leave this handler in
  // place for later tests.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
    if (type != QtDebugMsg && type != QtInfoMsg) warnings << m;
  });
  struct Case {
    const char* name;
    double x, width, height, rotation, opacity;
    bool placeholder;
  };
  // Only a size that is NaN, infinite, zero or negative makes an element damaged. An x, rotation
  // or opacity that is NaN or out of range is tolerated and the element still paints as its kind.
  for (const Case& c : {Case{"width NaN", 10, qQNaN(), 40, 0, 1, true}, Case{"opacity 7", 10, 60, 40, 0, 7, false},
                        Case{"height 0", 10, 60, 0, 0, 1, true}, Case{"width infinite", 10, qInf(), 40, 0, 1, true},
                        Case{"x NaN and rotation NaN", qQNaN(), 60, 40, qQNaN(), qQNaN(), false},
                        Case{"negative size", 10, -5, -5, 0, 1, true}}) {
    SCOPED_TRACE(c.name);
    // Each kind gets the same style and content, so each also meets keys and fields that are not
    // meant for it.
    for (LayoutElementType type : kLayoutElementTypes) {
      LayoutElement e = element(type, c.width, c.height, Json{{"fillColorHex", "FF000000"}, {"padding", 4}},
                                QString("{\"title\":\"T\",\"text\":\"T\"}"));
      e.x = c.x;
      e.y = 10;
      e.rotation = c.rotation;
      e.opacity = c.opacity;
      e.locked = true;
      const QImage image = paintAlone(e, 120, 80);
      const LayoutElementGeometry g = layoutElementGeometry(e);
      EXPECT_EQ(g.damaged, c.placeholder);
      if (c.placeholder) {
        EXPECT_EQ(g.rect().size(), QSizeF(kDamagedElementSize, kDamagedElementSize));
        EXPECT_EQ(image.pixel(10, 20), QRgb(0xFFBDBDBD));
        EXPECT_EQ(image.pixel(12, 12), QRgb(0xFFF5F5F5));
        // The placeholder starts at (10, 10): column 10 is its border, (12, 12) its fill, and
        // column 40 already lies beyond it. An infinite width must not spread it over the page.
        EXPECT_EQ(image.pixel(40, 20), qRgb(255, 255, 255));
      }
      // Checked for every case, including those not counted as damaged, where a NaN in x or
      // rotation could otherwise carry through into the bounds.
      EXPECT_TRUE(std::isfinite(layoutElementPaintBounds(e).width()));
    }
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Rows as a damaged or hostile library may hold them: any kind, any
// geometry, style values of any JSON kind, content of any shape.
TEST_F(ElementViewsTest, RandomRowsPaintWithoutAWarning) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
    if (type != QtDebugMsg && type != QtInfoMsg) warnings << m;
  });
  // A fixed seed makes every run draw from the same sequence, so a failure can be repeated. Adding
  // or removing a draw changes all the rows after it.
  std::mt19937 random(193);
  const std::vector<double> numbers = {0, -1, 1, 7, 0.5, 18, 250, 1e9, -1e9, 1e300, qQNaN(), qInf(), -qInf()};
  const std::vector<Json> values = {Json(nullptr), Json(true), Json(-3), Json(1e300), Json(12.5), Json("FF00FF"),
                                    Json("#FFF"), Json("zz"), Json(""), Json::array({1, 2}), Json::object(),
                                    Json("justify"), Json("cover"), Json("none")};
  const std::vector<QString> contents = {
      QString(), "not json", "\"text\"", R"({"text":{"deep":[1,2]}})", R"({"paragraphs":[null,3,{"text":7}]})",
      R"({"title":"","attributes":[1,{"label":"A"},{"label":"B","value":2}],"body":"b","footerText":"f"})",
      R"({"metadata":{"fields":"x","accentColorHex":5}})", QString(2000, QChar(0x0645)), "[[[[[[[[[[]]]]]]]]]]"};
  const char* keys[] = {"fillColorHex", "borderColorHex", "borderWidth", "cornerRadius", "padding",
                        "fontSize",     "fontFamily",     "textColorHex", "textAlignment", "strokeColorHex",
                        "strokeWidth",  "imageFit",       "flowChainId", "sourceDocumentId", "sourceDocumentTitle"};
  // Returns a copy of a random entry. The lists must not be empty, since the index is taken modulo
  // their size.
  const auto pick = [&](const auto& list) { return list[random() % list.size()]; };
  // One widget for all 300 rows, so that layouts kept from earlier rows are in play as well.
  LayoutElementWidget views;
  QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < 300; ++i) {
    LayoutElement e;
    // Only seven ids, so each comes back with another kind, size and style, and the widget has to
    // cope with an element that changed completely under the same id.
    e.id = QString::number(i % 7);
    e.type = kLayoutElementTypes[random() % kLayoutElementTypes.size()];
    e.x = pick(numbers);
    e.y = pick(numbers);
    e.width = pick(numbers);
    e.height = pick(numbers);
    e.rotation = pick(numbers);
    e.opacity = pick(numbers);
    e.locked = random() % 2;
    // About two rows in three get an order from -2 to 2, the rest none. The cast to a signed type
    // comes before the subtraction; in unsigned arithmetic 0 - 2 would wrap to a huge number.
    if (random() % 3) e.flowOrder = std::int64_t(random() % 5) - 2;
    Json style = Json::object();
    for (const char* key : keys) {
      // The value is drawn without regard to the key, so a width may be a word and a colour an
      // array.
      if (random() % 2) style[key] = pick(values);
    }
    e.styleJson = QString::fromStdString(dumpJson(style));
    // The null QString in the list stands for a row without content, which is not the same as a
    // row holding an empty text.
    if (const QString c = pick(contents); !c.isNull()) e.contentJson = c;
    image.fill(Qt::white);
    QPainter painter(&image);
    // Between 0.25 and 4 in steps of a quarter, drawn separately for each axis, so the scale is
    // usually uneven.
    painter.scale(0.25 + (random() % 16) / 4.0, 0.25 + (random() % 16) / 4.0);
    // The bytes begin like a PNG but cannot be decoded, and a chain position of 0 is among the
    // values tried.
    views.paint(painter, e, {.imageBytes = random() % 2 ? QByteArray("\x89PNG junk") : QByteArray(),
                             .chainPosition = int(random() % 3)});
    (void)views.oversetMarkRect(e);
    // Prints the row's index on failure; with the fixed seed that is enough to find the row again.
    EXPECT_TRUE(std::isfinite(layoutElementPaintBounds(e).width())) << i;
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ElementViewsTest, AViewIsLaidOutOncePerElementValue) {
  LayoutElement frame =
      element(LayoutElementType::textFrame, 100, 50, Json{{"fontSize", 12}}, jsonText("Once upon a time"));
  LayoutElementWidget views;
  // Left unfilled because only the number of layouts is checked here; no pixel is read.
  QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  views.paint(painter, frame);
  // Nothing has changed since the first paint, so this one must find the kept layout.
  views.paint(painter, frame);
  EXPECT_EQ(views.layoutsMade(), 1);
  // Moved, turned or faded: painted from the same layout.
  frame.x = 40;
  frame.rotation = 10;
  // Position, angle and opacity can be applied by the painter to a finished layout, so changing
  // them must not cost a new one. Dragging an element depends on this.
  frame.opacity = 0.5;
  views.paint(painter, frame);
  EXPECT_EQ(views.layoutsMade(), 1);
  // New text (with its new time) is laid out anew, and so is a new zoom bucket.
  frame.contentJson = jsonText("The end");
  frame.updatedAt = DateTime::fromMicrosecondsSinceEpoch(5);
  views.paint(painter, frame);
  EXPECT_EQ(views.layoutsMade(), 2);
  // The widget takes the zoom from the painter's transform; scaling the painter is all that moves
  // it to another bucket.
  painter.scale(2, 2);
  views.paint(painter, frame);
  EXPECT_EQ(views.layoutsMade(), 3);
  views.paint(painter, frame);
  EXPECT_EQ(views.layoutsMade(), 3);
  EXPECT_EQ(LayoutElementWidget::zoomBucket(2.0), 8);
  // Nearby zooms share a bucket, so a slight change of zoom paints from the layout already made.
  EXPECT_EQ(LayoutElementWidget::zoomBucket(2.05), 8);
  // A view of an element no longer on the page is let go.
  views.retain({});
  painter.resetTransform();
  views.paint(painter, frame);
  EXPECT_EQ(views.layoutsMade(), 4);
}

TEST(LayoutElementGeometryTest, HitsFollowTheTurnedBox) {
  // With x 0 and y 40 set below, the box spans 0 to 100 by 40 to 60 and turns about its centre
  // (50, 50).
  LayoutElement e = element(LayoutElementType::shapeRect, 100, 20);
  e.x = 0;
  e.y = 40;
  EXPECT_TRUE(layoutElementContains(e, QPointF(90, 50)));
  EXPECT_FALSE(layoutElementContains(e, QPointF(50, 10)));
  e.rotation = 90;  // now 20 wide and 100 high about (50, 50)
  EXPECT_FALSE(layoutElementContains(e, QPointF(90, 50)));
  EXPECT_TRUE(layoutElementContains(e, QPointF(50, 10)));
  EXPECT_TRUE(layoutElementPaintBounds(e).contains(QRectF(40, 0, 20, 100)));
  // Positive angles turn clockwise on screen: the right end goes down.
  e.rotation = 30;
  e.styleJson = R"({"fillColorHex":"FF000000"})";
  // From the centre the point is (40, 22) away. Turned back by 30 degrees that is about 45.6 along
  // the box, within 50, and 1 across it, within 10. The mirrored point (90, 28) comes out 39
  // across and misses.
  EXPECT_TRUE(layoutElementContains(e, QPointF(90, 72)));
  EXPECT_FALSE(layoutElementContains(e, QPointF(90, 28)));
  // The same two points are now read from the picture, so hit testing and painting cannot disagree
  // about the direction of the turn.
  const QImage image = paintAlone(e, 100, 100);
  EXPECT_EQ(image.pixel(90, 72), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(90, 28), qRgb(255, 255, 255));
}

// Every element kind on one page at zoom 1, as the canvas shows them.
QImage allKinds(const ThemeData& look) {
  // The page of 544 × 464 plus 48 on each side. Everything after the translate below is in page
  // coordinates, so a reader of the picture adds 48 to both.
  QImage image(640, 560, QImage::Format_ARGB32_Premultiplied);
  image.fill(projects::schemeOf(look).surfaceContainer.isValid() ? projects::schemeOf(look).surfaceContainer
                                                                : projects::schemeOf(look).surface);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(48, 48);
  const QSizeF page(544, 464);
  painter.fillRect(QRectF(QPointF(0, 0), page), Qt::white);
  LayoutPagePainter{.marginTop = 36, .marginBottom = 36, .marginLeft = 36, .marginRight = 36,
                    .pageWidth = page.width(), .pageHeight = page.height()}
      .paint(painter);
  GridPainter{.pageWidth = page.width(), .pageHeight = page.height(), .spacing = 18, .zoom = 1}.paint(painter);

  // Takes the element by value and gives it its own id as well as its place. The ids are needed
  // twice: the two flow frames and two text frames must be told apart by the shared widget, and
  // the paint loop picks the picture and chain positions by id.
  const auto at = [](LayoutElement e, QString id, double x, double y) {
    e.id = std::move(id);
    e.x = x;
    e.y = y;
    return e;
  };
  QStringList story;
  story << "Chapter One" << "The lighthouse keeper climbed the stair each night, counting the steps aloud."
        << "Far below, the harbour slept." << "She kept the lamp burning until morning." << "Then the fog came.";
  // Elements are painted in the order of this list, so later ones lie on top.
  std::vector<LayoutElement> elements = {
      at(element(LayoutElementType::textFrame, 220, 110, Json{{"fontSize", 12}, {"padding", 8}, {"textAlignment", "justify"}},
                 jsonText(story.join('\n'))),
         "text", 40, 40),
      at(element(LayoutElementType::imageFrame, 140, 110, Json{{"borderColorHex", "FF9E9E9E"}, {"borderWidth", 1}}),
         "image", 290, 40),
      at(element(LayoutElementType::ttrpgBlock, 220, 150, Json{{"padding", 8}},
                 QString::fromStdString(dumpJson(Json{
                     {"title", "Harbour Ghoul"},
                     {"subtitle", "Medium undead"},
                     {"attributes", Json::array({{{"label", "Armor Class"}, {"value", "13"}},
                                                 {{"label", "Hit Points"}, {"value", "22 (5d8)"}}})},
                     {"body", "It rises from the cold water when the tide turns."},
                     {"footerText", "Harbour encounters, table 3"}}))),
         "block", 40, 170),
      at(element(LayoutElementType::shapeRect, 90, 60,
                 Json{{"fillColorHex", "FFBBDEFB"}, {"borderColorHex", "FF1976D2"}, {"borderWidth", 2}, {"cornerRadius", 8}}),
         "rect", 290, 170),
      at(element(LayoutElementType::shapeEllipse, 90, 60, Json{{"fillColorHex", "FFFFE0B2"}, {"borderColorHex", "FFF57C00"}, {"borderWidth", 2}}),
         "ellipse", 400, 170),
      at(element(LayoutElementType::ruleLine, 200, 4, Json{{"strokeWidth", 2}, {"strokeColorHex", "FF5D4037"}}),
         "rule", 290, 250),
      at(element(LayoutElementType::flowContent, 150, 110,
                 Json{{"flowChainId", "story"}, {"sourceDocumentId", "d1"}, {"sourceDocumentTitle", "Chapter One"}}),
         "flow-1", 40, 335),
      at(element(LayoutElementType::flowContent, 150, 110, Json{{"flowChainId", "story"}}), "flow-2", 220, 335),
  };
  // These indexes are the two flow frames. Putting a new element ahead of them in the list means
  // moving these numbers too.
  elements[6].flowOrder = 1;
  elements[7].flowOrder = 2;
  LayoutElement locked = at(element(LayoutElementType::textFrame, 130, 60, Json{{"fontSize", 11}, {"padding", 6},
                                                                               {"fillColorHex", "FFFFF9C4"}},
                                    jsonText("Locked and turned a little")),
                            "locked", 390, 300);
  locked.locked = true;
  locked.rotation = 8;
  locked.opacity = 0.8;
  elements.push_back(locked);

  LayoutElementWidget views;
  for (const LayoutElement& e : elements) {
    LayoutElementPaint paint;
    if (e.id == "image") {
      QImage art(280, 220, QImage::Format_RGB32);
      QPainter p(&art);
      QLinearGradient sky(0, 0, 0, 220);
      sky.setColorAt(0, QColor(0x7E, 0xC8, 0xE3));
      sky.setColorAt(1, QColor(0xF6, 0xD5, 0x8E));
      p.fillRect(art.rect(), sky);
      p.setBrush(QColor(0x2E, 0x4A, 0x62));
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygon({QPoint(0, 220), QPoint(90, 120), QPoint(170, 180), QPoint(280, 90), QPoint(280, 220)}));
      // The painter has to finish with the image before it is encoded further down.
      p.end();
      // The buffer writes into paint.imageBytes directly, so paint must outlive it and receives
      // the encoded picture without a copy.
      QBuffer buffer(&paint.imageBytes);
      buffer.open(QIODevice::WriteOnly);
      art.save(&buffer, "PNG");
    }
    // The position is handed in by the caller and must be kept in step with the flowOrder values
    // set above.
    if (e.id == "flow-1") paint.chainPosition = 1;
    if (e.id == "flow-2") paint.chainPosition = 2;
    views.paint(painter, e, paint);
  }
  FlowChainPainter{.elements = elements, .selectedElementId = QString("flow-1")}.paint(painter);
  painter.save();
  // The selection painter is given only a size and draws from the origin, so the painter is moved
  // to the corner of flow-1. The numbers repeat that frame's place and size, and the restore
  // brings page coordinates back for the rulers.
  painter.translate(40, 335);
  SelectionBorderPainter{.strokeWidth = 2}.paint(painter, QSizeF(150, 110));
  painter.restore();
  RulerPainter{.pageWidth = page.width(), .pageHeight = page.height(), .zoom = 1}.paint(painter);
  return image;
}

TEST_F(ElementViewsTest, PicturesOfEveryElementKindInALightAndADarkLook) {
  for (const auto& [look, theme] : std::vector<std::pair<QString, ThemeData>>{
           {"light", AppTheme::lightTheme()}, {"dark", AppTheme::darkTheme()}}) {
    // Painted and checked whether or not it is saved, so the test is of use in a run without a
    // screenshot folder.
    const QImage picture = allKinds(theme);
    // The flow frames' border and the image frame's picture are there.
    EXPECT_EQ(picture.pixel(48 + 300, 48 + 335), QRgb(0xFF00BCD4)) << look.toStdString();
    // The middle of the image frame: 290 + 70 = 360 and 40 + 55 = 95. The default fill there would
    // mean the picture was not decoded. The border pixel above is read from flow-2, as flow-1 has
    // the selection drawn over its edge.
    EXPECT_NE(picture.pixel(48 + 360, 48 + 95), QRgb(ImageFrameRenderer::kDefaultFill)) << look.toStdString();
    const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      // QImage::save does not create folders, so a named folder that does not exist fails the
      // test.
      EXPECT_TRUE(picture.save(QDir(dir).filePath("layout-elements-view-" + look + ".png")));
    }
  }
}

}  // namespace
}  // namespace tellwick::page_layout::element_view_checks
