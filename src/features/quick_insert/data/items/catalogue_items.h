#pragma once

// What the screenplay, stage-play, poetry, blog and research catalogues
// share: building an entry, counting paragraphs of a kind, and asking for a
// name before inserting.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "brava_editor/core/document.h"
#include "features/quick_insert/data/standard_insertion.h"
#include "features/quick_insert/domain/entities/quick_insert_item.h"

namespace tellwick::quick_insert {

// The group and the projects and layouts every entry of one catalogue has.
struct CatalogueScope {
  QuickInsertCategory category;
  std::vector<projects::ProjectType> projectTypes;
  std::vector<projects::WritingLayoutType> layoutTypes;
};

QuickInsertItemPtr catalogueItem(const CatalogueScope& scope, QString id, QString label, QString description,
                                 QString command, QStringList aliases, QString icon, QuickInsertItem::Action action);

// A paragraph of the script kind `kind`: under "blockType", and under
// "exportBlockType" as the element the editor lays out, offers on Tab and
// compiles ("lyrics" is the element "lyric").
editor::NodePtr scriptParagraph(const QString& text, const QString& kind, const QString& align = {},
                                bool italic = false);

// The paragraphs whose "blockType" is `kind`, walked once; a script
// paragraph whose "exportBlockType" is `scriptType` counts too (the
// templates' and the Tab picker's elements carry only that).
int countParagraphsOfKind(const editor::MutableDocument& document, const QString& kind,
                          const QString& scriptType = {});

// Ends at once without an insertion point. With no names or no prompts it
// inserts `make(none)`; otherwise it asks `title` among `names` (one line
// each, as stored) and inserts `make(the answer)` at the point taken before
// asking; a dismissed dialog answers none.
QFuture<void> insertAfterChoice(const QuickInsertContext& context, const QString& title, const QStringList& names,
                                std::function<std::vector<editor::NodePtr>(const std::optional<QString>&)> make,
                                std::function<InsertSelection(const std::vector<editor::NodePtr>&)> selection);

}  // namespace tellwick::quick_insert
