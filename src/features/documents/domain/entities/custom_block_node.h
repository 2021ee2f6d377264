#pragma once

// The frame of the app's block nodes: an id, copy of a whole-node selection
// only, equality by class and fields (metadata left out) and a hash of the id
// and scalar fields. Nodes never change: an edit puts in a copy under the same id.

#include <QHash>
#include <QStringList>

#include "brava_editor/core/document_node.h"
#include "features/documents/domain/entities/block_fields.h"

namespace tellwick::editor {

class CustomBlockNode : public BlockNode {
 public:
  QString id() const override { return id_; }
  // Nothing for a collapsed selection; any selection but a whole-node one is a programmer error.
  std::optional<QString> copyContent(const NodeSelection& selection) const override;
  QString toString() const override;

 protected:
  CustomBlockNode(QString id, const MetadataMap& metadata) : BlockNode(metadata), id_(std::move(id)) {}
  virtual QString copiedText() const = 0;
  bool sameClass(const DocumentNode& other) const;

 private:
  QString id_;
};

// The stat block and the five nodes kept as a flat field map.
class FieldMapBlockNode : public CustomBlockNode {
 public:
  const BlockFields& fields() const { return fields_; }
  const std::optional<QString>& linkedCompendiumId() const { return linkedCompendiumId_; }
  bool isCollapsed() const { return isCollapsed_; }
  // The field's text, or `fallback` when absent.
  QString field(const QString& key, const QString& fallback = {}) const { return fields_.value(key, fallback); }

  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

  struct Changes {
    std::optional<BlockFields> fields;
    std::optional<bool> isCollapsed;
  };

 protected:
  FieldMapBlockNode(QString id, BlockFields fields, std::optional<QString> linkedCompendiumId, bool isCollapsed,
                    const MetadataMap& metadata)
      : CustomBlockNode(std::move(id), metadata),
        fields_(std::move(fields)),
        linkedCompendiumId_(std::move(linkedCompendiumId)),
        isCollapsed_(isCollapsed) {}

  // The copy of a field-map node of class T with `changes` applied; links and metadata kept.
  template <class T>
  std::shared_ptr<const T> copyFieldMapWith(const Changes& changes) const {
    return std::make_shared<const T>(id(), changes.fields.value_or(fields_), linkedCompendiumId_,
                                     changes.isCollapsed.value_or(isCollapsed_), copyMetadata());
  }

 private:
  BlockFields fields_;
  std::optional<QString> linkedCompendiumId_;
  bool isCollapsed_;
};

// Hash of a node's scalar fields, in the order given.
inline std::size_t blockHashPart(const QString& value) { return ::qHash(value); }
inline std::size_t blockHashPart(const std::optional<QString>& value) { return value ? ::qHash(*value) : 0x6e6f6e65u; }
inline std::size_t blockHashPart(bool value) { return value ? 1231u : 1237u; }
inline std::size_t blockHashPart(qint64 value) { return ::qHash(value); }
inline std::size_t blockHashOf(std::size_t seed) { return seed; }
template <class T, class... Rest>
std::size_t blockHashOf(std::size_t seed, const T& value, const Rest&... rest) {
  return blockHashOf(seed * 31 + blockHashPart(value), rest...);
}

}  // namespace tellwick::editor
