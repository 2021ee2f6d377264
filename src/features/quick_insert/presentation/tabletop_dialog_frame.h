#pragma once

// The frame the small tabletop insert dialogs share: a title, a content
// column of a fixed width (scrolling when asked), the buttons at the foot,
// and the showing of such a dialog in the window's modal layer as a future.

#include <QDialog>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

#include "core/theme/theme_data.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tellwick::quick_insert {

class TabletopDialogFrame {
 public:
  TabletopDialogFrame(QDialog* dialog, const QString& title, const ThemeData& theme, int contentWidth,
                      bool scrolls = false);

  QWidget* content() const { return content_; }
  QVBoxLayout* column() const { return column_; }
  // A field's caption over it, in the theme's text colour.
  QLabel* caption(const QString& text) const;
  // Buttons line up at the foot's end in the order added; none is a default.
  QPushButton* addButton(const QString& text) const;

 private:
  QDialog* dialog_;
  ThemeData theme_;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
};

// Bounds the dialog to the window's dialog widths.
void fitTabletopDialog(QDialog* dialog, QWidget* context);

// Shows `dialog` over `context`'s window and resolves to `result(dialog)`
// once it closes; none at once without a context (the dialog is deleted).
template <class Dialog, class T>
QFuture<std::optional<T>> showTabletopDialog(QWidget* context, Dialog* dialog, const ThemeData& theme,
                                             std::function<std::optional<T>(const Dialog&)> result);

void showInWindowLayer(QWidget* context, QDialog* dialog, const ThemeData& theme);

template <class Dialog, class T>
QFuture<std::optional<T>> showTabletopDialog(QWidget* context, Dialog* dialog, const ThemeData& theme,
                                             std::function<std::optional<T>(const Dialog&)> result) {
  auto promise = std::make_shared<QPromise<std::optional<T>>>();
  QFuture<std::optional<T>> future = promise->future();
  promise->start();
  if (!context) {
    delete dialog;
    promise->addResult(std::nullopt);
    promise->finish();
    return future;
  }
  fitTabletopDialog(dialog, context);
  QObject::connect(dialog, &QDialog::finished, dialog, [promise, dialog, result](int) {
    promise->addResult(result(*dialog));
    promise->finish();
  });
  showInWindowLayer(context, dialog, theme);
  return future;
}

}  // namespace tellwick::quick_insert
