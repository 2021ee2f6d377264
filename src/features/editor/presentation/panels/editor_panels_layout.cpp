/*
 * Keeps a horizontal row in step with a set of inputs: the content widget, then the widget chosen
 * for each open panel. Panel widgets are made on first need and tagged with their slot number
 * through dynamic properties, which the later passes read instead of keeping a separate table.
 * setInputs, setPanelView, setNeighbours and refreshStyleAnalysis end in apply(), which picks one
 * widget per slot, hides the others and hands over to fitPanels(). That pass also runs on resizes
 * and layout requests; it decides which panels share the tabbed slot and how wide the slots are. A
 * close button changes nothing here: it calls the onClose input, and the panel goes when new
 * inputs arrive.
 */
#include "features/editor/presentation/panels/editor_panels_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSize>
#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/elided_label.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

constexpr int kPanelsStrip = 4;
constexpr int kPanelsHeader = 48;
// Holds the EditorPanel value as an int, set by place(). Its presence is what marks a row widget
// as a side panel: the content and the shared slot carry none, so the loops over the row pass them
// by.
constexpr char kPanelsSlotProperty[] = "editorPanelSlot";
// A slot's own width when it was placed (0: the widget's size hint decides).
constexpr char kPanelsWidthProperty[] = "editorPanelWidth";
// A panel of its own width narrowed for want of room: its own minimum and maximum width.
constexpr char kPanelsOwnLimitsProperty[] = "editorPanelOwnLimits";
// The width such a panel was narrowed to; other limits on it since are the panel's own again.
constexpr char kPanelsFittedProperty[] = "editorPanelFitted";

// A side panel's ground: the surface colour, with a left edge in the divider
// colour (`strip` wide).
class PanelsSurface : public QWidget {
 public:
  PanelsSurface(const ThemeData& theme, int strip, QWidget* parent) : QWidget(parent), theme_(theme), strip_(strip) {
    // The margin keeps a layout inside the surface off the strip that paintEvent draws at the left
    // edge.
    setContentsMargins(strip_, 0, 0, 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), theme_.colorScheme.surface);
    // A theme without a divider colour of its own gives an invalid QColor, so the outline variant
    // stands in.
    const QColor divider = theme_.dividerTheme.color.isValid() ? theme_.dividerTheme.color : theme_.colorScheme.outlineVariant;
    p.fillRect(QRect(0, 0, strip_, height()), divider);
  }

 private:
  ThemeData theme_;
  int strip_;
};

// The icon's name is the label's text, and the icon font turns it into the picture. QColor::name()
// yields #rrggbb, so an alpha value in the colour is dropped.
QLabel* panelsIconLabel(const QString& name, bool outlined, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(name, parent);
  label->setFont(fonts::iconFont(outlined, size));
  label->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
  return label;
}

QFrame* panelsDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  return line;
}

// A header row: an optional icon, the title and a close button.
QWidget* panelsHeader(const ThemeData& theme, const QString& icon, const QString& title, int closeSize,
                      std::function<void()> onClose, QWidget* parent) {
  auto* header = new QWidget(parent);
  header->setFixedHeight(kPanelsHeader);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 0, 4, 0);
  if (!icon.isEmpty()) row->addWidget(panelsIconLabel(icon, false, 20, theme.colorScheme.primary, header));
  // Cut with an ellipsis in a narrow panel, the whole title in its tooltip.
  auto* text = new projects::ElidedLabel(title, 1, header);
  text->setObjectName(QStringLiteral("panelTitle"));
  // Without this the title's own minimum could keep the header, and so the panel, from narrowing
  // to its fitted width.
  text->setMinimumWidth(0);
  QFont bold = text->font();
  bold.setBold(true);
  text->setFont(bold);
  row->addWidget(text, 1);
  auto* close = new IconButton(QStringLiteral("close"), false, QStringLiteral("Close"), theme, header);
  close->setObjectName(QStringLiteral("panelClose"));
  close->setIconSize(closeSize);
  // The header is the connection's context, so the callback goes with it. An empty callback leaves
  // a button that does nothing.
  QObject::connect(close, &QAbstractButton::clicked, header, [onClose = std::move(onClose)] {
    if (onClose) onClose();
  });
  row->addWidget(close);
  return header;
}

// apply() treats these panels as closed while the inputs carry no document id, even when their
// shown flag is set.
bool panelsNeedsDocument(EditorPanel panel) {
  return panel == EditorPanel::crossReferences || panel == EditorPanel::bookmarks;
}

}  // namespace

EditorPanelsLayout::EditorPanelsLayout(const ThemeData& theme, EditorNeighbours neighbours, QWidget* parent)
    : QWidget(parent), theme_(theme), neighbours_(std::move(neighbours)) {
  setObjectName(QStringLiteral("editorPanelsLayout"));
  row_ = new QHBoxLayout(this);
  // No margins and no spacing, because fitPanels() reckons with the bare sum of the slot widths
  // and the text column; gaps would come on top of that sum.
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
}

