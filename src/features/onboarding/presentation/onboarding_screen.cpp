#include "features/onboarding/presentation/onboarding_screen.h"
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
#include "core/utils/error_sanitizer.h"
#include "core/utils/responsive.h"
#include "features/auth/data/auth_service.h"
#include "features/onboarding/bloc/onboarding_cubit.h"
#include "features/onboarding/presentation/onboarding_widgets.h"
#include "features/plotting/data/templates/templates.h"
#include "features/projects/presentation/painted_illustrations.h"
#include "features/projects/data/templates/document_format_template.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::onboarding {

namespace {

constexpr int kMaxContentWidth = 600;
constexpr int kMaxCardHeight = 720;
constexpr int kDimAlpha = 200;
constexpr int kCardMargin = 24;

const QStringList kStepLabels = {QStringLiteral("Welcome"), QStringLiteral("Project"), QStringLiteral("Import"),
                                 QStringLiteral("Tour")};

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

constexpr IconText kImportFormats[] = {
    {"description", "Word (.docx)", "Auto-detects chapters by headings."},
    {"folder_special", "Scrivener (.scriv)", "Imports binder structure and content."},
    {"code", "Markdown (.md)", "Splits by headings into chapters."},
};

// One card of the tour step.
struct TourFeature {
  const char* icon;
  const char* title;
  const char* description;
};

constexpr TourFeature kTourFeatures[] = {
    {"edit_note", "Rich Text Editor", "Auto-save, focus mode, and split view."},
    {"account_tree", "Binder Sidebar", "Organize chapters, scenes, and notes."},
    {"grid_on", "Plotting Tools", "Beat sheets, document status, and outlines."},
    {"people", "Character Profiles", "Traits, arcs, and relationship maps."},
    {"flag", "Writing Goals", "Daily targets and streak tracking."},
    {"publish", "Compile & Export", "PDF, DOCX, EPUB with custom formatting."},
};

// The grid's icon for a template's icon name.
QString templateGridIcon(const std::string& iconName) {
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

bool offersStoryStructure(projects::ProjectType type) {
  return type == projects::ProjectType::novel || type == projects::ProjectType::shortStory ||
         type == projects::ProjectType::screenplay;
}

projects::ProjectType projectTypeOfTemplate(const QString& id) {
  const std::string key = id.toStdString();
  const projects::DocumentFormatTemplate* found = projects::findFormatTemplateById(std::string_view(key));
  return found ? found->projectType : projects::ProjectType::general;
}

void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget->setPalette(palette);
}

void repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Hidden at once: it may be the sender of the signal being handled.
      w->hide();
      w->deleteLater();
    }
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

QFrame* dividerLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  return line;
}

}  // namespace

OnboardingScreen::OnboardingScreen(OnboardingScreenDependencies dependencies, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(dependencies)),
      theme_(deps_.theme ? deps_.theme() : AppTheme::sepiaTheme()),
      cubit_(std::make_unique<OnboardingCubit>(deps_.preferences)) {
  setObjectName(QStringLiteral("onboardingScreen"));
  build();
  cubitSubscription_ = cubit_->stream().listen([this](const OnboardingState&) { onStateChanged(); });
  projectsSubscription_ =
      deps_.projects.states.listen([this](const projects::ProjectsState& state) { onProjectsState(state); });
  layoutForWidth();
  refreshNavigation();
}

OnboardingScreen::~OnboardingScreen() {
  // Nothing may reach this screen once it is going.
  projectsSubscription_ = Subscription();
  cubitSubscription_ = Subscription();
  cubit_->close();
}

const OnboardingState& OnboardingScreen::state() const { return cubit_->state(); }

void OnboardingScreen::style(Styler styler) {
  styler(theme_);
  stylers_.push_back(std::move(styler));
}

void OnboardingScreen::setTheme(const ThemeData& theme) {
  theme_ = theme;
  for (const Styler& styler : stylers_) styler(theme_);
  applyCardShadow();
  refreshImportDestination();
  update();
}

bool OnboardingScreen::event(QEvent* event) {
  // The root applies a new look through the application palette; ask for
  // the matching theme once the whole change has landed.
  if (event->type() == QEvent::ApplicationPaletteChange && deps_.theme && !themeRefreshQueued_) {
    themeRefreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      themeRefreshQueued_ = false;
      const ThemeData next = deps_.theme();
      if (!(next == theme_)) setTheme(next);
    });
  }
  return QWidget::event(event);
}

