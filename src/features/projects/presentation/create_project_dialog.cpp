/*
 * Collects what is needed to create a project or a book in a series and hands it to the caller as
 * one CreateProjectEvent. The widgets write the user's input into choices_, and refreshSections()
 * pushes those choices back into the combo boxes and decides which optional sections are visible.
 * selectFormat() and setStarterContent() change the choices that affect those sections, then
 * scroll down if a new section appeared. createProject() turns choices_ into an event through
 * createEventFor(), which refuses a blank title; otherwise the dialog closes before the sink is
 * called. The format cards are placed by hand in layoutCards(), driven by resize events caught in
 * eventFilter().
 */
#include "features/projects/presentation/create_project_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <set>

#include "core/utils/eink_helpers.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "features/plotting/domain/templates/templates.h"
#include "features/projects/data/templates/document_format_template.h"
#include "core/widgets/home_style.h"

namespace tellwick::projects {

namespace {

constexpr int kCardGap = 8;
constexpr int kFadeHeight = 28;


// Linear mix of two colours, alpha included: t = 0 gives a, t = 1 gives b, and a channel going
// from 0.2 to 0.6 is 0.4 at t = 0.5. Keep t within 0 to 1, because QColor::fromRgbF() expects
// channels in that range.
QColor dialogBlend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Decides both whether the story section can appear and whether a chosen story template survives a
// change of format.
bool hasStoryStructure(ProjectType type) {
  return type == ProjectType::novel || type == ProjectType::shortStory || type == ProjectType::screenplay;
}


// The "Include starter content" switch.
class ToggleSwitch : public QAbstractButton {
 public:
  ToggleSwitch(const ThemeData& theme, QWidget* parent) : QAbstractButton(parent), scheme_(resolvedScheme(theme)) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(52, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 px so that the 2 px outline, drawn centred on the edge, stays inside the widget.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool on = isChecked();
    painter.setPen(on ? Qt::NoPen : QPen(scheme_.outline, 2));
    painter.setBrush(on ? scheme_.primary : scheme_.surfaceContainerHighest);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The track spans x = 1 to 51. Switched on, the knob is 24 px wide with its centre at 51 - 4 -
    // 12 = 35; switched off, it shrinks to 16 px and sits at 1 + 8 + 8 = 17.
    const double d = on ? 24 : 16;
    const double cx = on ? track.right() - 4 - d / 2 : track.left() + 8 + d / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? scheme_.onPrimary : scheme_.outline);
    painter.drawEllipse(QPointF(cx, track.center().y()), d / 2, d / 2);
    if (hasFocus()) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(scheme_.primary, 2));
      painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 0), height() / 2.0, height() / 2.0);
    }
  }

 private:
  ColorScheme scheme_;
};

// The band that hints at more content below.
class BottomFade : public QWidget {
 public:
  BottomFade(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
    // The band lies on top of the scrolled form, so clicks must pass through to the fields beneath
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    // Starts from the same colour at zero opacity, so only the alpha changes down the band.
    gradient.setColorAt(0, withOpacity(color_, 0));
    gradient.setColorAt(1, color_);
    painter.fillRect(rect(), gradient);
  }

 private:
  QColor color_;
};

QLabel* heading(const QString& text, const ThemeData& theme, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(homeFont(theme.textTheme.titleSmall, 600));
  setForeground(label, resolvedScheme(theme).onSurface);
  markAccessibleHeading(label);
  return label;
}

QLabel* note(const QString& text, const ThemeData& theme, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(homeFont(theme.textTheme.bodySmall));
  setForeground(label, resolvedScheme(theme).onSurfaceVariant);
  return label;
}

}  // namespace