// place() turns a positive result into a fixed width, while 0 leaves the widget its own limits.
// Cross-references come to 4 + 320 = 324, strip included.
int EditorPanelsLayout::panelWidth(EditorPanel panel) {
  switch (panel) {
    case EditorPanel::annotations: return 300;
    case EditorPanel::comments: return 0;
    case EditorPanel::scratchpad: return 300;
    case EditorPanel::crossReferences: return kPanelsStrip + 320;
    case EditorPanel::aiChat: return 0;
    case EditorPanel::styleAnalysis: return kStyleAnalysisWidth;
    case EditorPanel::bookmarks: return 320;
    case EditorPanel::sceneNavigator: return 280;
    case EditorPanel::dialogueStats: return 320;
  }
  return 0;
}

// Names both the placeholder's header and the panel's tab in the shared slot.
QString EditorPanelsLayout::panelTitle(EditorPanel panel) {
  switch (panel) {
    case EditorPanel::annotations: return QStringLiteral("Annotations");
    case EditorPanel::comments: return QStringLiteral("Comments");
    case EditorPanel::scratchpad: return QStringLiteral("Scratchpad");
    case EditorPanel::crossReferences: return QStringLiteral("Cross-References");
    case EditorPanel::aiChat: return QStringLiteral("AI Chat");
    case EditorPanel::styleAnalysis: return QStringLiteral("Style Analysis");
    case EditorPanel::bookmarks: return QStringLiteral("Bookmarks");
    case EditorPanel::sceneNavigator: return QStringLiteral("Scene Navigator");
    case EditorPanel::dialogueStats: return QStringLiteral("Dialogue Statistics");
  }
  return {};
}

// Ownership passes back with the return value: the previous content has no parent any more, so the
// caller must keep or delete it. Setting the same widget again returns null and changes nothing,
// and null content just empties the place.
QWidget* EditorPanelsLayout::setContent(QWidget* content) {
  QWidget* previous = content_;
  if (previous == content) return nullptr;
  if (previous) {
    row_->removeWidget(previous);
    previous->hide();
    previous->setParent(nullptr);
    // Undoes the minimum of 1 given when it was taken in, so that it does not follow the widget to
    // its next parent.
    previous->setMinimumWidth(0);
  }
  content_ = content;
  if (content_) {
    // What its children need never widens the window: the panels narrow and
    // the binder folds to keep the text readable instead.
    content_->setMinimumWidth(1);
    // Index 0 keeps the content left of the panels, and the stretch of 1 gives it the width they
    // leave over.
    row_->insertWidget(0, content_, 1);
    content_->show();
  }
  return previous;
}

// Tags a widget for its slot and puts it in the row, hidden. Several widgets may carry the same
// slot, such as a placeholder and a view; apply() shows at most one of them. A width of 0 or less
// is stored as 0 and means that the widget's own limits count.
void EditorPanelsLayout::place(EditorPanel panel, QWidget* widget, int width) {
  widget->setParent(this);
  widget->setProperty(kPanelsSlotProperty, int(panel));
  widget->setProperty(kPanelsWidthProperty, std::max(0, width));
  if (width > 0) widget->setFixedWidth(width);
  widget->hide();
  insertInRow(widget);
}

// Needs the slot property to be set already. With the content, slot 0 and slot 6 in the row, a
// widget of slot 3 gets index 2, between the two panels.
void EditorPanelsLayout::insertInRow(QWidget* widget) {
  const int panel = widget->property(kPanelsSlotProperty).toInt();
  // After the content and every widget of an earlier slot; the shared slot stays last.
  int index = 0;
  for (int i = 0; i < row_->count(); ++i) {
    QWidget* other = row_->itemAt(i)->widget();
    if (!other || other == stack_) continue;
    const QVariant slot = other->property(kPanelsSlotProperty);
    // A widget without a slot is the content, which stays in front. Equal slots count as earlier,
    // so a second widget of a slot lands behind the first.
    if (!slot.isValid() || slot.toInt() <= panel) index = i + 1;
  }
  row_->insertWidget(index, widget);
}

// Follows the tab order; a panel destroyed while it was held is left out.
std::vector<EditorPanel> EditorPanelsLayout::stackedPanels() const {
  std::vector<EditorPanel> out;
  for (const QPointer<QWidget>& widget : stacked_) {
    if (widget) out.push_back(EditorPanel(widget->property(kPanelsSlotProperty).toInt()));
  }
  return out;
}