// --- building ---

QLabel* OnboardingScreen::styledLabel(const QString& text, QWidget* parent, TextStyle TextTheme::*textStyle,
                                      QColor ColorScheme::*color, int weight, Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(alignment);
  style([label, textStyle, color, weight](const ThemeData& theme) {
    TextStyle s = theme.textTheme.*textStyle;
    if (weight > 0) s.fontWeight = weight;
    label->setFont(toFont(s));
    setTextColor(label, theme.colorScheme.*color);
  });
  return label;
}

QPushButton* OnboardingScreen::button(const QString& text, const QString& variant, const QString& icon,
                                      QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setProperty(kButtonVariantProperty, variant);
  b->setCursor(Qt::PointingHandCursor);
  if (!icon.isEmpty()) {
    b->setIconSize(QSize(18, 18));
    style([b, icon, variant](const ThemeData& theme) {
      const ButtonTheme& look = variant == QLatin1String("filled")     ? theme.filledButtonTheme
                                : variant == QLatin1String("outlined") ? theme.outlinedButtonTheme
                                                                        : theme.textButtonTheme;
      b->setIcon(onboardingIcon(icon, 18, look.foregroundColor));
    });
  }
  return b;
}

QToolButton* OnboardingScreen::helpButton(int iconSize, QWidget* parent) {
  auto* help = new QToolButton(parent);
  help->setObjectName(QStringLiteral("onboardingHelp"));
  help->setToolTip(QStringLiteral("Help"));
  help->setAccessibleName(QStringLiteral("Help"));
  help->setAutoRaise(true);
  help->setIconSize(QSize(iconSize, iconSize));
  help->setFixedSize(iconSize + 20, iconSize + 20);
  help->setCursor(Qt::PointingHandCursor);
  style([help, iconSize](const ThemeData& theme) {
    help->setIcon(onboardingIcon(QStringLiteral("help_outline"), iconSize, theme.colorScheme.onSurfaceVariant));
  });
  connect(help, &QToolButton::clicked, this, &OnboardingScreen::openHelp);
  return help;
}

template <class Picture>
Picture* OnboardingScreen::illustration(Picture* picture) {
  style([picture](const ThemeData& theme) { picture->setColor(theme.colorScheme.primary); });
  return picture;
}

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
  layout->addWidget(tintedIcon(icon, row), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(styledLabel(title, row, &TextTheme::titleSmall, &ColorScheme::onSurface, 600));
  texts->addWidget(styledLabel(description, row, &TextTheme::bodySmall, &ColorScheme::onSurfaceVariant));
  layout->addLayout(texts, 1);
  return row;
}

