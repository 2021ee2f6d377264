#pragma once

// The pin editor ("Edit Item": caption and notes, the picture, "Delete Item")
// and the one-field name dialog of the boards. Both only collect input and
// hand it back, exactly as typed; the boards workspace saves and deletes.

#include <QDialog>
#include <QImage>
#include <functional>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QAbstractButton;

namespace tellwick::idea_boards {

// The picture of a pin shown in the editor, decoded once when it opens.
class PinEditorImage : public QWidget {
  Q_OBJECT

 public:
  PinEditorImage(const IdeaBoardPinEntity& pin, const ThemeData& theme, QWidget* parent = nullptr);
  bool showsPlaceholder() const { return image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  ThemeData theme_;
};

class PinEditorDialog : public QDialog {
  Q_OBJECT

 public:
  PinEditorDialog(IdeaBoardPinEntity pin, std::function<void(QString caption, QString notes)> onSave,
                  std::function<void()> onDelete, const ThemeData& theme, QWidget* parent = nullptr);

  QLineEdit* captionField() const { return caption_; }
  QPlainTextEdit* notesField() const { return notes_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  QAbstractButton* deleteButton() const { return delete_; }
  // None for a pin without a picture.
  PinEditorImage* imageArea() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IdeaBoardPinEntity pin_;
  std::function<void(QString, QString)> onSave_;
  std::function<void()> onDelete_;
  ThemeData theme_;
  QLineEdit* caption_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QAbstractButton* delete_ = nullptr;
  PinEditorImage* image_ = nullptr;
};

// Shows the editor over the window holding `context`.
PinEditorDialog* showPinEditorDialog(QWidget* context, const IdeaBoardPinEntity& pin,
                                     std::function<void(QString, QString)> onSave, std::function<void()> onDelete,
                                     const ThemeData& theme);

class TextInputDialog : public QDialog {
  Q_OBJECT

 public:
  TextInputDialog(const QString& title, const QString& hintText, const QString& initialValue, const ThemeData& theme,
                  QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The text confirmed with "OK" or Enter, untrimmed; none when cancelled.
  const std::optional<QString>& result() const { return result_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void confirm();
  ThemeData theme_;
  QLineEdit* field_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::optional<QString> result_;
};

// Shows the name dialog over the window holding `context`; `done` gets the
// confirmed text or none once it closes.
TextInputDialog* showTextInputDialog(QWidget* context, const QString& title, const QString& initialValue,
                                     std::function<void(std::optional<QString>)> done, const ThemeData& theme);

}  // namespace tellwick::idea_boards
