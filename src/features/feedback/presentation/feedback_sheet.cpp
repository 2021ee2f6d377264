/*
 * Builds the feedback sheet and connects it to its cubit. A press on submit passes the category,
 * the message and the extra device facts to the cubit; the states it emits come back through
 * `render`, which updates the button, shows a snack bar and, after a success, emits `finished`.
 * `showFeedbackSheet` gathers the window's size and the scrubbed route, puts the sheet on a modal
 * layer and lets `finished` close that layer. The mail and chat buttons work apart from the cubit
 * and open links directly.
 */
#include "features/feedback/presentation/feedback_sheet.h"

#include "core/theme/color_style.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/modal_layer.h"
#include "features/feedback/bloc/feedback_cubit.h"
#include "core/widgets/dialog_parts.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace tellwick::feedback {

namespace {

// The categories in the order of the buttons built in the constructor. The two orders must match,
// since a button's index is all that says which category was chosen.
constexpr FeedbackCategory kSegments[] = {FeedbackCategory::bugReport, FeedbackCategory::featureRequest,
                                          FeedbackCategory::praise, FeedbackCategory::general};

// The sheet's grip, 40 by 4 in the muted text colour.
class DragHandle : public QWidget {
 public:
  DragHandle(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) { setFixedHeight(12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme_.colorScheme.resolved().onSurfaceVariant);
    // Centred across the width: in a sheet 400 wide it runs from 180 to 220. The 4 above and below
    // it fill the fixed height of 12.
    painter.drawRoundedRect(QRectF(width() / 2.0 - 20, 4, 40, 4), 2, 2);
  }

 private:
  ThemeData theme_;
};

// The small white ring the submit button shows while a note is on its way.
QIcon sendingIcon() {
  QPixmap ring(32, 32);
  ring.fill(Qt::transparent);
  QPainter painter(&ring);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
  // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. This starts at
  // the top and runs clockwise for 270 degrees, leaving the upper left quarter open. The inset of
  // 4 keeps the wide pen inside the pixmap.
  painter.drawArc(QRectF(4, 4, 24, 24), 90 * 16, -270 * 16);
  return QIcon(ring);
}

QFrame* hairline(const ColorScheme& s, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(s.outlineVariant.name()));
  return line;
}

}  // namespace

FeedbackCategory feedbackCategoryAt(int segment) {
  // An index outside the four, such as -1 for no selection, reads as `general`.
  return segment >= 0 && segment < 4 ? kSegments[segment] : FeedbackCategory::general;
}

int feedbackSegmentOf(FeedbackCategory category) {
  for (int i = 0; i < 4; ++i) {
    if (kSegments[i] == category) return i;
  }
  // The last segment, which is `general`, so the fallback agrees with `feedbackCategoryAt`.
  return 3;
}

bool isPlaceholderFeedbackAddress(const QUrl& address) {
  if (!address.isValid()) return true;
  QString host;
  if (address.scheme() == QLatin1String("mailto")) {
    const QString path = address.path();
    const qsizetype at = path.lastIndexOf(u'@');
    // Covers a missing "@" (-1) as well as one with nothing in front of it (0).
    if (at <= 0) return true;
    host = path.mid(at + 1);
  } else if (address.scheme() == QLatin1String("https")) {
    host = address.host();
  } else {
    return true;
  }
  // Lower case and without final dots before comparing, so neither spelling gets past the checks
  // below.
  host = host.toLower();
  while (host.endsWith(u'.')) host.chop(1);
  return host.isEmpty() || host == QLatin1String("invalid") || host.endsWith(QLatin1String(".invalid"));
}

// The address goes in as the path and the subject as a query item, so QUrl does the escaping.
QUrl feedbackMailLink(const QString& address) {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(address);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("subject"), QStringLiteral("tellwick Feedback"));
  url.setQuery(query);
  return url;
}

