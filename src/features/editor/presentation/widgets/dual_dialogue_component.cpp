/*
 * Shows two speeches next to each other on one card. The builder copies names, speeches and fold
 * state from the node into the view model, and dualDialogueCard lays them out as two equal columns
 * with a thin rule between them. When folded, the columns are not built at all and the card's
 * title names the speakers instead.
 */
#include "features/editor/presentation/widgets/dual_dialogue_component.h"

#include "features/documents/domain/entities/dual_dialogue_node.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tellwick::editor {

MutableComponentViewModelPtr DualDialogueComponentBuilder::createViewModel(const MutableDocument&,
                                                                           const DocumentNode& node) const {
  // Null for any node that is not a DualDialogueNode.
  return customBlockViewModel<DualDialogueNode, DualDialogueComponentViewModel>(
      node, [](const DualDialogueNode& n, DualDialogueComponentViewModel& vm) {
        vm.character1 = n.character1();
        vm.dialogue1 = n.dialogue1();
        vm.character2 = n.character2();
        vm.dialogue2 = n.dialogue2();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

// Folding hides the columns that carry the names, so the title takes them over. An empty name is
// not replaced: "" and "Ben" give " / BEN".
QString dualDialogueTitle(const QString& character1, const QString& character2, bool collapsed) {
  if (!collapsed) return QStringLiteral("Dual Dialogue");
  return character1.toUpper() + QStringLiteral(" / ") + character2.toUpper();
}

namespace {

// The thin line between the two speakers, as tall as the taller column.
class DualDialogueRule final : public QWidget {
 public:
  // Fixed at one pixel across and expanding downwards, so the row's layout stretches it to the
  // full height.
  explicit DualDialogueRule(QColor color) : color_(std::move(color)) {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
  }

 private:
  QColor color_;
};

// Builds one speaker's column without a parent; the caller must give it one.
QWidget* dualDialogueColumn(const QString& character, const QString& dialogue, const ColorScheme& scheme) {
  auto* column = new QWidget();
  column->setObjectName(QStringLiteral("dialogueColumn"));
  // Ignored makes the layout disregard the text's own width. With equal stretch both columns then
  // get the same share, however long either speech is.
  column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* box = new QVBoxLayout(column);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(4);
  box->addWidget(cardText(character.toUpper(), {scheme.onSurface, false, 700, 13, 0.8}, column));
  QLabel* line = cardTextOrPlaceholder(dialogue, scheme);
  line->setParent(column);
  box->addWidget(line);
  // Takes up the spare height when the other column is taller, which keeps the shorter speech at
  // the top.
  box->addStretch(1);
  return column;
}

QWidget* dualDialogueCard(const DualDialogueComponentViewModel& vm, const ColorScheme& scheme,
                          const ToggleCollapseCallback& toggle, const EditBlockCallback& edit) {
  BlockCardStyle style{.icon = QStringLiteral("people"),
                       .iconColor = scheme.primary,
                       .title = dualDialogueTitle(vm.character1, vm.character2, vm.isCollapsed),
                       .expandTooltip = QStringLiteral("Expand dual dialogue"),
                       .collapseTooltip = QStringLiteral("Collapse dual dialogue")};
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  // Leaves before any column is made, so a folded card is only its header.
  if (vm.isCollapsed) return card;
  auto* columns = new QWidget();
  auto* row = new QHBoxLayout(columns);
  row->setContentsMargins(0, 0, 0, 0);
  // The gap falls on both sides of the rule: a row 325 wide loses 24 to gaps and 1 to the rule,
  // leaving 150 for each column.
  row->setSpacing(12);
  QWidget* first = dualDialogueColumn(vm.character1, vm.dialogue1, scheme);
  QWidget* second = dualDialogueColumn(vm.character2, vm.dialogue2, scheme);
  first->setParent(columns);
  second->setParent(columns);
  // The order of the addWidget calls is the order on screen: first speaker, rule, second speaker.
  row->addWidget(first, 1);
  auto* rule = new DualDialogueRule(scheme.outlineVariant);
  rule->setParent(columns);
  row->addWidget(rule);
  row->addWidget(second, 1);
  card->addPart(columns);
  card->finish();
  return card;
}

}  // namespace

LayoutComponentPtr DualDialogueComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                                 const SingleColumnLayoutComponentViewModel& viewModel) const {
  // The helper gets this builder for its callbacks and card scheme, and dualDialogueCard to draw
  // with.
  return blockCardComponent<DualDialogueComponentViewModel>(context, viewModel, *this,
                                                            dualDialogueCard);
}

}  // namespace tellwick::editor