// Maps a template's icon key to an icon name and a style. Keys in the set are drawn outlined, the
// two below are not, and an unknown key falls back to the outlined "description" icon, so a card
// is not left without one.
TemplateIcon templateIconFor(const std::string& key) {
  static const std::set<std::string> outlined = {"note_add",   "menu_book", "movie",        "theater_comedy",
                                                 "science",    "format_quote", "castle",    "public",
                                                 "auto_stories", "explore", "travel_explore", "library_books"};
  if (outlined.contains(key)) return {qs(key), true};
  if (key == "short_text" || key == "rss_feed") return {qs(key), false};
  return {QStringLiteral("description"), true};
}

// ---- TemplateCard ----

TemplateCard::TemplateCard(const DocumentFormatTemplate& format, int width, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent),
      id_(format.id),
      description_(qs(format.description)),
      icon_(templateIconFor(format.icon)),
      theme_(theme),
      width_(width) {
  setText(qs(format.name));
  // Must precede setSelected() below, since QAbstractButton ignores setChecked() on a button that
  // is not checkable.
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(text() + QStringLiteral(" format"));
  setToolTip(QStringLiteral("Select %1 format").arg(text()));
  setMinimumSize(48, 48);
  // Gives the card its first accessible description. The card is not visible yet, so the state is
  // set without animation.
  setSelected(false);
}

void TemplateCard::setCardWidth(int width) {
  width_ = width;
  updateGeometry();
}

QSize TemplateCard::sizeHint() const {
  // Measured in the bold weight that only a selected card uses, so selecting a card does not
  // change its height. The sum follows the layout of paintEvent(): with a name line of 20 and a
  // description line of 16 it is 8 + 36 + 6 + 20 + 2 + 16 + 8 = 96. Change both places together.
  const int nameHeight = QFontMetrics(homeFont(theme_.textTheme.labelLarge, 700)).height();
  const int descriptionHeight = QFontMetrics(homeFont(theme_.textTheme.bodySmall)).height();
  return {width_, 8 + 36 + 6 + nameHeight + 2 + descriptionHeight + 8};
}

void TemplateCard::setSelected(bool selected) {
  setChecked(selected);
  // The selection is spoken as part of the description, since the colours alone tell a screen
  // reader nothing.
  setAccessibleDescription(description_ + (selected ? QStringLiteral(". Selected") : QStringLiteral(". Activate to select")));
  const double target = selected ? 1.0 : 0.0;
  // Jumps straight to the end value when animations are off or the card cannot be seen, as during
  // construction of the dialog.
  if (shouldDisableAnimations(this) || !isVisible()) {
    selectedness_ = target;
    update();
    return;
  }
  if (!animation_) {
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(200);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      selectedness_ = v.toDouble();
      update();
    });
  }
  // Restarts from the value currently painted. A card deselected when it is 0.4 of the way in
  // fades back from 0.4 instead of jumping to 1 first.
  animation_->stop();
  animation_->setStartValue(selectedness_);
  animation_->setEndValue(target);
  animation_->start();
}

void TemplateCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme s = resolvedScheme(theme_);
  const double t = selectedness_;
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  // Only the fill follows the animated value; border, icon and text colours switch at once with
  // isChecked().
  painter.setBrush(dialogBlend(s.surfaceContainerLow, s.primaryContainer, t));
  painter.setPen(QPen(isChecked() ? s.primary : ruleColor(theme_), isChecked() ? 2 : 1));
  painter.drawRoundedRect(box, 12, 12);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(s.primary, 0.6), 1, Qt::DashLine));
    painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 9, 9);
  }
  const QColor content = isChecked() ? s.onPrimaryContainer : s.onSurface;
  // Icon tile of 36 px centred across the card: at a width of 120 it starts at 60 - 18 = 42. The
  // 20 px icon is centred inside it.
  const QRectF tile(width() / 2.0 - 18, 8, 36, 36);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? withOpacity(s.onPrimaryContainer, 0.16) : withOpacity(s.primary, 0.08));
  painter.drawRoundedRect(tile, 10, 10);
  paintHomeIcon(painter, QRectF(tile.center().x() - 10, tile.center().y() - 10, 20, 20), icon_.name,
                isChecked() ? s.onPrimaryContainer : s.onSurfaceVariant, icon_.outlined);
  const QFont nameFont = homeFont(theme_.textTheme.labelLarge, isChecked() ? 700 : 500);
  const QFont descriptionFont = homeFont(theme_.textTheme.bodySmall);
  const QFontMetrics nm(nameFont), dm(descriptionFont);
  const int textWidth = width() - 16;
  // Text begins below the top margin, the tile and its gap, at y = 50, matching the first three
  // terms in sizeHint().
  int y = 8 + 36 + 6;
  painter.setFont(nameFont);
  painter.setPen(content);
  painter.drawText(QRect(8, y, textWidth, nm.height()), Qt::AlignCenter, nm.elidedText(text(), Qt::ElideRight, textWidth));
  y += nm.height() + 2;
  painter.setFont(descriptionFont);
  painter.setPen(isChecked() ? withOpacity(s.onPrimaryContainer, 0.8) : s.onSurfaceVariant);
  painter.drawText(QRect(8, y, textWidth, dm.height()), Qt::AlignCenter,
                   dm.elidedText(description_, Qt::ElideRight, textWidth));
}

