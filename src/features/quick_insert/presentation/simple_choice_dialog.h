#pragma once

// A title and one option per row, no buttons: choosing an option closes the
// dialog with it; Escape or a press outside closes it with none. Shared by
// every insert action that asks for a name.

#include <QDialog>
#include <QFuture>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/quick_insert/domain/entities/quick_insert_context.h"

class QAbstractButton;

namespace tellwick::quick_insert {

class SimpleChoiceDialog : public QDialog {
 public:
  SimpleChoiceDialog(const QString& title, const QStringList& options, const ThemeData& theme,
                     QWidget* parent = nullptr);

  std::optional<QString> chosen() const { return chosen_; }
  QAbstractButton* optionButton(int index) const;

 private:
  std::optional<QString> chosen_;
  std::vector<QAbstractButton*> buttons_;
};

// Opens the dialog in the window's own modal layer; resolves with the choice
// or none.
QFuture<std::optional<QString>> showSimpleChoiceDialog(QWidget* context, const QString& title,
                                                       const QStringList& options, const ThemeData& theme);

// The editor screen's prompts: its dialogs over `host`, in the screen's theme.
std::shared_ptr<QuickInsertPrompts> makeDialogPrompts(QWidget* host, std::function<ThemeData()> theme);

}  // namespace tellwick::quick_insert
