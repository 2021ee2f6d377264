/*
 * Builds the story structure browser and turns clicks in it into events on a TemplateBloc. The
 * constructor subscribes to the bloc's stream and asks for the applied template; onState() then
 * switches a stacked layout between loading, error and browser pages. rebuildBrowser() makes the
 * cards and, in the wide layout, the preview from scratch out of category_, selected_ and the
 * bloc's state, and it records the values that later decide whether a rebuild is due. Applying and
 * removing both pass through selectTemplate(), which asks first and sends an event from the
 * question's callback. The outcome comes back as a new state, so the click handlers never mark a
 * template as current themselves.
 */
#include "features/plotting/presentation/screens/template_selector_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/color_style.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/horizontal_scroll_hint.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/modal_layer.h"
#include "features/binder/presentation/binder_item_dialogs.h"
#include "features/plotting/bloc/template_bloc.h"
#include "features/plotting/domain/templates/templates.h"
#include "features/plotting/presentation/widgets/planning_error_view.h"
#include "features/plotting/presentation/widgets/templates/beat_preview.h"
#include "features/plotting/presentation/widgets/templates/template_card.h"
#include "core/widgets/dialog_parts.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::plotting {

namespace {

// TemplateGrid needs the width, height and gap both to lay out cards and to report its height, so
// the two calculations must keep using the same values.
constexpr int kTemplateCellMaxWidth = 400;
constexpr int kTemplateCellHeight = 160;
constexpr int kTemplateCellGap = 12;
constexpr int kTemplateListWidth = 350;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Cards in cells at most 400 wide and exactly 160 high, 12 apart both ways.
class TemplateGrid : public QWidget {
 public:
  explicit TemplateGrid(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  // Reparenting a QWidget hides it, so place() has to show each card again after giving it its
  // position.
  void setCards(std::vector<TemplateCard*> cards) {
    cards_ = std::move(cards);
    for (TemplateCard* card : cards_) card->setParent(this);
    updateGeometry();
    place();
  }
  bool hasHeightForWidth() const override { return true; }
  // Rows are rounded up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows, and 32 + 3 * 160 + 2 * 12
  // = 536 in height. With no cards there are 0 rows, and std::max keeps the gap term from going
  // negative, which leaves just the padding of 32.
  int heightForWidth(int width) const override {
    const int columns = columnsFor(width);
    const int rows = (static_cast<int>(cards_.size()) + columns - 1) / columns;
    return 2 * kPad + rows * kTemplateCellHeight + std::max(0, rows - 1) * kTemplateCellGap;
  }
  QSize sizeHint() const override { return {kTemplateCellMaxWidth, heightForWidth(kTemplateCellMaxWidth)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  static constexpr int kPad = 16;
  // Divides the padded width by one cell plus its gap and rounds up, so cells shrink to fill the
  // row instead of leaving a margin. A width of 900 gives 868 inside, 868 / 412 is about 2.1,
  // hence 3 columns. Both std::max calls keep the result at 1 or more even at width 0, which the
  // divisions by the column count depend on.
  static int columnsFor(int width) {
    const int inner = std::max(1, width - 2 * kPad);
    return std::max(1, static_cast<int>(std::ceil(double(inner) / (kTemplateCellMaxWidth + kTemplateCellGap))));
  }
  void place() {
    const int columns = columnsFor(width());
    const int inner = std::max(1, width() - 2 * kPad);
    // The gaps between columns come off before dividing: with 868 inside and 3 columns a cell is
    // (868 - 24) / 3 = 281 wide. Card 4 then sits in row 1, column 1, at x = 16 + 293 = 309 and y
    // = 16 + 172 = 188.
    const int cell = (inner - (columns - 1) * kTemplateCellGap) / columns;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
      const int row = static_cast<int>(i) / columns;
      const int col = static_cast<int>(i) % columns;
      cards_[i]->setGeometry(kPad + col * (cell + kTemplateCellGap), kPad + row * (kTemplateCellHeight + kTemplateCellGap),
                             cell, kTemplateCellHeight);
      cards_[i]->show();
    }
    // The scroll area resizes its content to the viewport but not below the minimum size. This
    // minimum is what makes a tall grid scroll instead of being cut to the visible height, and it
    // must follow the width because the column count does.
    setMinimumHeight(heightForWidth(width()));
  }
  std::vector<TemplateCard*> cards_;
};

// QScrollArea::setWidget() takes ownership of the content, so callers may create it without a
// parent. With the horizontal bar off, content has to fit the viewport's width, which
// setWidgetResizable() lets it follow.
QScrollArea* verticalScroller(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  return scroll;
}

// The apply text is used only when the structure is not the current one; otherwise the button
// reads "Remove" whatever the caller passed.
QPushButton* structureButton(bool isCurrent, const QString& applyText, const ThemeData& theme, QWidget* parent) {
  return projects::dialogButton(isCurrent ? QStringLiteral("Remove") : applyText,
                                isCurrent ? projects::ButtonLook::text : projects::ButtonLook::filled, theme, parent,
                                isCurrent ? "close" : "check");
}

// The grab bar's own look: a short rounded bar in the middle.
class SheetGrabBar : public QWidget {
 public:
  // The bar only paints itself and sets the cursor. The dragging is done by TemplateDetailSheet,
  // which installs itself as an event filter on it.
  SheetGrabBar(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
    setObjectName(QStringLiteral("sheet-grab-bar"));
    setAccessibleName(QStringLiteral("Drag to resize"));
    setFixedHeight(28);
    setCursor(Qt::SizeVerCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    // A bar 4 high starting at y = 12 lies in the middle of the fixed height of 28, and the x
    // offset keeps its 32 pixels centred at any width.
    painter.drawRoundedRect(QRectF((width() - 32) / 2.0, 12, 32, 4), 2, 2);
  }

 private:
  QColor color_;
};

}  // namespace

// The pointers refer to the catalogue's own entries, and the screen keeps them in selected_ and in
// click handlers, so the catalogue's storage must outlive the screen. A category that matches no
// name yields an empty list.
std::vector<const StoryTemplate*> templatesInCategory(const QString& category) {
  std::vector<const StoryTemplate*> shown;
  if (category == QLatin1String("All")) {
    for (const StoryTemplate& t : allStoryTemplates()) shown.push_back(&t);
    return shown;
  }
  for (const auto& [name, templates] : templatesByCategory()) {
    if (qs(name) == category) return templates;
  }
  return shown;
}

// The names come from the same map that templatesInCategory() searches, so each chip made from
// this list finds its entry there.
QStringList templateCategories() {
  QStringList categories{QStringLiteral("All")};
  for (const auto& [name, templates] : templatesByCategory()) categories << qs(name);
  return categories;
}

// The sheet does not apply or remove anything: its button only emits actionChosen, and the opener
// decides what follows. isCurrent is fixed at construction, so a sheet that is already open does
// not change its button when the bloc's state changes.
TemplateDetailSheet::TemplateDetailSheet(const StoryTemplate& storyTemplate, bool isCurrent, const ThemeData& theme,
                                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("template-detail-sheet"));
  setAccessibleName(qs(storyTemplate.name));
  const ColorScheme& s = theme.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  grab_ = new SheetGrabBar(withOpacity(s.onSurfaceVariant, 0.4), this);
  // Mouse events on the bar reach eventFilter() below before the bar itself, which is how a drag
  // there resizes the whole sheet.
  grab_->installEventFilter(this);
  column->addWidget(grab_);
  auto* header = new QHBoxLayout();
  header->setContentsMargins(24, 4, 24, 12);
  header->setSpacing(16);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  auto* name = new QLabel(qs(storyTemplate.name), this);
  // Plain text keeps a name containing characters such as < from being read as rich text.
  name->setTextFormat(Qt::PlainText);
  name->setWordWrap(true);
  projects::styleLabel(name, theme.textTheme.titleLarge, s.onSurface);
  texts->addWidget(name);
  auto* facts = new QLabel(QString::number(storyTemplate.beats.size()) + QStringLiteral(" beats • ") +
                               qs(storyTemplate.category),
                           this);
  facts->setTextFormat(Qt::PlainText);
  projects::styleLabel(facts, theme.textTheme.bodyMedium, s.onSurfaceVariant);
  texts->addWidget(facts);
  header->addLayout(texts, 1);
  auto* action = structureButton(isCurrent, QStringLiteral("Use This Structure"), theme, this);
  action_ = action;
  header->addWidget(action, 0, Qt::AlignVCenter);
  column->addLayout(header);
  preview_ = new BeatPreview(storyTemplate, theme, this);
  // The preview has the only stretch in the column, so it takes up the height gained or lost while
  // the sheet is dragged.
  column->addWidget(preview_, 1);
  connect(action, &QAbstractButton::clicked, this, &TemplateDetailSheet::actionChosen);
}

// The clamped value is stored even without a layer, but the sheet is only resized once attach()
// has been called. Asking for 0.3 gives 0.5, and asking for 1.0 gives 0.95.
void TemplateDetailSheet::setFraction(double fraction) {
  fraction_ = std::clamp(fraction, kMinFraction, kMaxFraction);
  if (layer_) layer_->setSheetSize(kMaxWidth, fraction_);
}

bool TemplateDetailSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched != grab_) return QWidget::eventFilter(watched, event);
  // The fraction is relative to the layer's height, with the window's as fallback. A height of 0
  // would make the division below meaningless, so such events are left unhandled.
  const int windowHeight = layer_ ? layer_->height() : (window() ? window()->height() : 0);
  if (windowHeight <= 0) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() != Qt::LeftButton) return false;
      // Global coordinates are needed because the bar moves with the sheet's upper edge as the
      // height changes; a position relative to the bar would shift under the pointer during the
      // drag.
      dragFrom_ = press->globalPosition().y();
      dragStartFraction_ = fraction_;
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragFrom_) return false;
      const double dy = static_cast<QMouseEvent*>(event)->globalPosition().y() - *dragFrom_;
      // Moving down makes the sheet smaller: from 0.9 in a height of 800, a pull of 200 down gives
      // 0.9 - 0.25 = 0.65. Each move is measured from the press and not from the last event, so
      // after a pull beyond the limits the sheet meets the pointer again on the way back.
      setFraction(dragStartFraction_ - dy / windowHeight);
      return true;
    }
    case QEvent::MouseButtonRelease:
      dragFrom_.reset();
      return true;
    default: return false;
  }
}

