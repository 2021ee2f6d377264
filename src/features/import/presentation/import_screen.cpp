/*
 * Shows the import wizard as one screen: a title bar, a step indicator, a stack holding the
 * current step's view and a bottom bar with two buttons. Clicks become bloc events or calls to the
 * given services, and the bloc's states come back through render, which updates the fixed parts
 * and usually builds the step's view anew. Read progress arrives on a second stream and changes
 * only a caption, so the last value is remembered across rebuilds. Pointers into the current view
 * hold only until setStepView replaces it.
 */
#include "features/import/presentation/import_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/color_style.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "features/import/presentation/import_step_views.h"
#include "core/widgets/dialog_parts.h"

namespace tellwick::importing {

namespace {

// The cards follow this order, and a format missing from this array gets no card even when it has
// a reader.
constexpr ImportFormat kAllFormats[] = {ImportFormat::docx, ImportFormat::scrivener, ImportFormat::markdown,
                                        ImportFormat::fountain, ImportFormat::fdx};

// Plain text is forced because file names pass through here, and a label left to detect the format
// could render markup in them.
QLabel* screenText(const QString& text, const TextStyle& style, QWidget* parent, bool bold = false) {
  QLabel* label = styledLabel(text, style, parent, bold);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// The area takes ownership of the content and resizes it to the viewport, so wrapped labels break
// at the visible width and no horizontal bar is needed.
QScrollArea* scrolling(QWidget* content, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidget(content);
  return area;
}

}  // namespace

ImportScreen::ImportScreen(ImportScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), theme_(currentAppTheme(services_.theme)) {
  setObjectName(QStringLiteral("importScreen"));
  bloc_ = std::make_unique<ImportBloc>(services_.bloc);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* appBar = new QWidget(this);
  auto* appRow = new QHBoxLayout(appBar);
  appRow->setContentsMargins(16, 8, 8, 8);
  QLabel* title = screenText(QStringLiteral("Import Manuscript"), theme_.textTheme.titleLarge, appBar, true);
  appRow->addWidget(title, 1);
  auto* help = new IconButton(QStringLiteral("help_outline"), QStringLiteral("Help"), appBar);
  help->setObjectName(QStringLiteral("importHelp"));
  // The service is optional; calling an empty std::function would throw, hence the test here and
  // before the other service calls.
  connect(help, &QAbstractButton::clicked, this, [this] {
    if (services_.showTutorial) services_.showTutorial(this);
  });
  appRow->addWidget(help);
  column->addWidget(appBar);

  indicator_ = new ImportStepIndicator(theme_, this);
  column->addWidget(indicator_);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }").arg(cssColor(theme_.colorScheme.outlineVariant)));
  column->addWidget(divider);

  auto* stepHost = new QWidget(this);
  steps_ = new QStackedLayout(stepHost);
  // The stretch gives the step all the height the title bar, indicator and bottom bar leave over.
  column->addWidget(stepHost, 1);

  bottomBar_ = new QFrame(this);
  bottomBar_->setObjectName(QStringLiteral("importBottomBar"));
  bottomBar_->setStyleSheet(QStringLiteral("#importBottomBar { border-top: 1px solid %1; }")
                                .arg(cssColor(theme_.colorScheme.outlineVariant)));
  auto* barRow = new QHBoxLayout(bottomBar_);
  barRow->setContentsMargins(16, 8, 16, 8);
  backButton_ = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme_, bottomBar_);
  backButton_->setObjectName(QStringLiteral("importBack"));
  forwardButton_ = projects::dialogButton(QStringLiteral("Preview"), projects::ButtonLook::filled, theme_, bottomBar_);
  forwardButton_->setObjectName(QStringLiteral("importForward"));
  barRow->addWidget(backButton_);
  barRow->addStretch(1);
  barRow->addWidget(forwardButton_);
  column->addWidget(bottomBar_);
  // One button serves as both Back and Cancel, so the step is read at the click rather than fixed
  // when connecting.
  connect(backButton_, &QPushButton::clicked, this, [this] {
    if (bloc_->state().step == ImportStep::preview) {
      bloc_->add(ResetImport());
    } else if (services_.close) {
      services_.close();
    }
  });
  // Starts the import from the preview and asks for a preview otherwise; render hides the bar in
  // the remaining steps and disables the button while canProceed is false.
  connect(forwardButton_, &QPushButton::clicked, this, [this] {
    if (bloc_->state().step == ImportStep::preview) {
      bloc_->add(StartImport());
    } else {
      bloc_->add(GeneratePreview());
    }
  });

