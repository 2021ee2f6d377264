// The element tree on arbitrary text: every element's links must agree (its
// children name it as their parent, its descendants lie inside it) and its
// inner text must cover its children's, whether or not the text was well formed.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/import/data/parsers/import_text.h"
#include "platform/xml/xml_element_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tellwick::xml;
  const QString text = tellwick::importing::decodeUtf8Lenient(
      QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  const XmlElementTree tree = XmlElementTree::parse(text, XmlTreeLimits{64, 20'000});
  const XmlElement root = tree.root();
  if (root.isNull()) return 0;
  qsizetype seen = 1;
  for (const XmlElement element : root.descendants()) {
    ++seen;
    if (!root.contains(element) || element.parent().isNull() || !element.parent().contains(element)) std::abort();
    qsizetype childText = 0;
    for (const XmlElement child : element.children()) {
      if (child.parent() != element) std::abort();
      childText += child.innerText().size();
    }
    if (childText > element.innerText().size()) std::abort();
    (void)element.attributeByQualifiedName(u"w:val");
  }
  if (seen != tree.elementCount()) std::abort();
  return 0;
}
