/*
 * Builds the body of the design workspace around one set of theme controls and moves them between
 * page layouts as the width changes. A spinner page fills the stack until the cubit reports a
 * loaded state; showLoaded then makes the palettes, the style panel and a page per layout, and
 * arrange puts the shared widgets into the slots of the page to show. Resizes go through arrange
 * too, which does nothing while the layout stays the same. The style panel listens to the same
 * cubit for its title and chips, and hands that cubit on to its section panels.
 */
#include "features/workspace/presentation/widgets/design_panel.h"

#include <QDialog>
#include <algorithm>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/errors/error_sanitizer.h"
#include "core/theme/text_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "features/workspace/presentation/widgets/margins_panel.h"
#include "features/workspace/presentation/widgets/page_layout_panel.h"
#include "features/workspace/presentation/widgets/running_content_panel.h"
#include "features/workspace/presentation/widgets/theme_palette.h"
#include "features/workspace/presentation/widgets/typography_panel.h"
#include "features/workspace/presentation/widgets/visual_theme_panel.h"

namespace tellwick::workspace {

namespace {

// A line one pixel thick, painted as a plain background. Its length is left open, so the layout
// that holds it stretches it along the other direction.
QFrame* divider(Qt::Orientation orientation, const ThemeData& theme, QWidget* parent) {
  auto* line = new QFrame(parent);
  if (orientation == Qt::Vertical) {
    line->setFixedWidth(1);
  } else {
    line->setFixedHeight(1);
  }
  line->setStyleSheet(QStringLiteral("background:%1;").arg(theme.colorScheme.outlineVariant.name()));
  return line;
}

// Gives the holder a layout without margins or gaps and returns it, so that a widget can be added,
// or moved in from another slot, later on. The holder owns the layout and must not have one
// already, since Qt refuses a second.
QVBoxLayout* slotIn(QWidget* holder) {
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}

QWidget* spinnerPage(const ThemeData& theme, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* centre = new QVBoxLayout(page);
  centre->addWidget(new LoadingSpinner(theme.colorScheme.primary, page, 24), 0, Qt::AlignCenter);
  return page;
}

// Starts hidden and unconnected: setPreviewDialogContent shows it and wires its click once there
// is a viewer for the dialog. The tablet and mobile pages each get a button of their own, as the
// buttons do not move between pages the way the style panel does.
QAbstractButton* makePreviewButton(const ThemeData& theme, QWidget* parent) {
  auto* button = new QPushButton(formIcon(QStringLiteral("menu_book"), theme.colorScheme.primary, 18),
                                 QStringLiteral("Preview"), parent);
  button->setObjectName(QStringLiteral("previewButton"));
  button->setAccessibleName(QStringLiteral("Show preview"));
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(40);
  button->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %2;border-radius:20px;margin:8px 16px;"
                                       "padding:0 16px;background:transparent;}")
                            .arg(theme.colorScheme.primary.name(), theme.colorScheme.outline.name()));
  button->hide();
  return button;
}

}  // namespace

// ---- StylePropertiesPanel ----