void TemplateCard::keyPressEvent(QKeyEvent* event) {
  // Return, Enter and Space select on key press. Accepting the event keeps Return from travelling
  // up to the dialog, where QDialog would look for a default button to press. Repeats from a held
  // key are excluded so that one press gives one click.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      !event->isAutoRepeat()) {
    click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// ---- the event ----

std::optional<CreateProjectEvent> createEventFor(const CreateProjectChoices& c) {
  // A title that is empty after trimming is the one reason for returning no event. The description
  // is passed on as typed, and only an empty one becomes nullopt.
  const QString title = c.title.trimmed();
  if (title.isEmpty()) return std::nullopt;
  const bool tabletop = c.projectType == ProjectType::ttrpgModule;
  std::optional<std::string> formatId = c.formatId;
  const auto& modules = tabletopFormatTemplates();
  // The chosen module replaces the general format only when all the conditions for showing the
  // module section hold and the index is inside the list. With index 1, for example, the event
  // carries modules[1].id; with starter content off, it keeps c.formatId.
  if (tabletop && c.gameSystem == quick_insert::StatBlockSystem::qob && c.starterContent && c.moduleTypeIndex >= 0 &&
      c.moduleTypeIndex < static_cast<int>(modules.size())) {
    formatId = modules[static_cast<std::size_t>(c.moduleTypeIndex)].id;
  }
  // Choices that do not apply are left out here rather than trusted to be reset: the story
  // template goes along only with starter content, and the game system only for a tabletop
  // project.
  return CreateProjectEvent(
      title.toStdString(), c.description.isEmpty() ? std::nullopt : std::optional<std::string>(c.description.toStdString()),
      c.projectType, formatId, c.starterContent ? c.storyTemplateId : std::nullopt, c.starterContent,
      tabletop ? std::optional<std::string>(quick_insert::statBlockSystemName(c.gameSystem).toStdString()) : std::nullopt, c.seriesId);
}

// ---- CreateProjectDialog ----

CreateProjectDialog::CreateProjectDialog(Sink sink, const ThemeData& theme, std::optional<std::string> seriesId,
                                         QWidget* parent)
    : HomeDialog(theme, parent), sink_(std::move(sink)) {
  // A series id changes the wording from project to book and travels unchanged into the event; the
  // form itself stays the same.
  choices_.seriesId = std::move(seriesId);
  const bool book = choices_.seriesId.has_value();
  setTitle(book ? QStringLiteral("New Book") : QStringLiteral("New Project"));
  setAccessibleName(QStringLiteral("Create project dialog"));
  const ColorScheme s = resolvedScheme(theme);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Its fields are the Tab stops, not the nameless area around them.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(0);

  addFieldLabel(QStringLiteral("Project title"), column);
  column->addSpacing(4);
  title_ = new QLineEdit(content);
  title_->setPlaceholderText(QStringLiteral("Enter project title"));
  title_->setAccessibleName(QStringLiteral("Project title"));
  title_->setMinimumHeight(44);
  column->addWidget(title_);
  helper_ = note(QStringLiteral("Required"), theme, content);
  column->addSpacing(4);
  column->addWidget(helper_);
  // Keeps the choice in step with the field, and the first edit after a refused attempt takes the
  // error away.
  connect(title_, &QLineEdit::textChanged, this, [this] {
    choices_.title = title_->text();
    if (titleError_) showTitleError(std::nullopt);
  });
  connect(title_, &QLineEdit::returnPressed, this, &CreateProjectDialog::createProject);

  column->addSpacing(12);
  addFieldLabel(QStringLiteral("Description (optional)"), column);
  column->addSpacing(4);
  description_ = new DoneTextEdit(2, 3, false, content);
  description_->setPlaceholderText(QStringLiteral("Enter project description"));
  description_->setAccessibleName(QStringLiteral("Description (optional)"));
  column->addWidget(description_);
  connect(description_, &QPlainTextEdit::textChanged, this,
          [this] { choices_.description = description_->toPlainText(); });

  column->addSpacing(12);
  auto* starterRow = new QHBoxLayout;
  auto* starterTexts = new QVBoxLayout;
  starterTexts->setSpacing(2);
  auto* starterTitle = new QLabel(QStringLiteral("Include starter content"), content);
  starterTitle->setFont(homeFont(theme.textTheme.bodyLarge));
  setForeground(starterTitle, s.onSurface);
  starterTexts->addWidget(starterTitle);
  starterTexts->addWidget(note(QStringLiteral("Creates starter folders and sample structure for this format."), theme, content));
  starterRow->addLayout(starterTexts, 1);
  starter_ = new ToggleSwitch(theme, content);
  // Checked before the toggled signal is connected below. Otherwise setStarterContent() would run
  // now and reach refreshSections() while the sections it updates are still null.
  starter_->setChecked(true);
  starter_->setAccessibleName(QStringLiteral("Include starter content"));
  starterRow->addWidget(starter_, 0, Qt::AlignVCenter);
  column->addLayout(starterRow);
  connect(starter_, &QAbstractButton::toggled, this, &CreateProjectDialog::setStarterContent);

  column->addSpacing(16);
  column->addWidget(heading(QStringLiteral("Project format"), theme, content));
  column->addSpacing(8);
  cardGrid_ = new QWidget(content);
  cardGrid_->setAccessibleName(QStringLiteral("Project format options"));
  // The cards are not in a layout, so the grid's resize events are what trigger layoutCards() when
  // the width changes.
  cardGrid_->installEventFilter(this);
  const bool mobile = breakpointOf(this) == Breakpoint::mobile;
  for (const DocumentFormatTemplate& format : generalFormatTemplates()) {
    auto* card = new TemplateCard(format, mobile ? 132 : 120, theme, cardGrid_);
    const std::string id = format.id;
    // A click toggles the checkable card before this runs, so clicking the selected card unchecks
    // it for a moment. selectFormat() then sets the state of all cards again, which keeps exactly
    // the chosen one checked.
    connect(card, &QAbstractButton::clicked, this, [this, id] { selectFormat(id); });
    cards_ << card;
  }
  column->addWidget(cardGrid_);
  column->addSpacing(16);
  column->addWidget(note(QStringLiteral("Format sets project behavior automatically."), theme, content));

  gameSection_ = new QWidget(content);
  auto* game = new QVBoxLayout(gameSection_);
  game->setContentsMargins(0, 16, 0, 0);
  game->setSpacing(0);
  game->addWidget(heading(QStringLiteral("Game system"), theme, gameSection_));
  game->addSpacing(8);
  gameSystem_ = new FieldComboBox(theme, gameSection_);
  gameSystem_->setAccessibleName(QStringLiteral("Game system"));
  gameSystem_->setMinimumHeight(44);
  // The enum value is stored as item data, so the handler below and refreshSections() find a
  // system by value and do not depend on the order of the entries.
  for (quick_insert::StatBlockSystem system : quick_insert::kStatBlockSystems) gameSystem_->addItem(quick_insert::statBlockSystemLabel(system), static_cast<int>(system));
  game->addWidget(gameSystem_);
  game->addSpacing(4);
  game->addWidget(note(QStringLiteral("Adapts GM notes, skill checks, and stat block defaults."), theme, gameSection_));
  column->addWidget(gameSection_);
  // QComboBox emits activated only for a choice made by the user. setCurrentIndex() in
  // refreshSections() therefore does not lead back into this handler.
  connect(gameSystem_, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    choices_.gameSystem = static_cast<quick_insert::StatBlockSystem>(gameSystem_->itemData(index).toInt());
    refreshSections();
  });

  moduleSection_ = new QWidget(content);
  auto* module = new QVBoxLayout(moduleSection_);
  module->setContentsMargins(0, 16, 0, 0);
  module->setSpacing(0);
  module->addWidget(heading(QStringLiteral("Module type"), theme, moduleSection_));
  module->addSpacing(8);
  moduleType_ = new FieldComboBox(theme, moduleSection_);
  moduleType_->setAccessibleName(QStringLiteral("QoB module type"));
  moduleType_->setMinimumHeight(44);
  const auto& modules = tabletopFormatTemplates();
  for (int i = 0; i < static_cast<int>(modules.size()); ++i) {
    QString name = qs(modules[static_cast<std::size_t>(i)].name);
    // The four-character prefix is dropped for display only. The item data keeps the position in
    // the template list, which is what createEventFor() uses as index.
    if (name.startsWith(QLatin1String("QoB "))) name = name.mid(4);
    moduleType_->addItem(name, i);
  }
  module->addWidget(moduleType_);
  module->addSpacing(4);
  moduleDescription_ = note(QString(), theme, moduleSection_);
  module->addWidget(moduleDescription_);
  column->addWidget(moduleSection_);
  connect(moduleType_, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    choices_.moduleTypeIndex = moduleType_->itemData(index).toInt();
    refreshSections();
  });

  storySection_ = new QWidget(content);
  auto* story = new QVBoxLayout(storySection_);
  story->setContentsMargins(0, 12, 0, 12);
  story->setSpacing(0);
  story->addWidget(heading(QStringLiteral("Story structure (optional)"), theme, storySection_));
  story->addSpacing(8);
  story_ = new FieldComboBox(theme, storySection_);
  story_->setAccessibleName(QStringLiteral("Story structure"));
  story_->setPlaceholderText(QStringLiteral("None"));
  story_->setMinimumHeight(44);
  // "None" must stay the first entry, because refreshSections() falls back to index 0. Its invalid
  // QVariant is what the handler below turns into an empty storyTemplateId.
  story_->addItem(QStringLiteral("None"), QVariant());
  for (const plotting::StoryTemplate& t : plotting::allStoryTemplates()) story_->addItem(qs(t.name), qs(t.id));
  story->addWidget(story_);
  story->addSpacing(4);
  story->addWidget(note(QStringLiteral("You can change this later from Planning > Story Structures."), theme, storySection_));
  column->addWidget(storySection_);
  connect(story_, &QComboBox::activated, this, [this](int index) {
    const QVariant value = story_->itemData(index);
    choices_.storyTemplateId = value.isValid() && !value.isNull()
                                   ? std::optional<std::string>(value.toString().toStdString())
                                   : std::nullopt;
  });

  column->addStretch(1);
  scroll_->setWidget(content);
  content->setAutoFillBackground(false);  // setWidget switches it on
  bodyLayout()->addWidget(scroll_, 1);
  // A child of the scroll area and not of its content, so the band stays at the bottom edge while
  // the form moves beneath it.
  fade_ = new BottomFade(s.surfaceContainerHigh.isValid() ? s.surfaceContainerHigh : s.surface, scroll_);
  fade_->hide();
  scroll_->installEventFilter(this);
  // Scrolling changes the position and a section appearing or vanishing changes the range. Either
  // can alter whether there is more below, as can the resize caught by the event filter.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &CreateProjectDialog::updateFade);
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CreateProjectDialog::updateFade);

  cancel_ = addTextButton(QStringLiteral("Cancel"), QSize(88, 48));
  create_ = addFilledButton(book ? QStringLiteral("Create Book") : QStringLiteral("Create Project"), QSize(128, 48));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(create_, &QPushButton::clicked, this, &CreateProjectDialog::createProject);
  // Return is the main key and Enter the one on the keypad. Covering both modifiers matters on
  // macOS, where Qt maps CTRL to the Command key and META to Control.
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
                                   QKeySequence(Qt::META | Qt::Key_Return), QKeySequence(Qt::META | Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(keys, this);
    // Works while focus is in any child of the dialog, not just on the dialog itself.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &CreateProjectDialog::createProject);
  }

  // Runs last because it marks the matching card and updates the sections and the fade, all of
  // which must exist by now.
  selectFormat(choices_.formatId);
  QTimer::singleShot(0, title_, [field = QPointer<QLineEdit>(title_)] {
    if (field) field->setFocus(Qt::OtherFocusReason);
  });
}

