// The widgets of the onboarding screen: its header, step pages and navigation.
#include "features/onboarding/presentation/onboarding_screen.h"
#include "core/widgets/button_icon.h"
#include "core/widgets/form_controls.h"
#include "core/theme/color_style.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QVariantMap>

#include <chrono>

#include "core/router/app_router_extension.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "core/utils/responsive.h"
#include "features/auth/data/auth_service.h"
#include "features/onboarding/bloc/onboarding_cubit.h"
#include "features/onboarding/presentation/onboarding_widgets.h"
#include "features/plotting/domain/templates/templates.h"
#include "core/widgets/painted_illustrations.h"
#include "features/projects/data/templates/document_format_template.h"
#include "features/tutorials/presentation/show_tutorial.h"


namespace tellwick::onboarding {

namespace {

// Labels for the step indicator, in the order in which build() adds the pages: position 0 is
// Welcome and position 3 is Tour. Adding, moving or dropping a page means changing this list too,
// or a label would stand for the wrong step.
const QStringList kStepLabels = {QStringLiteral("Welcome"), QStringLiteral("Project"), QStringLiteral("Import"),
                                 QStringLiteral("Tour")};

// One icon with a title and a line of text, used for the welcome page's rows and the import page's
// list. The strings are read through QLatin1String, so keep them to ASCII: a character stored as
// several UTF-8 bytes would come out as several wrong ones.
struct IconText {
  const char* icon;
  const char* title;
  const char* description;
};

constexpr IconText kWelcomeFeatures[] = {
    {"edit_note", "Write", "Auto-saving editor with focus mode"},
    {"folder_outlined", "Organize", "Chapters, scenes, and notes in a binder"},
    {"grid_on", "Plot", "Beat sheets, document status, and outlines"},
    {"publish_outlined", "Export", "PDF, DOCX, EPUB, or Markdown"},
};

// buildImportPage() puts a divider before each entry but the first, so a format can be added or
// removed here without touching the layout code.
constexpr IconText kImportFormats[] = {
    {"description", "Word (.docx)", "Auto-detects chapters by headings."},
    {"folder_special", "Scrivener (.scriv)", "Imports binder structure and content."},
    {"code", "Markdown (.md)", "Splits by headings into chapters."},
};

// One card of the tour step. The tour shows only what the app does: a
// feature whose screens are not built yet keeps its card here, unshown,
// until the work that builds it sets `built`.
struct TourFeature {
  const char* icon;
  const char* title;
  const char* description;
  // Entries with false are passed over by buildTourPage(), which numbers the cards it shows rather
  // than the entries here, so a hidden one leaves no gap.
  bool built;
};

constexpr TourFeature kTourFeatures[] = {
    {"edit_note", "Rich Text Editor", "Auto-save, focus mode, and split view.", true},
    {"account_tree", "Binder Sidebar", "Organize chapters, scenes, and notes.", true},
    {"grid_on", "Plotting Tools", "Beat sheets, document status, and outlines.", false},
    {"people", "Character Profiles", "Traits, arcs, and relationship maps.", false},
    {"flag", "Writing Goals", "Daily targets and streak tracking.", false},
    {"publish", "Compile & Export", "PDF, DOCX, EPUB with custom formatting.", true},
};

// The grid's icon for a template's icon name.
QString templateGridIcon(const std::string& iconName) {
  // Names are compared exactly, case included: "castle" gives "castle_outlined", while "Castle"
  // would match nothing and fall through to the general icon below.
  static const std::pair<const char*, const char*> kIcons[] = {
      {"note_add", "note_add_outlined"},     {"menu_book", "menu_book_outlined"},
      {"short_text", "short_text"},          {"movie", "movie_outlined"},
      {"theater_comedy", "theater_comedy_outlined"}, {"rss_feed", "rss_feed"},
      {"science", "science_outlined"},       {"format_quote", "format_quote_outlined"},
      {"castle", "castle_outlined"},
  };
  for (const auto& [name, icon] : kIcons) {
    if (iconName == name) return QLatin1String(icon);
  }
  return QStringLiteral("description");
}

// Works on a copy of the widget's palette, so the roles other than these two keep their colours.
// QLabel draws its plain text in WindowText, while input widgets use Text.
void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget->setPalette(palette);
}

// The line is one pixel of filled background, so its colour is the palette's Window role. The
// caller has to set that role, as buildImportPage() does, or the line takes the inherited
// background and hardly shows.
QFrame* dividerLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  return line;
}

}  // namespace

