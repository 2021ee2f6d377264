/*
 * Shows and edits the AI settings: the provider, its key or address, the model, the global
 * instructions, and the month's usage. The constructor builds the widgets once, and `loadConfig`
 * then fills them from the repository. From there the flows change shared fields such as
 * `provider_`, `model_`, `models_` and the busy flags, and call `render` to bring the widgets into
 * line. Typing in the key or address field starts a timed listing of models, while edits reach the
 * repository through `saveConfig`. Answers to asynchronous calls come back through `continueIn`
 * and may find that another provider has been picked meanwhile.
 */
#include "features/ai/presentation/screens/ai_settings_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/apply_theme.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/button_icon.h"
#include "core/widgets/constrained_body.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/menu_placement.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/domain/models/instruction_preset.h"
#include "features/ai/data/providers/ollama_provider.h"
#include "features/tutorials/presentation/tutorial_trigger.h"
#include "platform/state/continue_in.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

constexpr int kMaxWidth = 680;

// The one provider that takes a base URL in place of an API key. The flows below compare against
// this id to choose the field, the stored value and the default for the check box.
const QString kOllama = QStringLiteral("ollama");

// `id` is what the repository and `provider_` work with; `label` is what the drop-down shows.
struct ProviderChoice {
  const char* id;
  const char* label;
};
constexpr ProviderChoice kProviderChoices[] = {
    {"openai", "OpenAI"}, {"anthropic", "Anthropic"}, {"gemini", "Google Gemini"}, {"ollama", "Ollama (Local)"}};

QString defaultBaseUrl() { return QString::fromLatin1(kOllamaDefaultBaseUrl); }

// Passing the widget to the constructor installs the layout, so a widget that already has one must
// not come through here.
QVBoxLayout* column(QWidget* widget, int spacing = 0) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

void tint(QWidget* widget, const QColor& color) {
  // Labels draw their text with `WindowText` and buttons with `ButtonText`; setting both lets one
  // helper serve either kind.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::ButtonText, color);
  widget->setPalette(palette);
}

QLabel* iconLabel(const QString& name, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  label->setPixmap(formIcon(name, color, size).pixmap(size, size));
  // Clicks on the icon go to the widget beneath it.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QLabel* mutedText(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent, false, 0.7);
  label->setWordWrap(true);
  return label;
}

// A labelled line: the label above, the field (and any trailing button) below.
QWidget* labelled(const QString& label, QWidget* field, QWidget* trailing, QWidget* parent) {
  // The box becomes the parent of the field and of the trailing button, so `render` can show or
  // hide the whole line through the box alone.
  const ThemeData theme = currentAppTheme();
  auto* box = new QWidget(parent);
  QVBoxLayout* rows = column(box, 4);
  rows->addWidget(styledLabel(label, theme.textTheme.labelMedium, box, false, 0.8));
  auto* line = new QHBoxLayout;
  line->setSpacing(4);
  field->setParent(box);
  line->addWidget(field, 1);
  if (trailing) {
    trailing->setParent(box);
    line->addWidget(trailing);
  }
  rows->addLayout(line);
  return box;
}

// "Exception: " is what an error's text form starts with elsewhere; the writer reads only the message.
QString withoutExceptionPrefix(QString text) {
  // Cuts the first occurrence wherever it stands and keeps the text before it: "Network Exception:
  // timed out" becomes "Network timed out". The 11 is the length of the searched text, including
  // its final space.
  const qsizetype at = text.indexOf(QLatin1String("Exception: "));
  if (at >= 0) text.remove(at, 11);
  return text;
}

}  // namespace

// ---- AiUsageBar ----

AiUsageBar::AiUsageBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("AI usage this month"));
}

void AiUsageBar::setUsage(double fraction) {
  // Use beyond the allowance draws as a full bar: 1.2 becomes 1.0.
  value_ = std::clamp(fraction, 0.0, 1.0);
  update();
}

QColor AiUsageBar::barColor() const {
  const ColorScheme colors = currentAppTheme().colorScheme;
  // The higher threshold has to be tested first. A value of 0.9 takes the error colour, 0.5 up to
  // just under 0.9 the tertiary one, or the secondary where the scheme has no tertiary, and 0.49
  // the primary.
  if (value_ >= 0.9) return colors.error;
  if (value_ >= 0.5) return colors.tertiary.isValid() ? colors.tertiary : colors.secondary;
  return colors.primary;
}

void AiUsageBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF track = rect();
  // The clip rounds the track and the filled part together, so a fill only a few pixels wide still
  // follows the curve at the left end.
  QPainterPath clip;
  clip.addRoundedRect(track, 4, 4);
  painter.setClipPath(clip);
  // A step above the card's own colour, so the empty part shows in every look.
  painter.fillRect(track, currentAppTheme().colorScheme.surfaceContainerHighest);
  // On a bar 300 pixels wide, a value of 0.25 fills the first 75.
  painter.fillRect(QRectF(track.left(), track.top(), track.width() * value_, track.height()), barColor());
}

