// The readers of stored layout texts on arbitrary bytes: a saved template's
// element list, an element's style object and a page's content anchor. A
// damaged library can hold any text in these columns (and in an element's
// content, read here as a text frame's and a tabletop block's); each reader gives its
// fallback and never crashes, and what it reads is stable when written back
// and read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QString>

#include "features/page_layout/domain/entities/layout_content.h"
#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/entities/layout_page.h"
#include "features/page_layout/domain/entities/layout_template.h"
#include "features/page_layout/domain/usecases/template_export_import.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"

using namespace tellwick;
using namespace tellwick::page_layout;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    setLogToStderr(false);
    configureLogFile(QString());
    return true;
  }();
  (void)quiet;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  // The element list: all or nothing, and a list read once reads the same again.
  auto read = readTemplateElements(text);
  if (read) {
    auto again = readTemplateElements(writeTemplateElements(*read));
    if (!again || *again != *read) std::abort();
  }
  LayoutTemplate stored;
  stored.id = QStringLiteral("fuzz");
  stored.elementsJson = text;
  const std::vector<TemplateElementDef> defs = stored.elementDefinitions();
  if (defs.size() != (read ? read->size() : 0)) std::abort();
  // The template file is always JSON with as many elements.
  auto file = parseJson(TemplateExportImport::exportTemplate(stored));
  if (!file || !file->is_object() || (*file)["elements"].size() != defs.size()) std::abort();

  // The style object: never fails, and every reader gives a value.
  LayoutElement element;
  element.styleJson = text;
  const Json style = element.styleMap();
  if (!style.is_object()) std::abort();
  (void)element.textAlignment();
  (void)element.fontSize();
  (void)element.fontFamily();
  (void)element.textColorHex();
  (void)element.fillColorHex();
  (void)element.borderColorHex();
  (void)element.borderWidth();
  (void)element.cornerRadius();
  (void)element.padding();
  (void)element.strokeColorHex();
  (void)element.strokeWidth();
  (void)element.orientation();
  (void)element.imageFit();
  (void)element.textWrap();
  (void)element.flowChainId();
  (void)element.sourceDocumentId();
  (void)element.sourceDocumentTitle();
  const LayoutElement padded = element.withStyle(Json{{"padding", 4}});
  if (padded.padding() != 4 || padded.styleMap().size() != style.size() + (style.contains("padding") ? 0 : 1)) {
    std::abort();
  }

  // The content readers: a text frame always has a text; a tabletop block's
  // attributes never carry an empty label.
  (void)extractFrameText(text);
  if (auto block = parseTtrpgContent(text)) {
    for (const TtrpgAttribute& attribute : block->attributes) {
      if (attribute.label.isEmpty()) std::abort();
    }
  }

  // The anchor: an object of two texts, or a failure; a read anchor writes back to itself.
  auto anchor = ContentAnchor::fromJson(text);
  if (anchor) {
    auto again = ContentAnchor::fromJson(anchor->toJson());
    if (!again || *again != *anchor) std::abort();
  }
  return 0;
}