// The pointers to members name a place in the theme, not a value, so the callback looks up font
// and colour in whatever theme it is handed. It holds the bare label pointer and must not run once
// the label is gone.
QLabel* OnboardingScreen::styledLabel(const QString& text, QWidget* parent, TextStyle TextTheme::*textStyle,
                                      QColor ColorScheme::*color, int weight, Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  // Without this QLabel would guess the format, and a text that looks like markup would be
  // rendered instead of shown as typed.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(alignment);
  style([label, textStyle, color, weight](const ThemeData& theme) {
    TextStyle s = theme.textTheme.*textStyle;
    // The style is a copy, so the override stays with this label. A weight of 0 keeps the weight
    // the theme gives; 600 replaces it.
    if (weight > 0) s.fontWeight = weight;
    label->setFont(toFont(s));
    setTextColor(label, theme.colorScheme.*color);
  });
  return label;
}

// The variant does two jobs: it is stored as a property on the button, and it picks the button
// theme whose foreground colours the icon. A value other than "filled" or "outlined" takes the
// text button's colour. With an empty icon name no callback is registered at all.
QPushButton* OnboardingScreen::button(const QString& text, const QString& variant, const QString& icon,
                                      QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setProperty(kButtonVariantProperty, variant);
  b->setCursor(Qt::PointingHandCursor);
  if (!icon.isEmpty()) {
    // The same 18 is used for drawing the icon in the callback below; change them together, or the
    // picture is scaled.
    b->setIconSize(QSize(18, 18));
    style([b, icon, variant](const ThemeData& theme) {
      const ButtonTheme& look = variant == QLatin1String("filled")     ? theme.filledButtonTheme
                                : variant == QLatin1String("outlined") ? theme.outlinedButtonTheme
                                                                        : theme.textButtonTheme;
      setLabelledButtonIcon(b, onboardingIcon(icon, 18, look.foregroundColor), 18);
    });
  }
  return b;
}

QToolButton* OnboardingScreen::helpButton(int iconSize, QWidget* parent) {
  auto* help = new QToolButton(parent);
  // The app bar and the card's header each get a help button with this object name, so a search by
  // name from the screen can match two widgets.
  help->setObjectName(QStringLiteral("onboardingHelp"));
  help->setToolTip(QStringLiteral("Help"));
  help->setAccessibleName(QStringLiteral("Help"));
  help->setAutoRaise(true);
  help->setIconSize(QSize(iconSize, iconSize));
  // Leaves 10 pixels around the icon on each side: the app bar's 24 gives a button of 44, the
  // header's 20 one of 40.
  help->setFixedSize(iconSize + 20, iconSize + 20);
  help->setCursor(Qt::PointingHandCursor);
  style([help, iconSize](const ThemeData& theme) {
    help->setIcon(onboardingIcon(QStringLiteral("help_outline"), iconSize, theme.colorScheme.onSurfaceVariant));
  });
  connect(help, &QToolButton::clicked, this, &OnboardingScreen::openHelp);
  return help;
}

// A template so that it accepts any picture class with a setColor(), whether or not they share a
// base. It hands the same pointer back, so the call can be wrapped around the constructor inside
// addWidget().
template <class Picture>
Picture* OnboardingScreen::illustration(Picture* picture) {
  style([picture](const ThemeData& theme) { picture->setColor(theme.colorScheme.primary); });
  return picture;
}