// ---- AiSettingsScreen ----

AiSettingsScreen::AiSettingsScreen(AiSettingsScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), timers_(deps_.timers ? deps_.timers : makeQtTimerSource()) {
  setObjectName(QStringLiteral("aiSettingsScreen"));
  setAccessibleName(QStringLiteral("AI Settings"));
  const ThemeData theme = currentAppTheme();
  QVBoxLayout* root = column(this);

  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(8, 0, 8, 0);
  bar->setSpacing(4);
  back_ = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), appBar);
  title_ = styledLabel(QStringLiteral("AI Settings"), theme.textTheme.titleLarge, appBar);
  title_->setAccessibleName(QStringLiteral("AI Settings"));
  help_ = new IconButton(QStringLiteral("help_outline"), QStringLiteral("Help"), appBar);
  bar->addWidget(back_);
  bar->addSpacing(8);
  bar->addWidget(title_);
  bar->addStretch(1);
  bar->addWidget(help_);
  root->addWidget(appBar);
  // The callbacks are optional; with an empty one the button does nothing.
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (deps_.back) deps_.back();
  });
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (deps_.showHelp) deps_.showHelp(this);
  });

  // `render` selects these pages by index, so the spinner has to be added first, as 0, and the
  // settings second, as 1.
  pages_ = new QStackedWidget(this);
  auto* loading = new QWidget;
  auto* centred = new QVBoxLayout(loading);
  centred->addStretch(1);
  centred->addWidget(new LoadingSpinner(theme.colorScheme.primary, loading), 0, Qt::AlignCenter);
  centred->addStretch(1);
  pages_->addWidget(loading);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  QWidget* body = buildBody();
  body->setAutoFillBackground(false);
  scroll->setWidget(body);
  pages_->addWidget(new ConstrainedBody(scroll, kMaxWidth));
  root->addWidget(new tutorials::TutorialTrigger(tutorials::TutorialId::aiSetup, deps_.tutorials, pages_, this), 1);

  if (deps_.budget) {
    // Draws the current state at once, so the card does not wait for the stream's first event.
    renderBudget(deps_.budget->state());
    budgetSubscription_ = deps_.budget->stream().listen([this](const AiBudgetState& state) { renderBudget(state); });
  } else {
    renderBudget(AiBudgetState{});
  }
  // Sets visibility and icons before the reads begin; `loadConfig` renders again when they are
  // done. The call needs the widgets from `buildBody`, so it cannot move further up.
  render();
  loadConfig();
}

AiSettingsScreen::~AiSettingsScreen() {
  // The timer's and the budget stream's callbacks capture this screen, so both are stopped before
  // its members and child widgets go.
  fetchTimer_.reset();
  budgetSubscription_.cancel();
}

QAbstractButton* AiSettingsScreen::backButton() const { return back_; }
QAbstractButton* AiSettingsScreen::helpButton() const { return help_; }

QWidget* AiSettingsScreen::buildBody() {
  const ThemeData theme = currentAppTheme();
  // Made without a parent, as the scroll area takes ownership in `setWidget`.
  auto* body = new QWidget;
  QVBoxLayout* rows = column(body);
  rows->setContentsMargins(24, 24, 24, 24);

  rows->addWidget(buildHostedCard());
  rows->addSpacing(24);

  QLabel* purpose = mutedText(QStringLiteral("tellwick's AI is designed to help you write better \u2014 not to write "
                                             "for you. It's best used for consistency checks, plot-hole detection, "
                                             "tone feedback, and brainstorming."),
                              theme.textTheme.bodySmall, body);
  purpose->setContentsMargins(16, 8, 16, 8);
  rows->addWidget(purpose);
  rows->addSpacing(8);

  auto* info = new QFrame(body);
  // `applyLook` finds the two cards by their object names, so a renamed card would lose its
  // background.
  info->setObjectName(QStringLiteral("aiInfoCard"));
  auto* infoRow = new QHBoxLayout(info);
  infoRow->setContentsMargins(16, 12, 16, 12);
  infoRow->setSpacing(12);
  infoRow->addWidget(iconLabel(QStringLiteral("info"), 20, theme.colorScheme.onSurfaceVariant, info), 0,
                     Qt::AlignTop);
  TextStyle infoStyle = theme.textTheme.bodyMedium;
  infoStyle.fontSize = 13;
  QLabel* infoText = styledLabel(
      QStringLiteral("The app-provided model works without a key of your own. Set up your own API key below for "
                     "unlimited use or a different model; while you are signed in, chats use the app-provided model "
                     "unless you choose your own provider for them."),
      infoStyle, info);
  infoText->setWordWrap(true);
  infoRow->addWidget(infoText, 1);
  rows->addWidget(info);
  rows->addSpacing(24);

  std::vector<DropDownField::Item> choices;
  for (const ProviderChoice& choice : kProviderChoices) {
    choices.push_back({QString::fromLatin1(choice.label), QString::fromLatin1(choice.id)});
  }
  providerField_ = new DropDownField(QStringLiteral("AI Provider"), QString(), choices, body);
  connect(providerField_, &DropDownField::chosen, this, [this](const QVariant& value) {
    // An invalid value carries no provider id and is passed over.
    if (value.isValid()) onProviderChanged(value.toString());
  });
  rows->addWidget(providerField_);
  rows->addSpacing(16);

  rows->addWidget(buildProviderSection());
  rows->addWidget(buildInstructionsSection());

  // The counterpart of `providerSection_`: `render` shows one of the two, depending on whether a
  // provider is chosen.
  noProvider_ = new QWidget(body);
  QVBoxLayout* hint = column(noProvider_);
  hint->addSpacing(32);
  hint->addWidget(iconLabel(QStringLiteral("smart_toy"), 48, theme.colorScheme.outline, noProvider_), 0, Qt::AlignHCenter);
  hint->addSpacing(8);
  QLabel* select = styledLabel(QStringLiteral("Select a provider to get started"), theme.textTheme.bodyMedium, noProvider_);
  select->setAlignment(Qt::AlignHCenter);
  hint->addWidget(select);
  rows->addWidget(noProvider_);
  // Takes up the spare height, so the rows above stay together at the top of a tall window.
  rows->addStretch(1);
  return body;
}