StylePropertiesPanel::StylePropertiesPanel(DesignThemeCubit& cubit, const ThemeData& theme, QWidget* parent,
                                           ThemeImageServices images)
    : QWidget(parent), cubit_(cubit), look_(theme) {
  setAccessibleName(QStringLiteral("Style properties"));
  auto* outer = slotIn(this);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the content grow with the viewport; without it the sections would keep the width of their
  // own size hint however wide the panel is.
  scroll->setWidgetResizable(true);
  // Narrower than its rows (the desktop row gives it two fifths of what the
  // palette leaves), the panel scrolls sideways so no control is cut off.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  outer->addWidget(scroll);
  auto* content = new QWidget(scroll);
  auto* column = new QVBoxLayout(content);
  // The end stays clear of the window's bottom edge.
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(4);

  title_ = new QLabel(content);
  // The name can be what a user typed into the save dialog, so plain text keeps characters such as
  // < from being read as markup.
  title_->setTextFormat(Qt::PlainText);
  QFont titleFont = toFont(theme.textTheme.titleLarge);
  titleFont.setWeight(QFont::Bold);
  title_->setFont(titleFont);
  title_->setWordWrap(true);
  column->addWidget(title_);

  chips_ = new QWidget(content);
  auto* chipRow = new QHBoxLayout(chips_);
  chipRow->setContentsMargins(0, 4, 0, 4);
  chipRow->setSpacing(8);
  reset_ = new ChoiceChip(QStringLiteral("Reset"), QStringLiteral("undo"), chips_);
  save_ = new ChoiceChip(QStringLiteral("Save as Custom"), QStringLiteral("save"), chips_);
  chipRow->addWidget(reset_);
  chipRow->addWidget(save_);
  chipRow->addStretch(1);
  column->addWidget(chips_);
  connect(reset_, &QAbstractButton::clicked, this, [this] { cubit_.resetToDefault(); });
  connect(save_, &QAbstractButton::clicked, this, &StylePropertiesPanel::openSaveDialog);
  // Stands in for the chips while they are hidden, so that the title keeps its distance from the
  // first section. showState shows one or the other.
  gap_ = new QWidget(content);
  gap_->setFixedHeight(8);
  column->addWidget(gap_);

  // Made without a parent because each panel is handed to its tile as the body in the loop below.
  // A panel added here needs a row in the table too, or it would have neither a place nor an
  // owner.
  typography_ = new TypographyPanel(cubit, nullptr);
  running_ = new RunningContentPanel(cubit, nullptr);
  chapters_ = new ChapterHeadingPanel(cubit, images, nullptr);
  ornaments_ = new OrnamentPanel(cubit, images, nullptr);
  margins_ = new MarginsPanel(cubit, nullptr);
  pageLayout_ = new PageLayoutPanel(cubit, nullptr);
  visualTheme_ = new VisualThemePanel(cubit, nullptr);
  // The rows stand in display order, which differs from the order of creation above. Typography is
  // the one section that starts open.
  const struct {
    const char* title;
    const char* icon;
    QWidget* body;
    bool open;
  } sections[] = {
      {"Page Layout", "portrait", pageLayout_, false},
      {"Typography", "text_fields", typography_, true},
      {"Visual Theme", "palette", visualTheme_, false},
      {"Margins", "margin", margins_, false},
      {"Chapter Headings", "title", chapters_, false},
      {"Ornaments", "auto_awesome", ornaments_, false},
      {"Running Content", "view_headline", running_, false},
  };
  for (const auto& s : sections) {
    const QString title = QString::fromLatin1(s.title);
    auto* tile = new AutoScrollExpansionTile(
        title, s.body,
        ExpansionTileOptions{.leadingIcon = QString::fromLatin1(s.icon),
                             .initiallyExpanded = s.open,
                             .childPadding = QMargins(16, 8, 16, 16)},
        content);
    // The object name doubles as the key that section() compares and sectionTitles() returns, so
    // it must stay equal to the title and be unique among the rows.
    tile->setObjectName(title);
    tile->setAccessibleName(title + QStringLiteral(" settings section"));
    tile->header()->setAccessibleName(title + QStringLiteral(" settings section"));
    column->addWidget(tile);
    sections_.push_back(tile);
  }
  column->addSpacing(16);
  // Takes up the spare height, so that collapsed sections stay packed at the top.
  column->addStretch(1);
  scroll->setWidget(content);

  // Shows the state at hand before listening, so that the title does not have to wait for the next
  // change.
  showState(cubit.state());
  subscription_ = cubit.stream().listen([this](const DesignThemeState& state) { showState(state); });
}

// Needs the exact title, case included; an unknown one gives null.
AutoScrollExpansionTile* StylePropertiesPanel::section(const QString& title) const {
  for (AutoScrollExpansionTile* tile : sections_) {
    if (tile->objectName() == title) return tile;
  }
  return nullptr;
}

QStringList StylePropertiesPanel::sectionTitles() const {
  QStringList out;
  for (AutoScrollExpansionTile* tile : sections_) out << tile->objectName();
  return out;
}

