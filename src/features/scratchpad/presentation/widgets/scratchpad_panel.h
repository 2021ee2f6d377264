#pragma once

// The scratchpad's view, beside the editor (a side panel dragged between 200
// and 500 wide by its left handle) or as a whole page (at most 720 wide): a
// header with Help, Automate, Convert and Clear, an editor that colours the
// block syntax, the suggestion list above it, saving 500 ms after the last
// edit, and a first-run tip. Timers run on a TimerSource, so tests drive time.
//
// A failed save keeps the typed text on screen, says so in a snack bar and
// tries again after 1.5 s, doubling up to 30 s, until a save succeeds; the
// error view is for a failed load only.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/documents/domain/project_type.h"
#include "features/scratchpad/domain/scratchpad_autocomplete_service.h"
#include "features/scratchpad/domain/scratchpad_conversion_service.h"
#include "features/scratchpad/domain/scratchpad_import_parser.h"
#include "platform/stream/stream.h"
#include "platform/time/timer_source.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tellwick::tags {
class TagsBloc;
}

namespace tellwick::scratchpad {

class ScratchpadEditor;
class ScratchpadRepository;
class SuggestionBox;
struct AutomateItemResult;

struct ScratchpadPanelArgs {
  std::string projectId;
  std::function<void()> onClose;  // the side panel's close button
  ScratchpadConvert onConvert;
  int initialWidth = 300;
  bool fullScreen = false;
  std::optional<projects::ProjectType> projectType;
};

struct ScratchpadPanelServices {
  std::shared_ptr<ScratchpadRepository> repository;
  std::shared_ptr<TimerSource> timers;           // unset: Qt timers
  std::shared_ptr<tags::TagsBloc> tags;          // the project's tags; unset: none
  ScratchpadAutocompleteService::Clock clock;    // unset: the local time
  ThemeData theme;
};

class ScratchpadPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinWidth = 200;
  static constexpr int kMaxWidth = 500;
  static constexpr int kHandleWidth = 4;
  static constexpr int kFullScreenMaxWidth = 720;
  static constexpr int kSaveDelayMs = 500;
  static constexpr int kTipDelayMs = 600;
  static constexpr int kFirstRetryMs = 1500;
  static constexpr int kLongestRetryMs = 30000;

  ScratchpadPanel(ScratchpadPanelArgs args, ScratchpadPanelServices services, QWidget* parent = nullptr);
  // Stores typing that was not saved yet.
  ~ScratchpadPanel() override;

  const std::string& projectId() const { return args_.projectId; }
  // The host shows the same panel for another project: pending typing is
  // saved for the previous one, then the new project's text loads.
  void setProjectId(const std::string& projectId);
  void setProjectType(std::optional<projects::ProjectType> type);
  void setTheme(const ThemeData& theme);
  void setTags(std::shared_ptr<tags::TagsBloc> tags);

  int panelWidth() const { return panelWidth_; }
  ScratchpadEditor* editor() const { return editor_; }
  const std::vector<ScratchpadAutocompleteSuggestion>& suggestions() const { return suggestions_; }
  int selectedSuggestion() const { return selected_; }
  QWidget* resizeHandle() const { return handle_; }

  void showHelp();
  void runConvert();
  void runAutomate();
  void askToClear();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class SuggestionBox;

  QWidget* buildHeader();
  QWidget* buildErrorView();
  void load();
  void checkTip();
  void onEdited();
  void scheduleSave(int delayMs);
  void save();
  void updateButtons();
  void announce(const QString& text);
  void showLoaded();
  void showLoadError();

  QStringList projectTagNames() const;
  void refreshSuggestions();
  void clearSuggestions();
  void moveSelection(int by);
  void applySuggestion(int index);
  bool handleKey(int key);

  // Replaces the whole text as an edit (undoable, saved after the delay).
  void replaceText(const QString& text);
  void resizeBy(int dx);
  void runBlock(std::shared_ptr<std::vector<AutomateItemResult>> results, ImportParseResult parsed, std::size_t next);
  void showAutomateResults(std::shared_ptr<std::vector<AutomateItemResult>> results, const ImportParseResult& parsed);

  ScratchpadPanelArgs args_;
  ScratchpadPanelServices services_;
  ScratchpadAutocompleteService autocomplete_;
  ScratchpadImportParser parser_;
  ScratchpadConversionService conversion_;

  ScratchpadEditor* editor_ = nullptr;
  SuggestionBox* suggestionBox_ = nullptr;
  QStackedWidget* content_ = nullptr;
  QLabel* errorMessage_ = nullptr;
  QLabel* status_ = nullptr;
  QWidget* handle_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* spinner_ = nullptr;
  QAbstractButton* automateButton_ = nullptr;
  QAbstractButton* convertButton_ = nullptr;
  QAbstractButton* clearButton_ = nullptr;

  bool loading_ = true;
  bool saving_ = false;
  bool settingText_ = false;
  QString lastSaved_;
  std::unique_ptr<Timer> saveTimer_;
  std::unique_ptr<Timer> tipTimer_;
  int retryDelayMs_ = kFirstRetryMs;
  bool failureShown_ = false;
  std::vector<ScratchpadAutocompleteSuggestion> suggestions_;
  int selected_ = 0;
  int panelWidth_ = 300;
  Subscription tagsWatch_;
};

}  // namespace tellwick::scratchpad