// The icon is text in an icon font, so the label needs no picture to be redrawn when the colour
// changes; the style sheet sets text and background together. The 24 pixel glyph sits in the
// middle of a 44 pixel square, which leaves about 10 on each side.
QWidget* OnboardingScreen::tintedIcon(const QString& icon, QWidget* parent) {
  auto* square = new QLabel(onboardingIconText(icon), parent);
  square->setFixedSize(44, 44);
  square->setAlignment(Qt::AlignCenter);
  square->setFont(onboardingIconFont(icon, 24));
  style([square](const ThemeData& theme) {
    square->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 12px; }")
                              .arg(cssColor(faded(theme.colorScheme.primary, 0.12)),
                                   cssColor(theme.colorScheme.primary)));
  });
  return square;
}

QWidget* OnboardingScreen::featureRow(const QString& icon, const QString& title, const QString& description,
                                      QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  // Aligned to the top so that the icon stays beside the title when the description wraps onto
  // more lines.
  layout->addWidget(tintedIcon(icon, row), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(styledLabel(title, row, &TextTheme::titleSmall, &ColorScheme::onSurface, 600));
  texts->addWidget(styledLabel(description, row, &TextTheme::bodySmall, &ColorScheme::onSurfaceVariant));
  layout->addLayout(texts, 1);
  return row;
}

// Wraps a finished page. setWidget() makes the scroll area the owner of the content, which is why
// the page builders create their page without a parent. The content must already have its layout
// at that point: Qt does not show a widget whose layout is added later.
QWidget* OnboardingScreen::scrollingPage(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // Not a Tab stop of its own: it would take the focus and show nothing.
  scroll->setFocusPolicy(Qt::NoFocus);
  // The content follows the width of the viewport, so its labels wrap there instead of running on
  // sideways, where the disabled horizontal bar could not reach them.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  // The style sheet below selects the content by this name; renaming one means renaming the other.
  content->setObjectName(QStringLiteral("onboardingPageContent"));
  // The pages sit on the card: the style sheet would paint them in the page colour.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#onboardingPageContent, "
                                       "QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }"));
  scroll->setWidget(content);
  return scroll;
}

// Order matters here. card_ must exist before buildHeader() and buildNavigationBar(), which use it
// as parent, and both Skip buttons must be in skipButtons_ before the loop at the end connects
// them. Each page builder returns a page without a parent, which scrollingPage() takes over.
void OnboardingScreen::build() {
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);

  appBar_ = new QToolBar(this);
  appBar_->setObjectName(QStringLiteral("onboardingAppBar"));
  appBar_->setMovable(false);
  auto* appBarTitle = new QLabel(QStringLiteral("Get Started"), appBar_);
  appBarTitle->setObjectName(QLatin1String(kAppBarTitleObjectName));
  appBar_->addWidget(appBarTitle);
  // An empty widget that takes all the spare width and so pushes the help and Skip buttons to the
  // far end of the bar.
  auto* spacer = new QWidget(appBar_);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  appBar_->addWidget(spacer);
  appBar_->addWidget(helpButton(24, appBar_));
  auto* appBarSkip = button(QStringLiteral("Skip"), QStringLiteral("text"), {}, appBar_);
  appBarSkip->setObjectName(QStringLiteral("onboardingAppBarSkip"));
  appBar_->addWidget(appBarSkip);
  skipButtons_.push_back(appBarSkip);
  frame->addWidget(appBar_);

  // The card is placed by hand (resizeEvent): centred, at most 600 × 720.
  auto* area = new QWidget(this);
  area->setAutoFillBackground(false);
  frame->addWidget(area, 1);
  // No layout places card_ inside the area, so the screen has to watch the area's own events,
  // which do not reach the screen's handlers otherwise.
  area->installEventFilter(this);

  card_ = new QFrame(area);
  card_->setObjectName(QStringLiteral("onboardingCard"));
  auto* column = new QVBoxLayout(card_);
  column->setSpacing(16);

  header_ = buildHeader();
  column->addWidget(header_);

  indicator_ = new OnboardingStepIndicator(kStepLabels, card_);
  style([this](const ThemeData& theme) {
    // Looks whose highest container is the card colour itself would hide
    // the bars still ahead; those get a faint layer of the text colour.
    const ColorScheme& s = theme.colorScheme;
    const QColor later = s.surfaceContainerHighest == theme.cardTheme.color ? faded(s.onSurface, 0.12)
                                                                             : s.surfaceContainerHighest;
    indicator_->setColors({s.primary, later, s.onSurface});
    indicator_->setLabelFont(toFont(theme.textTheme.labelMedium));
  });
  column->addWidget(indicator_);

  pages_ = new OnboardingPageView(card_);
  // The order of these calls gives the pages their numbers, which are compared with step_ below: 0
  // welcome, 1 project, 2 import, 3 tour.
  pages_->addPage(scrollingPage(buildWelcomePage()));
  pages_->addPage(scrollingPage(buildProjectPage()));
  pages_->addPage(scrollingPage(buildImportPage()));
  pages_->addPage(scrollingPage(buildTourPage()));
  connect(pages_, &OnboardingPageView::pageChanged, this, [this](int page) {
    // Passes on only a page that differs from step_, so a report about the step already current
    // does not start goToStep() a second time.
    if (page != step_) goToStep(page);
  });
  column->addWidget(pages_, 1);

  column->addWidget(buildNavigationBar());

  // Both Skip buttons end in finish(true), while Get Started calls finish(false); the argument
  // tells the two ways out apart. A Skip button pushed into the list after this loop would do
  // nothing.
  for (QPushButton* skip : skipButtons_) {
    connect(skip, &QPushButton::clicked, this, [this] { finish(true); });
  }
}