// Called with the state at hand and then for each one the stream delivers, but touches the widgets
// just when the active theme or its modified flag differs from what is shown. shownOnce_ lets the
// first call through even if the state equals the default values of the shown fields. A theme
// named Classic reads "Classic (modified)" with the chips below it once changed, and plain
// "Classic" with the gap before that.
void StylePropertiesPanel::showState(const DesignThemeState& state) {
  if (shownOnce_ && state.activeTheme == shownTheme_ && state.isModifiedFromPreset == shownModified_) return;
  shownOnce_ = true;
  shownTheme_ = state.activeTheme;
  shownModified_ = state.isModifiedFromPreset;
  title_->setText(state.activeTheme.name + (state.isModifiedFromPreset ? QStringLiteral(" (modified)") : QString()));
  chips_->setVisible(state.isModifiedFromPreset);
  gap_->setVisible(!state.isModifiedFromPreset);
}

// Suggests the active theme's name with a suffix, so Classic becomes "Classic (custom)", and saves
// under whatever the field holds when confirmed. The dialog closes whether or not the save worked;
// a failure is then reported on the panel.
void StylePropertiesPanel::openSaveDialog() {
  auto* dialog = new QDialog;
  dialog->setObjectName(QStringLiteral("saveAsCustomThemeDialog"));
  dialog->setAccessibleName(QStringLiteral("Save as Custom Theme"));
  QVBoxLayout* column = projects::dialogColumn(dialog);
  column->addWidget(projects::dialogTitle(QStringLiteral("Save as Custom Theme"), look_, dialog));
  auto* field = new DenseTextField(QStringLiteral("Theme name"), {}, {}, dialog);
  field->lineEdit()->setText(cubit_.state().activeTheme.name + QStringLiteral(" (custom)"));
  column->addWidget(field);
  QHBoxLayout* actions = projects::dialogActions(column);
  QPushButton* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, look_, dialog);
  QPushButton* save = projects::dialogButton(QStringLiteral("Save"), projects::ButtonLook::filled, look_, dialog);
  actions->addWidget(cancel);
  actions->addWidget(save);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The dialog is made without the panel as its parent, so the lambda holds a guarded pointer,
  // which turns null if the panel is destroyed first.
  QPointer<StylePropertiesPanel> self(this);
  auto finish = [dialog, field, self] {
    const QString name = field->lineEdit()->text().trimmed();
    // A name of blanks only keeps the dialog open.
    if (name.isEmpty() || !self) return;
    const Result<void, PreferenceError> saved = self->cubit_.saveAsCustom(name);
    dialog->accept();
    // The pointer is looked at again because accept() emits signals, and a handler of those may
    // have destroyed the panel.
    if (!saved && self) {
      showAppErrorSnackBar(self, ErrorInfo{ErrorClass::general, QString::fromStdString(saved.error().message)},
                           QStringLiteral("Failed to save theme"));
    }
  };
  connect(save, &QPushButton::clicked, dialog, finish);
  connect(field->lineEdit(), &QLineEdit::returnPressed, dialog, finish);
  applyResponsiveDialogConstraints(dialog, this);
  showInWindowDialog(this, dialog, look_, true);
  // The whole suggestion is selected, so the first key typed replaces it.
  field->lineEdit()->setFocus();
  field->lineEdit()->selectAll();
}

// ---- DesignPanel ----

DesignPanel::Layout DesignPanel::layoutForWidth(double width) {
  // The two widest breakpoints share one layout, so four breakpoints map to three layouts.
  switch (breakpointForWidth(width)) {
    case Breakpoint::wide:
    case Breakpoint::desktop:
      return Layout::desktop;
    case Breakpoint::tablet:
      return Layout::tablet;
    case Breakpoint::mobile:
      break;
  }
  return Layout::mobile;
}

// look_ and images_ are kept as members because showLoaded may run long after the constructor has
// returned and its arguments are gone.
DesignPanel::DesignPanel(DesignThemeCubit& cubit, const ThemeData& theme, QWidget* parent, ThemeImageServices images)
    : QWidget(parent), cubit_(cubit), look_(theme), images_(std::move(images)) {
  auto* outer = slotIn(this);
  stack_ = new QStackedWidget(this);
  outer->addWidget(stack_);
  progress_ = spinnerPage(theme, stack_);
  stack_->addWidget(progress_);
  if (cubit.state().isLoaded) {
    showLoaded();
  } else {
    subscription_ = cubit.stream().listen([this](const DesignThemeState& state) {
      // The stream can deliver more loaded states later, so style_ serves as the sign that the
      // pages are built; a second run would add another set of them to the stack.
      if (state.isLoaded && !style_) showLoaded();
    });
  }
}