  subscriptions_.add(bloc_->stream().listen([this](const ImportState& state) {
    render(state);
    if (state.errorMessage) showAppSnackBar(this, *state.errorMessage, SnackBarLevel::error);
  }));
  subscriptions_.add(bloc_->readProgress().listen([this](const ImportReadProgress& p) { showReadProgress(p); }));
  // Draws the state the bloc already holds, without a snack bar. It has to come last, since render
  // uses the indicator, the stack and both buttons created above.
  render(bloc_->state());
}

ImportScreen::~ImportScreen() {
  // Cancelled before the bloc goes, so nothing it emits while closing can call render on a screen
  // being destroyed.
  subscriptions_.cancelAll();
  // A reader still running is stopped and its answer dropped; a write that
  // has begun commits (the bloc's close).
  bloc_.reset();
}

// Qt sends this each time the screen is shown, so the flag limits the tutorial request to the
// first time.
void ImportScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (tutorialAsked_) return;
  tutorialAsked_ = true;
  // The zero timer waits until control is back in the event loop, after the show event is done;
  // with the screen as context, the call is dropped if the screen is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (services_.showTutorialIfNeeded) services_.showTutorialIfNeeded(this);
  });
}

// Replaces the step's view. Removing a widget from the layout does not delete it, and deleteLater
// postpones the deletion because a button inside the old view may still be delivering the click
// that led here.
void ImportScreen::setStepView(QWidget* view) {
  if (stepView_) {
    steps_->removeWidget(stepView_);
    stepView_->deleteLater();
  }
  // Both pointed into the old view. Callers set them again after this returns, never before.
  progressView_ = nullptr;
  readCaption_ = nullptr;
  stepView_ = view;
  steps_->addWidget(view);
  steps_->setCurrentWidget(view);
}

void ImportScreen::render(const ImportState& state) {
  indicator_->setStep(state.step);
  const bool working = state.step == ImportStep::selectFormat || state.step == ImportStep::preview;
  bottomBar_->setVisible(working);
  backButton_->setText(state.step == ImportStep::preview ? QStringLiteral("Back") : QStringLiteral("Cancel"));
  forwardButton_->setText(state.step == ImportStep::preview ? QStringLiteral("Import") : QStringLiteral("Preview"));
  forwardButton_->setEnabled(state.canProceed());

  // Forgotten once loading ends, so the next read starts from 0 instead of the previous read's
  // percentage.
  if (!state.isLoading) lastReadProgress_.reset();
  // Must be worked out before shown_ is overwritten, or it would be true for every state.
  const bool sameStep = shown_ && shown_->step == state.step;
  shown_ = state;
  switch (state.step) {
    case ImportStep::selectFormat: {
      QLabel* caption = nullptr;
      // The caption goes through a local because setStepView clears readCaption_; storing it there
      // first would lose it.
      setStepView(buildFormatStep(state, &caption));
      readCaption_ = caption;
      // A rebuild during a read resumes at the last known value, say 40%; before the first
      // progress arrives it shows the selected file name, or an empty one, with 0%.
      if (readCaption_) showReadProgress(lastReadProgress_.value_or(ImportReadProgress{state.selectedFileName.value_or(QString()), 0}));
      break;
    }
    case ImportStep::preview: {
      auto* view = new ImportPreviewView(state.preview, theme_, [this](const QString& id) {
        bloc_->add(ToggleChapterInclusion(id));
      });
      setStepView(scrolling(view, this));
      break;
    }
    case ImportStep::importing:
      // Unlike the other steps, this one keeps its view while the step lasts and feeds it each new
      // state; a new view is built only on entering the step or when none is held.
      if (!sameStep || !progressView_) {
        auto* view = new ImportProgressView(theme_, this);
        setStepView(view);
        progressView_ = view;
      }
      progressView_->showState(state);
      break;
    case ImportStep::done:
      setStepView(new ImportDoneView(state.result, theme_, [this] {
        if (services_.close) services_.close();
      }));
      break;
    case ImportStep::error:
      setStepView(new ImportErrorView(state.errorMessage, theme_, [this] { bloc_->add(ResetImport()); }));
      break;
  }
}

