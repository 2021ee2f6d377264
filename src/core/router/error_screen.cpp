/*
 * Builds a full-page error view: an app bar above a vertically centred column of icon, heading,
 * optional detail text and a button that runs the caller's callback. The constructor fixes the
 * layout and the texts once. Colours and fonts are set apart from that in applyLook, which runs at
 * the end of construction and again on a style change. The theme is fetched through a function
 * each time, so the page can take on a new look without being rebuilt.
 */
#include "core/router/error_screen.h"

#include "core/theme/apply_theme.h"
#include "core/theme/theme_data.h"
#include "platform/fonts/icon_font.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace tellwick {

namespace {

// Used as the glyph's font size and as the label's fixed height, so the two change together.
constexpr int kIconSize = 64;

// A style may leave its colour unset, which shows as an invalid QColor; the fallback is used then.
// WindowText is the palette role a QLabel draws its text with.
void styleText(QLabel* label, const TextStyle& style, const QColor& fallbackColor) {
  label->setFont(toFont(style));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, style.color.isValid() ? style.color : fallbackColor);
  label->setPalette(palette);
}

}  // namespace

// The lambda keeps its own copy of the theme, so the caller's object need not outlive the page. A
// style change then applies this same theme again.
ErrorScreen::ErrorScreen(const QString& error, const ThemeData& theme, std::function<void()> onGoToProjects,
                         QWidget* parent)
    : ErrorScreen(error, std::function<ThemeData()>([theme] { return theme; }), std::move(onGoToProjects), parent) {}

ErrorScreen::ErrorScreen(const QString& error, std::function<ThemeData()> currentTheme,
                         std::function<void()> onGoToProjects, QWidget* parent)
    : QWidget(parent), currentTheme_(std::move(currentTheme)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* appBar = new QToolBar(this);
  appBar->setMovable(false);
  title_ = new QLabel(QStringLiteral("Error"), appBar);
  title_->setObjectName(QLatin1String(kAppBarTitleObjectName));
  appBar->addWidget(title_);
  outer->addWidget(appBar);

  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->addStretch();

  auto* icon = icon_ = new QLabel(this);
  icon->setObjectName(QStringLiteral("errorIcon"));
  // The outlined font draws "error" as a filled disc; the ring with the
  // exclamation mark is "error_outline" of the regular font.
  icon->setFont(fonts::iconFont(/*outlined=*/false, kIconSize));
  // The label's text is the icon's name, which the icon font draws as a single glyph.
  icon->setText(QStringLiteral("error_outline"));
  icon->setTextFormat(Qt::PlainText);
  icon->setAlignment(Qt::AlignCenter);
  icon->setFixedHeight(kIconSize);
  column->addWidget(icon);
  column->addSpacing(16);

  message_ = new QLabel(QStringLiteral("Page not found"), this);
  message_->setTextFormat(Qt::PlainText);
  message_->setAlignment(Qt::AlignCenter);
  column->addWidget(message_);
  column->addSpacing(8);

  if (!error.isEmpty()) {
    // The error names the location, which may come from anywhere.
    description_ = new QLabel(error, this);
    // Without this QLabel guesses the format, and a location holding something like "<b>x</b>"
    // would be rendered as markup instead of shown as written.
    description_->setTextFormat(Qt::PlainText);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    column->addWidget(description_);
  }
  column->addSpacing(24);

  button_ = new QPushButton(QStringLiteral("Go to Projects"), this);
  connect(button_, &QPushButton::clicked, this, [go = std::move(onGoToProjects)] {
    if (go) go();
  });
  column->addWidget(button_, 0, Qt::AlignHCenter);
  column->addStretch();

  // The stretch factor gives the column all the height below the app bar; the stretches at its two
  // ends share what is spare and so centre the content.
  outer->addLayout(column, 1);
  // Has to come after the labels are made, because applyLook uses icon_ and message_ without a
  // null check. An empty theme function gives a default ThemeData.
  applyLook(currentTheme_ ? currentTheme_() : ThemeData{});
}

void ErrorScreen::applyLook(const ThemeData& theme) {
  const ColorScheme& scheme = theme.colorScheme;
  QPalette iconPalette = icon_->palette();
  iconPalette.setColor(QPalette::WindowText, scheme.error);
  icon_->setPalette(iconPalette);
  styleText(message_, theme.textTheme.headlineMedium, scheme.onSurface);
  if (description_) styleText(description_, theme.textTheme.bodyMedium, scheme.onSurface);
}

void ErrorScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new look reaches every widget as a new style sheet; the colours and
  // fonts set here by hand would otherwise stay those of the old one.
  if (event->type() == QEvent::StyleChange && currentTheme_) applyLook(currentTheme_());
}

QString ErrorScreen::title() const { return title_->text(); }

QString ErrorScreen::message() const { return message_->text(); }

}  // namespace tellwick