QWidget* AiSettingsScreen::buildHostedCard() {
  const ThemeData theme = currentAppTheme();
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("aiHostedCard"));
  QVBoxLayout* rows = column(card, 8);
  rows->setContentsMargins(16, 16, 16, 16);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(iconLabel(QStringLiteral("auto_awesome"), 20, theme.colorScheme.primary, card));
  header->addWidget(styledLabel(QStringLiteral("App-Provided AI"), theme.textTheme.titleSmall, card, true));
  header->addStretch(1);
  rows->addLayout(header);
  rows->addWidget(mutedText(QStringLiteral("Gemini Flash is provided by the app: it needs no setup and is used "
                                           "automatically while you are signed in."),
                            theme.textTheme.bodySmall, card));

  // The labels start out empty. `renderBudget` fills them and keeps the whole row hidden until the
  // budget has loaded.
  usageRow_ = new QWidget(card);
  QVBoxLayout* usage = column(usageRow_, 4);
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  usageBar_ = new AiUsageBar(usageRow_);
  usageLabel_ = styledLabel(QString(), theme.textTheme.labelSmall, usageRow_);
  line->addWidget(usageBar_, 1, Qt::AlignVCenter);
  line->addWidget(usageLabel_);
  usage->addLayout(line);
  TextStyle resetStyle = theme.textTheme.bodySmall;
  resetStyle.fontSize = 11;
  resetLabel_ = styledLabel(QString(), resetStyle, usageRow_, false, 0.7);
  usage->addWidget(resetLabel_);
  rows->addWidget(usageRow_);
  return card;
}