// Runs once, from the constructor or on the first loaded state. Resizes before this have no
// effect, as arrange returns while style_ is null, so the method ends by arranging for the current
// width itself.
void DesignPanel::showLoaded() {
  verticalPalette_ = new ThemePalette(cubit_, false, look_, this);
  horizontalPalette_ = new ThemePalette(cubit_, true, look_, this);
  style_ = new StylePropertiesPanel(cubit_, look_, this, images_);

  const char* keys[] = {"desktop", "tablet", "mobile"};
  // The indices follow the Layout enum: desktop 0, tablet 1, mobile 2. arrange casts the enum to
  // index the pages and both slot arrays, so the two orders must change together.
  for (int i = 0; i < 3; ++i) {
    pages_[i] = new QWidget(stack_);
    pages_[i]->setObjectName(QLatin1String(keys[i]));
    stack_->addWidget(pages_[i]);
  }
  // Desktop: palette | preview column | style panel.
  {
    auto* row = new QHBoxLayout(pages_[0]);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* palette = new QWidget(pages_[0]);
    palette->setFixedWidth(220);
    paletteSlots_[0] = slotIn(palette);
    row->addWidget(palette);
    row->addWidget(divider(Qt::Vertical, look_, pages_[0]));
    desktopPreview_ = new QWidget(pages_[0]);
    desktopPreview_->setAccessibleName(QStringLiteral("Sample preview"));
    slotIn(desktopPreview_);
    desktopPreview_->hide();
    row->addWidget(desktopPreview_, 3);
    auto* previewDivider = divider(Qt::Vertical, look_, pages_[0]);
    // No member points to this line; setPreviewColumn finds it by this name.
    previewDivider->setObjectName(QStringLiteral("previewDivider"));
    previewDivider->hide();
    row->addWidget(previewDivider);
    desktopStyleHolder_ = new QWidget(pages_[0]);
    styleSlots_[0] = slotIn(desktopStyleHolder_);
    row->addWidget(desktopStyleHolder_, 2);
  }
  // Tablet: palette | style panel (the preview button comes with the preview).
  {
    auto* row = new QHBoxLayout(pages_[1]);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* palette = new QWidget(pages_[1]);
    palette->setFixedWidth(200);
    paletteSlots_[1] = slotIn(palette);
    row->addWidget(palette);
    row->addWidget(divider(Qt::Vertical, look_, pages_[1]));
    auto* side = new QWidget(pages_[1]);
    auto* sideColumn = slotIn(side);
    previewButtons_[0] = makePreviewButton(look_, side);
    sideColumn->addWidget(previewButtons_[0]);
    sideColumn->addWidget(divider(Qt::Horizontal, look_, side));
    auto* style = new QWidget(side);
    styleSlots_[1] = slotIn(style);
    sideColumn->addWidget(style, 1);
    row->addWidget(side, 1);
  }
  // Mobile: the chip strip above the style panel.
  {
    auto* column = slotIn(pages_[2]);
    auto* palette = new QWidget(pages_[2]);
    paletteSlots_[2] = slotIn(palette);
    column->addWidget(palette);
    column->addWidget(divider(Qt::Horizontal, look_, pages_[2]));
    previewButtons_[1] = makePreviewButton(look_, pages_[2]);
    column->addWidget(previewButtons_[1]);
    column->addWidget(divider(Qt::Horizontal, look_, pages_[2]));
    auto* style = new QWidget(pages_[2]);
    styleSlots_[2] = slotIn(style);
    column->addWidget(style, 1);
  }
  // The chip strip stays on the mobile page for good. The vertical palette serves both desktop and
  // tablet, so placing it is left to arrange.
  paletteSlots_[2]->addWidget(horizontalPalette_);
  // The width may still be a provisional one if the panel has not been laid out yet; resizeEvent
  // then corrects the layout.
  arrange(layoutForWidth(width()));
}

