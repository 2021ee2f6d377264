#pragma once

// The name suggestions offered while typing a character cue, a scene
// heading's location or its time of day. The keyboard focus stays in the
// editor: Up and Down move the highlight, Enter takes it, Escape dismisses;
// a click takes the suggestion under the pointer.

#include <QWidget>

#include <functional>

#include "core/theme/theme_data.h"
#include "features/editor/domain/smart_type_service.h"

class QListWidget;

namespace tellwick::editor {

class SmartTypeOverlay : public QWidget {
  Q_OBJECT

 public:
  // `keyScope`: the view whose focused widgets the keys are taken from (the editor's stack).
  SmartTypeOverlay(const SmartTypeContext& context, std::function<void(const QString&)> onAccept,
                   std::function<void()> onDismiss, const ThemeData& theme, QWidget* keyScope,
                   QWidget* parent = nullptr);

  void setContext(const SmartTypeContext& context);
  const SmartTypeContext& context() const { return context_; }
  int highlighted() const { return highlighted_; }
  QListWidget* list() const { return list_; }

  QSize sizeHint() const override;

 private:
  void highlight(int row);
  void accept(int row);

  SmartTypeContext context_;
  std::function<void(const QString&)> onAccept_;
  std::function<void()> onDismiss_;
  ThemeData theme_;
  QListWidget* list_ = nullptr;
  int highlighted_ = 0;
};

}  // namespace tellwick::editor