QWidget* OnboardingScreen::buildHeader() {
  auto* header = new QWidget(card_);
  auto* layout = new QHBoxLayout(header);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  QLabel* title =
      styledLabel(QStringLiteral("Get Started"), header, &TextTheme::titleLarge, &ColorScheme::onSurface, 600);
  // styledLabel() turns wrapping on. Beside the stretch a wrapping title could be squeezed onto
  // two lines, so it is turned off again here.
  title->setWordWrap(false);
  layout->addWidget(title, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  layout->addWidget(helpButton(20, header));
  auto* skip = button(QStringLiteral("Skip"), QStringLiteral("text"), {}, header);
  skip->setObjectName(QStringLiteral("onboardingHeaderSkip"));
  layout->addWidget(skip);
  // Only collected here; build() connects it together with the app bar's button.
  skipButtons_.push_back(skip);
  return header;
}

// Creates all three buttons whatever the step, with Back at one end and Next and Get Started side
// by side at the other. The members keep them within reach after the build.
QWidget* OnboardingScreen::buildNavigationBar() {
  auto* bar = new QWidget(card_);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  back_ = button(QStringLiteral("Back"), QStringLiteral("text"), QStringLiteral("arrow_back"), bar);
  back_->setObjectName(QStringLiteral("onboardingBack"));
  next_ = button(QStringLiteral("Next"), QStringLiteral("filled"), QStringLiteral("arrow_forward"), bar);
  next_->setObjectName(QStringLiteral("onboardingNext"));
  next_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the word
  getStarted_ = button(QStringLiteral("Get Started"), QStringLiteral("filled"), QStringLiteral("check"), bar);
  getStarted_->setObjectName(QStringLiteral("onboardingGetStarted"));
  layout->addWidget(back_);
  layout->addStretch(1);
  layout->addWidget(next_);
  layout->addWidget(getStarted_);
  // step_ is read at the moment of the click, not when the button is made: on step 1 Back asks for
  // 0 and Next for 2. No bound is applied here.
  connect(back_, &QPushButton::clicked, this, [this] { goToStep(step_ - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { goToStep(step_ + 1); });
  connect(getStarted_, &QPushButton::clicked, this, [this] { finish(false); });
  return bar;
}

QWidget* OnboardingScreen::buildWelcomePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(12);
  // The picture starts with the colour of theme_ and is given it again by the callback that
  // illustration() registers, which also lets it follow a theme handed in later.
  layout->addWidget(illustration(new projects::ManuscriptIllustration(140, theme_.colorScheme.primary, page)), 0,
                    Qt::AlignHCenter);
  layout->addSpacing(4);
  layout->addWidget(styledLabel(QStringLiteral("Welcome to tellwick"), page, &TextTheme::headlineSmall,
                                &ColorScheme::onSurface, 700, Qt::AlignHCenter));
  layout->addWidget(styledLabel(
      QStringLiteral("Your distraction-free writing companion for novels, screenplays, and manuscripts."), page,
      &TextTheme::bodyLarge, &ColorScheme::onSurfaceVariant, 0, Qt::AlignHCenter));
  layout->addSpacing(12);
  for (const IconText& feature : kWelcomeFeatures) {
    layout->addWidget(featureRow(QLatin1String(feature.icon), QLatin1String(feature.title),
                                 QLatin1String(feature.description), page));
  }
  // Takes the spare height, so on a tall card the rows stay together at the top instead of
  // spreading out.
  layout->addStretch(1);
  return page;
}

// The choices on this page go to members as they are made: a cell calls selectTemplate(), the
// switch setIncludeStarterContent(), and the story box sets storyTemplateId_. Return in the title
// field and the Create button both lead to createProject(). The page must be complete before
// refreshProjectStep() runs at the end.
QWidget* OnboardingScreen::buildProjectPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(12);
  layout->addWidget(illustration(new projects::StyledIconComposition(QStringLiteral("create_new_folder"), 100,
                                                                  theme_.colorScheme.primary, page)),
                    0, Qt::AlignHCenter);
  layout->addWidget(styledLabel(QStringLiteral("Create Your First Project"), page, &TextTheme::headlineSmall,
                                &ColorScheme::onSurface, 700, Qt::AlignHCenter));
  layout->addWidget(
      styledLabel(QStringLiteral("Pick a format and give it a working title. You can change everything later."),
                  page, &TextTheme::bodyLarge, &ColorScheme::onSurfaceVariant, 0, Qt::AlignHCenter));

  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  int index = 0;
  for (const projects::DocumentFormatTemplate& formatTemplate : projects::generalFormatTemplates()) {
    auto* cell = new OnboardingTemplateCell(QString::fromStdString(formatTemplate.id),
                                            templateGridIcon(formatTemplate.icon),
                                            QString::fromStdString(formatTemplate.name),
                                            QString::fromStdString(formatTemplate.description), page);
    // The first highlight comes from selectedTemplateId_. Cells are matched by id, so if that id
    // is not in the list no cell starts out selected.
    cell->setSelected(cell->templateId() == selectedTemplateId_);
    connect(cell, &QAbstractButton::clicked, this, [this, cell] { selectTemplate(cell->templateId()); });
    style([cell](const ThemeData& theme) {
      const ColorScheme& s = theme.colorScheme;
      // The colours go in by position, so their order must follow the cell's colour type. Primary
      // is there twice on purpose: it fills two places.
      cell->setColors({s.surfaceContainerLow, s.primaryContainer, faded(s.onSurface, 0.2), s.primary, s.primary,
                       s.onSurface, s.onSurfaceVariant, s.onPrimaryContainer});
      cell->setFonts(toFont(theme.textTheme.titleSmall), toFont(theme.textTheme.bodySmall));
    });
    // Two columns, filled row by row: index 2 lands in row 1, column 0, and index 3 beside it in
    // column 1.
    grid->addWidget(cell, index / 2, index % 2);
    templateCells_.push_back(cell);
    ++index;
  }
  layout->addLayout(grid);

  starterTile_ = new QWidget(page);
  starterTile_->setCursor(Qt::PointingHandCursor);
  // A plain QWidget has no clicked signal, so the screen watches the events of the whole row
  // through its event filter.
  starterTile_->installEventFilter(this);
  auto* tile = new QHBoxLayout(starterTile_);
  tile->setContentsMargins(4, 4, 4, 4);
  auto* tileTexts = new QVBoxLayout;
  tileTexts->setSpacing(2);
  tileTexts->addWidget(styledLabel(QStringLiteral("Include starter content"), starterTile_, &TextTheme::bodyLarge,
                                   &ColorScheme::onSurface));
  tileTexts->addWidget(
      styledLabel(QStringLiteral("Adds starter folders and sample structure for your selected format."),
                  starterTile_, &TextTheme::bodySmall, &ColorScheme::onSurfaceVariant));
  tile->addLayout(tileTexts, 1);
  starterSwitch_ = new OnboardingSwitch(starterTile_);
  starterSwitch_->setObjectName(QStringLiteral("onboardingStarterSwitch"));
  starterSwitch_->setAccessibleName(QStringLiteral("Include starter content"));
  // Set before toggled is connected below, so the starting value does not run
  // setIncludeStarterContent() while later widgets of this page do not exist yet.
  starterSwitch_->setChecked(includeStarterContent_);
  style([this](const ThemeData& theme) {
    const ColorScheme& s = theme.colorScheme;
    starterSwitch_->setColors({s.primary, s.onPrimary, s.surfaceContainerHighest, s.outline});
  });
  connect(starterSwitch_, &QAbstractButton::toggled, this, &OnboardingScreen::setIncludeStarterContent);
  tile->addWidget(starterSwitch_);
  layout->addWidget(starterTile_);

  // Heading, caption and box share one parent, so the section can be shown or hidden as a whole.
  storySection_ = new QWidget(page);
  auto* story = new QVBoxLayout(storySection_);
  story->setContentsMargins(0, 0, 0, 0);
  story->setSpacing(6);
  story->addWidget(styledLabel(QStringLiteral("Story structure (optional)"), storySection_, &TextTheme::titleSmall,
                               &ColorScheme::onSurface, 600));
  story->addWidget(styledLabel(QStringLiteral("Story structure"), storySection_, &TextTheme::bodySmall,
                               &ColorScheme::onSurfaceVariant));
  storyCombo_ = new FieldComboBox(storySection_);
  storyCombo_->setObjectName(QStringLiteral("onboardingStoryStructure"));
  storyCombo_->setAccessibleName(QStringLiteral("Story structure"));
  // Shown while no row is current. It reads the same as the first row, so the box says None
  // whether that row was picked or nothing was.
  storyCombo_->setPlaceholderText(QStringLiteral("None"));
  storyCombo_->addItem(QStringLiteral("None"), QString());
  for (const plotting::StoryTemplate& storyTemplate : plotting::allStoryTemplates()) {
    storyCombo_->addItem(QString::fromStdString(storyTemplate.name), QString::fromStdString(storyTemplate.id));
  }
  // activated comes only from the user's choice, not from setCurrentIndex(). Code that changes the
  // row itself must therefore update storyTemplateId_ as well. The None row carries an empty id,
  // which is stored as nullopt.
  connect(storyCombo_, &QComboBox::activated, this, [this](int row) {
    const QString id = storyCombo_->itemData(row).toString();
    storyTemplateId_ = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
  });
  story->addWidget(storyCombo_);
  layout->addWidget(storySection_);

  layout->addWidget(styledLabel(QStringLiteral("Project Title"), page, &TextTheme::bodySmall,
                                &ColorScheme::onSurfaceVariant));
  // A real starting text, not a hint, so a project can be created without typing. The placeholder
  // set below appears only once the field has been cleared.
  titleField_ = new QLineEdit(QStringLiteral("My First Project"), page);
  titleField_->setObjectName(QStringLiteral("onboardingTitleField"));
  titleField_->setAccessibleName(QStringLiteral("Project Title"));
  titleField_->setPlaceholderText(QStringLiteral("e.g., My First Novel"));
  // Added with an empty icon because the colour depends on the theme; the callback below draws the
  // real one.
  auto* bookIcon = titleField_->addAction(QIcon(), QLineEdit::LeadingPosition);
  style([bookIcon](const ThemeData& theme) {
    bookIcon->setIcon(onboardingIcon(QStringLiteral("book"), 20, theme.colorScheme.onSurfaceVariant));
  });
  // Return reaches createProject() without going through the button, so a guard against a second
  // run cannot rest on disabling the button alone.
  connect(titleField_, &QLineEdit::returnPressed, this, &OnboardingScreen::createProject);
  layout->addWidget(titleField_);

  createButton_ = button(QStringLiteral("Create Project"), QStringLiteral("filled"), QStringLiteral("add"), page);
  createButton_->setObjectName(QStringLiteral("onboardingCreateProject"));
  connect(createButton_, &QPushButton::clicked, this, &OnboardingScreen::createProject);
  layout->addWidget(createButton_);
  // One turn takes 900 ms at an even pace, so after 225 ms the angle is 90. Since 360 and 0 are
  // the same position the repeat shows no jump. With a loop count of -1 it runs until it is
  // stopped, and nothing here starts it.
  createSpinner_ = new QVariantAnimation(this);
  createSpinner_->setStartValue(0.0);
  createSpinner_->setEndValue(360.0);
  createSpinner_->setDuration(900);
  createSpinner_->setLoopCount(-1);
  connect(createSpinner_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& angle) { setCreateSpinnerFrame(angle.toDouble()); });

  createdCard_ = new QFrame(page);
  createdCard_->setObjectName(QStringLiteral("onboardingCreatedCard"));
  createdCard_->setProperty(kCardProperty, true);
  auto* created = new QHBoxLayout(createdCard_);
  created->setContentsMargins(16, 12, 16, 12);
  created->setSpacing(12);
  auto* check = new QLabel(QStringLiteral("check_circle"), createdCard_);
  check->setFont(onboardingIconFont(QStringLiteral("check_circle"), 24));
  style([check](const ThemeData& theme) { setTextColor(check, theme.colorScheme.primary); });
  created->addWidget(check);
  // Empty for now, as the starter note below is; both are kept in members so that the text can be
  // set later.
  createdText_ = styledLabel(QString(), createdCard_, &TextTheme::bodyMedium, &ColorScheme::onSurface);
  created->addWidget(createdText_, 1);
  // An explicit hide() is remembered, so showing the page does not bring the card up with it.
  createdCard_->hide();
  layout->addWidget(createdCard_);

  starterNote_ = styledLabel(QString(), page, &TextTheme::bodySmall, &ColorScheme::onSurfaceVariant);
  layout->addWidget(starterNote_);
  layout->addStretch(1);

  // Has to come last, after all the widgets of the page have been created.
  refreshProjectStep();
  return page;
}

