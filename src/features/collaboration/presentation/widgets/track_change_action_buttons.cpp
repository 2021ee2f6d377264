/*
 * Builds a small framed chip for one tracked change and passes clicks on its two buttons to the
 * caller's callbacks. The constructor does all the work: it reads the change and the current theme
 * once, so a later change of either does not reach a chip already built. The chip does not decide
 * the change itself; what a click leads to is up to the callbacks.
 */
#include "features/collaboration/presentation/widgets/track_change_action_buttons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>

#include "core/theme/current_theme.h"
#include "core/widgets/icon_button.h"
#include "features/collaboration/presentation/widgets/track_changes_toolbar.h"

namespace tellwick::collaboration {

TrackChangeActionButtons::TrackChangeActionButtons(const TrackedChangeEntity& change, std::function<void()> accept,
                                                   std::function<void()> reject, QWidget* parent)
    : QFrame(parent) {
  const ThemeData theme = currentAppTheme();
  const QColor pass = revisionPassColor(change.revisionPass);
  QColor outline = pass;
  outline.setAlpha(128);
  // Ties the frame to the selector in the style sheet below. Without that selector the border and
  // background would cascade to the label and buttons.
  setObjectName(QStringLiteral("trackChangeChip"));
  // HexArgb keeps the outline's alpha of 128, about half; the default name format drops it.
  setStyleSheet(QStringLiteral("#trackChangeChip { background: %1; border: 1px solid %2; border-radius: 6px; }")
                    .arg(theme.colorScheme.surfaceContainerHighest.name(QColor::HexArgb), outline.name(QColor::HexArgb)));
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(4);
  shadow->setOffset(0, 1);
  shadow->setColor(QColor(0, 0, 0, 60));
  setGraphicsEffect(shadow);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(0);
  author_ = new QLabel(QString::fromStdString(change.authorName), this);
  QFont font = author_->font();
  font.setPointSize(10);
  font.setWeight(QFont::DemiBold);
  author_->setFont(font);
  author_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(pass.name()));
  row->addWidget(author_);
  row->addSpacing(4);
  // theme is captured by reference, which holds because the lambda runs only inside the
  // constructor.
  const auto action = [this, &theme](const QString& icon, const QString& tip, QColor colour) {
    auto* button = new IconButton(icon, false, tip, theme, this);
    button->setIconSize(14);
    button->setIconColor(colour);
    button->setFixedSize(20, 20);
    return button;
  };
  accept_ = action(QStringLiteral("check"), QStringLiteral("Accept"), QColor(0xFF43A047));
  reject_ = action(QStringLiteral("close"), QStringLiteral("Reject"), QColor(0xFFE53935));
  row->addWidget(accept_);
  row->addSpacing(2);
  row->addWidget(reject_);
  // The callback moves into the connection and lives as long as it does; with an empty one a click
  // does nothing.
  connect(accept_, &QAbstractButton::clicked, this, [accept = std::move(accept)] {
    if (accept) accept();
  });
  connect(reject_, &QAbstractButton::clicked, this, [reject = std::move(reject)] {
    if (reject) reject();
  });
}

}  // namespace tellwick::collaboration
