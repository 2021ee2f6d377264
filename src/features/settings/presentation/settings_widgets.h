#pragma once

// The pieces every section of the settings screen is made of: the section
// header, a list row ("tile") with an optional switch, slider or trailing
// view, a notice card, a divider, and the bottom sheet that offers a choice
// from a list. They draw from the application palette, so a theme change
// repaints them.

#include "core/widgets/modal_layer.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QSlider;
class QVBoxLayout;
class QPushButton;

namespace tellwick::settings {

// An icon of the outlined icon font, `size` square, that lets presses through.
QLabel* settingsIconLabel(const QString& name, QWidget* parent = nullptr, int size = 24);
// A label's text in the muted (placeholder) colour.
void muteSettingsText(QLabel* label);

// The title above a section: small title size, primary colour, semi-bold,
// announced as a heading.
QLabel* buildSettingsSectionHeader(const QString& title, QWidget* parent = nullptr);

// A full-width rule; `indent` logical pixels free at both ends.
QWidget* settingsDivider(QWidget* parent = nullptr, int indent = 0);

// An outlined button with a leading icon.
QPushButton* settingsOutlinedButton(const QString& icon, const QString& text, QWidget* parent = nullptr);

// A switch drawn as a track and a thumb; checkable.
class SettingsSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SettingsSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {52, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One row: a leading icon (or view), a title, an optional subtitle and a
// trailing place (chevron, switch, progress indicator or any view). A row
// that opens or changes something is a button; a plain row takes no focus.
class SettingsTile : public QAbstractButton {
  Q_OBJECT

 public:
  SettingsTile(const QString& icon, const QString& title, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }
  QLabel* iconLabel() const { return icon_; }
  // Null unless made a switch row.
  SettingsSwitch* switchButton() const { return switch_; }
  QProgressBar* progress() const { return progress_; }
  QWidget* trailing() const { return trailing_; }

  void setSubtitle(const QString& text, bool italic = false);
  void setIcon(const QString& name);
  // Unset: the text colour.
  void setIconColor(std::optional<QColor> color);
  void setTitleColor(std::optional<QColor> color);
  // Whether a press does anything: hover, focus and the pointing cursor.
  void setInteractive(bool interactive);
  void setChevron();
  void setBusy();
  // A switch at the end; a press anywhere on the row flips it.
  SettingsSwitch* makeSwitch(bool checked);
  // Takes ownership; replaces what the trailing place held.
  void setTrailing(QWidget* view);
  // Replaces the icon by a view of its own (a swatch); takes ownership.
  void setLeading(QWidget* view);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* icon_ = nullptr;
  QWidget* leading_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QWidget* trailing_ = nullptr;
  SettingsSwitch* switch_ = nullptr;
  QProgressBar* progress_ = nullptr;
  bool interactive_ = true;
};

// A row with a slider over [min, max] in `divisions` steps and the value's
// label; the stored value is shown at the nearest step inside the range.
class SettingsSliderRow : public QWidget {
  Q_OBJECT

 public:
  SettingsSliderRow(const QString& icon, const QString& title, double min, double max, int divisions,
                    std::function<QString(double)> label, QWidget* parent = nullptr);

  void setValue(double value);
  double value() const;
  QSlider* slider() const { return slider_; }
  QLabel* valueLabel() const { return valueLabel_; }
  QLabel* titleLabel() const { return title_; }

 signals:
  void valueChanged(double value);

 protected:
  // The wheel over an unfocused slider scrolls the page, not the value.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double at(int step) const;

  double min_;
  double max_;
  int divisions_;
  std::function<QString(double)> label_;
  QLabel* title_ = nullptr;
  QLabel* valueLabel_ = nullptr;
  QSlider* slider_ = nullptr;
};

// A card on the highest surface colour: icon and title in a row, the text
// below and, with an action, a left-aligned outlined button.
class SettingsNoticeCard : public QWidget {
  Q_OBJECT

 public:
  SettingsNoticeCard(const QString& icon, const QString& title, const QString& text,
                     const QString& actionLabel = {}, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  QLabel* textLabel() const { return text_; }
  // Null without an action.
  QPushButton* actionButton() const { return action_; }

 signals:
  void actionTriggered();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QPushButton* action_ = nullptr;
};

// A sheet that rises from the bottom of the window in the window's modal
// layer: a bold title, an optional note, then rows. A press on the backdrop
// or Escape closes it; so does `dismiss`. It deletes itself once closed.
class SettingsSheet : public ModalLayer {
  Q_OBJECT

 public:
  SettingsSheet(QWidget* context, const QString& title);

  QLabel* titleLabel() const { return title_; }
  void addNote(const QString& text);
  // Any view: a row, a wrap of swatches. Takes ownership.
  void addContent(QWidget* view);
  // A row that runs `onTap` and closes the sheet; `checked` puts a check at
  // its end. The sheet opens with the keys on the checked row (else the
  // first); Up and Down step between the rows and Enter chooses.
  SettingsTile* addChoice(const QString& title, bool checked, std::function<void()> onTap,
                          const QString& subtitle = {}, const QString& icon = {});
  // A thin line between groups of rows.
  void addDivider();
  // A small, subdued label over a group of rows.
  QLabel* addCaption(const QString& text);
  // Narrower than the settings' default (a dialog's width for the window).
  void setMaxSheetWidth(int maxWidth);
  void showSheet();
  void dismiss() { ModalLayer::dismiss(); }

 signals:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QPointer<SettingsTile>> choices_;
  QVBoxLayout* rows_ = nullptr;
  QLabel* title_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* scroll_ = nullptr;
};

// Puts the Tab stops inside `group` right after `after` (and the stops
// inside it), in their own order: rows shown later by a switch come next to
// it, not at the end of the screen.
void followInTabOrder(QWidget* after, QWidget* group);

// The sheet open over `context`'s window, if any (tests).
SettingsSheet* openSettingsSheet(const QWidget* context);

}  // namespace tellwick::settings
