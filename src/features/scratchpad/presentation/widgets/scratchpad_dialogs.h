#pragma once

// The scratchpad's dialogs, each shown in the window's own modal layer: a
// two-button question (clearing, keeping converted text), the convert menu,
// Automate's preview and results, and the help.

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/scratchpad/domain/scratchpad_import_parser.h"

class QVBoxLayout;

namespace tellwick::scratchpad {

// The material icon of a target in menus and lists.
QString conversionTargetIcon(ConversionTarget target);

class ScratchpadDialog : public QDialog {
  Q_OBJECT

 public:
  ScratchpadDialog(const QString& title, const ThemeData& theme, QWidget* parent = nullptr, int maxWidth = 560);

 protected:
  QVBoxLayout* body() const { return body_; }
  QVBoxLayout* buttons() const { return buttons_; }
  // A text button that closes the dialog with `answer`.
  class QPushButton* addButton(const QString& text, bool answer, bool filled, const QString& objectName = {});
  ThemeData theme_;

 private:
  QVBoxLayout* body_;
  QVBoxLayout* buttons_;
  class QHBoxLayout* buttonRow_;
};

// Answers accepted for the second button, rejected for the first.
class ScratchpadQuestionDialog : public ScratchpadDialog {
  Q_OBJECT

 public:
  ScratchpadQuestionDialog(const QString& title, const QString& text, const QString& noText, const QString& yesText,
                           const ThemeData& theme, QWidget* parent = nullptr);
};

// "Convert to...": accepted with chosen() set.
class ScratchpadConvertDialog : public ScratchpadDialog {
  Q_OBJECT

 public:
  ScratchpadConvertDialog(const std::vector<ConversionTarget>& targets, const ThemeData& theme,
                          QWidget* parent = nullptr);
  std::optional<ConversionTarget> chosen() const { return chosen_; }

 private:
  std::optional<ConversionTarget> chosen_;
};

class AutomatePreviewDialog : public ScratchpadDialog {
  Q_OBJECT

 public:
  AutomatePreviewDialog(const std::vector<ParsedBlock>& blocks, const ThemeData& theme, QWidget* parent = nullptr);
};

struct AutomateItemResult {
  ParsedBlock block;
  bool success = false;
  std::optional<QString> error;
};

// Accepted by "Remove created".
class AutomateResultsDialog : public ScratchpadDialog {
  Q_OBJECT

 public:
  AutomateResultsDialog(const std::vector<AutomateItemResult>& results, const ThemeData& theme,
                        QWidget* parent = nullptr);
};

class ScratchpadHelpDialog : public ScratchpadDialog {
  Q_OBJECT

 public:
  explicit ScratchpadHelpDialog(const ThemeData& theme, QWidget* parent = nullptr);
};

// "<n> item" with "s" unless n is 1.
QString countedItems(int count, const char* word);

}  // namespace tellwick::scratchpad
