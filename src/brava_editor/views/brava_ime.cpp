/*
 * Keeps one process-wide record of which input owns the input method and whether its connection is
 * open, and passes requests on to a PlatformTextInput, by default one over Qt's QInputMethod. A
 * client takes ownership, opens, clears and releases; opening, clearing or releasing with an id
 * that is not the owner does nothing. Owner and connection changes go to one set of listeners,
 * keyboard geometry changes to another.
 */
#include "brava_editor/views/brava_ime.h"

#include "platform/log/logger.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace tellwick::editor {

namespace {

const Logger& bravaImeLog() {
  static const Logger& log = Logger::get(QStringLiteral("bravaime"));
  return log;
}

// Null without an application object, in which case the methods below do nothing.
QInputMethod* qtInputMethod() { return QGuiApplication::instance() ? QGuiApplication::inputMethod() : nullptr; }

}  // namespace

QtPlatformTextInput::QtPlatformTextInput() {
  if (auto* im = qtInputMethod()) {
    // The connection has no context object to end it, so the destructor must disconnect it.
    keyboardConnection_ = QObject::connect(im, &QInputMethod::keyboardRectangleChanged, [this] {
      if (keyboardRectangleChanged) keyboardRectangleChanged();
    });
  }
}

QtPlatformTextInput::~QtPlatformTextInput() { QObject::disconnect(keyboardConnection_); }

void QtPlatformTextInput::open() {
  if (auto* im = qtInputMethod()) im->update(Qt::ImQueryAll);
}

void QtPlatformTextInput::show() {
  if (auto* im = qtInputMethod()) im->show();
}

void QtPlatformTextInput::close() {
  if (auto* im = qtInputMethod()) {
    im->hide();
    // Resetting drops unfinished preedit text, so a caller that wants to keep it must commit
    // first.
    im->reset();
  }
}

void QtPlatformTextInput::update(Qt::InputMethodQueries queries) {
  if (auto* im = qtInputMethod()) im->update(queries);
}

void QtPlatformTextInput::commit() {
  if (auto* im = qtInputMethod()) im->commit();
}

QRectF QtPlatformTextInput::keyboardRectangle() const {
  auto* im = qtInputMethod();
  return im ? im->keyboardRectangle() : QRectF();
}

QString BravaImeInputId::toString() const {
  return QStringLiteral("%1 (0x%2)").arg(label).arg(reinterpret_cast<quintptr>(owner), 0, 16);
}

BravaIme& BravaIme::instance() {
  static BravaIme ime;
  return ime;
}

void BravaIme::setPlatform(std::shared_ptr<PlatformTextInput> platform) {
  // The old platform is shared and may live on elsewhere, so its callback is cut off here.
  if (platform_) platform_->keyboardRectangleChanged = nullptr;
  platform_ = std::move(platform);
  watchKeyboard();
  // Another platform may have another keyboard.
  keyboardChanges_.notifyListeners();
}

PlatformTextInput& BravaIme::platform() {
  // Also the case after setPlatform() with null: the next use creates the Qt platform.
  if (!platform_) {
    platform_ = std::make_shared<QtPlatformTextInput>();
    watchKeyboard();
  }
  return *platform_;
}

void BravaIme::watchKeyboard() {
  if (platform_) platform_->keyboardRectangleChanged = [this] { keyboardChanges_.notifyListeners(); };
}

void BravaIme::takeOwnership(const BravaImeInputId& id) {
  if (isOwner(id)) return;
  bravaImeLog().info(QStringLiteral("Giving IME ownership to new owner (owner: '%1')").arg(id.toString()));
  // An open connection stays open across a change of owner, so a later openConnection() by the new
  // owner only shows the keyboard.
  owner_ = id;
  notifyListeners();
}

void BravaIme::releaseOwnership(const BravaImeInputId& id) {
  if (!isOwner(id)) return;
  bravaImeLog().info(QStringLiteral("Releasing IME ownership (owner: '%1')").arg(id.toString()));
  bravaImeLog().info(QStringLiteral("Closing connection when releasing IME ownership (owner: '%1')").arg(id.toString()));
  // Must come before the owner is reset, or clearConnection() would return early and leave the
  // platform open.
  clearConnection(id);
  owner_.reset();
  notifyListeners();
}

void BravaIme::openConnection(const BravaImeInputId& id) {
  if (!isOwner(id)) return;
  bravaImeLog().info(QStringLiteral("Opening IME connection (owner: '%1')").arg(id.toString()));
  if (!connected_) {
    platform().open();
    connected_ = true;
  }
  platform().show();
  notifyListeners();
}

void BravaIme::clearConnection(const BravaImeInputId& id) {
  if (!isOwner(id)) return;
  bravaImeLog().info(QStringLiteral("Closing IME connection (owner: '%1')").arg(id.toString()));
  if (connected_) platform().close();
  connected_ = false;
  notifyListeners();
}

}  // namespace tellwick::editor