QWidget* AiSettingsScreen::buildProviderSection() {
  const ThemeData theme = currentAppTheme();
  providerSection_ = new QWidget;
  QVBoxLayout* rows = column(providerSection_);

  keyEdit_ = new QLineEdit;
  keyEdit_->setObjectName(QStringLiteral("aiApiKey"));
  keyEdit_->setAccessibleName(QStringLiteral("API Key"));
  keyEdit_->setEchoMode(QLineEdit::Password);
  // No completion, no suggestions: the key is a secret.
  keyEdit_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText |
                                Qt::ImhHiddenText);
  eye_ = new IconButton(QStringLiteral("visibility"), QStringLiteral("Show API key"));
  connect(eye_, &QAbstractButton::clicked, this, [this] {
    // The field's echo mode is itself the record of whether the key is visible. `render` reads it
    // back for the tooltip and `applyLook` for the icon, so there is no separate flag to keep in
    // step.
    const bool hidden = keyEdit_->echoMode() == QLineEdit::Password;
    keyEdit_->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    render();
  });
  keyBox_ = labelled(QStringLiteral("API Key"), keyEdit_, eye_, providerSection_);
  rows->addWidget(keyBox_);

  urlEdit_ = new QLineEdit;
  urlEdit_->setObjectName(QStringLiteral("aiOllamaBaseUrl"));
  urlEdit_->setAccessibleName(QStringLiteral("Ollama Base URL"));
  urlEdit_->setPlaceholderText(defaultBaseUrl());
  urlEdit_->setText(defaultBaseUrl());
  urlEdit_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  urlBox_ = labelled(QStringLiteral("Ollama Base URL"), urlEdit_, nullptr, providerSection_);
  rows->addWidget(urlBox_);
  // `textEdited` fires for the writer's typing but not for `setText`, so filling the fields from
  // the repository does not start a listing. With `textChanged` it would.
  connect(keyEdit_, &QLineEdit::textEdited, this, [this] { scheduleAutoFetch(); });
  connect(urlEdit_, &QLineEdit::textEdited, this, [this] { scheduleAutoFetch(); });
  rows->addSpacing(16);

  modelLoading_ = new QWidget(providerSection_);
  QVBoxLayout* loadingRows = column(modelLoading_, 4);
  loadingRows->addWidget(styledLabel(QStringLiteral("Model"), theme.textTheme.labelMedium, modelLoading_, false, 0.8));
  auto* spinnerLine = new QHBoxLayout;
  spinnerLine->setSpacing(8);
  spinnerLine->addWidget(new LoadingSpinner(theme.colorScheme.primary, modelLoading_, 16));
  spinnerLine->addWidget(styledLabel(QStringLiteral("Loading models..."), theme.textTheme.bodyMedium, modelLoading_,
                                     false, 0.7));
  spinnerLine->addStretch(1);
  loadingRows->addLayout(spinnerLine);
  rows->addWidget(modelLoading_);
  modelField_ = new DropDownField(QStringLiteral("Model"), QString(), {}, providerSection_);
  connect(modelField_, &DropDownField::chosen, this, [this](const QVariant& value) {
    // A pick changes just this field; the repository gets it on Save.
    if (value.isValid()) model_ = value.toString();
  });
  rows->addWidget(modelField_);
  rows->addSpacing(16);

  preferOwn_ = new QCheckBox(QStringLiteral("Use this provider when signed in"), providerSection_);
  rows->addWidget(preferOwn_);
  rows->addSpacing(16);

  auto* buttons = new QWidget(providerSection_);
  auto* flow = new FlowLayout(buttons, 12, 8);
  test_ = new QPushButton(QStringLiteral("Test Connection"), buttons);
  save_ = new QPushButton(QStringLiteral("Save"), buttons);
  save_->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  clear_ = new QPushButton(QStringLiteral("Clear"), buttons);
  clear_->setProperty(kButtonVariantProperty, QStringLiteral("outlined"));
  for (QPushButton* button : {test_, save_, clear_}) {
    // Shown in place of the icon while the button's work runs.
    auto* spinner = new LoadingSpinner(theme.colorScheme.primary, button, 16);
    // `renderBusy` looks the spinner up by this name. It belongs to no layout, so `renderBusy`
    // also has to position it.
    spinner->setObjectName(QStringLiteral("busy"));
    spinner->hide();
    flow->addWidget(button);
  }
  connect(test_, &QPushButton::clicked, this, [this] { testConnection(); });
  connect(save_, &QPushButton::clicked, this, [this] { saveConfig(); });
  connect(clear_, &QPushButton::clicked, this, [this] { clearConfig(); });
  rows->addWidget(buttons);

  resultRow_ = new QWidget(providerSection_);
  auto* result = new QHBoxLayout(resultRow_);
  result->setContentsMargins(0, 12, 0, 0);
  result->setSpacing(8);
  resultIcon_ = new QLabel(resultRow_);
  resultIcon_->setFixedSize(20, 20);
  resultText_ = styledLabel(QString(), theme.textTheme.bodyMedium, resultRow_);
  resultText_->setWordWrap(true);
  // Lets the writer select and copy an error message.
  resultText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  result->addWidget(resultIcon_, 0, Qt::AlignTop);
  result->addWidget(resultText_, 1);
  rows->addWidget(resultRow_);
  return providerSection_;
}

QWidget* AiSettingsScreen::buildInstructionsSection() {
  const ThemeData theme = currentAppTheme();
  auto* section = new QWidget;
  QVBoxLayout* rows = column(section);
  rows->addSpacing(32);
  auto* divider = new QFrame(section);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  rows->addWidget(divider);
  rows->addSpacing(16);
  QLabel* heading = styledLabel(QStringLiteral("Default Instructions"), theme.textTheme.titleMedium, section, true);
  rows->addWidget(heading);
  rows->addSpacing(4);
  rows->addWidget(mutedText(QStringLiteral("Global instructions applied to every AI conversation unless overridden by "
                                           "per-project instructions."),
                            theme.textTheme.bodySmall, section));
  rows->addSpacing(12);

  auto* presetRow = new QHBoxLayout;
  presetRow->addStretch(1);
  presets_ = new QPushButton(QStringLiteral("Load preset"), section);
  presets_->setProperty(kButtonVariantProperty, QStringLiteral("text"));
  QFont presetFont = presets_->font();
  presetFont.setPixelSize(13);
  presets_->setFont(presetFont);
  connect(presets_, &QPushButton::clicked, this, [this] { showPresetMenu(); });
  presetRow->addWidget(presets_);
  rows->addLayout(presetRow);
  rows->addSpacing(4);

  instructions_ = new QPlainTextEdit(section);
  instructions_->setObjectName(QStringLiteral("aiGlobalInstructions"));
  instructions_->setAccessibleName(QStringLiteral("Default Instructions"));
  instructions_->setPlaceholderText(QStringLiteral("e.g., \"Never write prose for me, only critique and suggest\""));
  // Tab moves to the next control instead of entering a tab character, so keyboard users can leave
  // the field.
  instructions_->setTabChangesFocus(true);
  const int line = instructions_->fontMetrics().lineSpacing();
  // The space around the text: frame and document margin, above and below. With a line of 18
  // pixels, a frame of 1 and a margin of 4 this is 10, so the field is between 46 pixels (two
  // lines) and 82 (four lines) high.
  const int frame = 2 * (instructions_->frameWidth() + static_cast<int>(instructions_->document()->documentMargin()));
  instructions_->setMinimumHeight(2 * line + frame);
  instructions_->setMaximumHeight(4 * line + frame);
  rows->addWidget(instructions_);
  return section;
}

