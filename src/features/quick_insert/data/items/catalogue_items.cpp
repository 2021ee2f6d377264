/*
 * Shared groundwork for several catalogues: it makes entries, builds script paragraphs, counts
 * paragraphs of a kind and inserts after asking for a name. The counter reads the same two
 * metadata keys that scriptParagraph writes, so a change to either key must be made in both.
 * insertAfterChoice fixes the insertion point first, then builds the nodes once the answer is
 * known, and derives the selection from those nodes.
 */
#include "features/quick_insert/data/items/catalogue_items.h"

#include "brava_editor/core/paragraph_node.h"

namespace tellwick::quick_insert {

QuickInsertItemPtr catalogueItem(const CatalogueScope& scope, QString id, QString label, QString description,
                                 QString command, QStringList aliases, QString icon, QuickInsertItem::Action action) {
  // The initialiser is positional, so its order must follow the fields of QuickInsertItem. The
  // strings are moved, while the scope's lists are copied because the next entry uses them again.
  return std::make_shared<const QuickInsertItem>(
      QuickInsertItem{std::move(id), std::move(label), std::move(description), std::move(command), std::move(aliases),
                      std::move(icon), scope.category, scope.projectTypes, scope.layoutTypes, std::move(action)});
}

editor::NodePtr scriptParagraph(const QString& text, const QString& kind, const QString& align, bool italic) {
  editor::MetadataMap metadata;
  metadata.set(QStringLiteral("blockType"), editor::MetadataValue(NamedTextAttribution::make(kind)));
  if (!align.isEmpty()) metadata.set(QStringLiteral("textAlign"), editor::MetadataValue(align));
  // For "lyrics" the two keys differ, "blockType" being "lyrics" and "exportBlockType" "lyric";
  // for other kinds they hold the same name.
  const QString element = kind == QLatin1String("lyrics") ? QStringLiteral("lyric") : kind;
  metadata.set(QStringLiteral("exportBlockType"), editor::MetadataValue(element));
  return newStyledParagraph(text, metadata, italic ? QStringLiteral("italics") : QString());
}

int countParagraphsOfKind(const editor::MutableDocument& document, const QString& kind, const QString& scriptType) {
  int count = 0;
  for (const editor::NodePtr& node : document) {
    const auto* paragraph = dynamic_cast<const editor::ParagraphNode*>(node.get());
    if (!paragraph) continue;
    const editor::MetadataValue* blockType = paragraph->metadata().find(QStringLiteral("blockType"));
    // A missing key and a value that is no attribution both end as null here, so such a paragraph
    // falls through to the script check.
    const auto* named = dynamic_cast<const NamedTextAttribution*>(blockType ? blockType->asAttribution() : nullptr);
    if (named && named->name() == kind) {
      ++count;
      // Skips the second check, so a paragraph that matches under both keys counts once.
      continue;
    }
    if (scriptType.isEmpty()) continue;
    const editor::MetadataValue* script = paragraph->metadata().find(QStringLiteral("exportBlockType"));
    const QString* name = script ? script->asString() : nullptr;
    if (name && *name == scriptType) ++count;
  }
  return count;
}

QFuture<void> insertAfterChoice(const QuickInsertContext& context, const QString& title, const QStringList& names,
                                std::function<std::vector<editor::NodePtr>(const std::optional<QString>&)> make,
                                std::function<InsertSelection(const std::vector<editor::NodePtr>&)> selection) {
  const std::optional<InsertionPoint> point = context.getInsertionPoint();
  // The caller still gets a future, from an action that does nothing.
  if (!point) return runInsertAction([] {});
  // Holds copies of both callbacks because it may run after this function has returned. The
  // selection is computed from the very nodes inserted, so its offsets can follow the length of
  // the chosen name.
  const auto insert = [selection, make](const QuickInsertContext& c, const InsertionPoint& at,
                                        const std::optional<QString>& answer) {
    const std::vector<editor::NodePtr> nodes = make(answer);
    insertNodesAt(c, at, nodes, selection(nodes));
  };
  // This path asks nothing; its lambda refers to locals, so it has to run before the function
  // returns.
  if (names.isEmpty() || !context.prompts) return runInsertAction([&] { insert(context, *point, std::nullopt); });
  // The node is looked up again after the dialog: a sync may have removed it.
  const QuickInsertContext kept = context;
  // The continuation owns copies of the context, the point and the callbacks, since the caller's
  // references may be gone when the dialog closes.
  return context.prompts->chooseName(title, names)
      .then([kept, at = *point, insert](const std::optional<QString>& answer) { insert(kept, at, answer); });
}

}  // namespace tellwick::quick_insert