CreateProjectDialog::~CreateProjectDialog() = default;

// Asks for enough height to show the whole form by replacing the scroll area's own hint with that
// of its content. With a base of 400, a scroll hint of 150 and content of 600, the result is 850.
// A lower maximum height still wins, and then the form scrolls. The width is the maximum width if
// one has been set.
QSize CreateProjectDialog::sizeHint() const {
  const QSize base = HomeDialog::sizeHint();
  const int content = scroll_->widget()->sizeHint().height();
  const int width = maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : base.width();
  return {width, base.height() - scroll_->sizeHint().height() + content};
}

bool CreateProjectDialog::showsStoryStructure() const {
  return choices_.starterContent && hasStoryStructure(choices_.projectType);
}

void CreateProjectDialog::selectFormat(const std::string& templateId) {
  const DocumentFormatTemplate* format = findFormatTemplateById(std::string_view(templateId));
  // An unknown id changes nothing, neither the choices nor the cards.
  if (!format) return;
  // Both values are read before choices_ changes, since the scroll decision at the end compares
  // the state before and after.
  const ProjectType before = choices_.projectType;
  const bool storyBefore = showsStoryStructure();
  choices_.formatId = format->id;
  choices_.projectType = format->projectType;
  // Dropped here so that a structure picked for a novel does not come back unseen after a detour
  // through a format without story structures.
  if (!hasStoryStructure(choices_.projectType)) choices_.storyTemplateId.reset();
  for (TemplateCard* card : cards_) card->setSelected(card->templateId() == format->id);
  refreshSections();
  // Scrolls only when a section has newly appeared. Going from a novel to a short story leaves the
  // position alone, while going from a novel to a tabletop module moves down to the game system.
  const bool becameTabletop = choices_.projectType == ProjectType::ttrpgModule && before != ProjectType::ttrpgModule;
  if (becameTabletop || (!storyBefore && showsStoryStructure())) scrollToBottomAfterLayout();
}