void AiSettingsScreen::showPresetMenu() {
  auto* menu = new QMenu(this);
  // Each opening builds a new menu, which deletes itself on closing; otherwise closed menus would
  // pile up as children of the screen.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("aiPresetMenu"));
  menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px 0 8px; }"));
  for (const InstructionPreset& preset : instructionPresets()) {
    // The text is copied into the action, because the loop variable is gone by the time an entry
    // is clicked.
    menu->addAction(preset.name, this, [this, text = preset.instructions] {
      // Replaces the whole field; nothing is stored before Save.
      instructions_->setPlainText(text);
    });
  }
  popupInsideWindow(*menu, QRect(presets_->mapToGlobal(QPoint(0, 0)), presets_->size()), *this);
}

void AiSettingsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The icons are pixmaps drawn in a fixed colour and the tints are explicit palettes, so neither
  // follows a theme change by itself. The palettes that `applyLook` sets belong to child widgets,
  // so they do not bring this event back to the screen.
  if (event->type() == QEvent::PaletteChange) applyLook();
}

void AiSettingsScreen::applyLook() {
  // A palette change can arrive while the constructor is still building. Of the widgets used
  // below, `presets_` is created last, so once it exists the others do too.
  if (!presets_) return;
  const ColorScheme colors = currentAppTheme().colorScheme;
  tint(presets_, colors.primary);
  setLabelledButtonIcon(presets_, formIcon(QStringLiteral("auto_awesome"), colors.primary, 16), 16);
  // A busy button keeps the icon's room blank for its spinner.
  const auto icon = [](const QString& name, const QColor& color, bool busy) {
    return formIcon(name, busy ? QColor(Qt::transparent) : color, 18);
  };
  setLabelledButtonIcon(test_, icon(QStringLiteral("wifi_tethering"), colors.primary, testing_), 18);
  setLabelledButtonIcon(save_, icon(QStringLiteral("save"), colors.onPrimary, saving_), 18);
  setLabelledButtonIcon(clear_, icon(QStringLiteral("delete_outline"), colors.primary, false), 18);
  eye_->setIconName(keyEdit_->echoMode() == QLineEdit::Password ? QStringLiteral("visibility")
                                                                : QStringLiteral("visibility_off"));
  // `QLabel` is derived from `QFrame`, so a plain `QFrame` rule would also paint the labels inside
  // the card. The object name limits it to the card itself, as in "QFrame#aiInfoCard".
  const QString card = QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }");
  for (QFrame* frame : findChildren<QFrame*>(QRegularExpression(QStringLiteral("^ai(Hosted|Info)Card$")))) {
    const QString sheet = card.arg(frame->objectName(), colors.surfaceContainerLow.name());
    // Setting a style sheet makes Qt polish the frame and its children again, and this runs on
    // every render, so an unchanged sheet is left alone.
    if (frame->styleSheet() != sheet) frame->setStyleSheet(sheet);
  }
  // Follows the last test's outcome even when there is no message; `render` hides the row in that
  // case.
  const QColor result = testSuccess_ ? colors.primary : colors.error;
  resultIcon_->setPixmap(
      formIcon(testSuccess_ ? QStringLiteral("check_circle") : QStringLiteral("error_outline"), result, 20).pixmap(20, 20));
  tint(resultText_, result);
  // The bar reads the theme's colours while painting, so a repaint is enough.
  usageBar_->update();
}

void AiSettingsScreen::renderBusy(QPushButton* button, bool busy) {
  auto* spinner = button->findChild<LoadingSpinner*>(QStringLiteral("busy"));
  if (busy) {
    // A button that has not been laid out yet may report a height that is too small, so the size
    // hint sets a lower bound. For a height of 40 the 16-pixel spinner sits at y = 12.
    const int height = std::max(button->height(), button->sizeHint().height());
    spinner->move(button->contentsMargins().left() + 12, (height - 16) / 2);
  }
  spinner->setVisible(busy);
  // Disabling the button keeps a second click from starting the same work while the first is
  // running.
  button->setEnabled(!busy);
}

