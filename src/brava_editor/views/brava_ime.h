#pragma once

// The one input-method connection of the process and who owns it. Qt binds
// its input method to the focus object, so the connection is opened, shown
// and closed here through a small platform interface (the Qt one, or a
// recording fake in tests), and input reaches whichever editor has focus.

#include "brava_editor/core/change_notifier.h"

#include <QMetaObject>
#include <QRectF>
#include <QString>
#include <Qt>
#include <functional>
#include <memory>
#include <optional>

namespace tellwick::editor {

// The platform's input method, as the editor uses it.
class PlatformTextInput {
 public:
  virtual ~PlatformTextInput() = default;
  // A new connection: the input method reads the focus object's state.
  virtual void open() = 0;
  // Brings the software keyboard (and candidate windows) up.
  virtual void show() = 0;
  virtual void close() = 0;
  // The focus object's state changed: the input method queries it again.
  virtual void update(Qt::InputMethodQueries queries) = 0;
  // Asks the input method to commit its open composition.
  virtual void commit() = 0;
  // The software keyboard's rectangle in global coordinates, empty without one.
  virtual QRectF keyboardRectangle() const = 0;
  // Called when that rectangle changes (the keyboard shows, hides or moves).
  std::function<void()> keyboardRectangleChanged;
};

// Over QGuiApplication::inputMethod().
class QtPlatformTextInput final : public PlatformTextInput {
 public:
  QtPlatformTextInput();
  ~QtPlatformTextInput() override;
  QtPlatformTextInput(const QtPlatformTextInput&) = delete;
  QtPlatformTextInput& operator=(const QtPlatformTextInput&) = delete;
  void open() override;
  void show() override;
  void close() override;
  void update(Qt::InputMethodQueries queries) override;
  void commit() override;
  QRectF keyboardRectangle() const override;

 private:
  QMetaObject::Connection keyboardConnection_;
};

struct BravaImeInputId {
  QString label;
  const void* owner = nullptr;
  friend bool operator==(const BravaImeInputId&, const BravaImeInputId&) = default;
  QString toString() const;
};

class BravaIme : public ChangeNotifier {
 public:
  static BravaIme& instance();
  // Tests put a recording fake in place of the Qt input method.
  void setPlatform(std::shared_ptr<PlatformTextInput> platform);
  PlatformTextInput& platform();
  // Told whenever the platform's software keyboard rectangle changes.
  SignalNotifier& keyboardRectangleChanges() { return keyboardChanges_; }

  const std::optional<BravaImeInputId>& owner() const { return owner_; }
  bool isOwner(const BravaImeInputId& id) const { return owner_ == id; }
  void takeOwnership(const BravaImeInputId& id);
  void releaseOwnership(const BravaImeInputId& id);
  // Only the owner: opens when no connection is held, then shows it.
  void openConnection(const BravaImeInputId& id);
  void clearConnection(const BravaImeInputId& id);
  bool isAttachedToOS() const { return connected_; }
  bool isInputAttachedToOS(const BravaImeInputId& id) const { return isOwner(id) && connected_; }

 private:
  BravaIme() = default;
  void watchKeyboard();
  std::shared_ptr<PlatformTextInput> platform_;
  SignalNotifier keyboardChanges_;
  std::optional<BravaImeInputId> owner_;
  bool connected_ = false;
};

}  // namespace tellwick::editor
