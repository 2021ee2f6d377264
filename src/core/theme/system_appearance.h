#pragma once

// Whether the operating system prefers a dark look. Qt 6.4 offers no colour
// scheme hint, so on Linux the answer comes from the desktop portal's
// "org.freedesktop.appearance" / "color-scheme" setting (1 = prefer dark),
// and changes arrive through its SettingChanged signal. Without a portal the
// answer is light.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace tellwick {

class SystemAppearance : public QObject {
  Q_OBJECT

 public:
  // On the session bus.
  explicit SystemAppearance(QObject* parent = nullptr);
  // On a given bus (tests run a private one).
  explicit SystemAppearance(const QDBusConnection& bus, QObject* parent = nullptr);
  ~SystemAppearance() override;

  // Asks the portal without blocking and starts following its changes. The
  // environment variable TELLWICK_PREFER_DARK ("1" or "0") takes the place of
  // the portal, for runs under a bare display server.
  void start();

  bool prefersDark() const;
  // True once the first answer is known (portal, no portal, or injected).
  bool hasAnswer() const { return answered_; }

  // Until the first answer arrives, prefersDark() gives `dark` (a guess read
  // ahead of time); it tells nobody, and every later answer replaces it.
  void assumePrefersDark(bool dark);

  // Test hook: fixes the answer, ignoring the portal; nullopt hands the
  // answer back to the portal's last value.
  void injectPrefersDark(std::optional<bool> dark);

  // Asks the portal on `bus` and waits at most `timeoutMs` for the answer,
  // for the first frame before any event loop runs. TELLWICK_PREFER_DARK
  // answers first; no portal, no setting or no answer in time: light.
  static bool readPrefersDarkNow(const QDBusConnection& bus, int timeoutMs);

  // The portal's value, which may arrive wrapped in one or two variants:
  // true for 1 (prefer dark), false for 0 and 2, nothing for anything else.
  static std::optional<bool> prefersDarkFromPortalValue(const QVariant& value);

 signals:
  void prefersDarkChanged(bool dark);
  void answered();

 private slots:
  void onSettingChanged(const QDBusMessage& message);

 private:
  void readOne();
  void readLegacy();
  void onReply(QDBusPendingCallWatcher* call, bool legacy);
  void setPortalValue(bool dark);
  void markAnswered();
  void notifyIfChanged(bool before);

  QDBusConnection bus_;
  bool portalDark_ = false;
  std::optional<bool> injected_;
  bool answered_ = false;
  bool started_ = false;
};

}  // namespace tellwick