void AiSettingsScreen::render() {
  pages_->setCurrentIndex(loadingConfig_ ? 0 : 1);
  help_->setVisible(!loadingConfig_);
  const bool chosen = provider_.has_value();
  if (chosen) providerField_->setCurrentValue(*provider_);
  else providerField_->setCurrentValue(QVariant());
  providerSection_->setVisible(chosen);
  noProvider_->setVisible(!chosen);
  // An empty optional compares unequal, so this is false while no provider is chosen.
  const bool ollama = provider_ == kOllama;
  keyBox_->setVisible(chosen && !ollama);
  urlBox_->setVisible(chosen && ollama);
  const bool hidden = keyEdit_->echoMode() == QLineEdit::Password;
  eye_->setTooltipText(hidden ? QStringLiteral("Show API key") : QStringLiteral("Hide API key"));

  // The spinner line appears just for a first listing. When models are already known they stay on
  // view during a new request.
  modelLoading_->setVisible(loadingModels_ && models_.isEmpty());
  modelField_->setVisible(!models_.isEmpty());
  QComboBox* combo = modelField_->comboBox();
  // The entries are compared with `models_` first, because refilling the combo box resets its
  // selection, and `render` runs after many changes that do not touch the list.
  QStringList listed;
  for (int i = 0; i < combo->count(); ++i) listed << combo->itemText(i);
  if (listed != models_) {
    // `clear` and `addItem` move the current index; blocking the signals keeps the refill from
    // being reported as a change of selection.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const QString& name : models_) combo->addItem(name, name);
  }
  // The stored model when the list has it, else the list's first entry; only a pick changes the selection.
  if (!models_.isEmpty()) modelField_->setCurrentValue(model_ && models_.contains(*model_) ? *model_ : models_.first());

  renderBusy(test_, testing_);
  renderBusy(save_, saving_);
  resultRow_->setVisible(testMessage_.has_value());
  resultText_->setText(testMessage_.value_or(QString()));
  // Comes last because the icons depend on the busy flags, the test's outcome and the key field's
  // echo mode.
  applyLook();
}

void AiSettingsScreen::renderBudget(const AiBudgetState& state) {
  // Depends on the budget state alone, so a usage update redraws the card without going through
  // `render`.
  usageRow_->setVisible(state.isLoaded);
  usageBar_->setUsage(state.usagePercent());
  usageLabel_->setText(state.usageLabel());
  resetLabel_->setText(QStringLiteral("Resets ") + state.resetDateLabel());
}

// ---- flows ----

void AiSettingsScreen::loadConfig() {
  auto repo = deps_.repository;
  if (!repo) {
    // With no repository there is nothing to read, so the form opens with its starting values.
    loadingConfig_ = false;
    return render();
  }
  // Each read waits for the one before; a read that fails leaves its field as it starts.
  using Text = Result<std::optional<QString>, AiConfigError>;
  continueIn(this, repo->getSelectedProviderId(), [this, repo](const Text& id) {
    // Provider and model travel through the chain as locals. They reach the fields together with
    // the cleared loading flag after the last read, so no render in between shows half a
    // configuration.
    const std::optional<QString> provider = id.ok() ? id.value() : std::nullopt;
    continueIn(this, repo->getSelectedModel(), [this, repo, provider](const Text& model) {
      // The steps common to all three branches below. The address or key is read first, so the
      // field is filled by the time the model listing at the end builds a provider from it.
      auto finish = [this, repo, provider, model = model.ok() ? model.value() : std::nullopt] {
        continueIn(this, repo->getPreferOwnProvider(), [this, repo, provider, model](const Result<std::optional<bool>, AiConfigError>& prefer) {
          storedPreferOwn_ = prefer.ok() ? prefer.value() : std::nullopt;
          continueIn(this, repo->getGlobalCustomInstructions(), [this, provider, model](const Result<QString, AiConfigError>& text) {
            if (text.ok()) instructions_->setPlainText(text.value());
            provider_ = provider;
            model_ = model;
            loadingConfig_ = false;
            // Without a stored choice the box starts ticked for Ollama and unticked for the other
            // providers.
            preferOwn_->setChecked(storedPreferOwn_.value_or(provider_ == kOllama));
            render();
            if (provider_ && models_.isEmpty()) autoFetchModels();
          });
        });
      };
      if (provider == kOllama) {
        continueIn(this, repo->getOllamaBaseUrl(), [this, finish](const Result<QString, AiConfigError>& base) {
          // After a failed read the field keeps the default address that `buildProviderSection`
          // put there.
          if (base.ok()) urlEdit_->setText(base.value());
          finish();
        });
      } else if (provider) {
        continueIn(this, repo->getApiKey(*provider), [this, finish](const Text& key) {
          // Two separate cases are tested: the read may fail, or succeed and find no key. Either
          // way the field stays empty.
          if (key.ok() && key.value()) keyEdit_->setText(*key.value());
          finish();
        });
      } else {
        finish();
      }
    });
  });
}

