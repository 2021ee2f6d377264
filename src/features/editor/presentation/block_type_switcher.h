#pragma once

// The script element picker of the editor toolbar: a compact drop-down in a
// thin frame listing the types the writing layout offers, each with its
// icon and label. Only the writer's choice calls `onChanged`; setting the
// shown type from the caret paragraph does not.

#include <QComboBox>
#include <functional>

#include "core/theme/theme_data.h"
#include "features/editor/data/script_block_types.h"

namespace tellwick::editor {

class BlockTypeSwitcher : public QComboBox {
  Q_OBJECT

 public:
  using OnChanged = std::function<void(ExportBlockType)>;
  BlockTypeSwitcher(ExportBlockType currentType, WritingLayoutType layout, OnChanged onChanged,
                    const ThemeData& theme, QWidget* parent = nullptr);

  ExportBlockType currentType() const { return currentType_; }
  WritingLayoutType layoutType() const { return layout_; }
  // The entry on show: the current type when the layout offers it, else the first offered type.
  ExportBlockType shownType() const;

  void setCurrentType(ExportBlockType type);
  void setLayoutType(WritingLayoutType layout);
  void setTheme(const ThemeData& theme);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void showCurrent();

  ExportBlockType currentType_;
  WritingLayoutType layout_;
  OnChanged onChanged_;
  ThemeData theme_;
};

}  // namespace tellwick::editor
