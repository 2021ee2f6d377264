/*
 * Reads a stored document, lays out all of its components in one column and saves the painted
 * result as an image to look at. The checks cover reading and writing, not how the picture looks.
 */
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/fonts/font_registry.h"
#include "presentation_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*ComponentsScreenshot*'.
// Writes docs/screenshots/components-fixture.png: the stored every-node
// document's components stacked at width 640 over white, default styles.
TEST(ComponentsScreenshot, DISABLED_TheEveryNodeDocument) {
  // Made before the layout measures text, and kept alive until the painting is done.
  fonts::FontRegistry registry(fonts::defaultFontsDir());
  QFile file(QStringLiteral(":/fixtures/every_node_type.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto read = DocumentSerializer::fromJsonFlexible(QString::fromUtf8(file.readAll()));
  ASSERT_TRUE(read.ok());
  auto document = read.value();
  MutableDocumentComposer composer;
  auto presenter = testing::PresenterSetup::makePresenter(document, composer);
  SingleColumnDocumentLayout layout(*presenter, defaultComponentBuilders());
  layout.setWidth(640);
  // No viewport is set here, so everything is laid out explicitly before the height is used as the
  // image's size.
  layout.layoutAll();
  // Rounded up, so that a fractional height does not cut off the last row.
  QImage image(640, static_cast<int>(std::ceil(layout.height())), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  layout.paint(painter, QPointF(0, 0), QRectF(0, 0, 640, image.height()));
  painter.end();
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  // Creates missing parent folders too, and also succeeds when the folder is already there.
  ASSERT_TRUE(QDir().mkpath(docs));
  EXPECT_TRUE(image.save(QDir(docs).filePath(QStringLiteral("components-fixture.png"))));
}

}  // namespace
}  // namespace tellwick::editor
