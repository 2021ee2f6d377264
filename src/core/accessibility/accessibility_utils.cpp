#include "core/accessibility/accessibility_utils.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QVariant>

namespace tellwick {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");
constexpr int kTimeoutMs = 2000;

// The portal wraps the value in one or two variants.
QVariant unwrap(QVariant value) {
  for (int depth = 0; depth < 3; ++depth) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
      value = value.value<QDBusVariant>().variant();
    } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
      const QDBusArgument arg = value.value<QDBusArgument>();
      if (arg.currentType() != QDBusArgument::VariantType) break;
      QDBusVariant inner;
      arg >> inner;
      value = inner.variant();
    } else {
      break;
    }
  }
  return value;
}

}  // namespace

PlatformMotionSetting& PlatformMotionSetting::instance() {
  static PlatformMotionSetting* setting = [] {
    auto* made = new PlatformMotionSetting(QDBusConnection::sessionBus());
    made->start();
    return made;
  }();
  return *setting;
}

PlatformMotionSetting::PlatformMotionSetting(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {}

void PlatformMotionSetting::start() {
  if (started_) return;
  started_ = true;
  const QByteArray forced = qgetenv("TELLWICK_REDUCE_MOTION");
  if (forced == "1" || forced == "0") {
    inject(forced == "1");
    return;
  }
  if (!bus_.isConnected()) return;
  bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
               SLOT(onSettingChanged(QDBusMessage)));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
  call << kGroup << kKey;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, &PlatformMotionSetting::onReply);
}

bool PlatformMotionSetting::reduceMotion() const { return injected_.value_or(portalReduceMotion_); }

void PlatformMotionSetting::inject(std::optional<bool> reduceMotion) {
  const bool before = this->reduceMotion();
  injected_ = reduceMotion;
  if (this->reduceMotion() != before) emit reduceMotionChanged(this->reduceMotion());
}

void PlatformMotionSetting::onReply(QDBusPendingCallWatcher* call) {
  call->deleteLater();
  const QDBusMessage reply = call->reply();
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
  const QVariant value = unwrap(reply.arguments().constFirst());
  if (value.metaType() == QMetaType::fromType<bool>()) setPortalValue(!value.toBool());
}

void PlatformMotionSetting::onSettingChanged(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  if (args.size() < 3 || args[0].toString() != kGroup || args[1].toString() != kKey) return;
  const QVariant value = unwrap(args[2]);
  if (value.metaType() == QMetaType::fromType<bool>()) setPortalValue(!value.toBool());
}

void PlatformMotionSetting::setPortalValue(bool reduceMotion) {
  const bool before = this->reduceMotion();
  portalReduceMotion_ = reduceMotion;
  if (this->reduceMotion() != before) emit reduceMotionChanged(this->reduceMotion());
}

bool AccessibilityUtils::isReduceMotionEnabled(const QWidget*) { return PlatformMotionSetting::instance().reduceMotion(); }

}  // namespace tellwick