// theme_ is computed from the member services_ and not from the moved parameter. That works
// because services_ is declared before theme_ in the class, and members are initialized in
// declaration order; keep that order in the header.
TemplateSelectorScreen::TemplateSelectorScreen(QString projectId, TemplateSelectorServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)),
      theme_(currentAppTheme(services_.theme)) {
  // The resolved colours have to be in place before any widget is built, since the labels,
  // buttons, cards and previews take theirs from theme_.
  theme_.colorScheme = theme_.colorScheme.resolved();
  setObjectName(QStringLiteral("templateSelectorScreen"));
  setAccessibleName(QStringLiteral("Story Structures"));
  bloc_ = services_.createTemplateBloc();
  // Preselecting the first template gives the wide layout a preview from the start. With an empty
  // catalogue selected_ stays null and the panel shows its prompt instead.
  if (!allStoryTemplates().empty()) selected_ = &allStoryTemplates().front();

  const ColorScheme& s = theme_.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 0, 8, 0);
  auto* title = new QLabel(QStringLiteral("Story Structures"), appBar);
  projects::styleLabel(title, theme_.textTheme.titleLarge, s.onSurface);
  bar->addWidget(title, 1);
  auto* help = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, appBar);
  bar->addWidget(help);
  connect(help, &QAbstractButton::clicked, this,
          [this] { (void)tutorials::showTutorial(this, tutorials::TutorialId::templateSelector); });
  column->addWidget(appBar);

  // The category bar, 48 high.
  auto* chipRow = new QWidget();
  auto* chips = new QHBoxLayout(chipRow);
  chips->setContentsMargins(16, 6, 16, 6);
  chips->setSpacing(8);
  for (const QString& category : templateCategories()) {
    auto* chip = new ChoiceChip(category, QString(), chipRow);
    chip->setSelected(category == category_);
    // The category is captured by value because the loop variable is gone by the time a chip is
    // clicked.
    connect(chip, &QAbstractButton::clicked, this, [this, category] { chooseCategory(category); });
    chips->addWidget(chip);
    chips_.emplace_back(category, chip);
  }
  chips->addStretch(1);
  auto* categoryBar = new HorizontalScrollHint(chipRow, 24, false, std::nullopt, this);
  categoryBar->setFixedHeight(48);
  column->addWidget(categoryBar);

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  loading_ = new QWidget(body);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->addWidget(new LoadingSpinner(s.primary, loading_), 0, Qt::AlignCenter);
  stack_->addWidget(loading_);
  // The error view's action sends the same load event as the constructor, so a repeated load goes
  // through onState() like the first.
  error_ = new PlanningErrorView(48, theme_, [this] { bloc_->add(LoadAppliedTemplatesEvent(projectId_.toStdString())); },
                                 body);
  stack_->addWidget(error_);
  browserHost_ = new QWidget(body);
  auto* hostLayout = new QVBoxLayout(browserHost_);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(browserHost_);
  column->addWidget(body, 1);

  // Listening starts before the load event is added so that no state it causes is missed. The
  // direct call to onState() at the end shows whatever state the bloc already holds, and it must
  // come after the stack and its three pages exist.
  watch_ = bloc_->stream().listen([this](const TemplateState&) { onState(); });
  bloc_->add(LoadAppliedTemplatesEvent(projectId_.toStdString()));
  onState();
}

