/*
 * Turns XML text into flat arrays of nodes, attributes and names plus one text buffer, then
 * answers navigation queries by index arithmetic on them. parse() makes a single pass over the
 * reader's tokens, keeping a stack of open elements and filling in each node's end positions when
 * it closes. Handles hold a plain pointer to those arrays and an index, so moving through the tree
 * allocates no nodes. Lookups by name walk the sibling links or the run of descendants, and
 * parse() closes whatever is still open, so the ranges also hold for a text that broke off.
 */
#include "platform/xml/xml_element_tree.h"

#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>

namespace tellwick::xml {

// Elements in document order (pre-order), so an element's descendants are the
// elements from it up to its `end`, and its inner text the characters from
// `textBegin` to `textEnd` of one buffer holding every text node in order.
struct XmlElement::Data {
  // Each distinct name is stored once; nodes and attributes refer to it by its index in `names`.
  struct Name {
    QString namespaceUri;
    QString localName;
    QString qualifiedName;
  };
  struct Attribute {
    std::int32_t name = 0;
    QString value;
  };
  // Links are indexes into `nodes`, with -1 for none. The two end positions are final only once
  // parse() has closed the element.
  struct Node {
    std::int32_t parent = -1;
    std::int32_t firstChild = -1;
    // Lets parse() append a child without walking the sibling chain.
    std::int32_t lastChild = -1;
    std::int32_t nextSibling = -1;
    std::int32_t end = 0;  // one past the last descendant
    std::int32_t name = 0;
    // A half-open range in `attributes`; an element's attributes are stored next to each other.
    std::int32_t attributeBegin = 0;
    std::int32_t attributeEnd = 0;
    qsizetype textBegin = 0;
    qsizetype textEnd = 0;
  };

  std::vector<Name> names;
  std::vector<Attribute> attributes;
  std::vector<Node> nodes;
  QString text;

