/*
 * Supplies the nodes, scripted edits, events and presenter setup that the presentation tests
 * share. A test hands its nodes to PresenterSetup, which joins a new document and composer to a
 * presenter with four style phases. It then edits through an Editor with a ScriptedRequest, or
 * sets the selection in the composer, and updates the presenter to read new view models. The
 * events a script returns are what gets logged, so they must match what the script did to the
 * document.
 */
#pragma once

// Documents, a presenter with the standard pipeline, and a scripted edit
// that changes the node list the way commands do and reports the same events.

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/presentation/layout_single_column/style_phases.h"
#include "platform/log/logger.h"

#include <gtest/gtest.h>

namespace tellwick::editor::testing {

inline AttributionPtr named(const char* name) { return NamedTextAttribution::make(QString::fromLatin1(name)); }

// A null blockType leaves the key out of the metadata altogether, instead of storing an empty
// value.
inline NodePtr paragraph(const QString& id, const QString& text, const char* blockType = nullptr, int indent = 0) {
  MetadataMap metadata;
  if (blockType) metadata.set(QStringLiteral("blockType"), named(blockType));
  return ParagraphNode::make(id, SpannedText(text), indent, metadata);
}

// A node without a "blockType" (every framework node has one).
class PlainBlockNode final : public BlockNode {
 public:
  explicit PlainBlockNode(QString id) : id_(std::move(id)) {}
  QString id() const override { return id_; }
  QString typeName() const override { return QStringLiteral("PlainBlockNode"); }
  std::optional<QString> copyContent(const NodeSelection&) const override { return std::nullopt; }
  // Equal nodes have equal ids, so hashing the id alone agrees with equals.
  std::size_t hash() const override { return qHash(id_); }
  QString toString() const override { return QStringLiteral("PlainBlockNode ") + id_; }
  bool equals(const DocumentNode& other) const override {
    // The cast relies on the check before it: sameTypeAndMetadata has to be false for another
    // type, and then the cast is not reached.
    return sameTypeAndMetadata(other) && static_cast<const PlainBlockNode&>(other).id_ == id_;
  }

 private:
  QString id_;
};

inline NodePtr bare(const QString& id) { return std::make_shared<const PlainBlockNode>(id); }

inline NodePtr ordered(const QString& id, const QString& text, int indent = 0) {
  return ListItemNode::ordered(id, SpannedText(text), indent);
}

inline NodePtr unordered(const QString& id, const QString& text, int indent = 0) {
  return ListItemNode::unordered(id, SpannedText(text), indent);
}

inline NodePtr rule(const QString& id) { return std::make_shared<const HorizontalRuleNode>(id); }
inline NodePtr image(const QString& id, const QString& url) { return std::make_shared<const ImageNode>(id, url); }

// A command that runs a function over the document and logs what it reports.
class ScriptedRequest final : public EditRequest {
 public:
  using Script = std::function<EditEvents(MutableDocument&)>;
  // The handler copies the script out of the request, so the command does not depend on how long
  // the request lives.
  explicit ScriptedRequest(Script s) : script(std::move(s)) {}
  Script script;
  QString typeName() const override { return QStringLiteral("ScriptedRequest"); }
};

class ScriptedCommand final : public EditCommand {
 public:
  explicit ScriptedCommand(ScriptedRequest::Script script) : script_(std::move(script)) {}
  void execute(EditContext& context, CommandExecutor& executor) override {
    // The script runs first, as the argument, so the document is already changed when its events
    // are logged.
    executor.logChanges(script_(context.document()));
  }
  QString typeName() const override { return QStringLiteral("ScriptedCommand"); }

