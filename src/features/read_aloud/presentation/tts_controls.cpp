/*
 * Builds the read-aloud bar and keeps it in step with the cubit. Each state from the cubit's
 * stream goes to render, which writes it into the widgets. Clicks, slider moves, voice choices and
 * keys go the other way, as calls on the cubit. A flag raised during render keeps the slider's own
 * signal from being taken for the writer's. Keys pressed on the child controls and on the bar
 * itself meet in one event filter.
 */
#include "features/read_aloud/presentation/tts_controls.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/widgets/form_controls.h"

namespace tellwick::read_aloud {

QString rateLabel(double rate) {
  // Adding a half and taking the floor rounds halves up: 1.25 gives 12.5, then 13.0, then 1.3. The
  // tiny extra term covers a product that lands just below the half in floating point.
  const double rounded = std::floor(rate * 10.0 + 0.5 + 1e-9) / 10.0;
  return QString::number(rounded, 'f', 1) + QLatin1Char('x');
}

// Undoes the slider's 0.5 + 0.25 * step: 1.0 gives stop 2 and 2.0 gives stop 6. A rate between
// stops goes to the nearest, so 1.1 shows at stop 2, and one out of range goes to the nearer end.
int rateStep(double rate) { return std::clamp(static_cast<int>(std::lround((rate - 0.5) / 0.25)), 0, 6); }

std::vector<VoiceItem> voiceItems(const std::vector<VoiceMap>& voices) {
  std::vector<VoiceItem> items;
  // Voices past the cap get no item, so the current voice may be missing from the list.
  const std::size_t count = std::min<std::size_t>(voices.size(), kMaxListedVoices);
  for (std::size_t i = 0; i < count; ++i) {
    const VoiceMap& voice = voices[i];
    const auto name = voice.find(QStringLiteral("name"));
    const auto locale = voice.find(QStringLiteral("locale"));
    const QString value = name != voice.end() && !name->second.isEmpty() ? name->second : QStringLiteral("Unknown");
    const bool hasLocale = locale != voice.end() && !locale->second.isEmpty();
    items.push_back({value, hasLocale ? value + QStringLiteral(" (") + locale->second + QLatin1Char(')') : value});
  }
  return items;
}

namespace {

QToolButton* barButton(const QString& icon, const QString& tip, const QString& name, const QColor& color,
                       QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(formIcon(icon, color, 22));
  button->setIconSize(QSize(22, 22));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

TtsControls::TtsControls(std::shared_ptr<TtsCubit> cubit, ThemeData theme, std::function<void()> onClose,
                         QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)), theme_(std::move(theme)), onClose_(std::move(onClose)) {
  setObjectName(QStringLiteral("ttsControls"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme_.colorScheme.surfaceContainer);
  palette.setColor(QPalette::WindowText, theme_.colorScheme.onSurface);
  setPalette(palette);
  // Lets the bar itself hold the focus, so that its keys work when no child control has it.
  setFocusPolicy(Qt::StrongFocus);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(4);
  sentence_ = new QLabel(this);
  sentence_->setObjectName(QStringLiteral("ttsSentence"));
  // The sentence comes from the text being read, so anything in it that looks like markup must
  // show as typed.
  sentence_->setTextFormat(Qt::PlainText);
  sentence_->setWordWrap(true);
  QFont italic = sentence_->font();
  italic.setItalic(true);
  italic.setPixelSize(12);
  sentence_->setFont(italic);
  // Room for the two lines elideSentence produces, plus two pixels.
  sentence_->setMaximumHeight(QFontMetrics(italic).lineSpacing() * 2 + 2);
  sentence_->hide();
  column->addWidget(sentence_);

  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  const QColor iconColor = theme_.colorScheme.onSurface;
  playPause_ = barButton(QStringLiteral("play_arrow"), QStringLiteral("Resume"), QStringLiteral("ttsPlayPause"),
                         iconColor, this);
  stop_ = barButton(QStringLiteral("stop"), QStringLiteral("Stop"), QStringLiteral("ttsStop"), iconColor, this);
  close_ = barButton(QStringLiteral("close"), QStringLiteral("Close"), QStringLiteral("ttsClose"), iconColor, this);
  rate_ = new QLabel(this);
  rate_->setObjectName(QStringLiteral("ttsRate"));
  QFont bold = rate_->font();
  bold.setBold(true);
  rate_->setFont(bold);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("ttsRateSlider"));
  // Seven stops, from 0.5x to 2.0x; arrow and page keys both move by one.
  slider_->setRange(0, 6);
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  slider_->setAccessibleName(QStringLiteral("Speed"));
  voice_ = new QComboBox(this);
  voice_->setObjectName(QStringLiteral("ttsVoice"));
  voice_->setPlaceholderText(QStringLiteral("Voice"));
  voice_->setMaximumWidth(180);
  // Sizes the box by the minimum length set below instead of the longest voice name, which could
  // crowd out the slider.
  voice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  voice_->setMinimumContentsLength(8);
  voice_->setAccessibleName(QStringLiteral("Voice"));
  QFont small = voice_->font();
  small.setPixelSize(12);
  voice_->setFont(small);
  row->addWidget(playPause_);
  row->addSpacing(4);
  row->addWidget(stop_);
  row->addSpacing(8);
  row->addWidget(rate_);
  row->addSpacing(8);
  row->addWidget(slider_, 1);
  row->addSpacing(4);
  row->addWidget(voice_);
  row->addSpacing(4);
  row->addWidget(close_);
  column->addLayout(row);

  connect(playPause_, &QToolButton::clicked, this, [this] { togglePlay(); });
  connect(stop_, &QToolButton::clicked, this, [this] { stopAndClose(); });
  connect(close_, &QToolButton::clicked, this, [this] { stopAndClose(); });
  connect(slider_, &QSlider::valueChanged, this, [this](int step) {
    // render moves the slider too. Without this return a rate of 1.1, shown at stop 2, would be
    // sent back to the cubit as 1.0.
    if (rendering_) return;
    cubit_->setRate(0.5 + 0.25 * step);
  });
  // activated fires for the user's choice and not for setCurrentIndex, so this handler needs no
  // check of rendering_.
  connect(voice_, &QComboBox::activated, this, [this](int index) {
    const QString chosen = voice_->itemData(index).toString();
    // The first voice of the whole list with that name; none matching changes nothing.
    for (const VoiceMap& voice : cubit_->state().availableVoices) {
      const auto name = voice.find(QStringLiteral("name"));
      const QString value = name != voice.end() && !name->second.isEmpty() ? name->second : QStringLiteral("Unknown");
      if (value == chosen && name != voice.end()) {
        cubit_->selectVoice(voice);
        return;
      }
    }
  });
  // The filter sees keys before the focused control does; otherwise a button would take Space as a
  // click on itself.
  for (QWidget* child : {static_cast<QWidget*>(playPause_), static_cast<QWidget*>(stop_), static_cast<QWidget*>(close_),
                         static_cast<QWidget*>(slider_), static_cast<QWidget*>(voice_)}) {
    child->installEventFilter(this);
  }

  // After subscribing, the current state is drawn once by hand, so the bar is filled in without
  // waiting for a change.
  subscription_ = cubit_->stream().listen([this](const TtsState& state) { render(state); });
  render(cubit_->state());
}

// The listener holds a bare this, so it must be cancelled before the bar goes.
TtsControls::~TtsControls() { subscription_.cancel(); }

void TtsControls::render(const TtsState& state) {
  rendering_ = true;
  const bool playing = state.status == TtsStatus::playing;
  playPause_->setIcon(formIcon(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                               theme_.colorScheme.onSurface, 22));
  playPause_->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Resume"));
  playPause_->setAccessibleName(playPause_->toolTip());
  rate_->setText(rateLabel(state.rate));
  slider_->setValue(rateStep(state.rate));
  slider_->setToolTip(rateLabel(state.rate));

  // render runs for every state, so the list is refilled just when the voices differ from those it
  // was built from.
  if (state.availableVoices != listedVoices_) {
    listedVoices_ = state.availableVoices;
    voice_->clear();
    for (const VoiceItem& item : voiceItems(listedVoices_)) voice_->addItem(item.label, item.value);
  }
  voice_->setVisible(!listedVoices_.empty());
  // Looks the voice up by item value, not label. No current voice, or one that is not listed,
  // gives -1, and the box then shows its placeholder.
  const int selected = state.currentVoiceName ? voice_->findData(*state.currentVoiceName) : -1;
  voice_->setCurrentIndex(selected);

  // The sentence is cut from the whole text by the bounds of the current word; an empty result
  // hides the label.
  sentenceText_ = extractCurrentSentence(cubit_->currentText(), state.currentWordStart, state.currentWordEnd);
  sentence_->setVisible(!sentenceText_.isEmpty());
  elideSentence();
  rendering_ = false;
}

void TtsControls::elideSentence() {
  if (sentenceText_.isEmpty()) {
    sentence_->clear();
    return;
  }
  // At most two lines; the second ends in an ellipsis when the sentence goes on.
  const int available = std::max(40, sentence_->width() > 0 ? sentence_->width() : width());
  const QFontMetrics metrics(sentence_->font());
  QTextLayout layout(sentenceText_, sentence_->font());
  layout.beginLayout();
  QString shown;
  int lines = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The line has no start or length to read until its width is set.
    line.setLineWidth(available);
    ++lines;
    if (lines == 2) {
      // Takes all that is left of the sentence, not just what fits on this line, so that
      // elidedText can tell whether an ellipsis is due. A sentence that fits on one line never
      // gets here and is shown whole.
      const QString rest = sentenceText_.mid(line.textStart());
      shown += metrics.elidedText(rest, Qt::ElideRight, available);
      break;
    }
    shown += sentenceText_.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  sentence_->setText(shown);
}

void TtsControls::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Where the text is cut depends on the width, so it is worked out again from the full sentence.
  elideSentence();
}

void TtsControls::togglePlay() {
  if (cubit_->state().status == TtsStatus::playing) {
    cubit_->pauseReading();
  } else {
    cubit_->resumeReading();
  }
}

// The cubit is told to stop before the callback runs, so the owner closes a bar whose reading has
// already been ended.
void TtsControls::stopAndClose() {
  cubit_->stopReading();
  if (onClose_) onClose_();
}

bool TtsControls::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Space with a modifier is left to the control. Plain Space is swallowed, so with the focus on
    // Stop it pauses or resumes and does not press Stop.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      togglePlay();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      stopAndClose();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void TtsControls::keyPressEvent(QKeyEvent* event) {
  // Keys that reach the bar itself get the same treatment as those on its children; what the
  // filter declines goes on to the default handling.
  if (!eventFilter(this, event)) QFrame::keyPressEvent(event);
}

}  // namespace tellwick::read_aloud
