#pragma once

// Small pieces the default commands share: the events they log and the
// block-type test.

#include "brava_editor/core/document.h"
#include "brava_editor/core/edit_event.h"
#include "brava_editor/core/edit_request.h"
#include "brava_editor/core/editor_exception.h"

namespace tellwick::editor {

inline EditEventPtr nodeChangedEdit(const QString& id) { return DocumentEdit::of(std::make_shared<NodeChangeEvent>(id)); }
inline EditEventPtr nodeInsertedEdit(const QString& id, int index) {
  return DocumentEdit::of(std::make_shared<NodeInsertedEvent>(id, index));
}
inline EditEventPtr nodeRemovedEdit(const NodePtr& node) {
  return DocumentEdit::of(std::make_shared<NodeRemovedEvent>(node->id(), node));
}

inline AttributionPtr namedAttribution(const QString& name) { return NamedTextAttribution::make(name); }

// Whether "blockType" holds the named attribution `name`.
inline bool blockTypeIs(const MetadataMap& metadata, const QString& name) {
  const MetadataValue* value = metadata.find(QStringLiteral("blockType"));
  const auto* named = value ? dynamic_cast<const NamedTextAttribution*>(value->asAttribution()) : nullptr;
  return named && named->name() == name;
}
inline bool hasBlockType(const DocumentNode& node, const QString& name) { return blockTypeIs(node.metadata(), name); }

// The node with `id` as `T`, or an error naming what was expected; nothing changes.
template <class T>
std::shared_ptr<const T> requireNode(const MutableDocument& document, const QString& id, const char* expected) {
  const NodePtr node = document.getNodeById(id);
  auto typed = std::dynamic_pointer_cast<const T>(node);
  if (!typed) {
    throw EditorException(QStringLiteral("Expected a %1 with ID '%2' but found %3")
                              .arg(QString::fromLatin1(expected), id,
                                   node ? node->typeName() : QStringLiteral("no node")));
  }
  return typed;
}

// A request handler's command, made from the request's `fields` in order;
// none when the request is of another kind.
template <class Command, class Request, class... Fields>
EditCommandPtr commandFrom(const EditRequest& request, Fields Request::*... fields) {
  const auto* r = requestAs<Request>(request);
  return r ? std::make_shared<Command>((r->*fields)...) : nullptr;
}

// Requests and commands whose one field is a node id.
#define TELLWICK_NODE_ID_REQUEST(Name)                                   \
  class Name final : public EditRequest {                               \
   public:                                                              \
    explicit Name(QString nodeId) : nodeId(std::move(nodeId)) {}        \
    const QString nodeId;                                               \
    QString typeName() const override { return QStringLiteral(#Name); } \
  };
#define TELLWICK_NODE_ID_COMMAND(Name)                                           \
  class Name final : public EditCommand {                                       \
   public:                                                                      \
    explicit Name(QString nodeId) : nodeId_(std::move(nodeId)) {}               \
    void execute(EditContext& context, CommandExecutor& executor) override;     \
    QString typeName() const override { return QStringLiteral(#Name); }         \
                                                                                \
   private:                                                                     \
    QString nodeId_;                                                            \
  };
}  // namespace tellwick::editor