  const Name& nameOf(std::int32_t index) const { return names[static_cast<std::size_t>(nodes[index].name)]; }
};

namespace {

// The name accessors return references, so a null handle needs a string that outlives the call.
const QString& emptyText() {
  static const QString empty;
  return empty;
}

// Fixed to English so that messages don't vary with the system locale: 4000000 gives "4,000,000".
QString grouped(qint64 n) { return QLocale(QLocale::English).toString(n); }

}  // namespace

QString XmlTreeFailure::firstLine() const {
  const qsizetype lineBreak = message.indexOf(QLatin1Char('\n'));
  return lineBreak < 0 ? message : message.left(lineBreak);
}

XmlElement XmlElement::parent() const {
  if (!data_) return {};
  const std::int32_t parent = data_->nodes[index_].parent;
  return parent < 0 ? XmlElement() : XmlElement(data_, parent);
}

const QString& XmlElement::localName() const { return data_ ? data_->nameOf(index_).localName : emptyText(); }

const QString& XmlElement::namespaceUri() const { return data_ ? data_->nameOf(index_).namespaceUri : emptyText(); }

const QString& XmlElement::qualifiedName() const { return data_ ? data_->nameOf(index_).qualifiedName : emptyText(); }

bool XmlElement::is(QStringView namespaceUri, QStringView localName) const {
  if (!data_) return false;
  const Data::Name& name = data_->nameOf(index_);
  return name.localName == localName && name.namespaceUri == namespaceUri;
}

// Tells a missing attribute (nullopt) from one with an empty value. An attribute written without a
// prefix is in no namespace, even under a default xmlns, so look it up with an empty namespaceUri.
std::optional<QString> XmlElement::attribute(QStringView namespaceUri, QStringView localName) const {
  if (!data_) return std::nullopt;
  const Data::Node& node = data_->nodes[index_];
  for (std::int32_t i = node.attributeBegin; i < node.attributeEnd; ++i) {
    const Data::Attribute& a = data_->attributes[static_cast<std::size_t>(i)];
    const Data::Name& name = data_->names[static_cast<std::size_t>(a.name)];
    if (name.localName == localName && name.namespaceUri == namespaceUri) return a.value;
  }
  return std::nullopt;
}

std::optional<QString> XmlElement::attributeByQualifiedName(QStringView qualifiedName) const {
  if (!data_) return std::nullopt;
  const Data::Node& node = data_->nodes[index_];
  for (std::int32_t i = node.attributeBegin; i < node.attributeEnd; ++i) {
    const Data::Attribute& a = data_->attributes[static_cast<std::size_t>(i)];
    if (data_->names[static_cast<std::size_t>(a.name)].qualifiedName == qualifiedName) return a.value;
  }
  return std::nullopt;
}

// Copies one slice of the shared buffer. For <a>x<b>yz</b>w</a> the buffer is "xyzw": `a` covers 0
// to 4 and `b` covers 1 to 3, which gives "yz".
QString XmlElement::innerText() const {
  if (!data_) return {};
  const Data::Node& node = data_->nodes[index_];
  return data_->text.mid(node.textBegin, node.textEnd - node.textBegin);
}

// Sibling chains finish at -1, so that is the end marker; a childless element or a null handle
// starts there and gives an empty range.
XmlElement::ElementRange XmlElement::children() const {
  return ElementRange(data_, data_ ? data_->nodes[index_].firstChild : -1, -1, true);
}

// Pre-order puts the descendants directly after the element. A leaf has `end` equal to index_ + 1,
// so its range is empty.
XmlElement::ElementRange XmlElement::descendants() const {
  if (!data_) return ElementRange(nullptr, 0, 0, false);
  return ElementRange(data_, index_ + 1, data_->nodes[index_].end, false);
}

XmlElement::ElementRange::iterator& XmlElement::ElementRange::iterator::operator++() {
  index_ = siblings_ ? data_->nodes[index_].nextSibling : index_ + 1;
  return *this;
}

XmlElement XmlElement::firstChild(QStringView namespaceUri, QStringView localName) const {
  for (const XmlElement child : children()) {
    if (child.is(namespaceUri, localName)) return child;
  }
  return {};
}

XmlElement XmlElement::firstDescendant(QStringView namespaceUri, QStringView localName) const {
  for (const XmlElement element : descendants()) {
    if (element.is(namespaceUri, localName)) return element;
  }
  return {};
}

XmlElement XmlElement::firstChildNamed(QStringView localName) const {
  for (const XmlElement child : children()) {
    if (child.localName() == localName) return child;
  }
  return {};
}

XmlElement XmlElement::firstDescendantNamed(QStringView localName) const {
  for (const XmlElement element : descendants()) {
    if (element.localName() == localName) return element;
  }
  return {};
}

// `end` is one past the last descendant, which is the next element outside the subtree. For the
// root it equals the node count, hence the null handle.
XmlElement XmlElement::nextAfterSubtree() const {
  if (!data_) return {};
  const std::int32_t next = data_->nodes[index_].end;
  return next < static_cast<std::int32_t>(data_->nodes.size()) ? XmlElement(data_, next) : XmlElement();
}

XmlElement XmlElement::nextInDocument() const {
  if (!data_) return {};
  const std::int32_t next = index_ + 1;
  return next < static_cast<std::int32_t>(data_->nodes.size()) ? XmlElement(data_, next) : XmlElement();
}

// A range test instead of a walk up the parents. The element itself doesn't count, and handles
// from separately parsed trees never match, because their data pointers differ.
bool XmlElement::contains(const XmlElement& other) const {
  return data_ && other.data_ == data_ && other.index_ > index_ && other.index_ < data_->nodes[index_].end;
}

XmlElementTree::XmlElementTree() : data_(std::make_shared<XmlElement::Data>()) {}

XmlElement XmlElementTree::root() const {
  return data_->nodes.empty() ? XmlElement() : XmlElement(data_.get(), 0);
}

qsizetype XmlElementTree::elementCount() const { return static_cast<qsizetype>(data_->nodes.size()); }

// Always returns a tree; callers check failure() to learn whether it is complete. An empty text
// gives a null root and a malformed failure.
XmlElementTree XmlElementTree::parse(const QString& text, XmlTreeLimits limits) {
  using Data = XmlElement::Data;
  XmlElementTree tree;
  Data& d = *tree.data_;
  // Node indexes and `end` are 32-bit, so the element limit is capped to keep both in range
  // whatever the caller asks for.
  const qsizetype maxElements =
      std::min<qsizetype>(limits.maxElements, std::numeric_limits<std::int32_t>::max() - 1);

  QHash<QString, std::int32_t> nameIds;
  QString key;
  // Returns the id of a name, adding it on first sight. The NUL between the parts can't occur in
  // XML, so "a" + "bc" and "ab" + "c" get different keys. The prefix is part of the key because
  // qualifiedName() must return it as written.
  auto intern = [&](QStringView namespaceUri, QStringView qualifiedName, QStringView localName) {
    key.clear();
    key.append(namespaceUri);
    key.append(QChar(u'\0'));
    key.append(qualifiedName);
    const auto found = nameIds.constFind(key);
    if (found != nameIds.constEnd()) return found.value();
    const auto id = static_cast<std::int32_t>(d.names.size());
    d.names.push_back({namespaceUri.toString(), localName.toString(), qualifiedName.toString()});
    nameIds.insert(key, id);
    return id;
  };

  std::vector<std::int32_t> open;
  // Must run when everything inside the element has been added and nothing after it: the current
  // sizes then are its ends. In <a><b/><c/></a>, `b` (index 1) closes with end 2, then `c` and `a`
  // both close with end 3.
  auto close = [&](std::int32_t index) {
    Data::Node& node = d.nodes[static_cast<std::size_t>(index)];
    node.end = static_cast<std::int32_t>(d.nodes.size());
    node.textEnd = d.text.size();
  };
  // Setting failure_ is also what ends the read loop, since a `break` inside the switch leaves
  // only the switch.
  auto stop = [&](XmlTreeError error, QString message, const QXmlStreamReader& reader) {
    tree.failure_ = XmlTreeFailure{error, std::move(message), reader.lineNumber(), reader.columnNumber()};
  };

  // No entity resolver: external entities and DTDs are never fetched.
  QXmlStreamReader reader(text);
  reader.setNamespaceProcessing(true);
  while (!reader.atEnd() && !tree.failure_) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        // Checked before the element is added: with maxDepth 512, the 513th nested level is
        // refused and the 512 open ones stay in the tree.
        if (static_cast<qsizetype>(open.size()) >= limits.maxDepth) {
          stop(XmlTreeError::depthLimit,
               QStringLiteral("The XML nests elements more than %1 levels deep.").arg(grouped(limits.maxDepth)),
               reader);
          break;
        }
        if (static_cast<qsizetype>(d.nodes.size()) >= maxElements) {
          stop(XmlTreeError::elementLimit,
               QStringLiteral("The XML holds more than %1 elements.").arg(grouped(limits.maxElements)), reader);
          break;
        }
        const auto index = static_cast<std::int32_t>(d.nodes.size());
        Data::Node node;
        node.parent = open.empty() ? -1 : open.back();
        node.name = intern(reader.namespaceUri(), reader.qualifiedName(), reader.name());
        node.attributeBegin = static_cast<std::int32_t>(d.attributes.size());
        for (const QXmlStreamAttribute& a : reader.attributes()) {
          d.attributes.push_back({intern(a.namespaceUri(), a.qualifiedName(), a.name()), a.value().toString()});
        }
        node.attributeEnd = static_cast<std::int32_t>(d.attributes.size());
        node.textBegin = d.text.size();
        // Linked before the push_back below, which may reallocate `nodes` and would invalidate the
        // `parent` reference.
        if (node.parent >= 0) {
          Data::Node& parent = d.nodes[static_cast<std::size_t>(node.parent)];
          if (parent.lastChild >= 0) d.nodes[static_cast<std::size_t>(parent.lastChild)].nextSibling = index;
          else parent.firstChild = index;
          parent.lastChild = index;
        }
        d.nodes.push_back(node);
        open.push_back(index);
        break;
      }
      case QXmlStreamReader::EndElement:
        if (!open.empty()) {
          close(open.back());
          open.pop_back();
        }
        break;
      case QXmlStreamReader::Characters:
        // Text outside the root element belongs to no node and is left out.
        if (!open.empty()) d.text.append(reader.text());
        break;
      case QXmlStreamReader::EntityReference:
        ++tree.unresolvedEntities_;
        break;
      case QXmlStreamReader::DTD: {
        // An entity whose text lies outside is dropped without a token:
        // its references are counted in the text itself.
        int looked = 0;
        for (const QXmlStreamEntityDeclaration& e : reader.entityDeclarations()) {
          // An entity with neither identifier is defined inside the document, so the reader
          // expands it itself.
          if (e.systemId().isEmpty() && e.publicId().isEmpty()) continue;
          // Each lookup scans the whole text, so at most 64 external entities are counted.
          if (++looked > 64) break;
          const QString reference = QLatin1Char('&') + e.name().toString() + QLatin1Char(';');
          tree.unresolvedEntities_ += text.count(reference);
        }
        break;
      }
      default:
        break;
    }
  }
  // A limit failure set in the loop is kept; only the reader's own errors, including a premature
  // end of the text, are translated here.
  if (!tree.failure_ && reader.hasError()) {
    // Qt gives this limit no error code of its own, only its message.
    const bool entities = reader.errorString().contains(QLatin1String("entity expansion limit"), Qt::CaseInsensitive);
    if (entities) {
      stop(XmlTreeError::entityLimit, QStringLiteral("The XML defines entities that expand past the reader's limit."),
           reader);
    } else {
      stop(XmlTreeError::malformed, reader.errorString(), reader);
    }
  }
  // Elements the text stopped inside end where it stopped.
  while (!open.empty()) {
    close(open.back());
    open.pop_back();
  }
  return tree;
}

}  // namespace tellwick::xml