QWidget* OnboardingScreen::scrollingPage(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  content->setObjectName(QStringLiteral("onboardingPageContent"));
  // The pages sit on the card: the style sheet would paint them in the page colour.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#onboardingPageContent, "
                                       "QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }"));
  scroll->setWidget(content);
  return scroll;
}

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
  pages_->addPage(scrollingPage(buildWelcomePage()));
  pages_->addPage(scrollingPage(buildProjectPage()));
  pages_->addPage(scrollingPage(buildImportPage()));
  pages_->addPage(scrollingPage(buildTourPage()));
  connect(pages_, &OnboardingPageView::pageChanged, this, [this](int page) {
    if (page != step_) goToStep(page);
  });
  column->addWidget(pages_, 1);

  column->addWidget(buildNavigationBar());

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
  title->setWordWrap(false);
  layout->addWidget(title, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  layout->addWidget(helpButton(20, header));
  auto* skip = button(QStringLiteral("Skip"), QStringLiteral("text"), {}, header);
  skip->setObjectName(QStringLiteral("onboardingHeaderSkip"));
  layout->addWidget(skip);
  skipButtons_.push_back(skip);
  return header;
}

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
  layout->addStretch(1);
  return page;
}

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
    cell->setSelected(cell->templateId() == selectedTemplateId_);
    connect(cell, &QAbstractButton::clicked, this, [this, cell] { selectTemplate(cell->templateId()); });
    style([cell](const ThemeData& theme) {
      const ColorScheme& s = theme.colorScheme;
      cell->setColors({s.surfaceContainerLow, s.primaryContainer, faded(s.onSurface, 0.2), s.primary, s.primary,
                       s.onSurface, s.onSurfaceVariant, s.onPrimaryContainer});
      cell->setFonts(toFont(theme.textTheme.titleSmall), toFont(theme.textTheme.bodySmall));
    });
    grid->addWidget(cell, index / 2, index % 2);
    templateCells_.push_back(cell);
    ++index;
  }
  layout->addLayout(grid);

  starterTile_ = new QWidget(page);
  starterTile_->setCursor(Qt::PointingHandCursor);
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
  starterSwitch_->setChecked(includeStarterContent_);
  style([this](const ThemeData& theme) {
    const ColorScheme& s = theme.colorScheme;
    starterSwitch_->setColors({s.primary, s.onPrimary, s.surfaceContainerHighest, s.outline});
  });
  connect(starterSwitch_, &QAbstractButton::toggled, this, &OnboardingScreen::setIncludeStarterContent);
  tile->addWidget(starterSwitch_);
  layout->addWidget(starterTile_);

  storySection_ = new QWidget(page);
  auto* story = new QVBoxLayout(storySection_);
  story->setContentsMargins(0, 0, 0, 0);
  story->setSpacing(6);
  story->addWidget(styledLabel(QStringLiteral("Story structure (optional)"), storySection_, &TextTheme::titleSmall,
                               &ColorScheme::onSurface, 600));
  story->addWidget(styledLabel(QStringLiteral("Story structure"), storySection_, &TextTheme::bodySmall,
                               &ColorScheme::onSurfaceVariant));
  storyCombo_ = new QComboBox(storySection_);
  storyCombo_->setObjectName(QStringLiteral("onboardingStoryStructure"));
  storyCombo_->setAccessibleName(QStringLiteral("Story structure"));
  storyCombo_->setPlaceholderText(QStringLiteral("None"));
  storyCombo_->addItem(QStringLiteral("None"), QString());
  for (const plotting::StoryTemplate& storyTemplate : plotting::allStoryTemplates()) {
    storyCombo_->addItem(QString::fromStdString(storyTemplate.name), QString::fromStdString(storyTemplate.id));
  }
  connect(storyCombo_, &QComboBox::activated, this, [this](int row) {
    const QString id = storyCombo_->itemData(row).toString();
    storyTemplateId_ = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
  });
  story->addWidget(storyCombo_);
  layout->addWidget(storySection_);

  layout->addWidget(styledLabel(QStringLiteral("Project Title"), page, &TextTheme::bodySmall,
                                &ColorScheme::onSurfaceVariant));
  titleField_ = new QLineEdit(QStringLiteral("My First Project"), page);
  titleField_->setObjectName(QStringLiteral("onboardingTitleField"));
  titleField_->setAccessibleName(QStringLiteral("Project Title"));
  titleField_->setPlaceholderText(QStringLiteral("e.g., My First Novel"));
  auto* bookIcon = titleField_->addAction(QIcon(), QLineEdit::LeadingPosition);
  style([bookIcon](const ThemeData& theme) {
    bookIcon->setIcon(onboardingIcon(QStringLiteral("book"), 20, theme.colorScheme.onSurfaceVariant));
  });
  connect(titleField_, &QLineEdit::returnPressed, this, &OnboardingScreen::createProject);
  layout->addWidget(titleField_);

  createButton_ = button(QStringLiteral("Create Project"), QStringLiteral("filled"), QStringLiteral("add"), page);
  createButton_->setObjectName(QStringLiteral("onboardingCreateProject"));
  connect(createButton_, &QPushButton::clicked, this, &OnboardingScreen::createProject);
  layout->addWidget(createButton_);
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
  createdText_ = styledLabel(QString(), createdCard_, &TextTheme::bodyMedium, &ColorScheme::onSurface);
  created->addWidget(createdText_, 1);
  createdCard_->hide();
  layout->addWidget(createdCard_);

  starterNote_ = styledLabel(QString(), page, &TextTheme::bodySmall, &ColorScheme::onSurfaceVariant);
  layout->addWidget(starterNote_);
  layout->addStretch(1);

  refreshProjectStep();
  return page;
}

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
  bool first = true;
  for (const IconText& format : kImportFormats) {
    if (!first) {
      QFrame* line = dividerLine(formats);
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

  destination_ = new QWidget(page);
  auto* destinationLayout = new QVBoxLayout(destination_);
  destinationLayout->setContentsMargins(0, 4, 0, 4);
  destinationLayout->setSpacing(10);
  layout->addWidget(destination_);

  QLabel* closing = styledLabel(
      QStringLiteral("Import preview opens first, so you can confirm structure before bringing content in."), page,
      &TextTheme::bodySmall, &ColorScheme::onSurfaceVariant);
  style([closing](const ThemeData&) {
    QFont f = closing->font();
    f.setItalic(true);
    closing->setFont(f);
  });
  layout->addWidget(closing);
  layout->addStretch(1);

  refreshImportDestination();
  return page;
}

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
    auto* card = new QFrame(page);
    card->setProperty(kCardProperty, true);
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    cardLayout->addWidget(featureRow(QLatin1String(feature.icon), QLatin1String(feature.title),
                                     QLatin1String(feature.description), card));
    grid->addWidget(card, index / 2, index % 2);
    ++index;
  }
  layout->addLayout(grid);
  layout->addStretch(1);
  return page;
}

