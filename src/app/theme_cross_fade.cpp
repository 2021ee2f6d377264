/*
 * Covers the window with a child label holding its old picture, then fades that label out.
 */
#include "app/theme_cross_fade.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QWidget>

namespace tellwick::app {

void crossFade(QWidget* window, int durationMs, const std::function<void()>& change) {
  if (window == nullptr || !window->isVisible() || durationMs <= 0) {
    change();
    return;
  }
  auto* overlay = new QLabel(window);
  overlay->setPixmap(window->grab());
  overlay->setGeometry(window->rect());
  // Clicks reach the widgets beneath while the picture still covers them.
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  overlay->show();
  overlay->raise();
  // Must follow the grab, or the picture would already show the new look.
  change();
  auto* effect = new QGraphicsOpacityEffect(overlay);
  overlay->setGraphicsEffect(effect);
  auto* fade = new QPropertyAnimation(effect, "opacity", overlay);
  fade->setDuration(durationMs);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  // The effect and the animation are the overlay's children, so this frees all three.
  QObject::connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
  fade->start();
}

}  // namespace tellwick::app