// A fixed list of formats in one card, then the destination_ area, then a closing line. Only
// destination_ is kept in a member, so the rest of the page stays as built here.
QWidget* OnboardingScreen::buildImportPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(12);
  layout->addWidget(illustration(new projects::BookStackIllustration(110, theme_.colorScheme.primary, page)), 0,
                    Qt::AlignHCenter);
  layout->addWidget(styledLabel(QStringLiteral("Bring Your Work"), page, &TextTheme::headlineSmall,
                                &ColorScheme::onSurface, 700, Qt::AlignHCenter));
  layout->addWidget(styledLabel(
      QStringLiteral("Import an existing manuscript now, or skip and do it later from any project."), page,
      &TextTheme::bodyLarge, &ColorScheme::onSurfaceVariant, 0, Qt::AlignHCenter));
  layout->addWidget(styledLabel(QStringLiteral("Supported formats in the Import Flow"), page,
                                &TextTheme::titleSmall, &ColorScheme::onSurface, 600));

  auto* formats = new QFrame(page);
  formats->setProperty(kCardProperty, true);
  auto* rows = new QVBoxLayout(formats);
  rows->setContentsMargins(16, 8, 16, 8);
  rows->setSpacing(8);
  // Makes the dividers fall between the rows only: three formats get two lines, with none above
  // the first.
  bool first = true;
  for (const IconText& format : kImportFormats) {
    if (!first) {
      QFrame* line = dividerLine(formats);
      // Colours the line through the Window role, the one its filled background is painted with.
      style([line](const ThemeData& theme) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, theme.dividerTheme.color);
        line->setPalette(palette);
      });
      rows->addWidget(line);
    }
    first = false;
    auto* row = new QWidget(formats);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 4, 0, 4);
    rowLayout->setSpacing(16);
    auto* icon = new QLabel(QLatin1String(format.icon), row);
    icon->setFont(onboardingIconFont(QLatin1String(format.icon), 24));
    style([icon](const ThemeData& theme) { setTextColor(icon, theme.colorScheme.primary); });
    rowLayout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledLabel(QLatin1String(format.title), row, &TextTheme::bodyMedium, &ColorScheme::onSurface,
                                 600));
    texts->addWidget(styledLabel(QLatin1String(format.description), row, &TextTheme::bodySmall,
                                 &ColorScheme::onSurfaceVariant));
    rowLayout->addLayout(texts, 1);
    rows->addWidget(row);
  }
  layout->addWidget(formats);

  // An empty holder with a fixed place between the formats and the closing line, so what it
  // contains can be replaced without disturbing the page's own layout.
  destination_ = new QWidget(page);
  auto* destinationLayout = new QVBoxLayout(destination_);
  destinationLayout->setContentsMargins(0, 4, 0, 4);
  destinationLayout->setSpacing(10);
  layout->addWidget(destination_);

  QLabel* closing = styledLabel(
      QStringLiteral("Import preview opens first, so you can confirm structure before bringing content in."), page,
      &TextTheme::bodySmall, &ColorScheme::onSurfaceVariant);
  // styledLabel() has already registered a callback that gives this label a whole new font. The
  // italic is put on top of it, so this callback must run after that one; setting it just once
  // would lose it at the next font change.
  style([closing](const ThemeData&) {
    QFont f = closing->font();
    f.setItalic(true);
    closing->setFont(f);
  });
  layout->addWidget(closing);
  layout->addStretch(1);

  // Comes after destination_ and its layout have been created, and so fills in the first state
  // before the page is shown.
  refreshImportDestination();
  return page;
}

