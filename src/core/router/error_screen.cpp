#include "core/router/error_screen.h"

#include "core/theme/apply_theme.h"
#include "core/theme/theme_data.h"
#include "platform/fonts/icon_font.h"

#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace tellwick {

namespace {

constexpr int kIconSize = 64;

void styleText(QLabel* label, const TextStyle& style, const QColor& fallbackColor) {
  label->setFont(toFont(style));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, style.color.isValid() ? style.color : fallbackColor);
  label->setPalette(palette);
}

}  // namespace

ErrorScreen::ErrorScreen(const QString& error, const ThemeData& theme, std::function<void()> onGoToProjects,
                         QWidget* parent)
    : QWidget(parent) {
  const ColorScheme& scheme = theme.colorScheme;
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

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("errorIcon"));
  icon->setFont(fonts::iconFont(/*outlined=*/true, kIconSize));
  icon->setText(QStringLiteral("error"));
  icon->setTextFormat(Qt::PlainText);
  icon->setAlignment(Qt::AlignCenter);
  icon->setFixedHeight(kIconSize);
  QPalette iconPalette = icon->palette();
  iconPalette.setColor(QPalette::WindowText, scheme.error);
  icon->setPalette(iconPalette);
  column->addWidget(icon);
  column->addSpacing(16);

  message_ = new QLabel(QStringLiteral("Page not found"), this);
  message_->setTextFormat(Qt::PlainText);
  message_->setAlignment(Qt::AlignCenter);
  styleText(message_, theme.textTheme.headlineMedium, scheme.onSurface);
  column->addWidget(message_);
  column->addSpacing(8);

  if (!error.isEmpty()) {
    // The error names the location, which may come from anywhere.
    description_ = new QLabel(error, this);
    description_->setTextFormat(Qt::PlainText);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    styleText(description_, theme.textTheme.bodyMedium, scheme.onSurface);
    column->addWidget(description_);
  }
  column->addSpacing(24);

  button_ = new QPushButton(QStringLiteral("Go to Projects"), this);
  connect(button_, &QPushButton::clicked, this, [go = std::move(onGoToProjects)] {
    if (go) go();
  });
  column->addWidget(button_, 0, Qt::AlignHCenter);
  column->addStretch();

  outer->addLayout(column, 1);
}

QString ErrorScreen::title() const { return title_->text(); }

QString ErrorScreen::message() const { return message_->text(); }

}  // namespace tellwick