// Returns the held panels to the row, hidden, and empties the shared slot, which itself is kept
// for the next use. The caller must show the panels that are still open.
void EditorPanelsLayout::unstack() {
  if (stacked_.empty()) return;
  // Emptied before the tabs go: removing a tab raises currentChanged, whose handler then finds no
  // entry for the index and leaves stackCurrentSlot_ alone. The next stack() can so return to the
  // tab the writer had chosen.
  const std::vector<QPointer<QWidget>> held = std::exchange(stacked_, {});
  for (const QPointer<QWidget>& widget : held) {
    if (!widget) continue;
    // Leaving the stacked layout does not change the parent, so the widget is also taken back from
    // the page area below.
    stackPages_->removeWidget(widget);
    // Shown by the caller once narrowed: a shown panel lays the row out at once.
    widget->setParent(this);
    insertInRow(widget);
  }
  while (stackTabs_->count() > 0) stackTabs_->removeTab(0);
  stack_->hide();
}

// Moves the given panels from the row into the shared slot, one tab and one page each, building
// the slot on first use. The list must not be empty and stacked_ must be, since tab numbers double
// as indexes into stacked_; fitPanels() calls unstack() first for that reason.
void EditorPanelsLayout::stack(const std::vector<QWidget*>& panels) {
  if (!stack_) {
    stack_ = new PanelsSurface(theme_, 1, this);
    stack_->setObjectName(QStringLiteral("panelStack"));
    // The surface's own margin leaves its divider strip.
    auto* column = new QVBoxLayout(stack_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    stackTabs_ = new QTabBar(stack_);
    stackTabs_->setObjectName(QStringLiteral("panelStackTabs"));
    stackTabs_->setElideMode(Qt::ElideRight);
    stackTabs_->setUsesScrollButtons(true);
    stackTabs_->setExpanding(true);
    stackTabs_->setDocumentMode(true);
    column->addWidget(stackTabs_);
    auto* body = new QWidget(stack_);
    stackPages_ = new QStackedLayout(body);
    stackPages_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body, 1);
    // Brings the page in line with the tab and remembers the slot number rather than the tab
    // index, which shifts as panels join or leave. An index without a living panel is ignored.
    connect(stackTabs_, &QTabBar::currentChanged, this, [this](int index) {
      if (index < 0 || index >= int(stacked_.size()) || !stacked_[std::size_t(index)]) return;
      stackPages_->setCurrentWidget(stacked_[std::size_t(index)]);
      stackCurrentSlot_ = stacked_[std::size_t(index)]->property(kPanelsSlotProperty).toInt();
    });
    row_->addWidget(stack_);
  }
  int current = 0;
  // The first tab added becomes current and would signal at once, replacing the remembered slot
  // with the first panel's. While signals are blocked the page and the slot have to be set by hand
  // below.
  const QSignalBlocker quiet(stackTabs_);
  for (QWidget* widget : panels) {
    const auto panel = EditorPanel(widget->property(kPanelsSlotProperty).toInt());
    row_->removeWidget(widget);
    stackPages_->addWidget(widget);
    stacked_.emplace_back(widget);
    const int tab = stackTabs_->addTab(panelTitle(panel));
    stackTabs_->setTabToolTip(tab, panelTitle(panel));
    // With slots 4, 5 and 6 held and slot 5 remembered, tab 1 is chosen. If the remembered panel
    // is not among them, current stays 0 and the first tab opens.
    if (int(panel) == stackCurrentSlot_) current = tab;
  }
  stackTabs_->setCurrentIndex(current);
  stackPages_->setCurrentWidget(stacked_[std::size_t(current)]);
  stackCurrentSlot_ = stacked_[std::size_t(current)]->property(kPanelsSlotProperty).toInt();
  // The shared slot after every panel that has a slot of its own.
  row_->removeWidget(stack_);
  row_->addWidget(stack_);
}

// The replaced view is deleted only once control is back in the event loop; until then it still
// sits in the row, and apply() hides it because it is no longer the one chosen.
void EditorPanelsLayout::setPanelView(EditorPanel panel, QWidget* view) {
  QPointer<QWidget>& slot = views_[std::size_t(panel)];
  if (slot == view) return;
  if (slot) slot->deleteLater();
  slot = view;
  if (view) place(panel, view, panelWidth(panel));
  apply();
}

void EditorPanelsLayout::setNeighbours(EditorNeighbours neighbours) {
  neighbours_ = std::move(neighbours);
  apply();
}

void EditorPanelsLayout::setInputs(EditorPanelsInputs inputs) {
  // Compared before the move below overwrites the old ids.
  const bool moved = inputs.projectId != inputs_.projectId || inputs.documentId != inputs_.documentId;
  inputs_ = std::move(inputs);
  // A kept panel that follows the open document hears of the new one; without a document it only hides.
  if (moved && inputs_.documentId) {
    for (int i = 0; i < kEditorPanelCount; ++i) {
      const auto panel = EditorPanel(i);
      EditorSidePanelSource* source = sourceOf(panel);
      // Only panels already made are told; one made later gets the current ids when it is created.
      // sourceArgs() reads inputs_, so the new inputs must be in place by now.
      if (source && sourced_[std::size_t(i)]) source->updatePanel(sourced_[std::size_t(i)], sourceArgs(panel));
    }
  }
  apply();
}