void CreateProjectDialog::setStarterContent(bool on) {
  const bool storyBefore = showsStoryStructure();
  choices_.starterContent = on;
  // Needed when the call does not come from the switch itself. Blocking its signals keeps
  // setChecked() from calling this method a second time through toggled.
  if (starter_->isChecked() != on) {
    const QSignalBlocker block(starter_);
    starter_->setChecked(on);
  }
  // Switching starter content off forgets the story structure, so switching it on again starts at
  // "None". The game system and module type are kept.
  if (!on) choices_.storyTemplateId.reset();
  refreshSections();
  if (!storyBefore && showsStoryStructure()) scrollToBottomAfterLayout();
}

// Brings the widgets in line with choices_ and changes no choice itself, so it can be called after
// any change. Call it after choices_ has been updated, not before.
void CreateProjectDialog::refreshSections() {
  const bool tabletop = choices_.projectType == ProjectType::ttrpgModule;
  setShown(gameSection_, tabletop);
  gameSystem_->setCurrentIndex(gameSystem_->findData(static_cast<int>(choices_.gameSystem)));
  // The same conditions as in createEventFor(), apart from its index check. Keep the two in step,
  // or the event could carry a module type the user cannot see.
  const bool modules = tabletop && choices_.gameSystem == quick_insert::StatBlockSystem::qob && choices_.starterContent;
  setShown(moduleSection_, modules);
  moduleType_->setCurrentIndex(moduleType_->findData(choices_.moduleTypeIndex));
  const auto& templates = tabletopFormatTemplates();
  if (choices_.moduleTypeIndex >= 0 && choices_.moduleTypeIndex < static_cast<int>(templates.size())) {
    moduleDescription_->setText(qs(templates[static_cast<std::size_t>(choices_.moduleTypeIndex)].description));
  }
  setShown(storySection_, showsStoryStructure());
  const int storyIndex =
      choices_.storyTemplateId ? story_->findData(qs(*choices_.storyTemplateId)) : 0;
  story_->setCurrentIndex(std::max(0, storyIndex));
  updateFade();
}

