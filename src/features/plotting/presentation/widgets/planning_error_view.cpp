/*
 * Stacks an icon, a wrapping message label and a Retry button in one centred column. The label
 * starts without text until setMessage fills it, and setPlain turns the same widget into a bare
 * text and back.
 */
#include "features/plotting/presentation/widgets/planning_error_view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/color_style.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/dialog_parts.h"

namespace tellwick::plotting {

PlanningErrorView::PlanningErrorView(int iconSize, const ThemeData& theme, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
  const ColorScheme& s = theme.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setAlignment(Qt::AlignCenter);
  auto* icon = formIconLabel(QStringLiteral("error_outline"), iconSize, this);
  icon->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(s.error)));
  icon_ = icon;
  column->addWidget(icon, 0, Qt::AlignHCenter);
  label_ = new QLabel(this);
  // Plain text keeps markup characters in a message from being read as rich text.
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignCenter);
  projects::styleLabel(label_, theme.textTheme.bodyLarge, s.onSurface);
  column->addWidget(label_, 0, Qt::AlignHCenter);
  auto* button = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, theme, this, "refresh");
  retry_ = button;
  column->addWidget(button, 0, Qt::AlignHCenter);
  // The callback moves into the connection, which ends with this widget; an empty one makes the
  // click do nothing.
  connect(button, &QAbstractButton::clicked, this, [retry = std::move(retry)] {
    if (retry) retry();
  });
}

void PlanningErrorView::setMessage(const QString& text) { label_->setText(text); }

QString PlanningErrorView::message() const { return label_->text(); }

// Only visibility changes, so setPlain(false) brings both parts back.
void PlanningErrorView::setPlain(bool plain) {
  icon_->setVisible(!plain);
  retry_->setVisible(!plain);
}

}  // namespace tellwick::plotting