TemplateSelectorScreen::~TemplateSelectorScreen() {
  // The subscription captures this, so it is cancelled before the bloc closes and before the child
  // widgets are destroyed by the base class.
  watch_.cancel();
  bloc_->close();
}

// An empty result has two meanings: the state is not TemplateLoaded, or it is loaded and no
// structure is applied. Callers treat both as "nothing is current".
std::optional<std::string> TemplateSelectorScreen::currentTemplateId() const {
  if (const auto* loaded = std::get_if<TemplateLoaded>(&bloc_->state())) return loaded->storyTemplateId;
  return std::nullopt;
}

ChoiceChip* TemplateSelectorScreen::categoryChip(const QString& category) const {
  for (const auto& [name, chip] : chips_) {
    if (name == category) return chip;
  }
  return nullptr;
}

QString TemplateSelectorScreen::previewTitle() const { return previewTitle_ ? previewTitle_->text() : QString(); }

QString TemplateSelectorScreen::errorText() const {
  // The error view keeps its last message after the stack moves on, so the visible page is checked
  // first.
  return stack_->currentWidget() == error_ ? error_->message() : QString();
}

void TemplateSelectorScreen::onState() {
  const TemplateState& state = bloc_->state();
  // Error and loading states return early and leave the browser as it was built, so its cards and
  // selection are still there when a loaded state brings the page back.
  if (const auto* error = std::get_if<TemplateError>(&state)) {
    error_->setMessage(qs(error->message));
    stack_->setCurrentWidget(error_);
    showAppSnackBar(this, qs(error->message), SnackBarLevel::error);
    return;
  }
  if (std::holds_alternative<TemplateLoading>(state)) {
    stack_->setCurrentWidget(loading_);
    return;
  }
  // A message appears only when the state names a changed template; a plain load passes silently.
  // No template id means a removal, a missing or zero count means no beats were created, and a
  // count of 15 gives "created 15 beats". The last branch may dereference the count because
  // value_or(0) was at least 1.
  if (const auto* loaded = std::get_if<TemplateLoaded>(&state); loaded && loaded->lastChangedTemplateName) {
    const QString name = qs(*loaded->lastChangedTemplateName);
    QString text;
    if (!loaded->storyTemplateId) {
      text = QStringLiteral("Removed \"") + name + QStringLiteral("\" structure");
    } else if (loaded->scaffoldedCount.value_or(0) < 1) {
      text = QStringLiteral("Applied \"") + name + QStringLiteral("\" (beats already exist)");
    } else {
      text = QStringLiteral("Applied \"") + name + QStringLiteral("\" — created ") +
             QString::number(*loaded->scaffoldedCount) + QStringLiteral(" beats");
    }
    showAppSnackBar(this, text, SnackBarLevel::success);
  }
  // On the first pass both ids can be empty and therefore equal, so builtOnce_ is needed to force
  // the initial build. Later states with the same template leave the widgets, and with them the
  // scroll position, alone.
  stack_->setCurrentWidget(browserHost_);
  // The cards show the current template; rebuild only when it changed.
  if (!builtOnce_ || currentTemplateId() != shownTemplateId_) rebuildBrowser();
}