// With a text, shows it in the helper line and puts a red-role border on the field; with nullopt,
// restores the "Required" hint and clears the style sheet.
void CreateProjectDialog::showTitleError(const std::optional<QString>& error) {
  titleError_ = error;
  const ColorScheme s = resolvedScheme(theme());
  helper_->setText(error.value_or(QStringLiteral("Required")));
  setForeground(helper_, error ? s.error : s.onSurfaceVariant);
  title_->setStyleSheet(error ? QStringLiteral("QLineEdit { border: 2px solid %1; }").arg(cssColor(withAlpha(s.error, 255)))
                              : QString());
}

void CreateProjectDialog::createProject() {
  // The event is built before anything closes, so a blank title leaves the dialog open with the
  // focus back in the field.
  std::optional<CreateProjectEvent> event = createEventFor(choices_);
  if (!event) {
    showTitleError(QStringLiteral("Project title is required."));
    title_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Sink and event are both locals by the time the dialog closes, so the call after accept() does
  // not rely on the dialog's members.
  Sink sink = sink_;
  accept();
  if (sink) sink(*event);
}

void CreateProjectDialog::scrollToBottomAfterLayout() {
  QPointer<CreateProjectDialog> self(this);
  // A section shown just now has not been laid out yet, so the scroll bar's maximum is still the
  // old one. Waiting for the next pass of the event loop lets the new range settle first.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->isVisible()) return;
    self->updateFade();
    QScrollBar* bar = self->scroll_->verticalScrollBar();
    if (bar->value() >= bar->maximum()) return;
    if (shouldDisableAnimations(self)) {
      bar->setValue(bar->maximum());
      return;
    }
    // One animation is created on first use and reused. Stopping it first lets a second request
    // start from wherever the bar is now.
    if (!self->scrollAnimation_) self->scrollAnimation_ = new QPropertyAnimation(bar, "value", self);
    self->scrollAnimation_->stop();
    self->scrollAnimation_->setDuration(250);
    self->scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    self->scrollAnimation_->setStartValue(bar->value());
    self->scrollAnimation_->setEndValue(bar->maximum());
    self->scrollAnimation_->start();
  });
}

