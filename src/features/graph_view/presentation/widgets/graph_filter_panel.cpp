/*
 * Edits the graph's filters, its focus depth and the forces of its layout. Controls send their
 * changes to the bloc or the layout cubit, and the states that come back are written into the
 * controls by showGraph and showLayout. Filter changes pass through sendFilters, which merges them
 * into the filters currently in force. The type switches and force sliders are kept in vectors
 * filled in table order, and later lookups rely on that order.
 */
#include "features/graph_view/presentation/widgets/graph_filter_panel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QBoxLayout>
#include <QScrollArea>
#include <QSizePolicy>
#include <QVBoxLayout>

#include <array>
#include <cmath>

#include "core/widgets/form_controls.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"

namespace tellwick::graph_view {

namespace {

struct TypeRow {
  GraphNodeType type;
  const char* label;
  const char* icon;
};
// The order is that of the switches on screen and of types_: entry i here belongs to types_[i].
constexpr std::array<TypeRow, 7> kTypeRows = {{
    {GraphNodeType::document, "Documents", "description"},
    {GraphNodeType::character, "Characters", "person"},
    {GraphNodeType::location, "Locations", "place"},
    {GraphNodeType::tag, "Tags", "label"},
    {GraphNodeType::plotline, "Plotlines", "timeline"},
    {GraphNodeType::timelineEvent, "Timeline Events", "event"},
    {GraphNodeType::organization, "Organizations", "account_balance"},
}};

struct ForceRow {
  ForceParamType type;
  const char* label;
  double min;
  double max;
  const char* tooltip;
};
// The rows must stand in the numeric order of ForceParamType. forces_ is filled in this order but
// indexed by the enum's value, so a swapped row would connect a lookup to the wrong slider.
constexpr std::array<ForceRow, 4> kForceRows = {{
    {ForceParamType::repelStrength, "Repel", 50, 1000, "Push nodes apart"},
    {ForceParamType::linkStrength, "Link", 0.01, 0.5, "Pull connected nodes together"},
    {ForceParamType::centerForce, "Center", 0.001, 0.1, "Pull all nodes toward center"},
    {ForceParamType::linkDistance, "Distance", 50, 500, "Ideal distance between linked nodes"},
}};
// Passed to each force slider as its step count: over Repel's range of 50 to 1000 that makes (1000
// - 50) / 100 = 9.5 a step.
constexpr int kForceSteps = 100;

// Matches the status segments by position. Entry 0 is null and stands for "All", meaning no status
// filter.
const std::array<const char*, 4> kStatusValues = {nullptr, "draft", "revised", "final"};

// Maps a parameter kind to its field, so that showLayout can fill the sliders in one loop.
double forceValue(const ForceParams& p, ForceParamType type) {
  switch (type) {
    case ForceParamType::repelStrength: return p.repelStrength;
    case ForceParamType::linkStrength: return p.linkStrength;
    case ForceParamType::centerForce: return p.centerForce;
    case ForceParamType::linkDistance: return p.linkDistance;
  }
  return 0;
}

// Sets a single field and leaves the others as constructed, so a switch sends only its own change
// for copyWith to merge.
GraphFilters::Changes showChange(GraphNodeType type, bool value) {
  GraphFilters::Changes c;
  switch (type) {
    case GraphNodeType::document: c.showDocuments = value; break;
    case GraphNodeType::character: c.showCharacters = value; break;
    case GraphNodeType::location: c.showLocations = value; break;
    case GraphNodeType::organization: c.showOrganizations = value; break;
    case GraphNodeType::tag: c.showTags = value; break;
    case GraphNodeType::plotline: c.showPlotlines = value; break;
    case GraphNodeType::timelineEvent: c.showTimelineEvents = value; break;
  }
  return c;
}

QFrame* panelDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

}  // namespace

// Pins the content to the viewport's width at each resize: a viewport 280 pixels wide gives
// content of exactly 280. The event isn't consumed; the base class's result is returned, so the
// viewport still handles its resize.
bool GraphFilterPanel::eventFilter(QObject* watched, QEvent* event) {
  if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize)
    content_->setFixedWidth(scroll_->viewport()->width());
  return QWidget::eventFilter(watched, event);
}