 private:
  ScriptedRequest::Script script_;
};

// Null for a request of another type, so this can stand in a handler list next to others.
inline EditCommandPtr handleScriptedRequest(Editor&, const EditRequest& request) {
  const auto* scripted = requestAs<ScriptedRequest>(request);
  return scripted ? std::make_shared<ScriptedCommand>(scripted->script) : nullptr;
}

// The index is the node's place after the insertion: 0 for a node put at the top.
inline EditEventPtr inserted(const QString& id, int index) {
  return DocumentEdit::of(std::make_shared<NodeInsertedEvent>(id, index));
}
// Takes the node as well as its id, because the document can no longer give it once it is deleted.
// Scripts fetch it beforehand.
inline EditEventPtr removed(const QString& id, NodePtr node) {
  return DocumentEdit::of(std::make_shared<NodeRemovedEvent>(id, std::move(node)));
}
inline EditEventPtr changed(const QString& id) { return DocumentEdit::of(std::make_shared<NodeChangeEvent>(id)); }

inline const QColor kSelectionColor = QColor::fromRgba(0xFFACCEF7);

// The standard pipeline over a document and a composer.
struct PresenterSetup {
  // Declared before the styler and the presenter, which are built from it and are destroyed before
  // it.
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer = std::make_shared<MutableDocumentComposer>();
  std::shared_ptr<SingleColumnLayoutSelectionStyler> selectionStyler;
  std::unique_ptr<SingleColumnLayoutPresenter> presenter;

  explicit PresenterSetup(std::vector<NodePtr> nodes,
                          std::shared_ptr<const Stylesheet> stylesheet = defaultStylesheet())
      : document(std::make_shared<MutableDocument>(std::move(nodes))) {
    presenter = makePresenter(document, *composer, stylesheet, &selectionStyler);
  }

  // Static, so a test can build a second presenter over the same document and composer and compare
  // it with one that was updated step by step.
  static std::unique_ptr<SingleColumnLayoutPresenter> makePresenter(
      const std::shared_ptr<MutableDocument>& document, MutableDocumentComposer& composer,
      std::shared_ptr<const Stylesheet> stylesheet = defaultStylesheet(),
      std::shared_ptr<SingleColumnLayoutSelectionStyler>* selection = nullptr) {
    auto styler =
        std::make_shared<SingleColumnLayoutSelectionStyler>(document, composer.selectionNotifier(), SelectionStyles{kSelectionColor});
    // Handed out for tests that change the selection styles or mark that phase dirty themselves.
    if (selection) *selection = styler;
    // The order gives the phases their numbers: stylesheet 0, custom component 1, underline 2,
    // selection 3. Tests rely on them, for example that the selection styler marks phase 3 and an
    // edit of a node marks phase 0. With the selection last, a caret move can leave the results of
    // the first three as they are.
    return std::make_unique<SingleColumnLayoutPresenter>(
        defaultComponentBuilders(), document,
        std::vector<StylePhasePtr>{std::make_shared<SingleColumnStylesheetStyler>(std::move(stylesheet)),
                                   std::make_shared<SingleColumnLayoutCustomComponentStyler>(),
                                   std::make_shared<CustomUnderlineStyler>(), styler});
  }

  const SingleColumnLayoutViewModel& viewModel() const { return presenter->viewModel(); }

  template <class T>
  std::shared_ptr<const T> vm(const QString& id) const {
    // Null both for an unknown id and for a view model of another type.
    return std::dynamic_pointer_cast<const T>(viewModel().getComponentViewModelByNodeId(id));
  }

  // Sets the notifier directly, with no command and no history entry. The view model is brought up
  // to date by the test.
  void select(const DocumentPosition& base, const DocumentPosition& extent) {
    composer->selectionNotifier().setValue(DocumentSelection(base, extent));
  }
};

}  // namespace tellwick::editor::testing

namespace tellwick::editor::testing {
// The presenter's INFO lines would drown the test output.
inline const bool kPresentationLogsQuiet = [] {
  // Initialised once for the whole program although many tests include this header. It sets the
  // root logger, so it quiets every test in the same program.
  tellwick::Logger::root().setLevel(tellwick::Level::WARNING);
  return true;
}();
}  // namespace tellwick::editor::testing
