#pragma once

// The dialog in which a link field's owner searches the project and picks
// one hit: a card of the window's modal layer, at most 480 high, with a
// search field that waits 300 ms after the last edit, the hits grouped by
// kind, and "No entities found" once a search has finished empty. A search
// that a later edit replaced, or one answering after the dialog closed, is
// dropped.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/ttrpg/presentation/widgets/shared/entity_suggestion.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QToolButton;

namespace tellwick {
class Timer;
class TimerSource;
}  // namespace tellwick

namespace tellwick::ttrpg {

class EntityPickerDialog : public QWidget {
  Q_OBJECT

 public:
  EntityPickerDialog(QStringList kinds, EntitySearch search, const QString& title,
                     std::shared_ptr<TimerSource> timers, QWidget* parent = nullptr);
  ~EntityPickerDialog() override;

  QLineEdit* searchField() const { return search_; }
  QListWidget* resultList() const { return list_; }
  QToolButton* closeButton() const { return close_; }
  bool isLoading() const { return loading_; }
  bool hasSearched() const { return searched_; }
  // "results", "loading" or "empty" (also before the first answer).
  QString shownState() const;
  // The list as shown: group headings and hit names in order.
  QStringList shownRows() const;
  // After the dialog closed, answers and pending waits go nowhere.
  void close();

 signals:
  void picked(const EntitySuggestion& hit);
  void closeRequested();

 private:
  void onSearchChanged(const QString& text);
  void performSearch(const QString& query);
  void showResults();

  QStringList kinds_;
  EntitySearch onSearch_;
  std::shared_ptr<TimerSource> timers_;
  std::unique_ptr<Timer> pending_;
  EntitySuggestions results_;
  bool loading_ = false;
  bool searched_ = false;
  bool closed_ = false;
  int searchNumber_ = 0;
  QLineEdit* search_ = nullptr;
  QToolButton* close_ = nullptr;
  QStackedWidget* area_ = nullptr;
  QWidget* spinner_ = nullptr;
  QLabel* empty_ = nullptr;
  QListWidget* list_ = nullptr;
};

// Opens the dialog over the window holding `context`; `done` hears the
// picked hit, or none when it was closed otherwise (its close button,
// Escape, a press outside). The real timers when `timers` is null.
EntityPickerDialog* showEntityPickerDialog(QWidget* context, const QStringList& kinds, EntitySearch search,
                                           const QString& title,
                                           std::function<void(std::optional<EntitySuggestion>)> done,
                                           std::shared_ptr<TimerSource> timers = {});

}  // namespace tellwick::ttrpg
