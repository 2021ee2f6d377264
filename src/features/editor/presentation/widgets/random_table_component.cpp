/*
 * Builds the card for a random table block. createViewModel copies the node's values into a view
 * model, and createComponent hands that model type and randomTableCard to the shared block card
 * helper. The card function asks randomTableRollLabels for one label per row and sets each label
 * beside its row's text. The labels follow from the die type and the row count alone, so they are
 * worked out for each card and not kept in the view model.
 */
#include "features/editor/presentation/widgets/random_table_component.h"

#include "features/documents/domain/entities/random_table_node.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tellwick::editor {

MutableComponentViewModelPtr RandomTableComponentBuilder::createViewModel(const MutableDocument&,
                                                                          const DocumentNode& node) const {
  return customBlockViewModel<RandomTableNode, RandomTableComponentViewModel>(
      node, [](const RandomTableNode& n, RandomTableComponentViewModel& vm) {
        vm.dieType = n.dieType();
        // The card shows displayTitle, but compared() covers the title as well, so both are
        // copied.
        vm.title = n.title();
        vm.rows = n.rows();
        vm.displayTitle = n.displayTitle();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

QStringList randomTableRollLabels(const QString& dieType, int rowCount) {
  QStringList labels;
  // Integer division gives each row an equal share of 100, and the test keeps an empty table from
  // dividing by zero. Four rows give 25; 150 rows give 0.
  const int span = rowCount > 0 ? 100 / rowCount : 0;
  // More than 100 rows leave no span: those rows are numbered like other dice.
  const bool ranges = dieType == QLatin1String("d100") && span > 0;
  for (int i = 0; i < rowCount; ++i) {
    if (ranges) {
      // Each row starts one past the end of the row before. With a span of 25, i = 1 gives 25 * 1
      // + 1 = 26 and 25 * 2 = 50, so "26-50".
      labels << QStringLiteral("%1-%2").arg(span * i + 1, 2, 10, QLatin1Char('0')).arg(span * (i + 1), 2, 10, QLatin1Char('0'));
    } else {
      labels << QString::number(i + 1);
    }
  }
  return labels;
}

namespace {

QWidget* randomTableCard(const RandomTableComponentViewModel& vm, const ColorScheme& scheme,
                         const ToggleCollapseCallback& toggle, const EditBlockCallback& edit) {
  BlockCardStyle style{.icon = QStringLiteral("casino"),
                       .iconColor = scheme.primary,
                       .title = vm.displayTitle,
                       .badges = {{QStringLiteral("%1 rows").arg(vm.rows.size()), scheme.primaryContainer,
                                   scheme.onPrimaryContainer}},
                       .expandTooltip = QStringLiteral("Expand random table"),
                       .collapseTooltip = QStringLiteral("Collapse random table")};
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  // A collapsed card and a table without rows both end here, before any row widget is made.
  if (vm.isCollapsed || vm.rows.isEmpty()) {
    card->finish();
    return card;
  }
  const QStringList labels = randomTableRollLabels(vm.dieType, static_cast<int>(vm.rows.size()));
  // Read from the labels and not from the die type, so the column width fits what was really
  // chosen: a d100 table of 150 rows has plain numbers and gets the narrow column.
  const bool ranges = !labels.isEmpty() && labels.first().contains(QLatin1Char('-'));
  auto* table = new QWidget();
  table->setObjectName(QStringLiteral("randomTableRows"));
  auto* column = new QVBoxLayout(table);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int i = 0; i < vm.rows.size(); ++i) {
    // Rows with an odd index get a tinted panel, so neighbouring rows stand apart.
    QWidget* row = i % 2 == 1 ? new BlockCardPanel(cardOpacity(scheme.surfaceContainerHighest, 30), std::nullopt, 4, table)
                              : new QWidget(table);
    row->setObjectName(QStringLiteral("randomTableRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 3, 6, 3);
    line->setSpacing(8);
    QLabel* label = cardText(labels[i], {scheme.onSurfaceVariant, false, 700, 13}, row);
    // A fixed column keeps the separators in line whatever the figures' widths.
    label->setWordWrap(false);
    label->setFixedWidth(ranges ? 56 : 28);
    label->setObjectName(QStringLiteral("rollLabel"));
    line->addWidget(label, 0, Qt::AlignTop);
    QLabel* bar = cardText(QStringLiteral("|"), {scheme.outlineVariant, false, 400, 13}, row);
    bar->setWordWrap(false);
    line->addWidget(bar, 0, Qt::AlignTop);
    QLabel* entry = cardTextOrPlaceholder(vm.rows[i], scheme, false, 13);
    entry->setParent(row);
    entry->setObjectName(QStringLiteral("rowEntry"));
    line->addWidget(entry, 1);
    column->addWidget(row);
  }
  card->addPart(table);
  card->finish();
  return card;
}

}  // namespace

LayoutComponentPtr RandomTableComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                                const SingleColumnLayoutComponentViewModel& viewModel) const {
  return blockCardComponent<RandomTableComponentViewModel>(context, viewModel, *this,
                                                           randomTableCard);
}

}  // namespace tellwick::editor
