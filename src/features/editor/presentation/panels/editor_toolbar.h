#pragma once

// The formatting toolbar over the page: inline styles, headings, lists,
// quote, alignment, link, undo and redo, the script element picker in script
// layouts, the typewriter and highlight options, the text size, the counts
// and the page estimate. Each control calls the screen's callback; controls
// whose feature is not here yet call nothing.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/editor/data/script_block_types.h"
#include "features/documents/domain/style_definition.h"
#include "features/editor/domain/typewriter_sound_profile.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace tellwick {
class HorizontalScrollHint;
}

namespace tellwick::editor {

class BlockTypeSwitcher;

// A count beside the strip: an icon and a text in one colour on a light
// ground of it; with a progress it draws a thin bar under the text.
class ToolbarStatChip : public QWidget {
 public:
  explicit ToolbarStatChip(QWidget* parent = nullptr);
  void setContent(const QString& icon, const QString& text, const QColor& color,
                  std::optional<double> progress = std::nullopt);
  QString text() const { return text_; }
  QColor color() const { return color_; }
  std::optional<double> progress() const { return progress_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QString text_;
  QColor color_;
  std::optional<double> progress_;
};
class StylePicker;
class TypewriterSoundButton;
class AnnotationToolbarButton;

// The caret's formatting as the toolbar shows it.
struct ToolbarFormatting {
  bool isBold = false;
  bool isItalic = false;
  bool isUnderline = false;
  bool isStrikethrough = false;
  bool isDualDialogue = false;
  bool hasAnnotation = false;
  bool preserveFormatting = false;
  QString textAlign = QStringLiteral("left");
  std::optional<QString> blockType;
  std::optional<ExportBlockType> exportBlockType;
  std::optional<QString> namedStyleId;
  friend bool operator==(const ToolbarFormatting&, const ToolbarFormatting&) = default;
};

struct ToolbarCounts {
  int wc = 0;    // words
  int cc = 0;    // characters
  int swc = 0;   // selected words
  int sess = 0;  // words this session
  int scc = 0;   // selected characters
  friend bool operator==(const ToolbarCounts&, const ToolbarCounts&) = default;
};

struct EditorToolbarState {
  double fontSize = 16;
  ToolbarCounts counts;
  std::optional<int> targetWordCount;
  bool focusModeEnabled = false;
  bool typewriterModeEnabled = false;
  std::optional<TypewriterSoundProfile> typewriterSoundProfile;
  bool typewriterBellEnabled = true;
  double typewriterSoundVolume = 0.5;
  bool entityHighlightEnabled = true;
  ToolbarFormatting formatting;
  WritingLayoutType layoutType = WritingLayoutType::prose;
  QString annotationColorKey = QStringLiteral("yellow");
  std::vector<StyleDefinition> namedStyles;
  bool designPreviewEnabled = false;
};

struct EditorToolbarCallbacks {
  std::function<void(double)> onFontSizeChanged;
  std::function<void()> onBold, onItalic, onUnderline, onStrikethrough;
  std::function<void()> onHeading1, onHeading2, onHeading3;
  std::function<void()> onBulletList, onNumberedList, onBlockQuote;
  std::function<void(const QString&)> onAlignment;
  std::function<void()> onLink, onDualDialogue, onUndo, onRedo, onPreserveFormatting;
  std::function<void()> onTypewriterMode, onTypewriterSound, onTypewriterBell;
  std::function<void(TypewriterSoundProfile)> onTypewriterSoundProfile;
  std::function<void(double)> onTypewriterSoundVolume;
  std::function<void()> onEntityHighlight;
  std::function<void(ExportBlockType)> onExportBlockTypeChanged;
  std::function<void(const QString&)> onToggleAnnotation;
  std::function<void(const QString&)> onAnnotationColorChanged;
  std::function<void(const std::optional<QString>&)> onNamedStyleSelected;
  std::function<void()> onManageStyles;
  std::function<void()> onToggleDesignPreview;
  // A press on the toolbar where no control is: the text takes the keys again.
  std::function<void()> onEmptyClick;
};

class EditorToolbar : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kMinFontSize = 10;
  static constexpr double kMaxFontSize = 32;

  EditorToolbar(const ThemeData& theme, EditorToolbarCallbacks callbacks, QWidget* parent = nullptr);

  void setState(const EditorToolbarState& state);
  const EditorToolbarState& state() const { return state_; }

  // The control of a callback by its accessible name ("Bold", "Heading 1", …); null when there is none.
  QToolButton* button(const QString& name) const;
  // The statistics group, left out below 600 pixels of width.
  QWidget* statsGroup() const { return stats_; }
  ToolbarStatChip* wordsChip() const { return wordsChip_; }
  ToolbarStatChip* charsChip() const { return charsChip_; }
  ToolbarStatChip* pageChip() const { return pageChip_; }
  ToolbarStatChip* sessionChip() const { return sessionChip_; }
  ToolbarStatChip* targetChip() const { return targetChip_; }
  static constexpr int kStatsMinWidth = 600;
  // The button beside the strip, shown while some controls lie past its
  // edges; it lists those controls in a menu, which run as the controls do.
  QToolButton* overflowButton() const { return overflow_; }
  // The menu of the controls out of sight, in the strip's order (the caller owns it).
  QMenu* buildOverflowMenu(QWidget* parent);
  // The strip's controls that are not wholly in sight.
  std::vector<QWidget*> hiddenControls() const;
  BlockTypeSwitcher* blockTypeSwitcher() const { return switcher_; }
  StylePicker* stylePicker() const { return stylePicker_; }
  TypewriterSoundButton* soundButton() const { return soundButton_; }
  QWidget* trackedChangesSlot() const { return trackedChanges_; }
  AnnotationToolbarButton* annotationButton() const { return annotationButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void keepStatsRoom();
  // A `label` is drawn in bold in place of the icon.
  QToolButton* addButton(const QString& name, const QString& icon, std::function<void()> action, bool checkable = false,
                         const QString& label = {});
  void addDivider();
  void refresh();
  void refreshOverflow();
  void showOverflowMenu();

  ThemeData theme_;
  EditorToolbarCallbacks callbacks_;
  EditorToolbarState state_;
  QHBoxLayout* row_ = nullptr;
  QWidget* strip_ = nullptr;
  HorizontalScrollHint* hint_ = nullptr;
  QToolButton* overflow_ = nullptr;
  std::vector<QToolButton*> buttons_;
  BlockTypeSwitcher* switcher_ = nullptr;
  StylePicker* stylePicker_ = nullptr;
  QWidget* stylePickerDivider_ = nullptr;
  QWidget* dualDialogueDivider_ = nullptr;
  TypewriterSoundButton* soundButton_ = nullptr;
  QWidget* switcherDivider_ = nullptr;
  QLabel* fontSize_ = nullptr;
  QWidget* stats_ = nullptr;
  ToolbarStatChip* wordsChip_ = nullptr;
  ToolbarStatChip* charsChip_ = nullptr;
  ToolbarStatChip* pageChip_ = nullptr;
  ToolbarStatChip* sessionChip_ = nullptr;
  ToolbarStatChip* targetChip_ = nullptr;
  QWidget* trackedChanges_ = nullptr;
  AnnotationToolbarButton* annotationButton_ = nullptr;
};

}  // namespace tellwick::editor
