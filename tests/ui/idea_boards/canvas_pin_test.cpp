/*
 * Checks one pin on the canvas from its geometry to its pixels: card and handle areas, decode
 * sizes, picture loading, accessibility, painting and the context menu. The pin widget is a plain
 * value built from a pin and its view state, so most tests create one and ask it directly.
 * Pictures take a longer path: a request to the image cache answers with a state, the decode runs
 * on, and repeating the request shows when it is ready or failed. The cache is shared by the tests
 * here, so they compare counts with an earlier reading and use pictures of their own.
 */
#include "features/idea_boards/presentation/widgets/pins/canvas_pin_widget.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/widgets/shell_style.h"
#include "features/idea_boards/presentation/widgets/pins/pin_accessible_element.h"
#include "features/idea_boards/presentation/widgets/pins/pin_image_cache.h"
#include "support/test_support.h"

namespace tellwick::idea_boards {
namespace {

using tellwick::testing::waitUntil;

// What is not given stays unset, and canvasY is never set here, so tests can see the defaults a
// pin without a place or size gets.
IdeaBoardPinEntity pinAt(std::optional<double> x = std::nullopt, std::optional<double> w = std::nullopt,
                         std::optional<double> h = std::nullopt) {
  IdeaBoardPinEntity pin;
  pin.id = "pin";
  pin.canvasX = x;
  pin.canvasWidth = w;
  pin.canvasHeight = h;
  return pin;
}

// Handles belong to a selected pin only. Selecting grows the area by 24 on each side, half of a 48
// unit handle target, so the targets centred on the corners fit inside it: 200 + 2 × 24 = 248.
TEST(CanvasPinTest, LayoutAreaAndHandles) {
  const CanvasPinWidget plain(pinAt(), false, 1, false, true);
  EXPECT_EQ(plain.cardSize(), QSizeF(200, 200));
  EXPECT_EQ(plain.area(), QRectF(0, 0, 200, 200));
  // The corner itself finds no handle while the pin is not selected.
  EXPECT_FALSE(plain.handleAt({0, 0}));
  const CanvasPinWidget selected(pinAt(), true, 1, false, true);
  EXPECT_EQ(selected.area().size(), QSizeF(248, 248));
  EXPECT_EQ(selected.cardRect().topLeft() - selected.area().topLeft(), QPointF(24, 24));
  EXPECT_EQ(selected.handleTarget(ResizeHandlePosition::topLeft), QRectF(-24, -24, 48, 48));
  // The bottom right target spans 176 to 224 both ways, so a point inside the card's width but 10
  // below its edge still counts.
  EXPECT_EQ(selected.handleAt({195, 210}), ResizeHandlePosition::bottomRight);
  EXPECT_EQ(selected.handleAt({-20, 20}), ResizeHandlePosition::topLeft);
  EXPECT_FALSE(selected.handleAt({100, 100}));
  EXPECT_TRUE(selected.cardContains({100, 100}));
  EXPECT_EQ(resizeHandleName(ResizeHandlePosition::topRight), "topRight");
  EXPECT_EQ(resizeHandleAccessibleName(ResizeHandlePosition::bottomLeft), "bottom left resize handle");

  const PinLayout layout = PinLayout::fromPin(pinAt(50));
  // The missing y becomes 0 and the missing sizes 200.
  EXPECT_EQ(layout, (PinLayout{50, 0, 200, 200}));
  // Fields not named in the argument keep their old value.
  EXPECT_EQ(layout.copyWith({.width = 90}), (PinLayout{50, 0, 90, 200}));
}

// Sizes are rounded up to multiples of 64, so small changes of zoom or pin size ask for the same
// picture again instead of a new decode.
TEST(CanvasPinTest, DecodeSizesStepBy64) {
  // At least 64 and at most 4096: 65 goes up to 128, 1000 to 16 × 64 = 1024, and 10000 is cut to
  // the limit.
  const std::pair<int, int> quantized[] = {{1, 64}, {32, 64}, {64, 64}, {65, 128}, {1000, 1024}, {4096, 4096},
                                           {10000, 4096}};
  for (const auto& [in, out] : quantized) EXPECT_EQ(quantizeDecodeDimension(in), out) << in;
  // 200 × 2 = 400 rounds up to 448, and 150 × 2 = 300 to 320.
  EXPECT_EQ(CanvasPinWidget(pinAt(0, 200, 150), false, 1, false, true).decodeSize(2), QSize(448, 320));
  // The zoom of 20 counts as 8 here: 200 × 8 = 1600 is already a multiple of 64, and 150 × 8 =
  // 1200 rounds up to 1216.
  EXPECT_EQ(CanvasPinWidget(pinAt(0, 200, 150), false, 20, false, true).decodeSize(1), QSize(1600, 1216));
  // A factor of zero or infinity is taken as 1, so the result stays a usable size: 200 gives 256
  // and 150 gives 192.
  EXPECT_EQ(targetDecodeSize(200, 150, 1, 0), QSize(256, 192));
  EXPECT_EQ(targetDecodeSize(200, 150, 1, INFINITY), QSize(256, 192));
  EXPECT_FALSE(CanvasPinWidget(pinAt(), false, 0.2, true, true).loadsImage());
  EXPECT_FALSE(CanvasPinWidget(pinAt(), false, 1, false, false).loadsImage());
}

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit from the low end.
std::uint32_t crc32(const QByteArray& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : data) {
    // The cast matters where char is signed: 0x89 would otherwise widen to 0xFFFFFF89 and spoil
    // the upper bits.
    crc ^= std::uint8_t(c);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG whose header declares 100,000 x 100,000 pixels.
QByteArray hugePngHeader() {
  // PNG stores its numbers with the highest byte first.
  auto be = [](std::uint32_t v) {
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
  };
  // The length 5 is given because the bytes contain zeros, which would end a plain C string early.
  QByteArray ihdr = QByteArray("IHDR") + be(100000) + be(100000) + QByteArray("\x08\x06\x00\x00\x00", 5);
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  // 13 is the header's data: two sizes of 4 bytes and 5 more. The length leaves out the chunk's
  // type, but the checksum covers it, which is why ihdr begins with its name. With a matching
  // checksum a reader gets as far as the declared size: 10,000,000,000 pixels, about 40 GB at four
  // bytes each.
  png += be(13) + ihdr + be(crc32(ihdr));
  QByteArray idat = QByteArray("IDAT") + QByteArray(64, '\0');
  png += be(64) + idat + be(crc32(idat));
  return png;
}

// GIF89a with two frames of one pixel.
QByteArray animatedGif() {
  return QByteArray::fromHex(
      "47494638396101000100800000000000ffffff21ff0b4e45545343415045322e300301000000"
      "21f904000a0000002c00000000010001000002024401003b"
      "21f904000a0000002c00000000010001000002024c01003b");
}

// A picture that cannot be decoded has to end as failed with a null image, never as loading for
// good. The same goes for files, where the path is judged as well as the content.
TEST(CanvasPinTest, BadPicturesShowThePlaceholder) {
  PinImageCache& cache = pinImageCache();
  const QSize size(64, 64);
  QImage photo(40, 30, QImage::Format_RGB32);
  photo.fill(Qt::darkGreen);
  const QByteArray jpeg = encoded(photo, "JPG");
  struct Case {
    const char* name;
    QByteArray bytes;
    bool shows;
  };
  const Case cases[] = {
      {"1x1 png", encoded(QImage(1, 1, QImage::Format_ARGB32), "PNG"), true},
      {"jpeg", jpeg, true},
      {"truncated jpeg", jpeg.left(jpeg.size() / 2), false},
      {"huge png", hugePngHeader(), false},
      {"animated gif", animatedGif(), true},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromLatin1(c.bytes.toBase64());
    // The first request must find nothing cached, so each case needs bytes no earlier request has
    // used.
    ASSERT_EQ(cache.requestBase64(text, size), PinImageCache::State::loading) << c.name;
    // Asking again is how the state is polled.
    ASSERT_TRUE(waitUntil([&] { return cache.requestBase64(text, size) != PinImageCache::State::loading; }));
    EXPECT_EQ(cache.requestBase64(text, size) == PinImageCache::State::ready, c.shows) << c.name;
    const QImage shown = cache.image(text, size);
    EXPECT_EQ(shown.isNull(), !c.shows) << c.name;
    if (c.shows) {
      // The image has the size asked for, not the source's: the 1x1 picture and the 40x30 photo
      // both come out at 64x64.
      EXPECT_EQ(shown.size(), size) << c.name;
    }
  }
  // Text that is not base64 fails at once, without passing through loading.
  EXPECT_EQ(cache.requestBase64(QStringLiteral("not base64 !!"), size), PinImageCache::State::failed);
  EXPECT_TRUE(decodeImageAtSize(hugePngHeader(), size).isNull());

  QTemporaryDir dir;
  const QString picture = dir.filePath("picked.png");
  QFile file(picture);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(encoded(photo, "PNG"));
  // Closing writes out what is buffered, so the cache, which opens the file by its path, finds all
  // of it.
  file.close();
  // Named like a picture but holding text, so a check of the extension alone would let it through.
  const QString text = dir.filePath("notes.png");
  QFile fake(text);
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("just words");
  fake.close();
  // A picture file an older version stored shows; network shares, missing
  // files and files that are not pictures do not.
  EXPECT_TRUE(isPinImagePathReadable(picture));
  // Both spellings of a network share are here, since Windows accepts either slash. A relative
  // path and a web address are refused too.
  for (const QString& path : {QStringLiteral("\\\\host\\share\\x.png"), QStringLiteral("//host/share/x.png"),
                              dir.filePath("missing.png"), text, QStringLiteral("relative.png"),
                              QStringLiteral("http://127.0.0.1:9/x.png")})
    EXPECT_FALSE(isPinImagePathReadable(path)) << path.toStdString();
  cache.requestFile(picture, size);
  ASSERT_TRUE(waitUntil([&] { return cache.requestFile(picture, size) != PinImageCache::State::loading; }));
  EXPECT_EQ(cache.image(picture, size).size(), size);
  const QString unc = QStringLiteral("\\\\host\\share\\x.png");
  // The cache is asked directly as well, because a caller may not have checked the path first.
  cache.requestFile(unc, size);
  ASSERT_TRUE(waitUntil([&] { return cache.requestFile(unc, size) != PinImageCache::State::loading; }));
  EXPECT_EQ(cache.requestFile(unc, size), PinImageCache::State::failed);
}

// Two sizes of one picture share the decoded bytes: the base64 text is turned into bytes once, and
// each size is then made from those.
TEST(CanvasPinTest, OneBase64DecodeServesEverySize) {
  PinImageCache& cache = pinImageCache();
  QImage photo(20, 20, QImage::Format_RGB32);
  photo.fill(Qt::blue);
  const QString text = QString::fromLatin1(encoded(photo, "PNG").toBase64());
  // The counter runs on across tests, so only the difference from here means something.
  const int before = cache.base64Decodes();
  cache.requestBase64(text, QSize(64, 64));
  cache.requestBase64(text, QSize(128, 64));
  EXPECT_EQ(cache.base64Decodes(), before + 1);
  ASSERT_TRUE(waitUntil([&] {
    return cache.requestBase64(text, QSize(64, 64)) == PinImageCache::State::ready &&
           cache.requestBase64(text, QSize(128, 64)) == PinImageCache::State::ready;
  }));
  EXPECT_EQ(cache.image(text, QSize(128, 64)).size(), QSize(128, 64));
  // The repeated requests of the wait must not have decoded the text again.
  EXPECT_EQ(cache.base64Decodes(), before + 1);
  EXPECT_LE(cache.decodedBytes(), kMaxDecodedImageBytes);
}

TEST(CanvasPinTest, PlaceholderColourAndAccessibility) {
  const ThemeData theme = AppTheme::lightTheme();
  IdeaBoardPinEntity pin = pinAt();
  // Six hex digits without a leading # are the form that is read. With the # the colour is not
  // accepted and the theme supplies an opaque one instead.
  pin.colorHex = "4CAF50";
  EXPECT_EQ(CanvasPinWidget(pin, false, 1, false, true).placeholderColor(theme), QColor(0x4C, 0xAF, 0x50));
  pin.colorHex = "#4CAF50";
  const QColor themed = CanvasPinWidget(pin, false, 1, false, true).placeholderColor(theme);
  EXPECT_NE(themed, QColor(0x4C, 0xAF, 0x50));
  EXPECT_EQ(themed.alpha(), 255);

  pin.caption = " Map ";
  EXPECT_EQ(CanvasPinWidget(pin, false, 1, false, true).accessibleName(), "Idea board pin: Map");
  // Spaces alone count as no caption, so the name does not end in an empty part after the colon.
  pin.caption = "   ";
  const CanvasPinWidget blank(pin, false, 1, false, true);
  EXPECT_EQ(blank.accessibleName(), "Idea board pin");
  EXPECT_TRUE(blank.accessibleHint().startsWith("Double-click to select."));
  EXPECT_TRUE(CanvasPinWidget(pin, true, 1, false, true).accessibleHint().startsWith("Drag to move."));

  QStringList names;
  for (const auto& action : pinAccessibilityActions()) names << action.name;
  EXPECT_EQ(names, (QStringList{"Move left", "Move right", "Move up", "Move down", "Increase width",
                                "Decrease width", "Increase height", "Decrease height"}));
  // Each callback keeps the last distance it got. The unknown action returns false and calls
  // neither, so the values of the two valid ones are still there to check.
  QPointF moved, resized;
  auto move = [&](QPointF d) { moved = d; };
  auto resize = [&](QPointF d) { resized = d; };
  EXPECT_TRUE(blank.triggerAction("Move left", move, resize));
  EXPECT_TRUE(blank.triggerAction("Decrease height", move, resize));
  EXPECT_FALSE(blank.triggerAction("Fly away", move, resize));
  EXPECT_EQ(moved, QPointF(-10, 0));
  EXPECT_EQ(resized, QPointF(0, -10));
}

// The element gives assistive technology what the mouse has: the pin's actions by name, a press
// that counts as a tap, and one child for each resize handle.
TEST(CanvasPinTest, AccessibleElementOffersTheActionsAndHandles) {
  QWidget canvas;
  IdeaBoardPinEntity pin = pinAt(10, 100, 80);
  pin.caption = " Map ";
  QPointF moved, resized;
  int taps = 0;
  PinAccessibleCallbacks callbacks{.onKeyboardMove = [&](QPointF d) { moved = d; },
                                   .onKeyboardResize = [&](QPointF d) { resized = d; },
                                   .onTap = [&] { ++taps; },
                                   .toScreen = [](QRectF r) { return r.toAlignedRect(); }};
  auto* element = new PinAccessibleElement(&canvas, CanvasPinWidget(pin, true, 1, false, true), callbacks);
  // Registering hands the element to Qt's accessibility registry, which is why it is made with new
  // and removed by its id at the end instead of being deleted here.
  const QAccessible::Id id = QAccessible::registerAccessibleInterface(element);
  EXPECT_EQ(element->text(QAccessible::Name), "Idea board pin: Map");
  EXPECT_EQ(element->role(), QAccessible::Button);
  EXPECT_TRUE(element->state().selected);
  auto* actions = element->actionInterface();
  ASSERT_NE(actions, nullptr);
  for (const auto& action : pinAccessibilityActions()) EXPECT_TRUE(actions->actionNames().contains(action.name));
  actions->doAction("Move right");
  actions->doAction("Increase height");
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(moved, QPointF(10, 0));
  EXPECT_EQ(resized, QPointF(0, 10));
  EXPECT_EQ(taps, 1);
  ASSERT_EQ(element->childCount(), 4);
  EXPECT_EQ(element->child(0)->text(QAccessible::Name), "top left resize handle");
  EXPECT_EQ(element->child(3)->text(QAccessible::UserText), "canvas_pin_handle_bottomRight_hit_target");
  EXPECT_EQ(element->child(3)->text(QAccessible::Help), "Drag to resize pin");
  // The top left target is 48 wide and centred on the card's corner at (10, 0): 10 - 24 = -14 and
  // 0 - 24 = -24.
  EXPECT_EQ(element->child(0)->rect(), QRect(-14, -24, 48, 48));
  EXPECT_EQ(PinAccessibleElement::handleVisualId(ResizeHandlePosition::topLeft), "canvas_pin_handle_topLeft_visual");
  QAccessible::deleteAccessibleInterface(id);
}

TEST(CanvasPinTest, PaintsCardPlaceholderAndHandles) {
  const ThemeData theme = AppTheme::lightTheme();
  // Placed at 24 so the handle targets, which reach 24 past the card, still fit on the image.
  IdeaBoardPinEntity pin = pinAt(24, 100, 100);
  pin.canvasY = 24;
  pin.colorHex = "FF0000";
  QImage image(160, 160, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    // The painter's own block ends the painting before the pixels are read.
    QPainter painter(&image);
    CanvasPinWidget(pin, true, 1, false, true).paint(painter, theme, QImage());
  }
  // This point lies inside the top left handle's target, which reaches to 48, yet shows the card:
  // the visible handle is smaller than the area that takes the pointer.
  EXPECT_EQ(image.pixelColor(40, 40), QColor(255, 0, 0));  // the placeholder in the pin's colour
  EXPECT_EQ(image.pixelColor(124, 124), projects::schemeOf(theme).primary);  // the bottom right handle
}

// A pin without a picture (a note) shows its notes where the picture would be.
TEST(CanvasPinTest, ANotePinPaintsItsNotesInPlaceOfThePicture) {
  const ThemeData theme = AppTheme::lightTheme();
  // Paints two pins that differ in their notes alone, so a pixel that differs between them comes
  // from the text. The strip returned is the top of the card, inset by 8.
  const auto paint = [&](const std::string& notes) {
    IdeaBoardPinEntity pin = pinAt(0, 200, 200);
    pin.canvasY = 0;
    pin.notes = notes;
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    CanvasPinWidget(pin, false, 1, false, true).paint(painter, theme, QImage());
    return image.copy(8, 8, 184, 60);
  };
  const QImage blank = paint("");
  const QImage written = paint("Mud on the boots");
  int inked = 0;
  for (int y = 0; y < blank.height(); ++y) {
    // The comparison adds 1 for each differing pixel.
    for (int x = 0; x < blank.width(); ++x) inked += blank.pixel(x, y) != written.pixel(x, y);
  }
  // A count rather than exact pixels, since the shapes of letters depend on the fonts of the
  // machine.
  EXPECT_GT(inked, 50) << "no notes painted";
}

TEST(CanvasPinTest, MenuOpensTowardsTheMiddleAndReportsTheChoice) {
  const QRect window(0, 0, 1000, 800);
  // The two directions differ. Right of the middle the menu ends at the pointer: 900 - 200 = 700.
  // Near the bottom it is moved up just enough to fit: 800 - 250 = 550, where ending at the
  // pointer would give 450.
  EXPECT_EQ(pinContextMenuPosition({100, 100}, {200, 250}, window), QPoint(100, 100));
  EXPECT_EQ(pinContextMenuPosition({900, 100}, {200, 250}, window), QPoint(700, 100));
  EXPECT_EQ(pinContextMenuPosition({900, 700}, {200, 250}, window), QPoint(700, 550));
  EXPECT_EQ(toString(PinContextAction::sendToBack), "PinContextAction.sendToBack");

  QWidget host;
  host.resize(600, 400);
  host.show();
  const ThemeData theme = AppTheme::lightTheme();
  // Opens the menu and returns what it reports. An empty text, or one that no entry carries,
  // closes the menu without a choice.
  auto choose = [&](const QString& text) {
    // Acts on the menu once it is open; the menu's own loop runs meanwhile.
    auto* poll = new QTimer(&host);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &host, text] {
      QMenu* menu = host.findChild<QMenu*>();
      // Not open yet: the timer stays on and looks again at its next tick.
      if (!menu || !menu->isVisible()) return;
      poll->deleteLater();
      // deleteLater takes effect only later, so the timer is stopped as well to keep it from
      // firing again while the menu closes.
      poll->stop();
      for (QAction* action : menu->actions())
        if (!text.isEmpty() && action->text() == text) {
          // Return triggers the active entry, so the wanted one must be made active first.
          menu->setActiveAction(action);
          QTest::keyClick(menu, Qt::Key_Return);
          return;
        }
      menu->close();
    });
    poll->start();
    return showPinContextMenu(&host, host.mapToGlobal(QPoint(50, 50)), theme);
  };
  EXPECT_EQ(choose("Send to Back"), PinContextAction::sendToBack);
  EXPECT_EQ(choose("Delete"), PinContextAction::remove);
  EXPECT_FALSE(choose(QString()));  // dismissed
}

}  // namespace
}  // namespace tellwick::idea_boards
