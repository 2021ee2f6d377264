/*
 * Builds the blog group of the quick-insert catalogue as one list that lives for the rest of the
 * program. Each entry joins its texts, slash commands and icon to an action that runs when given a
 * context. The action passes a node factory and a caret or selection through insertNodes to
 * standardInsertion. That selection is a node index plus character offsets into what the factory
 * returns, so changing a placeholder text or the order of its nodes means changing the numbers
 * beside it.
 */
#include "features/quick_insert/data/items/blog_items.h"

#include "brava_editor/core/editor.h"
#include "features/documents/domain/entities/callout_box_node.h"
#include "features/quick_insert/data/items/catalogue_items.h"

namespace tellwick::quick_insert {

namespace {

using editor::MetadataMap;
using editor::MetadataValue;
using editor::NodePtr;
using Nodes = std::vector<NodePtr>;

// Hands the factory on without calling it, so no node or node id exists until standardInsertion
// asks for them.
QFuture<void> insertNodes(const QuickInsertContext& context, std::function<Nodes()> make, InsertSelection selection) {
  return standardInsertion(context, make, selection);
}

// Builds its metadata by hand because the block carries a "language" key besides its kind; the
// third argument styles the text itself as code.
NodePtr codeBlock() {
  MetadataMap metadata;
  // The kind is stored as an attribution, not as a string: countParagraphsOfKind casts "blockType"
  // to NamedTextAttribution and passes over anything else.
  metadata.set(QStringLiteral("blockType"), MetadataValue(NamedTextAttribution::make(QStringLiteral("codeBlock"))));
  metadata.set(QStringLiteral("language"), MetadataValue(QStringLiteral("plain")));
  return newStyledParagraph(QStringLiteral("code here"), metadata, QStringLiteral("code"));
}

}  // namespace

const QuickInsertItems& blogItems() {
  using Context = const QuickInsertContext&;
  // Needed only while the list is built, since catalogueItem copies the scope's values into each
  // entry.
  const CatalogueScope s{QuickInsertCategory::blog, {projects::ProjectType::general}, {}};
  // Built on the first call and kept, so the returned reference stays valid. The actions capture
  // nothing and get their context as an argument, so the list holds on to no document.
  static const QuickInsertItems items = {
      catalogueItem(s, "callout_box", "Callout Box", "Styled info/warning/tip callout", "/callout", {"/info", "/tip"},
                    "info_outline",
                    [](Context c) {
                      return insertNodes(
                          c,
                          [] {
                            // The id is created inside the factory, so each insertion gets its
                            // own. The empty paragraph after the callout is node 1, where the
                            // caret goes.
                            return Nodes{std::make_shared<const editor::CalloutBoxNode>(
                                             editor::Editor::createNodeId(), QStringLiteral("info"),
                                             QStringLiteral("Your callout text here"), false),
                                         newParagraph({})};
                          },
                          InsertSelection::caret(1, 0));
                    }),
      catalogueItem(s, "pull_quote", "Pull Quote", "Highlighted pull quote block", "/pull", {"/pullquote", "/pq"},
                    "format_quote",
                    [](Context c) {
                      // "Pull quote text here" is 20 characters long, so 0 to 20 selects the whole
                      // placeholder.
                      return insertNodes(
                          c, [] { return Nodes{newParagraph("Pull quote text here", {"pullQuote"}, true)}; },
                          InsertSelection::range(0, 0, 20));
                    }),
      catalogueItem(s, "code_block", "Code Block", "Monospace code snippet block", "/code", {"/codeblock", "/snippet"},
                    "code",
                    [](Context c) {
                      // Selects all 9 characters of "code here", the text set in codeBlock.
                      return insertNodes(
                          c, [] { return Nodes{codeBlock()}; }, InsertSelection::range(0, 0, 9));
                    }),
      catalogueItem(s, "image_caption", "Image + Caption", "Image placeholder with caption text", "/image",
                    {"/img", "/photo"}, "image_outlined",
                    [](Context c) {
                      return insertNodes(
                          c,
                          [] {
                            // Three nodes, so the caret at node 2 lands in the empty paragraph
                            // below the caption and both placeholders stay as they are.
                            return Nodes{newParagraph("[Image: description]", {"imagePlaceholder"}),
                                         newParagraph("Caption: Your caption here", {"imageCaption"}),
                                         newParagraph({})};
                          },
                          InsertSelection::caret(2, 0));
                    }),
      catalogueItem(s, "embed", "Embed", "Embed URL placeholder", "/embed", {"/video", "/iframe"},
                    "ondemand_video_outlined",
                    [](Context c) {
                      // The word URL, so an address typed keeps the brackets around it.
                      return insertNodes(
                          c, [] { return Nodes{newParagraph("[Embed: URL]", {"embedPlaceholder"})}; },
                          InsertSelection::range(0, 8, 11));
                    }),
      catalogueItem(s, "toc", "Table of Contents", "Auto-generated table of contents marker", "/toc",
                    {"/tableofcontents", "/contents"}, "toc",
                    [](Context c) {
                      return insertNodes(
                          c,
                          [] {
                            return Nodes{newParagraph("[Table of Contents]", {"tocMarker"}), newParagraph({})};
                          },
                          InsertSelection::caret(1, 0));
                    }),
      catalogueItem(s, "cta_button", "CTA Button", "Centered call-to-action button text", "/cta",
                    {"/button", "/action"}, "smart_button_outlined",
                    [](Context c) {
                      return insertNodes(
                          c,
                          [] {
                            // The text has 12 characters; selecting 1 to 11 covers "Click Here"
                            // and leaves out the bracket at each end.
                            return Nodes{newParagraph("[Click Here]", {"ctaButton", "center"})};
                          },
                          InsertSelection::range(0, 1, 11));
                    }),
  };
  return items;
}

}  // namespace tellwick::quick_insert