GraphFilterPanel::GraphFilterPanel(std::shared_ptr<GraphBloc> bloc, std::shared_ptr<GraphLayoutCubit> layout,
                                   std::function<void()> onResetLayout, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), layout_(std::move(layout)) {
  setObjectName(QStringLiteral("graphFilterPanel"));
  const ColorScheme scheme = projects::schemeOf(theme);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);
  // Created without a parent; setWidget hands its ownership to the scroll area.
  content_ = new QWidget;
  scroll->setWidget(content_);
  // The content takes the viewport's width whatever its parts ask for, so
  // the search field, the status segments and the buttons fit inside it.
  scroll->viewport()->installEventFilter(this);
  scroll_ = scroll;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(6);
  // Never wider than the panel: the scroll area runs vertically only.
  column->setSizeConstraint(QLayout::SetNoConstraint);
  auto heading = [&](const QString& text, QWidget* parentWidget) {
    auto* label = new QLabel(text, parentWidget);
    projects::styleLabel(label, theme.textTheme.titleSmall, scheme.onSurface, 600);
    return label;
  };

  column->addWidget(heading(QStringLiteral("Show"), content_));
  // The switches are created checked only as a starting value; showGraph sets them from the
  // filters before the constructor ends.
  for (const TypeRow& row : kTypeRows) {
    auto* toggle = new SwitchRow(QString::fromUtf8(row.label), {}, QString::fromUtf8(row.icon), true, content_);
    toggle->setObjectName(QStringLiteral("graphShow_") + QString::fromUtf8(enumName(row.type)));
    // The panel's own margins stand around the rows: with the row's too,
    // "Timeline Events" and "Organizations" were cut at the panel's width.
    if (auto* rowLayout = qobject_cast<QBoxLayout*>(toggle->layout())) {
      rowLayout->setContentsMargins(0, 2, 0, 2);
      rowLayout->setSpacing(12);
    }
    // The type is captured by value, because the lambda outlives the loop variable.
    connect(toggle, &SwitchRow::toggled, this, [this, type = row.type](bool on) { sendFilters(showChange(type, on)); });
    types_.push_back(toggle);
    column->addWidget(toggle);
  }

  column->addWidget(panelDivider(content_));
  auto* searchField = new DenseTextField(QStringLiteral("Search"), QStringLiteral("search"), {}, content_);
  search_ = searchField->lineEdit();
  // textEdited fires for typing but not for setText, so filling the field from the state further
  // down doesn't send a filter update.
  connect(search_, &QLineEdit::textEdited, this,
          [this](const QString& text) { sendFilters({.searchQuery = text.toStdString()}); });
  column->addWidget(searchField);
  orphans_ = new SwitchRow(QStringLiteral("Show orphans"), {}, {}, true, content_);
  connect(orphans_, &SwitchRow::toggled, this, [this](bool on) { sendFilters({.showOrphans = on}); });
  column->addWidget(orphans_);
  edgeLabels_ = new SwitchRow(QStringLiteral("Edge Labels"), {}, {}, false, content_);
  // The switch's own value is ignored: the cubit flips its flag, and showLayout sets the switch
  // from the state.
  connect(edgeLabels_, &SwitchRow::toggled, this, [this](bool) { layout_->toggleEdgeLabels(); });
  column->addWidget(edgeLabels_);

  // The divider, heading and segments share one parent, so showGraph can hide them together.
  statusSection_ = new QWidget(content_);
  auto* statusColumn = new QVBoxLayout(statusSection_);
  statusColumn->setContentsMargins(0, 0, 0, 0);
  statusColumn->addWidget(panelDivider(statusSection_));
  statusColumn->addWidget(heading(QStringLiteral("Document Status"), statusSection_));
  status_ = new SegmentedButton({{QStringLiteral("All"), {}}, {QStringLiteral("Draft"), {}},
                                 {QStringLiteral("Revised"), {}}, {QStringLiteral("Final"), {}}},
                                0, statusSection_);
  connect(status_, &SegmentedButton::selectionChanged, this, [this](int index) {
    // The clamp keeps the array access in range, for example when no segment is selected and the
    // index is -1. Index 2 gives "revised"; index 0 gives null and so an empty filter.
    const char* value = kStatusValues[static_cast<std::size_t>(std::clamp(index, 0, 3))];
    sendFilters({.documentStatusFilter = value ? std::optional<std::string>(value) : std::nullopt});
  });
  // As wide as the column: the four segments share it, with room for their words.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  for (int i = 0; i < 4; ++i) {
    QAbstractButton* segment = status_->segment(i);
    // Cuts the side padding from 12 to 2 pixels, which frees 20 pixels a segment and 80 over the
    // four. The replacement depends on the exact text in the segment's style sheet; if that text
    // changes, nothing is replaced and the words have less room.
    segment->setStyleSheet(segment->styleSheet().replace(QStringLiteral("padding:0 12px"), QStringLiteral("padding:0 2px")));
    segment->setFont(projects::homeFont(theme.textTheme.labelMedium));
    // Without a minimum width the segments can shrink along with a narrow panel.
    segment->setMinimumWidth(0);
  }
  statusColumn->addWidget(status_);
  column->addWidget(statusSection_);

  depthSection_ = new QWidget(content_);
  auto* depthColumn = new QVBoxLayout(depthSection_);
  depthColumn->setContentsMargins(0, 0, 0, 0);
  depthColumn->addWidget(panelDivider(depthSection_));
  // A starting text; showGraph puts in the real depth once a graph is loaded.
  depthHeading_ = heading(QStringLiteral("Depth: 2"), depthSection_);
  depthColumn->addWidget(depthHeading_);
  depth_ = new SliderRow({}, 1, 5, 4, [](double v) { return QString::number(std::lround(v)); }, depthSection_);
  // The focused node is read when the slider moves and not when it is built, so the event concerns
  // the node in focus now. Without a loaded graph or a focused node the move is ignored. The value
  // is rounded, so 2.6 asks for depth 3.
  connect(depth_, &SliderRow::valueChanged, this, [this](double v) {
    const auto* loaded = std::get_if<GraphLoaded>(&bloc_->state());
    if (loaded && loaded->focusNodeId) bloc_->add(FocusNode(*loaded->focusNodeId, static_cast<int>(std::lround(v))));
  });
  depthColumn->addWidget(depth_);
  column->addWidget(depthSection_);

  column->addWidget(panelDivider(content_));
  reset_ = projects::dialogButton(QStringLiteral("Reset Layout"), projects::ButtonLook::filled, theme, content_, "refresh");
  connect(reset_, &QPushButton::clicked, this, [onResetLayout] {
    if (onResetLayout) onResetLayout();
  });
  column->addWidget(reset_);

  physicsHeader_ = projects::dialogButton(QStringLiteral("Layout Physics"), projects::ButtonLook::text, theme, content_, "tune");
  // The checked state serves as the open or closed state of the section below.
  physicsHeader_->setCheckable(true);
  column->addWidget(physicsHeader_);
  physics_ = new QWidget(content_);
  auto* physicsColumn = new QVBoxLayout(physics_);
  physicsColumn->setContentsMargins(0, 0, 0, 0);
  for (const ForceRow& row : kForceRows) {
    const QString label = QString::fromUtf8(row.label);
    // The formatter ignores the value and returns the force's name, so the slider's text stays
    // "Repel", for example, and shows no number.
    auto* slider = new SliderRow({}, row.min, row.max, kForceSteps, [label](double) { return label; }, physics_);
    slider->setToolTip(QString::fromUtf8(row.tooltip));
    connect(slider, &SliderRow::valueChanged, this, [this, type = row.type](double v) { layout_->setForceParam(type, v); });
    forces_.push_back(slider);
    physicsColumn->addWidget(slider);
  }
  // Hidden at first, to match the unchecked header; from then on the header's toggled signal sets
  // the visibility.
  physics_->setVisible(false);
  connect(physicsHeader_, &QPushButton::toggled, physics_, &QWidget::setVisible);
  column->addWidget(physics_);
  column->addStretch(1);

  // Both calls need every control to exist already, so they come after the whole column is built.
  showGraph(bloc_->state());
  showLayout(layout_->state());
  // Built again (the sheet reopened), the field shows the search in force.
  if (const auto* loaded = std::get_if<GraphLoaded>(&bloc_->state())) {
    // Done only here and not in showGraph, so states that arrive while the user types don't
    // rewrite the text or move the cursor.
    search_->setText(QString::fromStdString(loaded->filters.searchQuery));
  }
  graphStates_ = bloc_->stream().listen([this](const GraphState& state) { showGraph(state); });
  layoutStates_ = layout_->stream().listen([this](const GraphLayoutState& state) { showLayout(state); });
}

