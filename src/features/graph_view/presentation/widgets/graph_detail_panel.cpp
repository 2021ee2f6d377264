/*
 * Shows one node of the loaded graph and rebuilds its whole content whenever the selection or the
 * graph changes. The bloc's states enter through showState, which discards the old view and builds
 * a new one from the state's full graph. Clicks never alter the panel directly: they add events to
 * the bloc, and the panel changes when a new state arrives. Opening a node's own screen is the
 * exception, as it goes to the navigation callback.
 */
#include "features/graph_view/presentation/widgets/graph_detail_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"

namespace tellwick::graph_view {

// Two link kinds share the heading "Locations" (characterLocation and timelineLocation). Groups
// are keyed by kind and not by heading, so they would stay separate groups under equal headings.
// The empty string covers a value outside the enumerators.
const char* connectionHeading(GraphEdgeType type) {
  switch (type) {
    case GraphEdgeType::characterRelationship: return "Relationships";
    case GraphEdgeType::documentBookmark: return "Bookmarks";
    case GraphEdgeType::documentHierarchy: return "Chapter Structure";
    case GraphEdgeType::documentTag: return "Tags";
    case GraphEdgeType::plotPointScene: return "Scenes";
    case GraphEdgeType::characterLocation: return "Locations";
    case GraphEdgeType::sceneLocation: return "Scene Settings";
    case GraphEdgeType::locationLocation: return "Connected Locations";
    case GraphEdgeType::organizationLeader: return "Leaders";
    case GraphEdgeType::organizationMember: return "Members";
    case GraphEdgeType::organizationHeadquarters: return "Headquarters";
    case GraphEdgeType::organizationTerritory: return "Territory";
    case GraphEdgeType::organizationAlliance: return "Allies";
    case GraphEdgeType::organizationRivalry: return "Rivals";
    case GraphEdgeType::organizationHierarchy: return "Hierarchy";
    case GraphEdgeType::timelineDocument: return "Documents";
    case GraphEdgeType::timelineCharacter: return "Characters";
    case GraphEdgeType::timelineLocation: return "Locations";
    case GraphEdgeType::timelineConnection: return "Related Events";
  }
  return "";
}

namespace {

// Icon names for the connection rows; "circle" is the fallback for a value outside the
// enumerators.
const char* typeIcon(GraphNodeType type) {
  switch (type) {
    case GraphNodeType::document: return "description";
    case GraphNodeType::character: return "person";
    case GraphNodeType::location: return "place";
    case GraphNodeType::organization: return "account_balance";
    case GraphNodeType::tag: return "label";
    case GraphNodeType::plotline: return "timeline";
    case GraphNodeType::timelineEvent: return "event";
  }
  return "circle";
}

// Decides whether showState creates the Open button. For tags, plotlines and timeline events there
// is none, and openButton() returns null.
bool opensOwnScreen(GraphNodeType type) {
  return type == GraphNodeType::document || type == GraphNodeType::character || type == GraphNodeType::location ||
         type == GraphNodeType::organization;
}

class ColourDot : public QWidget {
 public:
  ColourDot(QColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(12, 12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(rect());
  }

 private:
  QColor color_;
};

// A missing key and a null value both come back as an empty string, so callers need only test
// isEmpty().
QString textOf(const QVariantMap& metadata, const char* key) {
  const QVariant v = metadata.value(QString::fromUtf8(key));
  return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// Picks the metadata worth a chip for the node's kind. A document with status "draft" and
// wordCount 1200 gives "draft" and "1200 words"; tags, plotlines and timeline events give an empty
// list.
QStringList metadataChips(const GraphNode& node) {
  QStringList chips;
  switch (node.type) {
    case GraphNodeType::document: {
      if (const QString status = textOf(node.metadata, "status"); !status.isEmpty()) chips << status;
      // Tests for presence and not for a positive number, so a document with a count of 0 still
      // gets "0 words".
      if (node.metadata.contains(QStringLiteral("wordCount")) && !node.metadata.value(QStringLiteral("wordCount")).isNull()) {
        chips << node.metadata.value(QStringLiteral("wordCount")).toString() + QStringLiteral(" words");
      }
      break;
    }
    case GraphNodeType::character:
      if (const QString role = textOf(node.metadata, "role"); !role.isEmpty()) chips << role;
      break;
    case GraphNodeType::location:
    case GraphNodeType::organization:
      if (const QString kind = textOf(node.metadata, "type"); !kind.isEmpty()) chips << kind;
      break;
    default: break;
  }
  return chips;
}

}  // namespace

// The current state is shown before listening, so the panel has its content as soon as it is
// constructed. The body has to use bloc_, because the parameter was already moved from in the
// initialiser list.
GraphDetailPanel::GraphDetailPanel(QString projectId, std::shared_ptr<GraphBloc> bloc,
                                   std::function<void(GraphNodeType, const std::string&)> onNavigate,
                                   const ThemeData& theme, QWidget* parent)
    : QWidget(parent),
      projectId_(std::move(projectId)),
      bloc_(std::move(bloc)),
      onNavigate_(std::move(onNavigate)),
      theme_(theme) {
  setObjectName(QStringLiteral("graphDetailPanel"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  showState(bloc_->state());
  states_ = bloc_->stream().listen([this](const GraphState& state) { showState(state); });
}

// Members are destroyed in reverse order of declaration, so states_ goes before bloc_. The child
// widgets go last, in the base class's destructor.
GraphDetailPanel::~GraphDetailPanel() = default;

// Labels named "icon" are skipped because they hold a symbol and not words. Connection rows are
// push buttons, so their names aren't included, and a long title appears here in its shortened
// form.
QStringList GraphDetailPanel::texts() const {
  QStringList out;
  if (!view_) return out;
  for (QLabel* label : view_->findChildren<QLabel*>()) {
    if (!label->text().isEmpty() && label->objectName() != QLatin1String("icon")) out << label->text();
  }
  return out;
}

QStringList GraphDetailPanel::chips() const {
  QStringList out;
  if (!view_) return out;
  for (ChoiceChip* chip : view_->findChildren<ChoiceChip*>()) out << chip->text();
  return out;
}

// Without a GraphLoaded state both the selection and the graph count as absent. The comparison
// with the values shown last avoids a rebuild, which would also throw away the scroll position.
void GraphDetailPanel::showState(const GraphState& state) {
  const auto* loaded = std::get_if<GraphLoaded>(&state);
  const std::optional<std::string> selected = loaded ? loaded->selectedNodeId : std::nullopt;
  const GraphPtr graph = loaded ? loaded->fullGraph : nullptr;
  // Filters and focus leave the details as they are.
  if (shown_ && selected == shownNode_ && graph == shownGraph_ && (loaded != nullptr) == (view_ != nullptr)) return;
  shown_ = true;
  shownNode_ = selected;
  shownGraph_ = graph;
  // Deleting the view deletes every widget inside it and takes it out of column_. The two button
  // pointers would then dangle, so they are cleared before any of the early returns below.
  delete view_;
  view_ = nullptr;
  focus_ = open_ = nullptr;
  // With view_ left null, texts() and chips() return empty lists.
  if (!loaded) return;
  const ColorScheme scheme = projects::schemeOf(theme_);
  view_ = new QWidget(this);
  column_->addWidget(view_);
  auto* column = new QVBoxLayout(view_);
  column->setContentsMargins(12, 12, 12, 12);
  // The equal stretches above and below keep the hint in the middle of the panel's height.
  if (!selected) {
    column->addStretch(1);
    auto* icon = formIconLabel(QStringLiteral("touch_app"), 32, view_);
    icon->setObjectName(QStringLiteral("icon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* hint = new QLabel(QStringLiteral("Select a node to see details"), view_);
    projects::styleLabel(hint, theme_.textTheme.bodyMedium, scheme.onSurfaceVariant);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return;
  }
  const auto& nodes = graph->nodes();
  const auto found = std::find_if(nodes.begin(), nodes.end(), [&](const GraphNode& n) { return n.id == *selected; });
  // A selected id that isn't in the full graph leaves a blank view without buttons. The view
  // itself still exists, so the same state arriving again doesn't trigger a rebuild.
  if (found == nodes.end()) return;
  const GraphNode node = *found;

  auto* header = new QHBoxLayout;
  header->addWidget(new ColourDot(QColor::fromRgba(node.color), view_));
  auto* titles = new QVBoxLayout;
  auto* title = new QLabel(view_);
  // Labels are user text; without this, QLabel could take one that looks like markup for rich
  // text.
  title->setTextFormat(Qt::PlainText);
  projects::styleLabel(title, theme_.textTheme.titleSmall, scheme.onSurface);
  // Measured with the title's own font, so this has to come after styleLabel. Text wider than 190
  // pixels is cut and ends in an ellipsis.
  title->setText(QFontMetrics(title->font()).elidedText(QString::fromStdString(node.label), Qt::ElideRight, 190));
  auto* kind = new QLabel(QString::fromUtf8(displayName(node.type)), view_);
  projects::styleLabel(kind, theme_.textTheme.bodySmall, scheme.onSurfaceVariant);
  titles->addWidget(title);
  titles->addWidget(kind);
  header->addLayout(titles, 1);
  auto* close = new IconButton(QStringLiteral("close"), false, QStringLiteral("Close detail panel"), theme_, view_);
  close->setObjectName(QStringLiteral("graphDetailClose"));
  connect(close, &QAbstractButton::clicked, this, [this] { bloc_->add(ClearSelection()); });
  header->addWidget(close);
  column->addLayout(header);
  // Reads view_ at the time of the call, so each line belongs to the view being built now.
  auto divider = [this] {
    auto* line = new QFrame(view_);
    line->setFrameShape(QFrame::HLine);
    return line;
  };
  column->addWidget(divider());

  // Groups in the order their kinds first occur; a node joined twice is listed twice.
  std::vector<std::pair<GraphEdgeType, std::vector<const GraphNode*>>> groups;
  // Counts listed connections and not distinct nodes: two links to the same node add 2.
  int count = 0;
  for (const GraphEdge& edge : graph->edgesOf(node.id)) {
    // Takes the end that isn't this node. For an edge A to B, the panel of B lists A and the panel
    // of A lists B. An edge from a node to itself lists the node itself.
    const std::string& other = edge.sourceId == node.id ? edge.targetId : edge.sourceId;
    const auto end = std::find_if(nodes.begin(), nodes.end(), [&](const GraphNode& n) { return n.id == other; });
    // An edge whose other end isn't among the nodes is neither listed nor counted.
    if (end == nodes.end()) continue;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == edge.type; });
    // Appending may move the vector's storage, so the iterator is taken afresh from insert.
    if (group == groups.end()) group = groups.insert(groups.end(), {edge.type, {}});
    // Points into the graph's node list and not to a copy. These pointers are used only while this
    // call builds the rows.
    group->second.push_back(&*end);
    ++count;
  }
  auto* scroll = new QScrollArea(view_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  if (count == 0) {
    auto* none = new QLabel(QStringLiteral("No connections visible."), body);
    projects::styleLabel(none, theme_.textTheme.bodySmall, scheme.onSurface, 500);
    auto* why = new QLabel(
        QStringLiteral("This entity may be isolated, or connections may be hidden by your current filters."), body);
    why->setWordWrap(true);
    projects::styleLabel(why, theme_.textTheme.bodySmall, scheme.onSurfaceVariant);
    bodyColumn->addWidget(none);
    bodyColumn->addWidget(why);
  } else {
    auto* total = new QLabel(QStringLiteral("Connections (%1)").arg(count), body);
    projects::styleLabel(total, theme_.textTheme.titleSmall, scheme.onSurface);
    bodyColumn->addWidget(total);
    for (const auto& [type, members] : groups) {
      auto* heading = new QLabel(QString::fromUtf8(connectionHeading(type)), body);
      projects::styleLabel(heading, theme_.textTheme.labelSmall, scheme.onSurfaceVariant, 600);
      bodyColumn->addWidget(heading);
      for (const GraphNode* member : members) {
        auto* row = new QPushButton(formIcon(QString::fromUtf8(typeIcon(member->type)), QColor::fromRgba(member->color), 16),
                                    QString::fromStdString(member->label), body);
        row->setFlat(true);
        row->setObjectName(QStringLiteral("graphConnectionRow"));
        row->setStyleSheet(QStringLiteral("text-align: left; font-size: 13px;"));
        // Captures a copy of the id, since the click comes long after the pointers in groups have
        // gone. The bloc then reports the neighbour as selected, and the panel rebuilds for it.
        connect(row, &QPushButton::clicked, this, [this, id = member->id] { bloc_->add(SelectNode(id)); });
        bodyColumn->addWidget(row);
      }
    }
  }
  bodyColumn->addWidget(divider());
  const QStringList chipTexts = metadataChips(node);
  if (!chipTexts.isEmpty()) {
    auto* chips = new QWidget(body);
    auto* flow = new FlowLayout(chips, 6, 6);
    for (const QString& text : chipTexts) {
      auto* chip = new ChoiceChip(text, {}, chips);
      // The chips only display values, so they are disabled and can't be clicked.
      chip->setEnabled(false);
      flow->addWidget(chip);
    }
    bodyColumn->addWidget(chips);
  }
  bodyColumn->addStretch(1);
  // The body had no parent until here; the scroll area now owns it and deletes it along with the
  // view.
  scroll->setWidget(body);
  // The stretch gives the scroll area all the spare height, so the header and the buttons stay in
  // place while the connections scroll.
  column->addWidget(scroll, 1);
  column->addWidget(divider());

  // The buttons wrap on a narrow panel ("Open Organization" is long).
  auto* actionRow = new QWidget(view_);
  auto* actions = new FlowLayout(actionRow, 8, 8);
  focus_ = projects::dialogButton(QStringLiteral("Focus"), projects::ButtonLook::filled, theme_, actionRow, "center_focus_strong");
  // Focus starts at depth 2, the argument that the filter panel's depth slider later replaces.
  connect(focus_, &QPushButton::clicked, this, [this, id = node.id] { bloc_->add(FocusNode(id, 2)); });
  actions->addWidget(focus_);
  if (opensOwnScreen(node.type)) {
    open_ = projects::dialogButton(QStringLiteral("Open ") + QString::fromUtf8(displayName(node.type)),
                                   projects::ButtonLook::text, theme_, actionRow, "open_in_new");
    // Type and id are copied because node is local to this call.
    connect(open_, &QPushButton::clicked, this, [this, type = node.type, id = node.id] {
      if (onNavigate_) onNavigate_(type, id);
    });
    actions->addWidget(open_);
  }
  column->addWidget(actionRow);
}

}  // namespace tellwick::graph_view