// Builds the whole format page from the state alone and hands back the read caption, which is null
// unless a read is running.
QWidget* ImportScreen::buildFormatStep(const ImportState& state, QLabel** readCaption) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("importFormatStep"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addWidget(screenText(QStringLiteral("Choose Import Format"), theme_.textTheme.headlineSmall, content, true));
  column->addWidget(screenText(QStringLiteral("Select the format of the manuscript you want to import."),
                               theme_.textTheme.bodyMedium, content));
  // Formats whose reader this build lacks have no card.
  std::vector<ImportFormat> formats;
  for (ImportFormat format : kAllFormats) {
    if (bloc_->hasReader(format)) formats.push_back(format);
  }
  auto* cards = new ImportFormatCards(formats, theme_, content);
  cards->setChosen(state.format);
  // Connected after setChosen, so marking the current card cannot itself send an event.
  connect(cards, &ImportFormatCards::chosen, this, [this](ImportFormat format) { bloc_->add(SelectImportFormat(format)); });
  column->addWidget(cards);

  // Without a chosen format there is nothing to pick for, so the buttons are left out; during a
  // read they stay visible but disabled.
  if (state.format) {
    auto* row = new QHBoxLayout;
    QPushButton* pick =
        projects::dialogButton(importFormatLabels(*state.format).pickLabel, projects::ButtonLook::filled, theme_, content);
    pick->setObjectName(QStringLiteral("importPick"));
    pick->setEnabled(!state.isLoading);
    connect(pick, &QPushButton::clicked, this, [this] { bloc_->add(PickFile()); });
    row->addWidget(pick);
    if (*state.format == ImportFormat::markdown) {
      QPushButton* several =
          projects::dialogButton(QStringLiteral("Pick Multiple Files"), projects::ButtonLook::text, theme_, content);
      several->setObjectName(QStringLiteral("importPickMultiple"));
      several->setEnabled(!state.isLoading);
      connect(several, &QPushButton::clicked, this, [this] { bloc_->add(PickMultipleFiles()); });
      row->addWidget(several);
    }
    row->addStretch(1);
    column->addLayout(row);
  }

  if (state.selectedFileName) {
    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("importFileCard"));
    card->setStyleSheet(QStringLiteral("#importFileCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(cssColor(theme_.colorScheme.surfaceContainerLow), cssColor(theme_.colorScheme.outlineVariant)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    QLabel* check = formIconLabel(QStringLiteral("check_circle"), 28, card);
    QPalette palette = check->palette();
    palette.setColor(QPalette::WindowText, QColor(0x2e, 0x7d, 0x32));
    check->setPalette(palette);
    row->addWidget(check);
    auto* texts = new QVBoxLayout;
    QLabel* name = screenText(*state.selectedFileName, theme_.textTheme.bodyLarge, card, true);
    name->setObjectName(QStringLiteral("importFileName"));
    texts->addWidget(name);
    // Bytes mean a single file, described by its size; otherwise the list is counted, so three
    // files give "3 file(s)" and no list gives 0.
    const QString detail = state.selectedFileBytes ? importFileSizeText(state.selectedFileBytes->size())
                                                   : QStringLiteral("%1 file(s)").arg(state.selectedFiles ? state.selectedFiles->size() : 0);
    QLabel* size = screenText(detail, theme_.textTheme.bodySmall, card);
    size->setObjectName(QStringLiteral("importFileDetail"));
    texts->addWidget(size);
    row->addLayout(texts, 1);
    column->addWidget(card);
  }

  QLabel* caption = nullptr;
  if (state.isLoading) {
    auto* spinner = new LoadingSpinner(theme_.colorScheme.primary, content);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    // Left empty here; render fills it once the page is in place.
    caption = screenText(QString(), theme_.textTheme.bodyMedium, content);
    caption->setObjectName(QStringLiteral("importReadCaption"));
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);
    QPushButton* stop = projects::dialogButton(QStringLiteral("Stop"), projects::ButtonLook::text, theme_, content);
    stop->setObjectName(QStringLiteral("importStop"));
    connect(stop, &QPushButton::clicked, this, [this] { bloc_->add(CancelPreview()); });
    column->addWidget(stop, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  *readCaption = caption;
  return scrolling(content, this);
}

void ImportScreen::showReadProgress(const ImportReadProgress& progress) {
  // Stored even when no caption exists, so the next format page built during the read can show it.
  lastReadProgress_ = progress;
  if (readCaption_) {
    // With draft.md and 40 this reads "Reading draft.md… 40%"; the final percent sign has no digit
    // after it and stays literal.
    readCaption_->setText(QStringLiteral("Reading %1… %2%").arg(progress.fileName).arg(progress.percent));
  }
}

}  // namespace tellwick::importing