void CreateProjectDialog::updateFade() {
  const QScrollBar* bar = scroll_->verticalScrollBar();
  // The 4 px tolerance hides the band just before the end: with a maximum of 200 it shows at 195
  // and is gone at 196. A maximum of 0 means that everything fits.
  const bool shown = bar->maximum() > 0 && bar->value() < bar->maximum() - 4;
  const QRect viewport = scroll_->viewport()->geometry();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. For a viewport from 0 to
  // 399 the band starts at 399 + 1 - 28 = 372 and ends flush with it.
  fade_->setGeometry(viewport.left(), viewport.bottom() + 1 - kFadeHeight, viewport.width(), kFadeHeight);
  // Comparing fadeShown_ alone is not enough: while the dialog is hidden, isVisible() stays false
  // even if the band was asked to show, so the request is repeated.
  if (shown == fadeShown_ && fade_->isVisible() == shown) return;
  fadeShown_ = shown;
  setShown(fade_, shown);
  fade_->raise();
}

void CreateProjectDialog::layoutCards() {
  const int width = cardGrid_->width();
  // The breakpoint is read again on each pass, so the card width can change along with the window.
  const bool mobile = breakpointOf(this) == Breakpoint::mobile;
  const int padding = mobile ? 4 : 0;
  const int cardWidth = mobile ? 132 : 120;
  // Rows of whole cards, each row centred in the free width.
  const int perRow = std::max(1, (width - 2 * padding + kCardGap) / (cardWidth + kCardGap));
  const int rowWidth = perRow * cardWidth + (perRow - 1) * kCardGap;
  const int left = padding + std::max(0, (width - 2 * padding - rowWidth) / 2);
  int y = 0, rowHeight = 0;
  for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
    TemplateCard* card = cards_[i];
    card->setCardWidth(cardWidth);
    const QSize size = card->sizeHint();
    // Starts a new row below the tallest card of the last one. With three per row this happens at
    // i = 3, 6 and so on.
    if (i > 0 && i % perRow == 0) {
      y += rowHeight + kCardGap;
      rowHeight = 0;
    }
    card->setGeometry(QRect(QPoint(left + (i % perRow) * (cardWidth + kCardGap), y), size));
    rowHeight = std::max(rowHeight, size.height());
  }
  const int height = y + rowHeight;
  // Setting the height resizes the grid, and that resize event calls this method again. The
  // comparison ends the cycle, because the same width gives the same height the second time.
  if (cardGrid_->minimumHeight() != height) cardGrid_->setFixedHeight(height);
}

bool CreateProjectDialog::eventFilter(QObject* watched, QEvent* event) {
  // Only reacts to the resize and then passes the event to the base class, so the watched widgets
  // still receive it unless HomeDialog filters it out.
  if (watched == cardGrid_ && event->type() == QEvent::Resize) layoutCards();
  if (watched == scroll_ && event->type() == QEvent::Resize) updateFade();
  return HomeDialog::eventFilter(watched, event);
}

void CreateProjectDialog::showEvent(QShowEvent* event) {
  HomeDialog::showEvent(event);
  // Places the cards once at the width the dialog is shown with. The fade waits for the event
  // loop, when the scroll range reflects that placement.
  layoutCards();
  QTimer::singleShot(0, this, &CreateProjectDialog::updateFade);
}

CreateProjectDialog* showCreateProjectDialog(QWidget* context, const ThemeData& theme, CreateProjectDialog::Sink sink,
                                             std::optional<std::string> seriesId) {
  auto* dialog = new CreateProjectDialog(std::move(sink), theme, std::move(seriesId));
  applyResponsiveDialogConstraints(dialog, context);
  // Limits the dialog to 80% of the window's height, so 800 px in a window of 1000; a taller form
  // scrolls inside. Without a context no such limit is set here. This has to precede showing,
  // because the dialog's preferred size covers the whole form.
  if (QWidget* window = context ? context->window() : nullptr) dialog->setMaximumHeight(window->height() * 8 / 10);
  showHomeDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::projects
