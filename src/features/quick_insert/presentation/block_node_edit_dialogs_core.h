#pragma once

// What every block edit dialog is made of: the frame with its title, its
// scrolling content of a preferred width and "Cancel" / "Save"; outlined
// text fields with a floating label, a hint and a message line; the check of
// required fields on Save; and the compendium link banner of the field-map
// dialogs.

#include <QDialog>
#include <QFuture>
#include <QPlainTextEdit>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/quick_insert/presentation/block_node_edit_dialogs.h"

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tellwick::quick_insert {

// Starts at its minimum lines, grows with its text to its maximum, then
// scrolls; Enter makes a line break.
class GrowingTextEdit : public QPlainTextEdit {
 public:
  GrowingTextEdit(int minLines, int maxLines, QWidget* parent);
  int shownLines() const { return shownLines_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void fit();
  int minLines_;
  int maxLines_;
  int shownLines_ = 0;
};

class BlockEditTextField : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString key{};  // the object name, so tests and dialogs find the field
    QString label{};
    QString hint{};
    // 1 and 1: a single line.
    int minLines = 1;
    int maxLines = 1;
    bool required = false;  // " *" after the label, "Required" on Save when blank
    bool compact = false;   // a row's field: smaller padding
    // A note under the field while typing (never blocks Save); empty: none.
    std::function<QString(const QString& text)> note{};
  };
  BlockEditTextField(Options options, const QString& text, const ThemeData& theme, QWidget* parent = nullptr);

  QString text() const;
  void setHint(const QString& hint);
  QString label() const { return label_; }
  QString hint() const { return hint_; }
  bool isRequired() const { return options_.required; }
  // Shown under the field until cleared; takes the place of a note.
  void setErrorText(const QString& error);
  QString errorText() const { return error_; }
  QString messageText() const;
  QLineEdit* lineEdit() const { return line_; }
  GrowingTextEdit* textEdit() const { return plain_; }
  QWidget* editor() const;
  void setInitialFocus();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool floated() const;
  void refresh();
  QRect boxRect() const;

  Options options_;
  ThemeData theme_;
  QString label_;
  QString hint_;
  QString error_;
  QLineEdit* line_ = nullptr;
  GrowingTextEdit* plain_ = nullptr;
  QLabel* message_ = nullptr;
};

// Lines of fields that are added and removed in place, each with a close
// button; numbered lines renumber (and re-hint) as lines above go.
class BlockEditRowList : public QWidget {
  Q_OBJECT

 public:
  struct Column {
    QString key;
    QString hint;
    int stretch = 1;
    int fixedWidth = 0;
    bool numberedHint = false;  // the hint followed by the line's number
  };
  struct Options {
    QString objectName;
    std::vector<Column> columns;
    bool numbered = false;
    bool keepsLastRow = false;  // no close button on a single line
    QString removeLabel;
  };
  BlockEditRowList(Options options, const ThemeData& theme, QWidget* parent);

  // `stored`: what the line was read from, handed back as it is.
  void addRow(const QStringList& texts, Json stored = Json::object());
  void removeRow(int index);
  int count() const { return static_cast<int>(lines_.size()); }
  QString text(int row, int column) const;  // as typed
  BlockEditTextField* field(int row, int column) const;
  QLabel* number(int row) const;
  QAbstractButton* removeButton(int row) const;
  const Json& stored(int row) const;

 private:
  struct Line {
    QWidget* widget = nullptr;
    QLabel* number = nullptr;
    std::vector<BlockEditTextField*> fields;
    QAbstractButton* remove = nullptr;
    Json stored;
  };
  void renumber();

  Options options_;
  ThemeData theme_;
  QVBoxLayout* column_;
  std::vector<Line> lines_;
};

// The frame of one dialog. Fields made through it are owned by its content;
// Save checks the required ones, then closes with what `collect` builds.
class BlockEditDialogFrame : public QDialog {
  Q_OBJECT

 public:
  BlockEditDialogFrame(const QString& title, int preferredWidth, const ThemeData& theme);

  const ThemeData& theme() const { return theme_; }
  QWidget* contentWidget() const { return content_; }
  QVBoxLayout* column() const { return column_; }
  int preferredWidth() const { return preferredWidth_; }
  QString title() const { return title_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }

  // Into `into` (the content column when none).
  BlockEditTextField* addTextField(BlockEditTextField::Options options, const QString& text,
                                   QBoxLayout* into = nullptr);
  BlockEditTextField* field(const QString& key) const;
  // Builds the result once the required fields hold text.
  void setCollect(std::function<Json()> collect) { collect_ = std::move(collect); }

  // The banner above the first field while the block is linked.
  void addCompendiumLinkBanner(const std::optional<QString>& linkedCompendiumId, const QString& projectId,
                               OpenCompendiumProfile open);

  // Checks the required fields, shows "Required" under blank ones and stays,
  // or closes with the result.
  void save();
  const std::optional<Json>& result() const { return result_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
  int preferredWidth_;
  ThemeData theme_;
  QWidget* content_;
  QVBoxLayout* column_;
  QPushButton* save_;
  QPushButton* cancel_;
  std::function<Json()> collect_;
  std::optional<Json> result_;
};

// Shows the frame in the window's modal layer over `context`; resolves once
// with the frame's result when it finishes, however it finishes.
QFuture<BlockEditResult> showBlockEditFrame(QWidget* context, BlockEditDialogFrame* frame);

// The banner: a rounded primary-container strip with a link icon, the notice
// and "Open in Compendium", which closes `dialog` with no result and only
// then navigates.
QWidget* compendiumLinkBanner(QDialog* dialog, const QString& linkedCompendiumId, const QString& projectId,
                              const ThemeData& theme, OpenCompendiumProfile open);

// Small builders shared by the dialogs.
QLabel* blockEditHeading(const QString& text, const ThemeData& theme, QWidget* parent, bool semiBold = true);
QPushButton* blockEditTextButton(const QString& text, const char* iconName, const ThemeData& theme, QWidget* parent);
// The given map with `written` put in: present keys keep their place, new
// ones follow in `written`'s order.
Json fieldMapResult(const editor::BlockFields& given, const std::vector<std::pair<QString, QString>>& written);
// A JSON value as a row's text: texts as they are, numbers and truth values
// by their text, null and anything missing empty.
QString blockEditJsonText(const Json* value, const QString& fallback = {});

}  // namespace tellwick::quick_insert
