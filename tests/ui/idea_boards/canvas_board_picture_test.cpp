// What the board canvas draws, together at zoom 1 in both looks: the dot grid,
// each shape kind, an arrow, a stroke, a selected pin with its handles and an
// unselected one with its placeholder. Written to docs/screenshots when
// TELLWICK_SCREENSHOT_DIR names a folder; otherwise only checked.

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/theme/color_style.h"
#include "features/idea_boards/presentation/widgets/drawing/drawing_painters.h"
#include "features/idea_boards/presentation/widgets/pins/canvas_pin_widget.h"
#include "core/widgets/shell_style.h"

namespace tellwick::idea_boards {
namespace {

// A line or arrow also gets an end point, the start plus w and h, so a negative h points it
// upward: the arrow from 300, 330 with 160 and -70 ends at 460, 260. Other types are described by
// their box alone and leave the end unset. Colours are eight hex digits with alpha first, so
// "402196F3" is a mostly transparent blue.
CanvasDrawingEntity shape(const char* id, CanvasDrawingType type, double x, double y, double w, double h,
                          const char* stroke, std::optional<std::string> fill = std::nullopt) {
  CanvasDrawingEntity d{.id = id, .type = type, .x = x, .y = y, .width = w, .height = h, .strokeColorHex = stroke,
                        .strokeWidth = 3, .fillColorHex = std::move(fill)};
  if (type == CanvasDrawingType::line || type == CanvasDrawingType::arrow) {
    d.endX = x + w;
    d.endY = y + h;
  }
  return d;
}

// Paints grid, drawings and pins in that order onto one image, later layers covering earlier ones.
// The painter has no transform, so canvas units equal pixels, and the light and dark test reads
// pixels at places worked out from the pin positions below. Moving a pin means moving those
// samples too.
QImage boardPicture(const ThemeData& theme) {
  const ColorScheme scheme = projects::schemeOf(theme);
  QImage image(960, 600, QImage::Format_ARGB32);
  // The board lies a tone below the cards, as the canvas shows it.
  const QColor board = scheme.surfaceContainer.isValid() ? scheme.surfaceContainer : scheme.surface;
  // A new QImage holds uninitialised pixels, so the whole image has to be filled before anything
  // is painted over it.
  image.fill(board);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF visible(0, 0, 960, 600);
  QColor dots = scheme.onSurfaceVariant;
  // 90 of 255 is about 35% opacity, which lets the board colour show through the dots.
  dots.setAlpha(90);
  CanvasGridPainter(1, dots).paint(painter, visible);

  StrokePoints wave;
  // 41 points from x 60 to x 420, swinging at most 40 above or below y 470. The sine runs to 10
  // radians, a little over one and a half waves.
  for (int i = 0; i <= 40; ++i) wave.emplace_back(60 + i * 9, 470 + 40 * std::sin(i / 4.0));
  CanvasDrawingEntity stroke{.id = "stroke", .pointsJson = encodePoints(simplifyPoints(wave)),
                             .strokeColorHex = "FFE91E63", .strokeWidth = 4};
  DrawingLayerPainter({shape("rect", CanvasDrawingType::rectangle, 60, 60, 180, 110, "FF2196F3", "402196F3"),
                       shape("ellipse", CanvasDrawingType::circle, 280, 60, 160, 110, "FF4CAF50"),
                       shape("line", CanvasDrawingType::line, 60, 240, 200, 60, "FFFF9800"),
                       shape("arrow", CanvasDrawingType::arrow, 300, 330, 160, -70, "FF9C27B0"), stroke},
                      visible)
      .paint(painter);

  // Spans x 540 to 720 and y 60 to 260, so its bottom right corner is the pixel 720, 260 that the
  // test samples for the handle.
  IdeaBoardPinEntity selected;
  selected.id = "selected";
  selected.caption = "The lighthouse keeper's map";
  selected.canvasX = 540;
  selected.canvasY = 60;
  selected.canvasWidth = 180;
  selected.canvasHeight = 200;
  QImage picture(256, 256, QImage::Format_RGB32);
  {
    // The inner block ends this painter before the pin reads the picture.
    QPainter art(&picture);
    QLinearGradient sky(0, 0, 0, 256);
    sky.setColorAt(0, QColor(0x7E, 0xC8, 0xE3));
    sky.setColorAt(1, QColor(0xF6, 0xD5, 0x8E));
    // Covers the whole picture first, since its pixels are uninitialised too.
    art.fillRect(picture.rect(), sky);
    art.setBrush(QColor(0x2E, 0x4A, 0x62));
    art.setPen(Qt::NoPen);
    art.drawPolygon(QPolygon({QPoint(0, 256), QPoint(90, 150), QPoint(170, 210), QPoint(256, 120), QPoint(256, 256)}));
  }
  CanvasPinWidget(selected, true, 1, false, true).paint(painter, theme, picture);

  IdeaBoardPinEntity plain;
  plain.id = "plain";
  plain.caption = "Harbour at dusk";
  plain.canvasX = 760;
  plain.canvasY = 300;
  plain.canvasWidth = 160;
  plain.canvasHeight = 150;
  // The null image stands for a picture that is not there, which makes the pin draw its
  // placeholder.
  CanvasPinWidget(plain, false, 1, false, true).paint(painter, theme, QImage());
  return image;
}

TEST(CanvasBoardPictureTest, PicturesInALightAndADarkLook) {
  for (const auto& [look, theme] : std::vector<std::pair<QString, ThemeData>>{
           {"light", AppTheme::lightTheme()}, {"dark", AppTheme::darkTheme()}}) {
    const QImage picture = boardPicture(theme);
    // The selected pin's bottom right handle and the unselected pin's placeholder are there.
    EXPECT_EQ(picture.pixelColor(720, 260), projects::schemeOf(theme).primary) << look.toStdString();
    // The pixel lies halfway across the plain pin (760 + 160 / 2) and 20 below its top edge at
    // 300. The expected colour is asked of an empty pin, so it depends on the theme and not on
    // this pin's contents.
    EXPECT_EQ(picture.pixelColor(840, 320), CanvasPinWidget(IdeaBoardPinEntity{}, false, 1, false, true)
                                                .placeholderColor(theme))
        << look.toStdString();
    // An unset variable reads as empty, and then no file is written.
    const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      // The look is part of the name so that the second picture does not replace the first. A
      // failed save, for example into a folder that does not exist, fails the test.
      EXPECT_TRUE(picture.save(QDir(dir).filePath("idea-board-canvas-" + look + ".png")));
    }
  }
}

// Measures contrast instead of exact colours, so a theme may change its shades as long as the note
// still stands apart from the board.
TEST(CanvasBoardPictureTest, ANotePinStandsOutFromTheBoardInEveryLook) {
  IdeaBoardPinEntity note;
  note.id = "note";
  note.caption = "Tide times";
  note.notes = "High water at six";
  note.canvasX = 20;
  note.canvasY = 20;
  note.canvasWidth = 160;
  note.canvasHeight = 150;
  for (const auto& [look, theme] : std::vector<std::pair<const char*, ThemeData>>{
           {"light", AppTheme::lightTheme()},
           {"dark", AppTheme::darkTheme()},
           {"sepia", AppTheme::sepiaTheme()},
           {"high contrast", AppTheme::highContrastTheme()},
           {"soft high contrast", AppTheme::softHighContrastTheme()},
           {"deuteranopia", AppTheme::deuteranopiaTheme()},
           {"protanopia", AppTheme::protanopiaTheme()},
           {"tritanopia", AppTheme::tritanopiaTheme()},
           {"e-ink light", AppTheme::einkLightTheme()},
           {"e-ink dark", AppTheme::einkDarkTheme()}}) {
    SCOPED_TRACE(look);
    QImage image(220, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(boardCanvasColor(theme));
    {
      // Scoped so that painting has ended before the pixels are read.
      QPainter painter(&image);
      CanvasPinWidget(note, false, 1, false, true).paint(painter, theme, QImage());
    }
    // The pin starts at 20, 20, so 5, 5 shows bare board.
    const QColor ground = image.pixelColor(5, 5);
    // The notes area, right of the text, and the caption band's edge.
    EXPECT_GE(contrastRatio(image.pixelColor(170, 60), ground), 1.2);
    // The pin ends at x 180 and y 170, so this sample is 8 pixels in from the right and 10 up from
    // the bottom. A ratio of 1 would mean no difference in luminance at all.
    EXPECT_GE(contrastRatio(image.pixelColor(172, 160), ground), 1.2);
  }
}

}  // namespace
}  // namespace tellwick::idea_boards
