#pragma once

// Inserting, changing or removing a web or mail link on the selected text.
// Only http, https and mailto links are accepted; a bare address is taken
// as https.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/theme/theme_data.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tellwick {
class ModalLayer;
}

namespace tellwick::editor {

// The link to insert, or the warning to show with the dialog staying open;
// neither for an empty text.
struct LinkCheck {
  std::optional<QString> url{};
  std::optional<QString> warning{};
};
LinkCheck checkLinkUrl(const QString& text);

class LinkDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kUrlLimit = 2048;

  // `currentUrl` set: editing the link at the caret.
  LinkDialog(const std::optional<QString>& currentUrl, QWidget* parent = nullptr);

  QString title() const;
  QLineEdit* urlField() const { return url_; }
  QLabel* note() const { return note_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }
  // Null when inserting.
  QPushButton* removeButton() const { return remove_; }

 signals:
  void accepted(const QString& url);
  void rejected(const QString& warning);
  void removeRequested();
  void cancelled();

 private:
  void confirm();

  QLabel* heading_ = nullptr;
  QLabel* note_ = nullptr;
  QLineEdit* url_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* remove_ = nullptr;
};

// The dialog over `context`'s window; warnings show as snack bars there.
// Each action runs after the dialog has closed.
QPointer<ModalLayer> showLinkDialog(QWidget* context, const std::optional<QString>& currentUrl,
                                    const ThemeData& theme, std::function<void(const QString&)> insertLink,
                                    std::function<void()> removeLink);

}  // namespace tellwick::editor