// --- layout ---

bool OnboardingScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == starterTile_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && !starterSwitch_->geometry().contains(mouse->position().toPoint())) {
      starterSwitch_->toggle();
      return true;
    }
  }
  if (card_ && watched == card_->parentWidget() && event->type() == QEvent::Resize) layoutForWidth();
  return QWidget::eventFilter(watched, event);
}

void OnboardingScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutForWidth();
}

void OnboardingScreen::layoutForWidth() {
  if (!card_) return;
  const bool mobile = breakpointOf(this) == Breakpoint::mobile;
  if (mobile != mobile_ || !card_->property("placed").toBool()) {
    mobile_ = mobile;
    card_->setProperty("placed", true);
    appBar_->setVisible(mobile_);
    header_->setVisible(!mobile_);
    card_->setProperty(kCardProperty, !mobile_);
    card_->layout()->setContentsMargins(kCardMargin, mobile_ ? 16 : kCardMargin, kCardMargin,
                                        mobile_ ? 16 : kCardMargin);
    repolish(card_);
    applyCardShadow();
  }
  QWidget* area = card_->parentWidget();
  const int available = area->width();
  if (mobile_) {
    const int w = std::min(kMaxContentWidth, available);
    card_->setGeometry((available - w) / 2, 0, w, area->height());
  } else {
    const int w = std::min(kMaxContentWidth, available - 2 * kCardMargin);
    const int h = std::min(kMaxCardHeight, area->height() - 2 * kCardMargin);
    card_->setGeometry((available - w) / 2, (area->height() - h) / 2, std::max(0, w), std::max(0, h));
  }
}

// The raised look of the card on wider windows; looks without elevation
// (e-ink) keep it flat.
void OnboardingScreen::applyCardShadow() {
  if (mobile_ || theme_.cardTheme.elevation <= 0) {
    card_->setGraphicsEffect(nullptr);
    return;
  }
  auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(card_->graphicsEffect());
  if (!shadow) {
    shadow = new QGraphicsDropShadowEffect(card_);
    card_->setGraphicsEffect(shadow);
  }
  shadow->setBlurRadius(32);
  shadow->setOffset(0, 6);
  shadow->setColor(faded(theme_.colorScheme.shadow, 0.25));
}

void OnboardingScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), theme_.scaffoldBackgroundColor);
  if (!mobile_) {
    QColor dim = theme_.colorScheme.surfaceDim;
    dim.setAlpha(kDimAlpha);
    painter.fillRect(rect(), dim);
  }
}

// --- behaviour ---

void OnboardingScreen::goToStep(int step) {
  step = std::clamp(step, 0, kStepCount - 1);
  if (step != step_) {
    step_ = step;
    indicator_->setCurrentStep(step_);
    refreshNavigation();
    if (step_ == 2) refreshImportDestination();
  }
  pages_->animateToPage(step_);
}

void OnboardingScreen::refreshNavigation() {
  const bool creating = cubit_->state().isCreatingProject;
  back_->setVisible(step_ != 0);
  next_->setVisible(step_ < kStepCount - 1);
  getStarted_->setVisible(step_ == kStepCount - 1);
  getStarted_->setEnabled(!creating);
  for (QPushButton* skip : skipButtons_) skip->setEnabled(!creating);
}

