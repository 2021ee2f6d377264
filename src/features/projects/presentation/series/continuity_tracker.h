#pragma once

// The continuity tab of the series detail screen: the series' facts grouped
// by category, with a search field, category chips, the contradiction check
// (its badge counts the flagged facts of the whole series) and per fact
// "Edit", "Flag contradiction" or "Clear contradiction", and "Delete". It
// reads and drives the page's ContinuityBloc and sends LoadFacts when made.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/series/bloc/continuity_state.h"
#include "platform/stream/stream.h"

class QAbstractButton;
class QDialog;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace tellwick::series {

class ContinuityBloc;

class ContinuityTracker : public QWidget {
  Q_OBJECT

 public:
  ContinuityTracker(QString seriesId, std::shared_ptr<ContinuityBloc> bloc, const ThemeData& theme,
                    QWidget* parent = nullptr);
  ~ContinuityTracker() override;

  QLineEdit* searchField() const { return search_; }
  QAbstractButton* checkButton() const { return check_; }
  // The badge's number, 0 when it is hidden.
  int badgeCount() const;
  // The chip of a category, or of "All" for none.
  QAbstractButton* chip(std::optional<ContinuityCategory> category) const;
  // The shown texts: a message, the empty state's title, or the statements.
  QStringList shownStatements() const;
  QString shownMessage() const;
  // The leading icon's tooltip and the subtitle of a shown fact.
  QString factTooltip(const QString& factId) const;
  QString factSubtitle(const QString& factId) const;
  // The entries of a fact's menu and choosing one.
  QStringList menuTexts(const QString& factId) const;
  void runAction(const QString& factId, const QString& action);

 private:
  class FactTile;
  void onState(const ContinuityState& state);
  void showLoaded(const ContinuityLoaded& loaded);
  void showMessage(const QString& text, bool spinner);
  void refreshChips(const ContinuityLoaded& loaded);
  const ContinuityFactEntity* factById(const QString& id) const;
  void showEditDialog(const ContinuityFactEntity& fact);
  void showFlagDialog(const ContinuityFactEntity& fact);
  void confirmDelete(const ContinuityFactEntity& fact);

  QString seriesId_;
  std::shared_ptr<ContinuityBloc> bloc_;
  // "Check contradictions" was pressed and its answer is not said yet.
  bool checkPending_ = false;
  ThemeData theme_;
  Subscription subscription_;
  std::optional<ContinuityLoaded> loaded_;

  QStackedLayout* stack_ = nullptr;
  QWidget* messagePage_ = nullptr;
  QWidget* loadedPage_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAbstractButton* clear_ = nullptr;
  QAbstractButton* check_ = nullptr;
  std::vector<std::pair<std::optional<ContinuityCategory>, QAbstractButton*>> chips_;
  QWidget* body_ = nullptr;
  QString messageText_;
  QStringList shownStatements_;
  std::vector<FactTile*> tiles_;
};

// "Add Continuity Fact": a statement and a category (starting at "Other");
// "Add" sends AddFact with the trimmed statement and closes, and does
// nothing while the statement is blank.
QDialog* showAddFactDialog(QWidget* context, const ThemeData& theme, const QString& seriesId,
                                 std::shared_ptr<ContinuityBloc> bloc);

}  // namespace tellwick::series
