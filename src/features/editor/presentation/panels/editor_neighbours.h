#pragma once

// What the editor's frame (app bar, menu, side panels) reads of features that
// are built elsewhere: the find bar, grammar, style analysis, read-aloud,
// co-editing, and the bookmarks, cross-reference, scratchpad and AI chat
// panels. Each feature implements its own small interface; one left unset
// reads as off, and its panel slot shows a titled placeholder.

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/scratchpad/domain/scratchpad_conversion_service.h"

class QWidget;

namespace tellwick::editor {

class FindBarSource {
 public:
  virtual ~FindBarSource() = default;
  virtual bool isOpen() const = 0;
};

class GrammarSource {
 public:
  virtual ~GrammarSource() = default;
  virtual bool isEnabled() const = 0;
  // A check waits for its reply.
  virtual bool isChecking() const { return false; }
};

enum class StyleAnalysisStatus { initial, loading, loaded, error, notConfigured };

class StyleAnalysisSource {
 public:
  virtual ~StyleAnalysisSource() = default;
  virtual StyleAnalysisStatus status() const = 0;
  virtual std::optional<QString> errorMessage() const = 0;
  // The report's panel, or null when the state holds no report.
  virtual QWidget* createReportPanel(QWidget* parent, std::function<void()> onClose) = 0;
  // The narrow window's sheet, following the analysis; null when there is none.
  virtual QWidget* createSheetContent(std::function<void()> onClose) {
    (void)onClose;
    return nullptr;
  }
};

enum class TtsStatus { idle, playing, paused };

class ReadAloudSource {
 public:
  virtual ~ReadAloudSource() = default;
  virtual TtsStatus status() const = 0;
};

enum class CoEditingStatus { inactive, connecting, active, error };

class CoEditingSource {
 public:
  virtual ~CoEditingSource() = default;
  virtual CoEditingStatus status() const = 0;
};

// What a side panel is made with; each panel takes the fields it needs.
struct EditorSidePanelArgs {
  std::string projectId;
  std::optional<std::string> documentId;
  std::function<void()> onClose;
  // The scratchpad's conversion: the binder creates the item prepared and
  // answers with its id or its failure text.
  scratchpad::ScratchpadConvert onScratchpadConvert;
  // The project's type once the screen has read it.
  std::optional<projects::ProjectType> projectType;
  std::function<void(const std::string& documentId)> onOpenInSplitView;
  // Opens another document as the screen does (after its save).
  std::function<void(const std::string& documentId)> onNavigateToDocument;
};

class EditorSidePanelSource {
 public:
  virtual ~EditorSidePanelSource() = default;
  virtual QWidget* createPanel(QWidget* parent, const EditorSidePanelArgs& args) = 0;
  // The open document or the project changed while `panel` is kept; a panel that follows them takes the new ones.
  virtual void updatePanel(QWidget* panel, const EditorSidePanelArgs& args) {
    (void)panel;
    (void)args;
  }
};

// The frame's neighbours; any may be unset.
struct EditorNeighbours {
  std::shared_ptr<FindBarSource> findBar;
  std::shared_ptr<GrammarSource> grammar;
  std::shared_ptr<StyleAnalysisSource> styleAnalysis;
  std::shared_ptr<ReadAloudSource> readAloud;
  std::shared_ptr<CoEditingSource> coEditing;
  std::shared_ptr<EditorSidePanelSource> bookmarks;
  std::shared_ptr<EditorSidePanelSource> crossReferences;
  std::shared_ptr<EditorSidePanelSource> scratchpad;
  std::shared_ptr<EditorSidePanelSource> aiChat;

  bool findBarOpen() const { return findBar && findBar->isOpen(); }
  bool grammarEnabled() const { return grammar && grammar->isEnabled(); }
  bool grammarChecking() const { return grammar && grammar->isChecking(); }
  StyleAnalysisStatus styleAnalysisStatus() const {
    return styleAnalysis ? styleAnalysis->status() : StyleAnalysisStatus::initial;
  }
  TtsStatus ttsStatus() const { return readAloud ? readAloud->status() : TtsStatus::idle; }
  CoEditingStatus coEditingStatus() const { return coEditing ? coEditing->status() : CoEditingStatus::inactive; }
};

}  // namespace tellwick::editor
