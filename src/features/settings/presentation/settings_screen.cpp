/*
 * Assembles the settings page from the holders and callbacks it is given and keeps its app bar in
 * step with the theme. The constructor builds the bar, then the section list inside a scroll area,
 * and applies the theme last, since that needs the bar's buttons and title. Which sections exist
 * is decided once, while the list is built; afterwards the developer block is shown and hidden by
 * its own stream. Every time the page is shown, the first setting that can take the focus is
 * marked anew.
 */
#include "features/settings/presentation/settings_screen.h"

#include "features/settings/presentation/touch_input_section.h"

#include "core/widgets/constrained_body.h"
#include "core/widgets/home_style.h"
#include "features/settings/bloc/dev_mode_cubit.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/settings/bloc/sync_settings_cubit.h"
#include "features/settings/presentation/about_section.h"
#include "features/settings/presentation/accessibility_section.h"
#include "features/settings/presentation/appearance_section.h"
#include "features/settings/presentation/cloud_sync_section.h"
#include "features/settings/presentation/settings_widgets.h"
#include "features/settings/presentation/tutorial_section.h"
#include "features/tutorials/presentation/tutorial_trigger.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tellwick::settings {

namespace {

constexpr int kSettingsMaxWidth = 680;

QVBoxLayout* settingsScreenColumn(QWidget* widget) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

// The dependencies move into deps_ before anything is built, and the click handlers read them
// there at the time of the click. A Back or Help button without its callback does nothing.
SettingsScreen::SettingsScreen(SettingsScreenDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("settingsScreen"));
  setAccessibleName(QStringLiteral("Settings"));
  QVBoxLayout* root = settingsScreenColumn(this);

  appBar_ = new QWidget(this);
  appBar_->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar_);
  bar->setContentsMargins(8, 0, 8, 0);
  bar->setSpacing(4);
  back_ = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), appBar_);
  title_ = new QLabel(appBar_);
  // Marked before the text is set, the same order buildSettingsSectionHeader keeps for the sake of
  // the accessible role.
  projects::markAccessibleHeading(title_);
  title_->setTextFormat(Qt::PlainText);
  title_->setText(QStringLiteral("Settings"));
  help_ = new IconButton(QStringLiteral("help_outline"), QStringLiteral("Help"), appBar_);
  bar->addWidget(back_);
  bar->addSpacing(8);
  bar->addWidget(title_);
  bar->addStretch(1);
  bar->addWidget(help_);
  root->addWidget(appBar_);
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (deps_.back) deps_.back();
  });
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (deps_.showTutorial) deps_.showTutorial(this);
  });

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("settingsList"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // Not a Tab stop of its own: it would take the focus and show nothing.
  scroll_->setFocusPolicy(Qt::NoFocus);
  // The list follows the viewport's width, as there is no horizontal bar to reach anything wider.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  list_ = buildList();
  list_->setAutoFillBackground(false);
  scroll_->setWidget(list_);
  auto* body = new ConstrainedBody(scroll_, kSettingsMaxWidth);
  root->addWidget(new tutorials::TutorialTrigger(tutorials::TutorialId::settings, deps_.tutorials, body, this), 1);
  refreshTheme();
}

// `header` is both the visible title and the key in sections_, so titles must be unique: a second
// section with the same title would replace the first in the lookup. The stored widget is the
// content alone, without its header and divider.
void SettingsScreen::addSection(QVBoxLayout* list, const QString& header, QWidget* content, bool divider) {
  auto* section = new QWidget;
  QVBoxLayout* column = settingsScreenColumn(section);
  column->addWidget(buildSettingsSectionHeader(header, section));
  content->setParent(section);
  column->addWidget(content);
  if (divider) column->addWidget(settingsDivider(section));
  list->addWidget(section);
  sections_.insert(header, content);
}