// apply() asks the style analysis neighbour for its status on every run, so running it again is
// enough.
void EditorPanelsLayout::refreshStyleAnalysis() { apply(); }

// Hides nothing itself. The owner of the inputs has to clear the panel's flag and pass them in
// again.
void EditorPanelsLayout::close(EditorPanel panel) {
  if (inputs_.onClose) inputs_.onClose(panel);
}

QWidget* EditorPanelsLayout::ensurePlaceholder(EditorPanel panel) {
  QPointer<QWidget>& slot = placeholders_[std::size_t(panel)];
  if (slot) return slot;
  // A panel that brings its own width has 0 here, which would leave the placeholder without a
  // fixed size, so it takes 320.
  const int width = panelWidth(panel) > 0 ? panelWidth(panel) : kOwnWidthPlaceholder;
  const int strip = panel == EditorPanel::crossReferences ? kPanelsStrip : 1;
  auto* surface = new PanelsSurface(theme_, strip, this);
  surface->setObjectName(QStringLiteral("panelPlaceholder"));
  auto* column = new QVBoxLayout(surface);
  column->setContentsMargins(strip, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(panelsHeader(theme_, QString(), panelTitle(panel), 20, [this, panel] { close(panel); }, surface));
  column->addWidget(panelsDivider(surface));
  column->addStretch(1);
  place(panel, surface, width);
  slot = surface;
  return surface;
}

// Returns the panel made earlier, or makes it. Null means there is no source or the source gave no
// widget; nothing is stored then, so the next apply() tries again and shows the placeholder
// meanwhile.
QWidget* EditorPanelsLayout::ensureSourcePanel(EditorPanel panel) {
  QPointer<QWidget>& slot = sourced_[std::size_t(panel)];
  if (slot) return slot;
  const auto closer = [this, panel] { close(panel); };
  // Content supplied through the inputs goes before the neighbours' source for this slot, and is
  // wrapped in a surface with the wide strip.
  if (panel == EditorPanel::crossReferences && inputs_.crossReferenceContent) {
    auto* surface = new PanelsSurface(theme_, kPanelsStrip, this);
    surface->setObjectName(QStringLiteral("crossReferencePanel"));
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(kPanelsStrip, 0, 0, 0);
    if (QWidget* inner = inputs_.crossReferenceContent(surface, closer)) column->addWidget(inner);
    place(panel, surface, panelWidth(panel));
    slot = surface;
    return slot;
  }
  EditorSidePanelSource* source = sourceOf(panel);
  if (!source) return nullptr;
  QWidget* view = source->createPanel(this, sourceArgs(panel));
  if (!view) return nullptr;
  // The scratchpad is resized by its own handle.
  place(panel, view, panel == EditorPanel::scratchpad ? 0 : panelWidth(panel));
  slot = view;
  return slot;
}

// The pointer is borrowed from neighbours_. Style analysis falls under the default because apply()
// drives it by its status instead.
EditorSidePanelSource* EditorPanelsLayout::sourceOf(EditorPanel panel) const {
  switch (panel) {
    case EditorPanel::scratchpad: return neighbours_.scratchpad.get();
    case EditorPanel::bookmarks: return neighbours_.bookmarks.get();
    case EditorPanel::crossReferences: return neighbours_.crossReferences.get();
    case EditorPanel::aiChat: return neighbours_.aiChat.get();
    default: return nullptr;
  }
}

EditorSidePanelArgs EditorPanelsLayout::sourceArgs(EditorPanel panel) {
  EditorSidePanelArgs args;
  args.projectId = inputs_.projectId.value_or(std::string());
  args.documentId = inputs_.documentId;
  // Looks up onClose when it runs, so it follows later inputs. The other callbacks are copied as
  // they stand now, and a panel gets newer ones only through updatePanel().
  args.onClose = [this, panel] { close(panel); };
  args.onScratchpadConvert = inputs_.onScratchpadConvert;
  args.projectType = inputs_.projectType;
  args.onOpenInSplitView = inputs_.onOpenInSplitView;
  args.onNavigateToDocument = inputs_.onNavigateToDocument;
  return args;
}

QWidget* EditorPanelsLayout::buildAiNotConfiguredContent(const ThemeData& theme, std::function<void()> close,
                                                         std::function<void()> setUp, QWidget* parent) {
  auto* content = new QWidget(parent);
  content->setObjectName(QStringLiteral("aiNotConfigured"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(panelsHeader(theme, QStringLiteral("smart_toy"), QStringLiteral("AI Chat"), 20, std::move(close),
                                 content));
  column->addWidget(panelsDivider(content));
  // This stretch and the one after the body share the spare height, which centres the message
  // vertically.
  column->addStretch(1);
  auto* body = new QWidget(content);
  auto* centre = new QVBoxLayout(body);
  centre->setContentsMargins(24, 0, 24, 0);
  centre->setSpacing(12);
  auto* icon = panelsIconLabel(QStringLiteral("smart_toy"), true, 48, theme.colorScheme.outline, body);
  icon->setAlignment(Qt::AlignCenter);
  centre->addWidget(icon);
  auto* title = new QLabel(QStringLiteral("AI Not Configured"), body);
  title->setAlignment(Qt::AlignCenter);
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  title->setFont(bold);
  centre->addWidget(title);
  auto* text = new QLabel(
      QStringLiteral("Configure your AI provider to use brainstorming, consistency checking, and more."), body);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  centre->addWidget(text);
  auto* button = new QPushButton(QStringLiteral("Set Up AI Provider"), body);
  button->setObjectName(QStringLiteral("aiSetUpButton"));
  // Tested before the lambda below takes setUp over; after the move its state could not be relied
  // on.
  button->setVisible(bool(setUp));
  QObject::connect(button, &QPushButton::clicked, content, [setUp = std::move(setUp)] {
    if (setUp) setUp();
  });
  centre->addWidget(button, 0, Qt::AlignHCenter);
  column->addWidget(body);
  column->addStretch(1);
  return content;
}

// Kept apart from the AI chat's source panel although both sit in the same slot, so apply() can
// swap between them when the configuration changes.
void EditorPanelsLayout::ensureAiNotConfigured() {
  if (aiNotConfigured_) return;
  auto* surface = new PanelsSurface(theme_, kPanelsStrip, this);
  surface->setObjectName(QStringLiteral("aiNotConfiguredPanel"));
  auto* column = new QVBoxLayout(surface);
  column->setContentsMargins(kPanelsStrip, 0, 0, 0);
  column->setSpacing(0);
  // Opening the settings hands out a callback that may run after this layout is gone, hence the
  // guarded pointer and the check in both lambdas. Both read inputs_ when called and so use the
  // latest callbacks.
  QPointer<EditorPanelsLayout> self(this);
  const auto setUp = [self] {
    if (!self || !self->inputs_.openAiSettings) return;
    self->inputs_.openAiSettings([self] {
      if (self && self->inputs_.onAiConfigurationChanged) self->inputs_.onAiConfigurationChanged();
    });
  };
  column->addWidget(buildAiNotConfiguredContent(theme_, [this] { close(EditorPanel::aiChat); }, setUp, surface));
  // 4 for the strip and 350 for the content, 354 in all.
  place(EditorPanel::aiChat, surface, kPanelsStrip + 350);
  aiNotConfigured_ = surface;
}

// Builds the loading and error panels together, so the one check on styleLoading_ covers both and
// apply() may use styleErrorLabel_ straight after the call. Both are placed hidden in the same
// slot, at the same width.
void EditorPanelsLayout::ensureStylePanels() {
  if (styleLoading_) return;
  auto* loading = new PanelsSurface(theme_, 1, this);
  loading->setObjectName(QStringLiteral("styleAnalysisLoading"));
  auto* loadingColumn = new QVBoxLayout(loading);
  loadingColumn->setContentsMargins(1, 0, 0, 0);
  loadingColumn->setSpacing(0);
  // An analysis may take a minute: the panel says what it is and can be closed meanwhile.
  QWidget* loadingHeader = panelsHeader(theme_, QString(), QStringLiteral("Style Analysis"), 18,
                                        [this] { close(EditorPanel::styleAnalysis); }, loading);
  loadingHeader->setAutoFillBackground(true);
  QPalette loadingPalette = loadingHeader->palette();
  // The header fills its background from the palette's window colour, which sets it off from the
  // surface painted behind it.
  loadingPalette.setColor(QPalette::Window, theme_.colorScheme.surfaceContainerHighest);
  loadingHeader->setPalette(loadingPalette);
  loadingColumn->addWidget(loadingHeader);
  loadingColumn->addWidget(panelsDivider(loading));
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new LoadingSpinner(theme_.colorScheme.primary, loading, 32), 0, Qt::AlignHCenter);
  auto* analysing = new QLabel(QStringLiteral("Analyzing style..."), loading);
  analysing->setAlignment(Qt::AlignCenter);
  loadingColumn->addWidget(analysing);
  loadingColumn->addStretch(1);
  place(EditorPanel::styleAnalysis, loading, kStyleAnalysisWidth);
  styleLoading_ = loading;

  auto* error = new PanelsSurface(theme_, 1, this);
  error->setObjectName(QStringLiteral("styleAnalysisError"));
  auto* errorColumn = new QVBoxLayout(error);
  errorColumn->setContentsMargins(1, 0, 0, 0);
  errorColumn->setSpacing(0);
  QWidget* header = panelsHeader(theme_, QString(), QStringLiteral("Style Analysis"), 18,
                                 [this] { close(EditorPanel::styleAnalysis); }, error);
  header->setAutoFillBackground(true);
  QPalette headerPalette = header->palette();
  headerPalette.setColor(QPalette::Window, theme_.colorScheme.surfaceContainerHighest);
  header->setPalette(headerPalette);
  errorColumn->addWidget(header);
  errorColumn->addWidget(panelsDivider(error));
  errorColumn->addStretch(1);
  styleErrorLabel_ = new QLabel(error);
  // The message comes from the analysis; as plain text, markup characters in it are shown as they
  // are.
  styleErrorLabel_->setTextFormat(Qt::PlainText);
  styleErrorLabel_->setAlignment(Qt::AlignCenter);
  styleErrorLabel_->setWordWrap(true);
  errorColumn->addWidget(styleErrorLabel_);
  errorColumn->addStretch(1);
  place(EditorPanel::styleAnalysis, error, kStyleAnalysisWidth);
  styleError_ = error;
}

// Held panels are looked up first because they are no longer in the row. A panel in the shared
// slot counts as shown even when another tab is in front.
QWidget* EditorPanelsLayout::shownWidget(EditorPanel panel) const {
  for (const QPointer<QWidget>& widget : stacked_) {
    if (widget && widget->property(kPanelsSlotProperty).toInt() == int(panel)) return widget;
  }
  for (int i = 0; i < row_->count(); ++i) {
    QWidget* widget = row_->itemAt(i)->widget();
    // isHidden() rather than !isVisible(): a panel that is meant to show counts even while the
    // window itself is not on screen.
    if (!widget || widget->isHidden()) continue;
    const QVariant slot = widget->property(kPanelsSlotProperty);
    if (slot.isValid() && slot.toInt() == int(panel)) return widget;
  }
  return nullptr;
}

// Two open panels need 480 + 2 * 220 = 920, and without panels the answer is 0. Held panels are
// counted one by one, so at this width fitPanels() would have room to give every panel its own
// slot.
int EditorPanelsLayout::neededWidth() const {
  int panels = 0;
  for (int i = 0; i < row_->count(); ++i) {
    QWidget* widget = row_->itemAt(i)->widget();
    if (widget && !widget->isHidden() && widget->property(kPanelsSlotProperty).isValid()) panels += kMinPanelWidth;
  }
  panels += int(stacked_.size()) * kMinPanelWidth;
  return panels == 0 ? 0 : kReadableTextWidth + panels;
}

void EditorPanelsLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitPanels();
}

bool EditorPanelsLayout::event(QEvent* event) {
  // A panel that sets its own width later (a stored width read, a drag) is fitted again.
  if (event->type() == QEvent::LayoutRequest) fitPanels();
  return QWidget::event(event);
}

// Works in four steps: collect the open panels, decide which share the tabbed slot, work out
// natural widths, then apply widths and show. It relies on apply() having set the visibility of
// the row's widgets, since a hidden panel counts as closed.
void EditorPanelsLayout::fitPanels() {
  if (fitting_) return;
  // Changing limits and moving widgets can bring on resizes and layout requests that lead back
  // here. The rollback clears the flag on the early return too.
  const QScopedValueRollback<bool> once(fitting_, true);
  // The open panels in slot order, the stacked ones among them.
  std::vector<QWidget*> open;
  for (int i = 0; i < row_->count(); ++i) {
    QWidget* widget = row_->itemAt(i)->widget();
    if (widget && !widget->isHidden() && widget->property(kPanelsSlotProperty).isValid()) open.push_back(widget);
  }
  for (const QPointer<QWidget>& widget : stacked_) {
    if (widget) open.push_back(widget);
  }
  // Held panels were appended at the end, so they have to be sorted back among the others before
  // the list is split.
  std::stable_sort(open.begin(), open.end(), [](QWidget* a, QWidget* b) {
    return a->property(kPanelsSlotProperty).toInt() < b->property(kPanelsSlotProperty).toInt();
  });
  // Fixed panel widths can push this widget beyond its parent, so its own width may overstate the
  // space. The smaller of the two values is used.
  const int available = parentWidget() ? std::min(width(), parentWidget()->width() - x()) : width();
  const int room = std::max(0, available - kReadableTextWidth);
  // As many panels keep a slot of their own as fit at their narrowest; the
  // others share the last one.
  const int fits = std::max(1, room / kMinPanelWidth);
  std::vector<QWidget*> wanted;
  // The last slot is the shared one, so fits - 1 panels stay alone. At a width of 1200 the room is
  // 720 and three slots fit: five open panels leave two alone and put three in tabs, while three
  // panels need no sharing.
  if (int(open.size()) > fits) wanted.assign(open.begin() + (fits - 1), open.end());
  std::vector<QWidget*> held;
  for (const QPointer<QWidget>& widget : stacked_) held.push_back(widget);
  // An unchanged set is left alone, which keeps the tabs steady through a resize. A held panel
  // that was destroyed shows up as null in held, so the lists differ and the slot is rebuilt.
  if (wanted != held) {
    unstack();
    if (!wanted.empty()) stack(wanted);
  }
  std::vector<std::pair<QWidget*, int>> shown;
  int total = 0;
  bool stackCounted = false;
  for (QWidget* widget : open) {
    if (std::find(wanted.begin(), wanted.end(), widget) != wanted.end()) {
      // The shared slot enters the sum once, where its first panel stands, however many panels it
      // holds.
      if (stackCounted) continue;
      stackCounted = true;
      int natural = kMinPanelWidth;
      for (QWidget* held : wanted) {
        const int own = held->property(kPanelsWidthProperty).toInt();
        // The slot is as wide as its widest panel asks: widths of 300, 0 and 360 count as 300, 320
        // and 360 and give 360.
        natural = std::max(natural, own > 0 ? own : kOwnWidthPlaceholder);
      }
      shown.emplace_back(stack_, natural);
      total += natural;
      continue;
    }
    const int own = widget->property(kPanelsWidthProperty).toInt();
    const QVariant narrowedTo = widget->property(kPanelsFittedProperty);
    // Limits that differ from the recorded width were set by the panel itself since the last fit.
    // The saved ones are out of date then and must not be restored over them.
    if (narrowedTo.isValid() && (widget->minimumWidth() != narrowedTo.toInt() || widget->maximumWidth() != narrowedTo.toInt())) {
      widget->setProperty(kPanelsOwnLimitsProperty, QVariant());
      widget->setProperty(kPanelsFittedProperty, QVariant());
    }
    const QVariant saved = widget->property(kPanelsOwnLimitsProperty);
    // The saved QSize is a pair of limits, with the minimum in its width and the maximum in its
    // height.
    const int least = saved.isValid() ? saved.toSize().width() : widget->minimumWidth();
    // Never wider than the panel's own most: a size hint of content that scrolls may be wider.
    const int most = saved.isValid() ? saved.toSize().height() : widget->maximumWidth();
    const int natural =
        std::max(kMinPanelWidth, own > 0 ? own : std::min(most, std::max(least, widget->sizeHint().width())));
    shown.emplace_back(widget, natural);
    total += natural;
  }
  if (shown.empty()) return;
  // Fixed widths that do not fit would make the row wider than its parent; the parent says what there is.
  for (const auto& [widget, natural] : shown) {
    // Widths shrink in proportion. With 300, 320 and 360 wanted, 980 in total, and a room of 720,
    // they become 220, 235 and 264.
    const int fitted = total <= room ? natural : std::max(kMinPanelWidth, natural * room / total);
    if (widget == stack_) {
      // Each held panel takes the shared slot's width, its own limits kept for later.
      stack_->setFixedWidth(fitted);
      for (const QPointer<QWidget>& held : stacked_) {
        // Saved only once: on a later pass the current limits are the narrowed ones, and saving
        // those would lose the panel's own. Panels with a placed width need no copy, as that width
        // is stored in their property.
        if (held->property(kPanelsWidthProperty).toInt() <= 0 && !held->property(kPanelsOwnLimitsProperty).isValid()) {
          held->setProperty(kPanelsOwnLimitsProperty, QSize(held->minimumWidth(), held->maximumWidth()));
        }
        if (held->property(kPanelsWidthProperty).toInt() <= 0) held->setProperty(kPanelsFittedProperty, fitted - 1);
        // One pixel less than the slot, for the surface's divider strip.
        held->setFixedWidth(fitted - 1);
      }
      continue;
    }
    if (widget->property(kPanelsWidthProperty).toInt() > 0) {
      widget->setFixedWidth(fitted);
      continue;
    }
    // A panel of its own width keeps its limits until it must narrow, and takes them again after.
    const QVariant saved = widget->property(kPanelsOwnLimitsProperty);
    if (total > room) {
      // Saved on the first narrowing only, for the same reason as in the shared slot.
      if (!saved.isValid()) widget->setProperty(kPanelsOwnLimitsProperty, QSize(widget->minimumWidth(), widget->maximumWidth()));
      widget->setProperty(kPanelsFittedProperty, fitted);
      widget->setFixedWidth(fitted);
    } else if (saved.isValid()) {
      // There is room again, so the panel gets its own limits back and both records are cleared,
      // which lets the next narrowing save afresh.
      widget->setProperty(kPanelsOwnLimitsProperty, QVariant());
      widget->setProperty(kPanelsFittedProperty, QVariant());
      widget->setMinimumWidth(saved.toSize().width());
      widget->setMaximumWidth(saved.toSize().height());
    }
  }
  // Shown once narrowed.
  for (QWidget* widget : open) {
    // Held panels are left out, since the stacked layout shows just the page of the current tab.
    if (std::find(wanted.begin(), wanted.end(), widget) == wanted.end()) widget->show();
  }
  if (stack_) stack_->setVisible(!stacked_.empty());
}

// Settles what every slot shows. Widgets are created on the way but widths are left to the fit at
// the end. Running it again with the same inputs reuses the widgets already made.
void EditorPanelsLayout::apply() {
  std::array<QWidget*, kEditorPanelCount> chosenBySlot{};
  for (int i = 0; i < kEditorPanelCount; ++i) {
    const auto panel = EditorPanel(i);
    bool open = inputs_.isShown(panel);
    if (panelsNeedsDocument(panel) && !inputs_.documentId) open = false;
    QWidget* chosen = nullptr;
    if (open) {
      switch (panel) {
        case EditorPanel::annotations:
        case EditorPanel::comments:
        case EditorPanel::sceneNavigator:
        case EditorPanel::dialogueStats:
          // Only these four slots take their widget from views_. The placeholder stays in the row,
          // hidden, once a view takes over.
          chosen = views_[std::size_t(i)] ? views_[std::size_t(i)].data() : ensurePlaceholder(panel);
          break;
        case EditorPanel::scratchpad:
        case EditorPanel::bookmarks:
        case EditorPanel::crossReferences:
          chosen = ensureSourcePanel(panel);
          if (!chosen) chosen = ensurePlaceholder(panel);
          break;
        case EditorPanel::aiChat:
          if (inputs_.aiConfigured) {
            chosen = ensureSourcePanel(panel);
            if (!chosen) chosen = ensurePlaceholder(panel);
          } else {
            ensureAiNotConfigured();
            chosen = aiNotConfigured_;
            // Without a way to the AI settings the button would do nothing, so it is left out.
            if (QWidget* setUp = aiNotConfigured_->findChild<QWidget*>(QStringLiteral("aiSetUpButton"))) {
              // Set on every run because the panel is kept while the inputs change. The callback
              // it was built with is never empty, so the button could not tell by itself.
              setUp->setVisible(bool(inputs_.openAiSettings));
            }
          }
          break;
        case EditorPanel::styleAnalysis: {
          if (!neighbours_.styleAnalysis) {
            chosen = ensurePlaceholder(panel);
            break;
          }
          const StyleAnalysisStatus status = neighbours_.styleAnalysis->status();
          // A new analysis brings a new report; the old one's panel goes.
          if (status != StyleAnalysisStatus::loaded && styleReport_) {
            // Deletion waits for the event loop, so the report is hidden now. Clearing the pointer
            // makes the next finished analysis create a new one.
            styleReport_->hide();
            styleReport_->deleteLater();
            styleReport_ = nullptr;
          }
          if (status == StyleAnalysisStatus::loading) {
            ensureStylePanels();
            chosen = styleLoading_;
          } else if (status == StyleAnalysisStatus::error || status == StyleAnalysisStatus::notConfigured) {
            ensureStylePanels();
            const std::optional<QString> message = neighbours_.styleAnalysis->errorMessage();
            // A missing or empty message still leaves a readable line in the panel.
            styleErrorLabel_->setText(message && !message->isEmpty() ? *message : QStringLiteral("Unknown error"));
            chosen = styleError_;
          } else {
            if (!styleReport_) {
              // The report is made once and keeps its own width, as 0 is passed to place(). If
              // none is created, the slot shows nothing and the next run tries again.
              if (QWidget* report = neighbours_.styleAnalysis->createReportPanel(
                      this, [this] { close(EditorPanel::styleAnalysis); })) {
                place(panel, report, 0);
                styleReport_ = report;
              }
            }
            chosen = styleReport_;
          }
          break;
        }
      }
    }
    chosenBySlot[std::size_t(i)] = chosen;
    for (int j = 0; j < row_->count(); ++j) {
      QWidget* widget = row_->itemAt(j)->widget();
      if (!widget) continue;
      const QVariant slot = widget->property(kPanelsSlotProperty);
      // Compares by slot, so a placeholder, view or status panel of the same slot is hidden when
      // another one is chosen. With nothing chosen, the whole slot goes.
      if (slot.isValid() && slot.toInt() == i) widget->setVisible(widget == chosen);
    }
  }
  // A stacked panel no longer open (or replaced) breaks the stack up; the fit makes it again.
  const bool stale = std::any_of(stacked_.begin(), stacked_.end(), [&](const QPointer<QWidget>& held) {
    // Held panels are outside the row, so the loop above did not reach them. A held panel stays
    // valid only while it is the very widget chosen for its slot.
    return !held || chosenBySlot[std::size_t(held->property(kPanelsSlotProperty).toInt())] != held;
  });
  if (stale) {
    {
      // Blocks fitting while the panels move back, since their visibility is settled only in the
      // loop that follows.
      const QScopedValueRollback<bool> once(fitting_, true);
      unstack();
    }
    for (int j = 0; j < row_->count(); ++j) {
      QWidget* widget = row_->itemAt(j)->widget();
      const QVariant slot = widget ? widget->property(kPanelsSlotProperty) : QVariant();
      // The panels just returned to the row are hidden at this point; this shows the ones still
      // chosen, so that the fit counts them as open.
      if (slot.isValid()) widget->setVisible(widget == chosenBySlot[std::size_t(slot.toInt())]);
    }
  }
  fitPanels();
}

}  // namespace tellwick::editor