// `cubit_` is built from `options_.repository`, so `options_` has to stay declared before it in
// the class. The parts of the sheet are added from top to bottom, and the cubit is listened to
// last, once the widgets `render` touches exist.
FeedbackSheet::FeedbackSheet(FeedbackSheetOptions options, DeviceInfo extraDeviceInfo, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      extra_(std::move(extraDeviceInfo)),
      cubit_(std::make_shared<FeedbackCubit>(options_.repository)) {
  setObjectName(QStringLiteral("feedbackSheet"));
  setAccessibleName(QStringLiteral("Send Feedback"));
  const ThemeData& theme = options_.theme;
  const ColorScheme s = theme.colorScheme.resolved();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(12);
  column->addWidget(new DragHandle(theme, this));

  auto* title = new QLabel(QStringLiteral("Send Feedback"), this);
  projects::styleLabel(title, theme.textTheme.titleLarge, s.onSurface, 700);
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);

  auto* categoryLabel = new QLabel(QStringLiteral("Category"), this);
  projects::styleLabel(categoryLabel, theme.textTheme.labelLarge, s.onSurfaceVariant);
  column->addWidget(categoryLabel);
  // Same order as `kSegments`; moving a button here means moving its category there.
  categories_ = new SegmentedButton({{QStringLiteral("Bug"), QStringLiteral("bug_report")},
                                     {QStringLiteral("Feature"), QStringLiteral("lightbulb")},
                                     {QStringLiteral("Praise"), QStringLiteral("favorite")},
                                     {QStringLiteral("Other"), QStringLiteral("chat_bubble_outline")}},
                                    feedbackSegmentOf(options_.prefillCategory.value_or(FeedbackCategory::general)), this);
  categories_->setObjectName(QStringLiteral("feedbackCategories"));
  categoryLabel->setBuddy(categories_);
  column->addWidget(categories_);

  message_ = new QPlainTextEdit(this);
  message_->setObjectName(QStringLiteral("feedbackMessage"));
  message_->setAccessibleName(QStringLiteral("Message"));
  message_->setPlaceholderText(QStringLiteral("Tell us what's on your mind..."));
  // Tab moves on to the next control instead of being typed into the message.
  message_->setTabChangesFocus(true);
  const int line = message_->fontMetrics().lineSpacing();
  // Room for three to four lines: with a line spacing of 20 the field is between 76 and 96 high.
  message_->setMinimumHeight(line * 3 + 16);
  message_->setMaximumHeight(line * 4 + 16);
  // Cut here because the handler below is not connected yet when the prefilled text goes in.
  message_->setPlainText(options_.prefillMessage.left(kFeedbackMessageLimit));
  // The field holds at most the limit, typed or pasted.
  connect(message_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = message_->toPlainText();
    // QString counts UTF-16 units, so a character outside the basic plane, as many emoji are, uses
    // up two of the limit.
    if (text.size() <= kFeedbackMessageLimit) return;
    // Setting the text emits `textChanged` again; blocked, the handler does not call itself.
    QSignalBlocker block(message_);
    message_->setPlainText(text.left(kFeedbackMessageLimit));
    // Replacing the text puts the cursor at the start, so it is moved to where typing goes on.
    message_->moveCursor(QTextCursor::End);
  });
  column->addWidget(message_);

  auto* note = new QLabel(QStringLiteral("Device info (platform, OS version) will be included automatically."), this);
  projects::styleLabel(note, theme.textTheme.bodySmall, s.onSurfaceVariant);
  note->setWordWrap(true);
  column->addWidget(note);

  submit_ = projects::dialogButton(QStringLiteral("Submit Feedback"), projects::ButtonLook::filled, theme, this, "send");
  submit_->setObjectName(QStringLiteral("feedbackSubmit"));
  connect(submit_, &QPushButton::clicked, this, &FeedbackSheet::submitNow);
  column->addWidget(submit_);

  // A placeholder address sends nobody anywhere: its button is left out.
  const bool mail = !isPlaceholderFeedbackAddress(QUrl(QStringLiteral("mailto:") + options_.feedbackEmail));
  const bool chat = !isPlaceholderFeedbackAddress(options_.discordInvite);
  // The "or" divider needs something below it, so it goes when both buttons do.
  if (mail || chat) {
    auto* orRow = new QHBoxLayout;
    orRow->addWidget(hairline(s, this), 1);
    auto* orText = new QLabel(QStringLiteral("or"), this);
    projects::styleLabel(orText, theme.textTheme.bodySmall, s.onSurfaceVariant);
    orRow->addWidget(orText);
    orRow->addWidget(hairline(s, this), 1);
    column->addLayout(orRow);
  }

  auto* outside = new QHBoxLayout;
  outside->setSpacing(12);
  if (mail) {
    email_ = projects::dialogButton(QStringLiteral("Email us"), projects::ButtonLook::text, theme, this, "mail");
    email_->setObjectName(QStringLiteral("feedbackEmail"));
    connect(email_, &QPushButton::clicked, this, [this] {
      openLink(feedbackMailLink(options_.feedbackEmail), QStringLiteral("Could not open email client"));
    });
  }
  if (chat) {
    discord_ = projects::dialogButton(QStringLiteral("Discord"), projects::ButtonLook::text, theme, this, "forum");
    discord_->setObjectName(QStringLiteral("feedbackDiscord"));
    connect(discord_, &QPushButton::clicked, this,
            [this] { openLink(options_.discordInvite, QStringLiteral("Could not open Discord link")); });
  }
  for (QPushButton* button : {email_, discord_}) {
    // A button that was left out is null here.
    if (!button) continue;
    // Appended to the style the button already has, so its look keeps its other rules and gains
    // the outline.
    button->setStyleSheet(button->styleSheet() +
                          QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 20px; }").arg(s.outline.name()));
    outside->addWidget(button, 1);
  }
  column->addLayout(outside);

  QPointer<FeedbackSheet> self(this);
  following_ = cubit_->stream().listen([self](const FeedbackState& state) {
    if (self) self->render(state);
  });
}