// The order of the calls is the order on screen. A section left out here for want of its
// dependency is not added later.
QWidget* SettingsScreen::buildList() {
  auto* list = new QWidget;
  QVBoxLayout* rows = settingsScreenColumn(list);
  rows->setContentsMargins(0, 0, 0, 24);

  // The section needs both holders; with one of them missing it is left out as a whole.
  if (deps_.theme && deps_.fonts) {
    addSection(rows, QStringLiteral("Appearance"), new AppearanceSection(*deps_.theme, *deps_.fonts, deps_.fontPicker));
  }
  if (deps_.dyslexia) addSection(rows, QStringLiteral("Accessibility"), new AccessibilitySection(*deps_.dyslexia));
  if (deps_.readingGuide) {
    addSection(rows, QStringLiteral("Reading Guide"), new ReadingGuideSection(*deps_.readingGuide));
  }
  if (deps_.preferences) addSection(rows, QStringLiteral("Touch & Input"), new TouchInputSection(deps_.preferences));

  auto* ai = new SettingsTile(QStringLiteral("smart_toy"), QStringLiteral("AI Provider Settings"));
  ai->setSubtitle(QStringLiteral("Configure API keys for AI features"));
  ai->setChevron();
  connect(ai, &QAbstractButton::clicked, this, [this] {
    if (deps_.push) deps_.push(QStringLiteral("/app/settings/ai"));
  });
  addSection(rows, QStringLiteral("AI Integration"), ai);

  if (deps_.grammarSettings) {
    // The factory may return null, in which case the header is left out too.
    if (QWidget* grammar = deps_.grammarSettings()) addSection(rows, QStringLiteral("Grammar & Style"), grammar);
  }

  if (deps_.sync) {
    // Brings its own header and divider, and shows nothing without a backend.
    auto* account = new AccountSection(*deps_.sync, AccountSectionDeps{deps_.authBloc, deps_.push, deps_.displayName});
    rows->addWidget(account);
    // This section bypasses addSection, so it is entered by hand for section() to find it.
    sections_.insert(QStringLiteral("Account"), account);
    addSection(rows, QStringLiteral("Cloud Sync"),
               new CloudSyncSection(*deps_.sync, CloudSyncSectionDeps{deps_.authBloc, deps_.push, deps_.databaseOpenResult, deps_.skippedChanges}));
  }

  addSection(rows, QStringLiteral("Storage"), new StorageUsageIndicator(deps_.storage));

  if (deps_.tutorials) {
    addSection(rows, QStringLiteral("Tutorials"),
               new TutorialSection(deps_.tutorials, deps_.preferences, deps_.authService));
  }

  // The developer block exists only while developer mode is on.
  developer_ = new QWidget;
  QVBoxLayout* developer = settingsScreenColumn(developer_);
  developer->addWidget(buildSettingsSectionHeader(QStringLiteral("Developer"), developer_));
  if (deps_.developerTiles) {
    if (QWidget* tiles = deps_.developerTiles()) developer->addWidget(tiles);
  }
  developer->addWidget(settingsDivider(developer_));
  rows->addWidget(developer_);
  // One function serves the first state and every later one. Without a developer mode holder the
  // block counts as off and stays hidden.
  const auto showDeveloper = [this](bool on) { developer_->setVisible(on); };
  showDeveloper(deps_.devMode && deps_.devMode->state());
  if (deps_.devMode) devModeSubscription_ = deps_.devMode->stream().listen(showDeveloper);

  addSection(rows, QStringLiteral("Privacy"), new CrashReportingToggle(deps_.crashReports));

  if (deps_.showFeedbackSheet) {
    auto* feedback = new SettingsTile(QStringLiteral("feedback"), QStringLiteral("Send Feedback"));
    feedback->setSubtitle(QStringLiteral("Report bugs, request features, or say hi"));
    feedback->setChevron();
    // The callback needs no check at the click, since the tile exists only when it is set.
    connect(feedback, &QAbstractButton::clicked, this, [this] { deps_.showFeedbackSheet(this); });
    addSection(rows, QStringLiteral("Feedback"), feedback);
  }

  addSection(rows, QStringLiteral("About"), new AboutSection(deps_.isUpdateAvailable, deps_.devMode), false);
  // Spare height goes to the stretch, so a list shorter than the window keeps its sections
  // together at the top.
  rows->addStretch(1);
  return list;
}

// The labels sit in different section widgets, so each position is mapped to list_ before
// comparing: a header at y 0 inside a section at y 300 counts as 300. The order is meaningful once
// the list has been laid out.
QStringList SettingsScreen::headerTitles() const {
  std::vector<QLabel*> headers;
  for (QLabel* label : list_->findChildren<QLabel*>(QStringLiteral("settingsSectionHeader"))) {
    // Visibility is asked relative to list_, so headers in the hidden developer block drop out
    // while the answer does not depend on the screen itself being shown.
    if (label->isVisibleTo(list_)) headers.push_back(label);
  }
  std::sort(headers.begin(), headers.end(),
            [this](QLabel* a, QLabel* b) { return a->mapTo(list_, QPoint()).y() < b->mapTo(list_, QPoint()).y(); });
  QStringList titles;
  for (QLabel* label : headers) titles << label->text();
  return titles;
}

// An unknown header gives null, the default value of the hash's pointer type.
QWidget* SettingsScreen::section(const QString& header) const { return sections_.value(header); }

void SettingsScreen::refreshTheme() {
  const ThemeData theme = currentAppTheme();
  back_->setTheme(theme);
  help_->setTheme(theme);
  title_->setFont(projects::homeFont(theme.appBarTheme.titleTextStyle));
}

bool SettingsScreen::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange: {
      // The base class handles the event here, and its result is returned below; falling through
      // to the end would deliver the event twice.
      const bool handled = QWidget::event(event);
      QPointer<SettingsScreen> self(this);
      // The refresh waits for the event loop, so fonts and button themes are not set in the middle
      // of the change being delivered. Several changes in a row queue several refreshes, and each
      // reads the theme that is current when it runs.
      QTimer::singleShot(0, this, [self] {
        if (self) self->refreshTheme();
      });
      return handled;
    }
    // Shown children are visible by now, so the mark lands on one the page can focus.
    case QEvent::Show: markFirstSetting(); break;
    default: break;
  }
  return QWidget::event(event);
}

void SettingsScreen::markFirstSetting() {
  // The page gives the keys to its first setting, not to the bar's Back.
  QWidget* first = nullptr;
  // The focus chain is a ring through the whole window, so the walk ends when it comes back to
  // list_, and widgets outside the list are passed over. The chain gives the Tab order, which the
  // order of child widgets need not match.
  for (QWidget* w = list_->nextInFocusChain(); w && w != list_; w = w->nextInFocusChain()) {
    if (list_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
        !w->focusProxy()) {
      first = w;
      break;
    }
  }
  // Marks from an earlier show are cleared, so at most one widget in the list carries the
  // property. If the first setting was disabled then and is enabled now, the mark moves up to it.
  // Setting an invalid QVariant removes a dynamic property.
  for (QWidget* w : list_->findChildren<QWidget*>()) {
    if (w != first && w->property("initialFocus").toBool()) w->setProperty("initialFocus", QVariant());
  }
  if (first) first->setProperty("initialFocus", true);
}

}  // namespace tellwick::settings