std::shared_ptr<AiProvider> AiSettingsScreen::buildProvider(QString* refusal) const {
  // Returns null here without touching `refusal`. Callers that need to tell this case from a
  // refused configuration have to check `provider_` themselves, as `testConnection` does.
  if (!provider_ || !deps_.repository) return nullptr;
  const bool ollama = *provider_ == kOllama;
  const QString base = urlEdit_->text().trimmed();
  // Uses what the fields hold now, saved or not, so a key can be tried before it is stored. Ollama
  // is given an empty key, and a blank address falls back to the default one.
  auto made = deps_.repository->makeProvider(*provider_, ollama ? QString() : keyEdit_->text().trimmed(),
                                             model_.value_or(QString()), base.isEmpty() ? defaultBaseUrl() : base);
  if (!made.ok()) {
    if (refusal) *refusal = made.error();
    return nullptr;
  }
  return made.value();
}

// Every edit starts the wait again, so a key typed in ten quick strokes leads to one listing,
// after a pause of `kAiModelFetchPauseMs`.
void AiSettingsScreen::scheduleAutoFetch() {
  // Replacing the handle cancels the wait before it.
  fetchTimer_ = timers_->startSingleShot(kAiModelFetchPauseMs, [this] { autoFetchModels(); });
}

void AiSettingsScreen::autoFetchModels() {
  std::shared_ptr<AiProvider> provider = buildProvider();
  // A background listing gives up silently when no provider can be built; `testConnection` is the
  // flow that tells the writer why.
  if (!provider) return;
  // The id is copied because `provider_` may have changed by the time the answer arrives.
  const QString started = *provider_;
  loadingModels_ = true;
  render();
  // A result is dropped once the writer has moved to another provider.
  auto settle = [this, started](const std::optional<QStringList>& models) {
    if (provider_ != started) return;
    loadingModels_ = false;
    // A failed listing arrives without a value and leaves the earlier models in place.
    if (models) takeModels(*models);
    render();
  };
  // The callback captures the provider to keep it alive until its answer has come.
  continueIn(this, provider->testAndListModels(), [provider, settle](const Result<QStringList, AiProviderError>& listed) {
    settle(listed.ok() ? std::optional<QStringList>(listed.value()) : std::nullopt);
  });
}

void AiSettingsScreen::takeModels(const QStringList& models) {
  models_ = models;
  // Fills in a model when none is chosen. One that is already set stays, even if the new list does
  // not contain it.
  if (!model_ && !models_.isEmpty()) model_ = models_.first();
}

void AiSettingsScreen::testConnection() {
  QString refusal;
  std::shared_ptr<AiProvider> provider = buildProvider(&refusal);
  if (!provider) {
    // With no provider chosen there is nothing to report on, and the section that would show the
    // message is hidden.
    if (!provider_) return;
    // The repository's own reason takes precedence; the hint about the key stands in when there is
    // none.
    testMessage_ = refusal.isEmpty() ? QStringLiteral("Enter an API key first") : refusal;
    testSuccess_ = false;
    return render();
  }
  // The flag is set and the old message removed before the request starts, so the button shows its
  // spinner and an earlier result does not pass for the new one.
  testing_ = true;
  testMessage_.reset();
  render();
  continueIn(this, provider->testAndListModels(), [this, provider](const Result<QStringList, AiProviderError>& listed) {
    testing_ = false;
    testSuccess_ = listed.ok();
    if (listed.ok()) {
      testMessage_ = QStringLiteral("Connected successfully");
      takeModels(listed.value());
    } else {
      testMessage_ = withoutExceptionPrefix(listed.error().message);
    }
    render();
  });
}

void AiSettingsScreen::onProviderChanged(const QString& providerId) {
  // Everything that belonged to the former provider is dropped before the new id is set. A key
  // left in the field would otherwise be used for, or saved under, another provider.
  keyEdit_->clear();
  urlEdit_->setText(defaultBaseUrl());
  models_.clear();
  model_.reset();
  testMessage_.reset();
  // A listing still under way for the former provider returns early in its `settle` and does not
  // lower this flag, so it has to be lowered here.
  loadingModels_ = false;
  // A pending timer would otherwise start a listing for the new provider on account of typing
  // meant for the old one.
  fetchTimer_.reset();
  provider_ = providerId;
  preferOwn_->setChecked(storedPreferOwn_.value_or(providerId == kOllama));
  render();
  auto repo = deps_.repository;
  if (!repo) return;
  auto fetchIfBuildable = [this, providerId] {
    // The stored value may arrive late. If the writer picks OpenAI and then Gemini before the
    // first key is read, the first answer finds a different id here and stops.
    if (provider_ != providerId) return;
    render();
    if (buildProvider()) autoFetchModels();
  };
  if (providerId == kOllama) {
    continueIn(this, repo->getOllamaBaseUrl(), [this, fetchIfBuildable](const Result<QString, AiConfigError>& base) {
      if (base.ok()) urlEdit_->setText(base.value());
      fetchIfBuildable();
    });
    return;
  }
  continueIn(this, repo->getApiKey(providerId), [this, providerId, fetchIfBuildable](
                                             const Result<std::optional<QString>, AiConfigError>& key) {
    // Has to come before the field is filled, or a late key would appear under the provider picked
    // since. The check in `fetchIfBuildable` would be too late for that.
    if (provider_ != providerId) return;
    if (key.ok() && key.value()) keyEdit_->setText(*key.value());
    fetchIfBuildable();
  });
}

