/*
 * Keeps one reduce-motion answer from two sources: the value last heard from the desktop portal
 * and an injected value that overrides it. The portal value comes from one asynchronous read and
 * from later change signals, both inverted because the setting says whether animations are on.
 * Listeners are told only when the effective answer changes.
 */
#include "core/accessibility/accessibility_utils.h"
#include "core/theme/portal_settings.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QVariant>

namespace tellwick {

namespace {

const QString kGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

}  // namespace

PlatformMotionSetting& PlatformMotionSetting::instance() {
  // The object is never deleted, so no destructor runs for it at static teardown.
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
  // Other values of the variable are ignored and the portal is used.
  if (forced == "1" || forced == "0") {
    inject(forced == "1");
    return;
  }
  if (!bus_.isConnected()) return;
  // Subscribed before the read is sent, so a change in between is not missed. The slot is looked
  // up by its text at run time, so renaming it must be matched here.
  bus_.connect(portal::kService, portal::kPath, portal::kInterface, QStringLiteral("SettingChanged"), this,
               SLOT(onSettingChanged(QDBusMessage)));
  QDBusMessage call = QDBusMessage::createMethodCall(portal::kService, portal::kPath, portal::kInterface, QStringLiteral("Read"));
  call << kGroup << kKey;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, portal::kTimeoutMs), this);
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
  // An error or timeout keeps the value held so far.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
  const QVariant value = portal::unwrapSettingValue(reply.arguments().constFirst());
  if (value.metaType() == QMetaType::fromType<bool>()) setPortalValue(!value.toBool());
}

void PlatformMotionSetting::onSettingChanged(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  // The signal also reports other settings, so group and key are checked before the value.
  if (args.size() < 3 || args[0].toString() != kGroup || args[1].toString() != kKey) return;
  const QVariant value = portal::unwrapSettingValue(args[2]);
  if (value.metaType() == QMetaType::fromType<bool>()) setPortalValue(!value.toBool());
}

// Under an injected value the new portal value is stored without a signal, and inject(nullopt)
// brings it out later.
void PlatformMotionSetting::setPortalValue(bool reduceMotion) {
  const bool before = this->reduceMotion();
  portalReduceMotion_ = reduceMotion;
  if (this->reduceMotion() != before) emit reduceMotionChanged(this->reduceMotion());
}

bool AccessibilityUtils::isReduceMotionEnabled(const QWidget*) { return PlatformMotionSetting::instance().reduceMotion(); }

}  // namespace tellwick