GraphFilterPanel::~GraphFilterPanel() = default;

// Finds the switch through the table's index; a type without a row gives null.
SwitchRow* GraphFilterPanel::typeToggle(GraphNodeType type) const {
  for (std::size_t i = 0; i < kTypeRows.size(); ++i) {
    if (kTypeRows[i].type == type) return types_[i];
  }
  return nullptr;
}

// Uses the enum's value directly as the index, without a range check, so type has to be one of the
// kinds in kForceRows.
SliderRow* GraphFilterPanel::forceSlider(ForceParamType type) const {
  return forces_[static_cast<std::size_t>(type)];
}

// Starts from the filters in the bloc's current state, so a control needs to know only its own
// field. Before a graph is loaded there are no filters to build on, and the change is dropped.
void GraphFilterPanel::sendFilters(const GraphFilters::Changes& changes) {
  const auto* loaded = std::get_if<GraphLoaded>(&bloc_->state());
  if (!loaded) return;
  bloc_->add(UpdateFilters(loaded->filters.copyWith(changes)));
}

// Without a loaded graph the whole content is hidden, and the controls keep their last values
// until the next loaded state.
void GraphFilterPanel::showGraph(const GraphState& state) {
  const auto* loaded = std::get_if<GraphLoaded>(&state);
  content_->setVisible(loaded != nullptr);
  if (!loaded) return;
  const GraphFilters& f = loaded->filters;
  for (std::size_t i = 0; i < kTypeRows.size(); ++i) types_[i]->setChecked(f.shows(kTypeRows[i].type));
  orphans_->setChecked(f.showOrphans);
  // A document status has no use while documents are hidden, so its section goes with them.
  statusSection_->setVisible(f.showDocuments);
  int statusIndex = 0;
  // Starts at 1 because entry 0 is null and can't be compared with a string. "final" selects
  // segment 3; an absent or unknown status leaves 0, the "All" segment.
  for (std::size_t i = 1; i < kStatusValues.size(); ++i) {
    if (f.documentStatusFilter && *f.documentStatusFilter == kStatusValues[i]) statusIndex = static_cast<int>(i);
  }
  status_->setSelectedIndex(statusIndex);
  depthSection_->setVisible(loaded->isLocalGraph);
  depthHeading_->setText(QStringLiteral("Depth: %1").arg(loaded->focusDepth));
  // Set even while the section is hidden, so the slider is right when a local graph brings it into
  // view.
  depth_->setValue(loaded->focusDepth);
}

void GraphFilterPanel::showLayout(const GraphLayoutState& state) {
  edgeLabels_->setChecked(state.showEdgeLabels);
  for (const ForceRow& row : kForceRows) {
    // The clamp keeps a stored value within the slider's range: a repel strength of 1200 puts the
    // slider at 1000.
    forces_[static_cast<std::size_t>(row.type)]->setValue(std::clamp(forceValue(state.forceParams, row.type), row.min, row.max));
  }
}

}  // namespace tellwick::graph_view
