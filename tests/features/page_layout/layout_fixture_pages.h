/*
 * Builds named test pages, the picture they use, and PDF bytes from a page's elements. The
 * elements come from one factory that stamps them with the same page and project ids as the page
 * built here, so they belong together when rendered. Rendering takes the elements, that page
 * unless the caller passes another, the classic theme and a map holding the single picture "a1",
 * and saves the result as a document of its own.
 */
#pragma once

// Fixture pages for the PDF output (and, later, the canvas comparison): one
// page per case on an unsized page, each written to a PDF file by the
// builder.

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <vector>

#include "features/page_layout/domain/usecases/layout_to_pdf.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "platform/pdf/pdf_document.h"

namespace tellwick::page_layout::fixtures {

struct FixturePage {
  // Not owned. The pages built below point it at string literals, which live as long as the
  // program.
  const char* name;
  std::vector<LayoutElement> elements;
};

inline LayoutElement fixtureElement(LayoutElementType type, double x, double y, double w, double h,
                                    std::optional<QString> style = std::nullopt,
                                    std::optional<QString> content = std::nullopt) {
  // One counter serves every call in the program, so ids differ even between pages. Building the
  // pages a second time goes on counting rather than starting again at e1, so don't rely on a
  // particular id.
  static int next = 0;
  LayoutElement e;
  e.id = QStringLiteral("e%1").arg(++next);
  e.pageId = QStringLiteral("pg");
  e.projectId = QStringLiteral("p1");
  e.type = type;
  e.x = x;
  e.y = y;
  e.width = w;
  e.height = h;
  e.styleJson = std::move(style);
  e.contentJson = std::move(content);
  // A fixed date keeps the clock out of the elements.
  e.createdAt = e.updatedAt = DateTime::utc(2031, 3, 5);
  return e;
}

// A 40 × 20 picture: red left half, blue right half.
inline QByteArray fixturePng() {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::blue);
  // The painter is a temporary: it ends with this statement and has let go of the image before the
  // image is saved.
  QPainter(&image).fillRect(0, 0, 20, 20, Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The same count gives the same text. The words are plain letters and spaces, so a caller can put
// quotes around the result and have valid JSON without escaping.
inline QString words(int count) {
  static const QStringList pool = {QStringLiteral("lantern"), QStringLiteral("a"), QStringLiteral("harbour"),
                                   QStringLiteral("of"), QStringLiteral("quiet"), QStringLiteral("stones"),
                                   QStringLiteral("under"), QStringLiteral("the"), QStringLiteral("grey"),
                                   QStringLiteral("morning")};
  QStringList out;
  // Steps of 7 through ten words visit each word once before repeating; i / 3 shifts the pattern
  // so that lines don't repeat every ten words. For i = 0 to 3 the indexes are 0, 7, 4 and 2:
  // "lantern the quiet harbour".
  for (int i = 0; i < count; ++i) out.append(pool[(i * 7 + i / 3) % pool.size()]);
  return out.join(QLatin1Char(' '));
}

inline std::vector<FixturePage> fixturePages() {
  using T = LayoutElementType;
  // The first attribute has a value but an empty label, next to one that has both.
  const QString goblin = QStringLiteral(
      R"({"title":"Goblin","attributes":[{"label":"","value":"hidden"},{"label":"AC","value":"15"}],"body":"Sneaky."})");
  return {
      {"text", {fixtureElement(T::textFrame, 72, 72, 288, 100, std::nullopt, QStringLiteral("\"Hello\""))}},
      {"image-none", {fixtureElement(T::imageFrame, 72, 72, 200, 100)}},
      {"image", {fixtureElement(T::imageFrame, 72, 72, 200, 100, QStringLiteral(R"({"imageAssetId":"a1","imageFit":"fill"})"))}},
      {"image-missing", {fixtureElement(T::imageFrame, 72, 72, 200, 100, QStringLiteral(R"({"imageAssetId":"gone"})"))}},
      {"ttrpg", {fixtureElement(T::ttrpgBlock, 72, 72, 288, 200, std::nullopt, goblin)}},
      {"ttrpg-damaged", {fixtureElement(T::ttrpgBlock, 72, 72, 288, 200, std::nullopt, QStringLiteral("not json"))}},
      {"shapes",
       {fixtureElement(T::shapeRect, 40, 40, 100, 60,
                       QStringLiteral(R"({"fillColorHex":"FF00FF00","borderColorHex":"FF000000","borderWidth":2,"cornerRadius":6})")),
        fixtureElement(T::shapeEllipse, 200, 40, 100, 60, QStringLiteral(R"({"fillColorHex":"FF0000FF"})")),
        fixtureElement(T::flowContent, 40, 300, 200, 100, QStringLiteral(R"({"fillColorHex":"FFEEEEEE"})"))}},
      {"rule", {fixtureElement(T::ruleLine, 72, 300, 288, 50, QStringLiteral(R"({"strokeWidth":1})"))}},
      {"opacity", {[] {
         // The factory takes neither opacity nor rotation, so this case and the next set them in a
         // lambda that is called on the spot.
         auto e = fixtureElement(T::shapeRect, 100, 100, 200, 100, QStringLiteral(R"({"fillColorHex":"FFFF0000"})"));
         e.opacity = 0.5;
         return e;
       }()}},
      {"rotation", {[] {
         auto e = fixtureElement(T::shapeRect, 100, 100, 200, 100, QStringLiteral(R"({"fillColorHex":"FF0000FF"})"));
         e.rotation = 90;
         return e;
       }()}},
      {"colour-text",
       {fixtureElement(T::textFrame, 72, 72, 288, 200, QStringLiteral(R"({"textColorHex":"80FF0000","fontSize":72})"),
                       QStringLiteral("\"MMM\""))}},
      {"justified",
       {fixtureElement(T::textFrame, 72, 72, 288, 500, QStringLiteral(R"({"textAlignment":"justified","fontSize":10})"),
                       QStringLiteral("\"%1\"").arg(words(300)))}},
  };
}

// The "image-missing" page asks for "gone", which must stay out of this map.
inline QHash<QString, QByteArray> fixtureImages() { return {{QStringLiteral("a1"), fixturePng()}}; }

inline LayoutPage fixturePage() {
  LayoutPage page;
  page.id = QStringLiteral("pg");
  page.documentId = QStringLiteral("d1");
  page.projectId = QStringLiteral("p1");
  return page;
}

// The page as a one-page PDF document.
inline QByteArray fixturePdf(LayoutToPdf& renderer, const std::vector<LayoutElement>& elements,
                             const LayoutPage& page = fixturePage()) {
  pdf::PdfDocument document;
  document.addPage(renderer.renderPage(page, elements, workspace::classicTheme(), fixtureImages()));
  auto bytes = document.save();
  // A failed save comes back as an empty array, so callers should check for that before using the
  // bytes.
  return bytes ? *bytes : QByteArray();
}

}  // namespace tellwick::page_layout::fixtures
