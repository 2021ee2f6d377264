/*
 * Tracks the desktop's dark preference from three sources: an injected value, the portal's last
 * value and a guess made before the first answer. start() subscribes to changes and sends an
 * asynchronous read; replies and change signals both end in setPortalValue(), which announces a
 * change only when the effective answer differs. readPrefersDarkNow() is the blocking counterpart
 * and touches no object state.
 */
#include "core/theme/system_appearance.h"
#include "core/theme/portal_settings.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tellwick {

namespace {

const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

}  // namespace

SystemAppearance::SystemAppearance(QObject* parent) : SystemAppearance(QDBusConnection::sessionBus(), parent) {}

SystemAppearance::SystemAppearance(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

SystemAppearance::~SystemAppearance() = default;

std::optional<bool> SystemAppearance::prefersDarkFromPortalValue(const QVariant& value) {
  const QVariant v = portal::unwrapSettingValue(value);
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  // A value that does not convert to a number gives nothing, which callers can tell apart from an
  // explicit light preference. A doubly wrapped 1 is unwrapped first and gives true.
  if (!ok || !v.isValid()) return std::nullopt;
  switch (scheme) {
    case 1: return true;
    case 0:
    case 2: return false;
    default: return std::nullopt;
  }
}

bool SystemAppearance::readPrefersDarkNow(const QDBusConnection& bus, int timeoutMs) {
  const QByteArray forced = qgetenv("TELLWICK_PREFER_DARK");
  // Any other text in the variable, or none, falls through to the portal.
  if (forced == "1" || forced == "0") return forced == "1";
  if (!bus.isConnected()) return false;
  for (const QString& method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
    QDBusMessage call = QDBusMessage::createMethodCall(portal::kService, portal::kPath, portal::kInterface, method);
    call << kGroup << kKey;
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
      // Portals older than ReadOne only offer Read.
      if (reply.errorName() == QDBusError::errorString(QDBusError::UnknownMethod)) continue;
      return false;
    }
    if (reply.arguments().isEmpty()) return false;
    return prefersDarkFromPortalValue(reply.arguments().constFirst()).value_or(false);
  }
  return false;
}

void SystemAppearance::start() {
  // A second call would subscribe and read again.
  if (started_) return;
  started_ = true;

  const QByteArray forced = qgetenv("TELLWICK_PREFER_DARK");
  if (forced == "1" || forced == "0") {
    injectPrefersDark(forced == "1");
    // Returning here leaves the portal unsubscribed, so its changes cannot compete with the forced
    // value.
    return;
  }
  if (!bus_.isConnected()) {
    markAnswered();
    return;
  }
  // A slot taking the whole message: a signature naming QDBusVariant only
  // connects once that type has been registered elsewhere in the process.
  bus_.connect(portal::kService, portal::kPath, portal::kInterface, QStringLiteral("SettingChanged"), this,
               SLOT(onSettingChanged(QDBusMessage)));
  readOne();
}

// The injected value hides the portal's, which is still stored and comes back when the injection
// is lifted.
bool SystemAppearance::prefersDark() const { return injected_.value_or(portalDark_); }

void SystemAppearance::assumePrefersDark(bool dark) {
  if (!answered_) portalDark_ = dark;
}

void SystemAppearance::injectPrefersDark(std::optional<bool> dark) {
  // The effective answer is taken before the write, so notifyIfChanged() can compare old with new.
  // Injecting true over a dark portal value emits no change.
  const bool before = prefersDark();
  injected_ = dark;
  markAnswered();
  notifyIfChanged(before);
}

void SystemAppearance::readOne() {
  QDBusMessage call = QDBusMessage::createMethodCall(portal::kService, portal::kPath, portal::kInterface, QStringLiteral("ReadOne"));
  call << kGroup << kKey;
  // The watcher is a child of this object, so destroying the object also drops the pending reply.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, portal::kTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* w) { onReply(w, false); });
}

// Portals older than ReadOne only offer Read.
void SystemAppearance::readLegacy() {
  QDBusMessage call = QDBusMessage::createMethodCall(portal::kService, portal::kPath, portal::kInterface, QStringLiteral("Read"));
  call << kGroup << kKey;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, portal::kTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* w) { onReply(w, true); });
}

void SystemAppearance::onReply(QDBusPendingCallWatcher* call, bool legacy) {
  // The watcher is still emitting its finished signal here, so it may not be deleted at once.
  call->deleteLater();
  const QDBusMessage reply = call->reply();
  if (reply.type() == QDBusMessage::ErrorMessage) {
    // `legacy` stops the fallback after one step: if Read is unknown too, the answer becomes
    // light.
    if (!legacy && reply.errorName() == QDBusError::errorString(QDBusError::UnknownMethod)) {
      readLegacy();
      return;
    }
    setPortalValue(false);  // no portal, or no such setting: light
    markAnswered();
    return;
  }
  if (!reply.arguments().isEmpty()) {
    // An empty reply or an unknown number leaves the assumed value in place, yet still counts as
    // an answer. The value is set before markAnswered(), so listeners to answered() already read
    // the final preference.
    if (auto dark = prefersDarkFromPortalValue(reply.arguments().constFirst())) setPortalValue(*dark);
  }
  markAnswered();
}

void SystemAppearance::onSettingChanged(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  // The signal reports every setting as group, key and value, so the others are filtered out here.
  if (args.size() < 3 || args.at(0).toString() != kGroup || args.at(1).toString() != kKey) return;
  if (auto dark = prefersDarkFromPortalValue(args.at(2))) setPortalValue(*dark);
}

void SystemAppearance::setPortalValue(bool dark) {
  const bool before = prefersDark();
  portalDark_ = dark;
  notifyIfChanged(before);
}

void SystemAppearance::markAnswered() {
  // answered() is emitted once in the object's life, however many replies or injections follow.
  if (answered_) return;
  answered_ = true;
  emit answered();
}

void SystemAppearance::notifyIfChanged(bool before) {
  if (prefersDark() != before) emit prefersDarkChanged(prefersDark());
}

}  // namespace tellwick