// Builds a card for each feature marked as built and lays them out in two columns, using the same
// rows as the welcome page inside each card.
QWidget* OnboardingScreen::buildTourPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(12);
  layout->addWidget(illustration(new projects::QuillPenIllustration(100, theme_.colorScheme.primary, page)), 0,
                    Qt::AlignHCenter);
  layout->addWidget(styledLabel(QStringLiteral("Your Toolkit"), page, &TextTheme::headlineSmall,
                                &ColorScheme::onSurface, 700, Qt::AlignHCenter));
  layout->addWidget(styledLabel(QStringLiteral("Each screen has a help button for details."), page,
                                &TextTheme::bodyLarge, &ColorScheme::onSurfaceVariant, 0, Qt::AlignHCenter));
  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  int index = 0;
  for (const TourFeature& feature : kTourFeatures) {
    if (!feature.built) continue;
    auto* card = new QFrame(page);
    card->setProperty(kCardProperty, true);
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    cardLayout->addWidget(featureRow(QLatin1String(feature.icon), QLatin1String(feature.title),
                                     QLatin1String(feature.description), card));
    grid->addWidget(card, index / 2, index % 2);
    // Counts only the cards shown, because skipped features never get here. Compile & Export is
    // the sixth entry but the third card, so it has index 2 and goes to row 1, column 0.
    ++index;
  }
  layout->addLayout(grid);
  layout->addStretch(1);
  return page;
}

// --- layout ---


}  // namespace tellwick::onboarding