FeedbackSheet::~FeedbackSheet() {
  // Cancelled before the cubit closes: the guard pointer still holds the sheet at this point, so a
  // state arriving now would be rendered into an object being destroyed.
  following_.cancel();
  cubit_->close();
}

FeedbackCategory FeedbackSheet::selectedCategory() const { return feedbackCategoryAt(categories_->selectedIndex()); }

void FeedbackSheet::submitNow() {
  // Passed on unchecked and untrimmed; the cubit does both and reports an empty message as an
  // error state.
  cubit_->submit(selectedCategory(), extra_, message_->toPlainText().toStdString());
}

void FeedbackSheet::render(const FeedbackState& state) {
  // Remembered on the first render, before the ring can replace it, so the button gets its own
  // icon back after sending.
  if (!sendIcon_) sendIcon_ = submit_->icon();
  submit_->setEnabled(!state.isSubmitting);
  submit_->setText(state.isSubmitting ? QStringLiteral("Sending...") : QStringLiteral("Submit Feedback"));
  submit_->setIcon(state.isSubmitting ? sendingIcon() : *sendIcon_);
  if (state.submitted) {
    showAppSnackBar(this, QString::fromLatin1(state.savedLocally ? kFeedbackSavedLocally : kFeedbackThanks),
                    state.savedLocally ? SnackBarLevel::info : SnackBarLevel::success, std::chrono::seconds(3));
    emit finished();
    // Whoever hears `finished` may take the sheet down, so nothing more is done with it here.
    return;
  }
  if (state.error) showAppSnackBar(this, QString::fromStdString(*state.error), SnackBarLevel::error);
}

void FeedbackSheet::openLink(const QUrl& url, const QString& failure) {
  // `openUrl` in the options stands in for the desktop's own opener when given. An empty or
  // invalid link counts as not opened, without either being asked.
  const bool opened = url.isValid() && !url.isEmpty() &&
                      (options_.openUrl ? options_.openUrl(url) : QDesktopServices::openUrl(url));
  if (!opened) showAppSnackBar(this, failure, SnackBarLevel::error);
}

// Returns an empty pointer without a context, as there is no window to cover. Otherwise the layer
// opens at once, and the returned pointer turns null by itself when the layer is deleted.
QPointer<ModalLayer> showFeedbackSheet(QWidget* context, FeedbackSheetOptions options) {
  if (!context) return {};
  DeviceInfo extra;
  const QWidget* window = context->window();
  // A window of 1280 by 800 gives "1280x800"; it is the window's size that is sent, not the
  // monitor's.
  extra["screenSize"] = QStringLiteral("%1x%2").arg(window->width()).arg(window->height()).toStdString();
  extra["currentRoute"] =
      options.currentRoute.isEmpty() ? std::string("<unknown>") : scrubRoute(options.currentRoute).toStdString();
  // Copied out, like the route above, because the options are moved into the sheet on the next
  // line while the layer still needs the theme.
  const ThemeData theme = options.theme;
  auto* sheet = new FeedbackSheet(std::move(options), std::move(extra));
  auto* layer = new ModalLayer(context, nullptr, ModalLayer::Placement::bottom, theme);
  layer->setContent(sheet);
  layer->setSheetSize(0, 0, 0.9);
  layer->open();
  QPointer<ModalLayer> guard(layer);
  // With the layer as the connection's context object, the connection ends when the layer does.
  QObject::connect(sheet, &FeedbackSheet::finished, layer, [guard] {
    if (guard) guard->finish();
  });
  return layer;
}

}  // namespace tellwick::feedback