void AiSettingsScreen::saveConfig() {
  // The disabled button already holds back a second click; `saving_` guards the flow itself, so
  // two chains of writes cannot overlap.
  if (!provider_ || saving_ || !deps_.repository) return;
  auto repo = deps_.repository;
  saving_ = true;
  render();
  // The values are copied before the first write, so edits made while the save is running do not
  // end up in it.
  const QString providerId = *provider_;
  const QString key = keyEdit_->text().trimmed();
  const QString base = urlEdit_->text().trimmed();
  const std::optional<QString> model = model_;
  const QString instructions = instructions_->toPlainText().trimmed();
  const bool preferOwn = preferOwn_->isChecked();
  // Each write waits for the one before; the first failure ends the save.
  auto steps = std::make_shared<std::vector<std::function<AiConfigOutcome<void>()>>>();
  steps->push_back([repo, providerId] { return repo->setSelectedProviderId(providerId); });
  if (providerId == kOllama) {
    // A field the writer has emptied is stored as the default address, not as blank text.
    steps->push_back([repo, base] { return repo->setOllamaBaseUrl(base.isEmpty() ? defaultBaseUrl() : base); });
  } else if (!key.isEmpty()) {
    // An empty field keeps the key already stored.
    steps->push_back([repo, providerId, key] { return repo->setApiKey(providerId, key); });
  }
  // With no model chosen the step is left out, and the stored model is not overwritten.
  if (model) steps->push_back([repo, model] { return repo->setSelectedModel(*model); });
  // Written even when empty, which is how the writer removes earlier instructions.
  steps->push_back([repo, instructions] { return repo->setGlobalCustomInstructions(instructions); });
  steps->push_back([repo, preferOwn] { return repo->setPreferOwnProvider(preferOwn); });
  // The pending write holds the chain; it goes with the last one.
  auto next = std::make_shared<std::function<void(std::size_t)>>();
  *next = [this, steps, weak = std::weak_ptr(next), preferOwn](std::size_t at) {
    // One past the last step: with five steps the calls run from 0 to 4, and 5 ends the save.
    if (at == steps->size()) {
      saving_ = false;
      // Updated after the last write has succeeded, because `onProviderChanged` takes it as the
      // stored choice when it sets the check box.
      storedPreferOwn_ = preferOwn;
      render();
      showAppSnackBar(this, QStringLiteral("AI settings saved"), SnackBarLevel::success, std::chrono::seconds(2));
      return;
    }
    // The function refers to itself weakly, as a strong reference would keep it alive for good.
    // `lock` succeeds here because whoever is calling it still holds it, and the strong copy then
    // carries it through the pending write.
    continueIn(this, (*steps)[at](), [this, next = weak.lock(), at](const Result<void, AiConfigError>& wrote) {
      if (!wrote.ok()) return failSave(wrote.error().message);
      (*next)(at + 1);
    });
  };
  (*next)(0);
}

void AiSettingsScreen::failSave(const QString& reason) {
  // The fields keep what the writer entered, so Save can be pressed again. Writes that came before
  // the failed one stay stored.
  saving_ = false;
  render();
  showAppSnackBar(this, QStringLiteral("AI settings could not be saved: ") + reason, SnackBarLevel::error);
}

void AiSettingsScreen::clearConfig() {
  // Resets the provider fields on the screen alone. The instructions and the preference box are
  // left as they are.
  auto finish = [this] {
    keyEdit_->clear();
    urlEdit_->setText(defaultBaseUrl());
    provider_.reset();
    model_.reset();
    models_.clear();
    testMessage_.reset();
    loadingModels_ = false;
    // Drops a listing that typing may have scheduled before Clear was pressed.
    fetchTimer_.reset();
    render();
    showAppSnackBar(this, QStringLiteral("AI configuration cleared"), SnackBarLevel::info, std::chrono::seconds(2));
  };
  // Ollama has no API key to delete, so clearing it needs no call to the repository.
  if (!provider_ || *provider_ == kOllama || !deps_.repository) return finish();
  continueIn(this, deps_.repository->deleteApiKey(*provider_), [this, finish](const Result<void, AiConfigError>& removed) {
    if (!removed.ok()) {
      showAppSnackBar(this, QStringLiteral("AI settings could not be saved: ") + removed.error().message,
                      SnackBarLevel::error);
      // When the deletion fails the form is not reset, since the key has not been confirmed as
      // removed.
      return;
    }
    finish();
  });
}

}  // namespace tellwick::ai