void TemplateSelectorScreen::chooseCategory(const QString& category) {
  category_ = category;
  for (const auto& [name, chip] : chips_) chip->setSelected(name == category);
  const auto shown = templatesInCategory(category);
  // A selection that belongs to the new category is kept, and "All" keeps any selection. Otherwise
  // the first template shown takes over, so the wide preview does not show a structure missing
  // from the list beside it.
  if (selected_ && category != QLatin1String("All") && qs(selected_->category) != category) {
    selected_ = shown.empty() ? nullptr : shown.front();
  }
  rebuildBrowser();
}

void TemplateSelectorScreen::rebuildBrowser() {
  builtOnce_ = true;
  // The id and the layout used for this build are recorded so that onState(), resizeEvent() and
  // showEvent() can tell whether it is out of date.
  shownTemplateId_ = currentTemplateId();
  wide_ = breakpointOf(this) >= Breakpoint::desktop;
  if (browser_) {
    // A rebuild can start from a click on a card inside this very widget. Deleting it at once
    // would destroy the sender during its own signal, so it is hidden now and deleted when control
    // returns to the event loop.
    browser_->hide();
    browser_->deleteLater();
  }
  // These raw pointers refer to children of the old browser and would dangle after its deletion.
  // The narrow layout sets only cards_ again, so the preview accessors return null there.
  cards_.clear();
  preview_ = nullptr;
  previewButton_ = nullptr;
  previewTitle_ = nullptr;
  browser_ = new QWidget(browserHost_);
  browserHost_->layout()->addWidget(browser_);
  const auto shown = templatesInCategory(category_);
  const auto current = shownTemplateId_;
  // current is captured by reference, so this helper may only be used during the rebuild and must
  // not be captured by a click handler.
  const auto isCurrent = [&current](const StoryTemplate& t) { return current && *current == t.id; };
  const ColorScheme& s = theme_.colorScheme;

  if (!wide_) {
    auto* layout = new QVBoxLayout(browser_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new TemplateGrid(nullptr);
    std::vector<TemplateCard*> made;
    for (const StoryTemplate* t : shown) {
      auto* card = new TemplateCard(*t, isCurrent(*t), theme_, grid);
      connect(card, &QAbstractButton::clicked, this, [this, t] { openDetailSheet(*t); });
      made.push_back(card);
    }
    // Copied before the move on the next line, as the grid keeps its own list for placement.
    cards_ = made;
    grid->setCards(std::move(made));
    layout->addWidget(verticalScroller(grid, browser_));
    return;
  }

  auto* row = new QHBoxLayout(browser_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* list = new QWidget();
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(12, 12, 12, 12);
  listColumn->setSpacing(8);
  for (const StoryTemplate* t : shown) {
    auto* card = new TemplateCard(*t, isCurrent(*t), theme_, list);
    card->setFramed(selected_ == t);
    // Choosing a card only changes the preview; the project is untouched until the panel's button
    // is used. The rebuild moves the frame to the new card and replaces the panel.
    connect(card, &QAbstractButton::clicked, this, [this, t] {
      selected_ = t;
      rebuildBrowser();
    });
    listColumn->addWidget(card);
    cards_.push_back(card);
  }
  // The stretch takes the spare height, so a short list keeps its cards together at the top.
  listColumn->addStretch(1);
  auto* listScroll = verticalScroller(list, browser_);
  listScroll->setFixedWidth(kTemplateListWidth);
  row->addWidget(listScroll);
  auto* divider = new QWidget(browser_);
  divider->setFixedWidth(1);
  divider->setStyleSheet(QStringLiteral("background:%1;").arg(cssColor(s.outlineVariant)));
  row->addWidget(divider);

  auto* panel = new QWidget(browser_);
  auto* panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(0, 0, 0, 0);
  panelColumn->setSpacing(0);
  if (!selected_) {
    panelColumn->addStretch(1);
    auto* book = formIconLabel(QStringLiteral("menu_book"), 64, panel, true);
    book->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(withOpacity(s.onSurfaceVariant, 0.6))));
    panelColumn->addWidget(book, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(QStringLiteral("Select a structure"), panel);
    projects::styleLabel(heading, theme_.textTheme.titleMedium, s.onSurface);
    panelColumn->addWidget(heading, 0, Qt::AlignHCenter);
    auto* hint = new QLabel(QStringLiteral("Choose a story structure to view its beats"), panel);
    projects::styleLabel(hint, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
    panelColumn->addWidget(hint, 0, Qt::AlignHCenter);
    panelColumn->addStretch(1);
  } else {
    const StoryTemplate& t = *selected_;
    auto* header = new QHBoxLayout();
    header->setContentsMargins(24, 20, 24, 12);
    header->setSpacing(16);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(6);
    previewTitle_ = new QLabel(qs(t.name), panel);
    previewTitle_->setTextFormat(Qt::PlainText);
    previewTitle_->setWordWrap(true);
    projects::styleLabel(previewTitle_, theme_.textTheme.titleLarge, s.onSurface);
    texts->addWidget(previewTitle_);
    auto* description = new QLabel(qs(t.description), panel);
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    projects::styleLabel(description, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
    texts->addWidget(description);
    header->addLayout(texts, 1);
    auto* button = structureButton(isCurrent(t), QStringLiteral("Use This Template"), theme_, panel);
    previewButton_ = button;
    // t is a reference to the catalogue entry, so its address stays valid after this function
    // returns. The button keeps acting on the template it was built for and does not look at
    // selected_ again.
    connect(button, &QAbstractButton::clicked, this, [this, tp = &t] { selectTemplate(*tp); });
    header->addWidget(button, 0, Qt::AlignTop);
    panelColumn->addLayout(header);
    preview_ = new BeatPreview(t, theme_, panel);
    panelColumn->addWidget(preview_, 1);
  }
  row->addWidget(panel, 1);
}

void TemplateSelectorScreen::openDetailSheet(const StoryTemplate& storyTemplate) {
  const auto current = currentTemplateId();
  const bool isCurrent = current && *current == storyTemplate.id;
  auto* sheet = new TemplateDetailSheet(storyTemplate, isCurrent, theme_);
  auto* layer = new ModalLayer(this, sheet, ModalLayer::Placement::bottom, theme_);
  // The layer has to be attached before setFraction(), or the opening size would be stored without
  // reaching the layer.
  sheet->attach(layer);
  sheet->setFraction(TemplateDetailSheet::kOpenFraction);
  // sheet_ is a QPointer, so openSheet() returns null by itself once the sheet is deleted.
  sheet_ = sheet;
  const QPointer<TemplateSelectorScreen> self(this);
  connect(sheet, &TemplateDetailSheet::actionChosen, this, [this, self, layer, t = &storyTemplate] {
    // The layer is finished first, so the question opens from the screen and not over the sheet.
    // self is checked afterwards in case the screen was destroyed in the meantime.
    layer->finish();
    if (self) selectTemplate(*t);
  });
}

// The state is read at the time of the click, so it decides between applying and removing, not the
// label a button was built with. The answer arrives later, hence the callbacks capture the project
// id by value and the screen through a QPointer, and do nothing if the screen is gone.
void TemplateSelectorScreen::selectTemplate(const StoryTemplate& storyTemplate) {
  const QString name = qs(storyTemplate.name);
  const std::string projectId = projectId_.toStdString();
  const QPointer<TemplateSelectorScreen> self(this);
  const auto current = currentTemplateId();
  if (current && *current == storyTemplate.id) {
    binder::showBinderQuestion(
        this, QStringLiteral("Remove Structure"),
        QStringLiteral("Remove \"") + name +
            QStringLiteral("\" as your story structure?\n\nThis will not delete any content already created."),
        QStringLiteral("Remove"), true, theme_, [self, projectId, t = &storyTemplate] {
          // A change event without a template id is the removal; the name is passed along in both
          // cases.
          if (self) self->bloc_->add(ChangeStoryTemplateEvent(projectId, std::nullopt, t->name));
        });
    return;
  }
  binder::showBinderQuestion(
      this, QStringLiteral("Use This Structure"),
      QStringLiteral("Apply \"") + name + QStringLiteral("\" to your project?\n\nThis will create ") +
          QString::number(storyTemplate.beats.size()) +
          QStringLiteral(" planning beats organized into act folders in your Manuscript. Beats are structural "
                         "scaffolding and are not included in compiled output by default."),
      QStringLiteral("Use This Structure"), false, theme_, [self, projectId, t = &storyTemplate] {
        if (self) self->bloc_->add(ChangeStoryTemplateEvent(projectId, t->id, t->name));
      });
}

void TemplateSelectorScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Resizing within one layout needs no rebuild, as the grid and the layouts adapt on their own.
  // Only crossing the desktop breakpoint replaces the widgets.
  if (builtOnce_ && (breakpointOf(this) >= Breakpoint::desktop) != wide_) rebuildBrowser();
}

void TemplateSelectorScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first build can happen in the constructor, before the screen has its final size or window,
  // so the breakpoint is checked again on showing.
  if (builtOnce_ && (breakpointOf(this) >= Breakpoint::desktop) != wide_) rebuildBrowser();
  if (shownOnce_) return;
  shownOnce_ = true;
  // The zero timer puts the tutorial off until the show event has been handled, and with this as
  // its context the call is dropped if the screen is destroyed first. shownOnce_ limits it to the
  // first showing.
  QTimer::singleShot(0, this, [this] {
    if (services_.tutorials) {
      (void)tutorials::showTutorialIfNeeded(this, services_.tutorials, tutorials::TutorialId::templateSelector);
    }
  });
}

}  // namespace tellwick::plotting
