#pragma once

// An element tree of an XML text, for the import's readers, built with
// QXmlStreamReader in one loop (no recursion, whatever the nesting) with
// namespace processing. Names are matched by namespace URI and local name:
// the prefix a producer chose is only written in the qualified name.
//
// Safety: no entity resolver is installed, so no external entity or DTD is
// ever fetched, and Qt's entity-expansion limit stays at its default, so
// nested entity definitions fail at once. The depth and the number of
// elements are bounded; past a limit the build stops with an error naming it.
//
// A text that cannot be read to its end still gives the elements read before
// the damage (each one closed where the text stopped) together with the error.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tellwick::xml {

struct XmlTreeLimits {
  int maxDepth = 512;
  qsizetype maxElements = 4'000'000;
};

enum class XmlTreeError {
  malformed,     // not well-formed, or cut off
  depthLimit,    // nested deeper than maxDepth
  elementLimit,  // more than maxElements elements
  entityLimit,   // entities that expand past Qt's limit
};

struct XmlTreeFailure {
  XmlTreeError error = XmlTreeError::malformed;
  QString message;  // readable; for a limit it names the limit
  qint64 line = 0;
  qint64 column = 0;

  bool isLimit() const { return error != XmlTreeError::malformed; }
  // The message up to its first line break.
  QString firstLine() const;
};

class XmlElementTree;

// A light handle on one element; valid while its tree (or a copy of it) lives.
// A null handle answers every question with nothing.
class XmlElement {
 public:
  XmlElement() = default;

  bool isNull() const { return data_ == nullptr; }
  explicit operator bool() const { return !isNull(); }
  bool operator==(const XmlElement& other) const { return data_ == other.data_ && index_ == other.index_; }

  XmlElement parent() const;

  const QString& localName() const;
  const QString& namespaceUri() const;
  const QString& qualifiedName() const;  // with the prefix as written
  bool is(QStringView namespaceUri, QStringView localName) const;

  std::optional<QString> attribute(QStringView namespaceUri, QStringView localName) const;
  std::optional<QString> attributeByQualifiedName(QStringView qualifiedName) const;

  // Every text and CDATA node below, in document order, white space kept.
  QString innerText() const;

  class ElementRange;
  using ChildRange = ElementRange;
  using DescendantRange = ElementRange;
  // Direct child elements, in order.
  ElementRange children() const;
  // All elements below, in document order (the element itself excluded).
  ElementRange descendants() const;

  // The first match, stopping there; a null handle when there is none.
  XmlElement firstChild(QStringView namespaceUri, QStringView localName) const;
  XmlElement firstDescendant(QStringView namespaceUri, QStringView localName) const;
  // By local name alone, in any namespace.
  XmlElement firstChildNamed(QStringView localName) const;
  XmlElement firstDescendantNamed(QStringView localName) const;

  // The element after this one's whole subtree in document order (for walks
  // that skip a subtree); null at the end of the document.
  XmlElement nextAfterSubtree() const;
  // The element that follows in document order; null at the end.
  XmlElement nextInDocument() const;
  // Whether `other` lies below this element.
  bool contains(const XmlElement& other) const;

  struct Data;

 private:
  friend class XmlElementTree;
  XmlElement(const Data* data, std::int32_t index) : data_(data), index_(index) {}

  const Data* data_ = nullptr;
  std::int32_t index_ = -1;
};

// Elements in document order: either siblings (following each one's next
// sibling) or a run of consecutive elements (a subtree's descendants).
class XmlElement::ElementRange {
 public:
  class iterator {
   public:
    using value_type = XmlElement;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const Data* data, std::int32_t index, bool siblings) : data_(data), index_(index), siblings_(siblings) {}
    XmlElement operator*() const { return XmlElement(data_, index_); }
    iterator& operator++();
    bool operator==(const iterator& other) const { return index_ == other.index_; }

   private:
    const Data* data_ = nullptr;
    std::int32_t index_ = -1;
    bool siblings_ = false;
  };
  ElementRange(const Data* data, std::int32_t first, std::int32_t end, bool siblings)
      : data_(data), first_(first), end_(end), siblings_(siblings) {}
  iterator begin() const { return iterator(data_, first_, siblings_); }
  iterator end() const { return iterator(data_, end_, siblings_); }

 private:
  const Data* data_;
  std::int32_t first_;
  std::int32_t end_;
  bool siblings_;
};

class [[nodiscard]] XmlElementTree {
 public:
  XmlElementTree();

  static XmlElementTree parse(const QString& text, XmlTreeLimits limits = {});

  // Null when not even the root element was read.
  XmlElement root() const;
  qsizetype elementCount() const;
  // Set when the text could not be read to its end; the elements read before stay.
  const std::optional<XmlTreeFailure>& failure() const { return failure_; }
  bool ok() const { return !failure_.has_value(); }
  // References to entities whose text lies outside (never loaded, so missing
  // from the tree), counted in the source text.
  qsizetype unresolvedEntityCount() const { return unresolvedEntities_; }

 private:
  std::shared_ptr<XmlElement::Data> data_;
  std::optional<XmlTreeFailure> failure_;
  qsizetype unresolvedEntities_ = 0;
};

}  // namespace tellwick::xml
