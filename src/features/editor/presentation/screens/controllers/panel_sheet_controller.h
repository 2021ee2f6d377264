#pragma once

// The bottom sheet that holds a side panel on narrow windows, and the
// contents the screen puts in it that come from no panel of its own: the
// bookmarks and cross-reference panels of the neighbours, and the AI set-up
// hint shown where the chat would be.
// Contract: `showPanelSheet` opens a sheet inside the window, between 0.34
// and 0.85 of its height, closed by its close action, a press outside or a
// downward swipe; a builder that gives no content opens nothing.
// `sourcedSheetPanel` gives the bookmarks or cross-reference panel of the
// neighbours, or null without the neighbour or without an open document;
// from it a bookmark opens beside the open document, in the split view's
// second pane (`openBeside`). `openBookmarkFromSheet` refuses the open
// document (through `openBeside`, which says why) and keeps the sheet;
// another document closes the sheet first. The AI hint's settings button
// closes the sheet, which the settings page would outlive, and asks again
// whether the assistant is set up once the writer is back.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/theme/theme_data.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"

class QWidget;

namespace tellwick::editor {

struct EditorNeighbours;

class PanelSheetController {
 public:
  using SheetBuilder = std::function<QWidget*(std::function<void()> close)>;

  struct Inputs {
    // The sheets' parent.
    QWidget* host = nullptr;
    std::function<ThemeData()> theme;
    // The screen's neighbours, which outlive the controller; unset, no sourced panels.
    const EditorNeighbours* neighbours = nullptr;
    QString projectId;
    std::function<std::optional<QString>()> documentId;
    std::function<void(const std::string& documentId)> openBeside;
    // Pushes the AI settings page; `whenBack` runs once the writer is back.
    std::function<void(std::function<void()> whenBack)> openAiSettings;
    std::function<void()> checkAiConfigured;
  };

  explicit PanelSheetController(Inputs inputs);
  PanelSheetController(const PanelSheetController&) = delete;
  PanelSheetController& operator=(const PanelSheetController&) = delete;

  void showPanelSheet(const SheetBuilder& builder);
  QWidget* sourcedSheetPanel(EditorPanel panel, std::function<void()> closeSheet);
  void openBookmarkFromSheet(const std::string& documentId, const std::function<void()>& closeSheet);
  QWidget* buildAiNotConfiguredContent(std::function<void()> close);

 private:
  Inputs inputs_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