// Call it once the theme is loaded, as there are no buttons to show before that. An empty function
// hides them again.
void DesignPanel::setPreviewDialogContent(std::function<QWidget*()> makeViewer) {
  makeViewer_ = std::move(makeViewer);
  for (QAbstractButton* button : previewButtons_) {
    if (!button) continue;
    // Its divider goes and comes with it.
    button->setVisible(static_cast<bool>(makeViewer_));
    // The unique connection keeps a repeated call from making one click open two dialogs. It works
    // because the slot is a member function; Qt does not support it for lambdas.
    connect(button, &QAbstractButton::clicked, this, &DesignPanel::openPreviewDialog, Qt::UniqueConnection);
  }
}

// Null on desktop, where the preview has a column of its own, and also before the pages are built,
// because layout_ starts as desktop.
QAbstractButton* DesignPanel::previewButton() const {
  if (layout_ == Layout::tablet) return previewButtons_[0];
  if (layout_ == Layout::mobile) return previewButtons_[1];
  return nullptr;
}

void DesignPanel::openPreviewDialog() {
  if (!makeViewer_) return;
  cubit_.requestPreview();
  auto* dialog = new QDialog;
  dialog->setObjectName(QStringLiteral("previewDialog"));
  dialog->setAccessibleName(QStringLiteral("Preview"));
  auto* column = slotIn(dialog);
  column->setContentsMargins(8, 8, 8, 8);
  QWidget* viewer = makeViewer_();
  column->addWidget(viewer);
  dialog->setMaximumSize(400, 700);
  // Leaves 32 free in each direction within fixed bounds: a panel 350 by 600 gives a dialog 318 by
  // 568, one 300 wide gives 280 and one 1000 wide gives 400. The opening size then becomes the
  // minimum, so the dialog can grow up to 400 by 700 but not shrink.
  dialog->resize(std::min(400, std::max(280, width() - 32)), std::min(700, std::max(360, height() - 32)));
  dialog->setMinimumSize(dialog->size());
  previewDialog_ = dialog;
  showInWindowDialog(this, dialog, look_, true);
}

// previewDialog_ clears itself when the dialog is deleted elsewhere, so this frees just a dialog
// that still exists.
DesignPanel::~DesignPanel() {
  // The dialog's viewer reads the workspace's state holders, which go after the panel.
  if (previewDialog_) delete previewDialog_.data();
}

// Takes effect once the pages are built; before that, or with null, it returns and the caller
// still owns the column. Otherwise the layout makes the column a child of the preview slot.
void DesignPanel::setPreviewColumn(QWidget* column) {
  if (!desktopPreview_ || !column) return;
  desktopPreview_->layout()->addWidget(column);
  desktopPreview_->show();
  if (auto* line = pages_[0]->findChild<QFrame*>(QStringLiteral("previewDivider"))) line->show();
}

// The one place where shared widgets change pages. Adding a widget to a layout takes it out of its
// former one and gives it the new holder as parent, so the same object, with its open sections and
// field contents, moves along. arranged_ lets the first call through, since layout_ already says
// desktop before anything has been placed.
void DesignPanel::arrange(Layout layout) {
  if (!style_) return;
  if (arranged_ && layout == layout_) return;
  arranged_ = true;
  layout_ = layout;
  const int index = static_cast<int>(layout);
  // The mobile page has its own palette, so the vertical one is left alone there.
  if (layout != Layout::mobile) paletteSlots_[index]->addWidget(verticalPalette_);
  styleSlots_[index]->addWidget(style_);
  stack_->setCurrentWidget(pages_[index]);
}

QString DesignPanel::currentLayoutKey() const {
  switch (layout_) {
    case Layout::desktop:
      return QStringLiteral("desktop");
    case Layout::tablet:
      return QStringLiteral("tablet");
    case Layout::mobile:
      break;
  }
  return QStringLiteral("mobile");
}

// Null while the spinner is shown, when layout_ does not yet describe a page.
QWidget* DesignPanel::currentLayoutWidget() const { return style_ ? pages_[static_cast<int>(layout_)] : nullptr; }

ThemePalette* DesignPanel::palette() const {
  return layout_ == Layout::mobile ? horizontalPalette_ : verticalPalette_;
}

// Goes by the panel's own width and not the window's, so a narrow panel in a wide window still
// gets a narrow layout.
void DesignPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(layoutForWidth(event->size().width()));
}

}  // namespace tellwick::workspace
