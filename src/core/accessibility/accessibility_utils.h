#pragma once

// The operating system's request to keep animations off. Qt 6.4 does not
// report it, so on Linux it is read from the desktop portal's
// "org.gnome.desktop.interface" / "enable-animations" setting and followed
// through its SettingChanged signal. Until an answer arrives, and without a
// portal, animations are allowed.

#include <QDBusConnection>
#include <QObject>
#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QWidget;

namespace tellwick {

class PlatformMotionSetting : public QObject {
  Q_OBJECT

 public:
  // The process-wide reader, made (and started) on first use.
  static PlatformMotionSetting& instance();

  explicit PlatformMotionSetting(const QDBusConnection& bus, QObject* parent = nullptr);

  // Asks the portal without blocking. TELLWICK_REDUCE_MOTION ("1" or "0")
  // takes the place of the portal.
  void start();

  bool reduceMotion() const;

  // Test hook: fixes the answer; nullopt hands it back to the portal.
  void inject(std::optional<bool> reduceMotion);

 signals:
  void reduceMotionChanged(bool reduceMotion);

 private slots:
  void onSettingChanged(const QDBusMessage& message);

 private:
  void onReply(QDBusPendingCallWatcher* call);
  void setPortalValue(bool reduceMotion);

  QDBusConnection bus_;
  bool portalReduceMotion_ = false;
  std::optional<bool> injected_;
  bool started_ = false;
};

class AccessibilityUtils {
 public:
  AccessibilityUtils() = delete;

  // The platform's setting alone, whatever the theme says.
  static bool isReduceMotionEnabled(const QWidget* context);
};

}  // namespace tellwick
