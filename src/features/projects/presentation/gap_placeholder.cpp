/*
 * Draws a translucent rounded slot with an icon above a centred caption; the constructor builds
 * the children once and takes colours and fonts from setTheme, which can run again when the theme
 * changes.
 */
#include "features/projects/presentation/gap_placeholder.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/widgets/home_style.h"

namespace tellwick::projects {

GapPlaceholder::GapPlaceholder(const ThemeData& theme, QWidget* parent) : QWidget(parent) {
  // Mouse events pass through to whatever lies beneath, so the slot itself takes no press or move.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(4);
  column->addStretch(1);
  icon_ = new IconView(QStringLiteral("place"), 28, QColor(), this, false);
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  label_ = new QLabel(QStringLiteral("Drop here"), this);
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignCenter);
  column->addWidget(label_);
  column->addStretch(1);
  setTheme(theme);
}

void GapPlaceholder::setTheme(const ThemeData& theme) {
  scheme_ = resolvedScheme(theme);
  icon_->setColor(withOpacity(scheme_.primary, 0.5));
  label_->setFont(homeFont(theme.textTheme.bodySmall, 500));
  setForeground(label_, withOpacity(scheme_.onSurface, 0.5));
  update();
}

void GapPlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // An invalid colour means the scheme sets no container colour; the plain surface colour then
  // fills the slot.
  const QColor fill = scheme_.surfaceContainerHighest.isValid() ? scheme_.surfaceContainerHighest : scheme_.surface;
  painter.setBrush(withOpacity(fill, 0.3));
  painter.setPen(QPen(withOpacity(scheme_.primary, 0.4), 2));
  // The 2 px pen is centred on its path, so the 1 px inset keeps the whole stroke inside the
  // widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

}  // namespace tellwick::projects
