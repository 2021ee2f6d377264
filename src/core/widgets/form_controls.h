#pragma once

// Small form controls that option panels are built from: chips, a segmented
// choice, a switch row, a dense text field, a slider row, a drop-down field
// and a selectable card. Each draws from the theme's colour roles, and each
// setter that mirrors a stored value stays silent: only a user's action emits.

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QLayout>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;

namespace tellwick {

// A label in the theme's text style, with an optional weight and opacity of
// its colour (1 = the style's own colour).
QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr, bool bold = false,
                    double opacity = 1);
// An icon-font glyph drawn as an icon for a button, `size` square.
QIcon formIcon(const QString& name, const QColor& color, int size);
// An icon of the icon font, `size` square, that lets presses through.
QLabel* formIconLabel(const QString& name, int size, QWidget* parent = nullptr, bool outlined = false);

// Lays its items out in rows, wrapping to a new row when one is full.
class FlowLayout : public QLayout {
 public:
  FlowLayout(QWidget* parent, int spacing, int lineSpacing);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  void invalidate() override;

 private:
  int place(const QRect& rect, bool apply) const;
  std::vector<QLayoutItem*> items_;
  int spacing_;
  int lineSpacing_;
  // The layout asks the same width's height many times over a pass: with
  // thousands of chips each answer is a walk over all of them. Until the next
  // invalidate (an item added, taken, shown, hidden or resized).
  mutable int cachedWidth_ = -1;
  mutable int cachedHeight_ = 0;
  mutable std::optional<QSize> cachedMinimum_;
};

// A chip with an optional leading icon. A choice chip shows a selected look;
// a press always emits clicked, also on the selected chip.
class ChoiceChip : public QAbstractButton {
  Q_OBJECT

 public:
  ChoiceChip(const QString& label, const QString& iconName = {}, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // The chip's label in a font of its own (a monospace token).
  void setLabelFont(const QFont& font);
  // Fills of its own, unselected and selected, in place of the theme's; an
  // opaque fill needs its own ink, or the label may vanish into it.
  void setTint(const QColor& fill, const QColor& selectedFill, const QColor& ink = QColor());
  void setIconName(const QString& iconName);
  const QString& iconName() const { return iconName_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconName_;
  bool selected_ = false;
  std::optional<QFont> labelFont_;
  QColor tint_;
  QColor selectedTint_;
  QColor ink_;
};

// Several segments of which exactly one is always chosen: a press on the
// chosen one does nothing.
class SegmentedButton : public QWidget {
  Q_OBJECT

 public:
  struct Segment {
    QString label;
    QString iconName;
  };
  SegmentedButton(const std::vector<Segment>& segments, int selected, QWidget* parent = nullptr);

  int selectedIndex() const;
  void setSelectedIndex(int index);  // silent
  QAbstractButton* segment(int index) const;

 signals:
  void selectionChanged(int index);

 private:
  QButtonGroup* group_;
};

// A switch drawn as a track and a thumb.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {52, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A leading icon, a title, an optional subtitle and a switch at the end; a
// press anywhere on the row flips it.
class SwitchRow : public QWidget {
  Q_OBJECT

 public:
  SwitchRow(const QString& title, const QString& subtitle, const QString& iconName, bool checked,
            QWidget* parent = nullptr);

  bool isChecked() const;
  void setChecked(bool checked);  // silent
  QString title() const;
  ToggleSwitch* toggle() const { return switch_; }

 signals:
  void toggled(bool checked);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QLabel* title_;
  ToggleSwitch* switch_;
};

// A compact text field: a label above, a leading icon inside, a hint when
// empty and an error line below (shown while an error text is set).
class DenseTextField : public QWidget {
  Q_OBJECT

 public:
  DenseTextField(const QString& label, const QString& iconName = {}, const QString& hint = {},
                 QWidget* parent = nullptr);

  QLineEdit* lineEdit() const { return edit_; }
  QString label() const;
  void setLabel(const QString& label);
  void setIconName(const QString& iconName);
  QString errorText() const;
  void setErrorText(const QString& error);  // empty: no error

 private:
  QLabel* label_;
  QLineEdit* edit_;
  QLabel* error_;
  QAction* icon_ = nullptr;
};

// A caption over a slider with an icon on its left. The slider moves over
// [min, max] in `divisions` steps and reports every value while dragged.
class SliderRow : public QWidget {
  Q_OBJECT

 public:
  SliderRow(const QString& iconName, double min, double max, int divisions, std::function<QString(double)> caption,
            QWidget* parent = nullptr);

  double value() const;
  void setValue(double value);  // silent; shown at the nearest step inside the range
  QSlider* slider() const { return slider_; }
  QString caption() const;

 signals:
  void valueChanged(double value);

 private:
  double valueAt(int step) const;
  double min_;
  double max_;
  int divisions_;
  std::function<QString(double)> captionFor_;
  QLabel* caption_;
  QSlider* slider_;
};

// A drop-down drawn like the app's text fields: the same fill, border,
// corner radius and inner padding, so a choice does not look like another
// kind of control; its arrow is painted here, as a style sheet has none.
// Without a look of its own it wears the one on screen and follows a switch.
class FieldComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit FieldComboBox(QWidget* parent = nullptr);
  FieldComboBox(const ThemeData& theme, QWidget* parent);

  void applyTheme(const ThemeData& theme);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor arrow_;
  bool followsScreen_ = true;
  bool refreshPending_ = false;
};

// A labelled choice from a list; a value that is none of the items leaves the
// field showing no selection. Only a user's choice emits.
class DropDownField : public QWidget {
  Q_OBJECT

 public:
  struct Item {
    QString text;
    QVariant value;
  };
  // An empty label with `underline` false gives a bare drop-down for a row.
  DropDownField(const QString& label, const QString& iconName, const std::vector<Item>& items,
                QWidget* parent = nullptr, bool underline = true);

  void setCurrentValue(const QVariant& value);  // silent
  QVariant currentValue() const;                // invalid when nothing is chosen
  QString currentText() const;
  QComboBox* comboBox() const { return combo_; }

 signals:
  void chosen(const QVariant& value);

 private:
  QComboBox* combo_;
};

// A rounded card that reacts to a press over its whole area; a selected card
// takes the primary container colour and a higher elevation.
class SelectableCard : public QFrame {
  Q_OBJECT

 public:
  explicit SelectableCard(QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // Tint and elevation of a card that is not a choice (a customised rule).
  void setLook(const QColor& fill, double elevation);
  double elevation() const { return elevation_; }
  QHBoxLayout* rowLayout() const { return row_; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyElevation();
  bool selected_ = false;
  QColor fill_;
  double elevation_ = 1;
  QHBoxLayout* row_;
};

}  // namespace tellwick