void OnboardingScreen::onStateChanged() {
  refreshNavigation();
  const bool creating = cubit_->state().isCreatingProject;
  createButton_->setEnabled(!creating);
  createButton_->setText(creating ? QStringLiteral("Creating...") : QStringLiteral("Create Project"));
  if (creating) {
    createSpinner_->start();
  } else {
    createSpinner_->stop();
    createButton_->setIcon(onboardingIcon(QStringLiteral("add"), 18, theme_.filledButtonTheme.foregroundColor));
  }
}

void OnboardingScreen::setCreateSpinnerFrame(double angle) {
  constexpr int kSize = 18;
  QPixmap pixmap(QSize(kSize, kSize) * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor color = theme_.colorScheme.onSurface;
  color.setAlphaF(0.6);
  painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
  painter.drawArc(QRectF(2, 2, kSize - 4, kSize - 4), static_cast<int>(-angle * 16), 270 * 16);
  painter.end();
  createButton_->setIcon(QIcon(pixmap));
}

void OnboardingScreen::selectTemplate(const QString& id) {
  selectedTemplateId_ = id;
  if (!offersStoryStructure(projectTypeOfTemplate(id))) storyTemplateId_.reset();
  refreshProjectStep();
}

void OnboardingScreen::setIncludeStarterContent(bool include) {
  includeStarterContent_ = include;
  if (!include) storyTemplateId_.reset();
  refreshProjectStep();
}

bool OnboardingScreen::storyStructureOffered() const {
  return includeStarterContent_ && offersStoryStructure(projectTypeOfTemplate(selectedTemplateId_));
}

void OnboardingScreen::refreshProjectStep() {
  for (OnboardingTemplateCell* cell : templateCells_) cell->setSelected(cell->templateId() == selectedTemplateId_);
  if (starterSwitch_->isChecked() != includeStarterContent_) starterSwitch_->setChecked(includeStarterContent_);
  storySection_->setVisible(storyStructureOffered());
  const int row = storyTemplateId_ ? storyCombo_->findData(*storyTemplateId_) : 0;
  storyCombo_->setCurrentIndex(std::max(0, row));
  createButton_->setVisible(!createdProject_);
  createdCard_->setVisible(createdProject_.has_value());
  if (createdProject_) {
    createdText_->setText(QStringLiteral("\"%1\" created — tap Next to continue.")
                              .arg(QString::fromStdString(createdProject_->title)));
  }
  starterNote_->setText(
      includeStarterContent_
          ? QStringLiteral("Your project comes pre-organized with folders for your manuscript, characters, "
                           "locations, and notes.")
          : QStringLiteral("Starter content is off — your project starts with a clean structure."));
}

void OnboardingScreen::createProject() {
  if (createdProject_ || cubit_->state().isCreatingProject) return;
  const QString title = titleField_->text().trimmed();
  if (title.isEmpty()) return;
  cubit_->setCreatingProject(true);
  const projects::ProjectType type = projectTypeOfTemplate(selectedTemplateId_);
  std::optional<std::string> storyTemplate;
  if (includeStarterContent_ && offersStoryStructure(type) && storyTemplateId_) {
    storyTemplate = storyTemplateId_->toStdString();
  }
  if (deps_.projects.create) {
    deps_.projects.create(projects::CreateProjectEvent(title.toStdString(), std::nullopt, type,
                                                       selectedTemplateId_.toStdString(), storyTemplate,
                                                       includeStarterContent_));
  }
}

void OnboardingScreen::onProjectsState(const projects::ProjectsState& state) {
  if (cubit_->state().isCreatingProject) {
    if (const auto* success = std::get_if<projects::ProjectOperationSuccess>(&state);
        success && success->project) {
      cubit_->setCreatingProject(false);
      createdProject_ = success->project;
      selectedImportProjectId_ = success->project->id;
      refreshProjectStep();
      goToStep(3);
      showAppSnackBar(this,
                      QStringLiteral("Project \"%1\" created!").arg(QString::fromStdString(success->project->title)),
                      SnackBarLevel::success, std::chrono::seconds(3));
    } else if (const auto* error = std::get_if<projects::ProjectsError>(&state)) {
      cubit_->setCreatingProject(false);
      showAppErrorSnackBar(this, ErrorInfo(QString::fromStdString(error->error)),
                           QStringLiteral("Failed to create project"));
    }
  }
  refreshImportDestination();
}

void OnboardingScreen::refreshImportDestination() {
  if (!destination_) return;
  // Widgets made here are styled once now; a new look rebuilds them.
  const std::size_t styled = stylers_.size();
  clearLayout(destination_->layout());
  auto* layout = static_cast<QVBoxLayout*>(destination_->layout());

  const projects::ProjectsState state =
      deps_.projects.currentState ? deps_.projects.currentState() : projects::ProjectsState{};
  const std::vector<projects::ProjectEntity> targets = importTargets(createdProject_, state);
  const std::optional<std::string> createdId =
      createdProject_ ? std::optional<std::string>(createdProject_->id) : std::nullopt;
  const std::optional<projects::ProjectEntity> target =
      resolveImportTarget(targets, selectedImportProjectId_, createdId);

  if (!target) {
    auto* create = button(QStringLiteral("Create a Project to Import"), QStringLiteral("outlined"),
                          QStringLiteral("add_circle_outline"), destination_);
    create->setObjectName(QStringLiteral("onboardingCreateToImport"));
    connect(create, &QPushButton::clicked, this, [this] { goToStep(1); });
    layout->addWidget(create, 0, Qt::AlignLeft);
    layout->addWidget(styledLabel(QStringLiteral("No project yet. Create one first, then jump straight into import."),
                                  destination_, &TextTheme::bodySmall, &ColorScheme::onSurfaceVariant));
  } else {
    if (targets.size() >= 2) {
      layout->addWidget(styledLabel(QStringLiteral("Import into project"), destination_, &TextTheme::bodySmall,
                                    &ColorScheme::onSurfaceVariant));
      auto* choice = new QComboBox(destination_);
      choice->setObjectName(QStringLiteral("onboardingImportTarget"));
      choice->setAccessibleName(QStringLiteral("Import into project"));
      choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      choice->setMinimumContentsLength(12);
      for (const projects::ProjectEntity& project : targets) {
        choice->addItem(QString::fromStdString(project.title), QString::fromStdString(project.id));
      }
      choice->setCurrentIndex(choice->findData(QString::fromStdString(target->id)));
      connect(choice, &QComboBox::activated, this, [this, choice](int row) {
        selectedImportProjectId_ = choice->itemData(row).toString().toStdString();
        // Rebuilt after the signal returns: the box is among what is rebuilt.
        QTimer::singleShot(0, this, [this] { refreshImportDestination(); });
      });
      layout->addWidget(choice);
    }
    auto* open = button(QStringLiteral("Open Import Flow"), QStringLiteral("filled"), QStringLiteral("upload_file"),
                        destination_);
    open->setObjectName(QStringLiteral("onboardingOpenImport"));
    const QString projectId = QString::fromStdString(target->id);
    connect(open, &QPushButton::clicked, this, [this, projectId] {
      if (deps_.goToImport) {
        deps_.goToImport(projectId);
      } else if (auto router = AppRouterExtension::current()) {
        router->goToImport(projectId);
      }
    });
    layout->addWidget(open, 0, Qt::AlignLeft);
    QLabel* selected =
        styledLabel(QStringLiteral("Selected destination: ") + QString::fromStdString(target->title), destination_,
                    &TextTheme::bodySmall, &ColorScheme::onSurfaceVariant);
    selected->setObjectName(QStringLiteral("onboardingDestination"));
    layout->addWidget(selected);
  }
  stylers_.resize(styled);
}

void OnboardingScreen::finish(bool skipped) {
  if (cubit_->state().isCreatingProject) return;
  if (skipped) {
    cubit_->skip();
  } else {
    cubit_->complete();
  }
  if (deps_.auth) deps_.auth->updateUserMetadata(QVariantMap{{QString::fromLatin1(OnboardingCubit::kCompletedKey), true}});
  if (deps_.goToProjects) {
    deps_.goToProjects();
  } else if (auto router = AppRouterExtension::current()) {
    router->goToProjects();
  }
}

void OnboardingScreen::openHelp() { tutorials::showTutorial(this, tutorials::TutorialId::onboarding); }

}  // namespace tellwick::onboarding
