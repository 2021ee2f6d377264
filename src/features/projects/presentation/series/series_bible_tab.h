#pragma once

// The series bible: the characters shared across the series, each removable
// at once, and "Promote", which copies a character of one of the books into
// the series (only characters not shared yet are offered).

#include <QWidget>
#include <memory>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/series/domain/entities/series_book_entity.h"
#include "features/series/domain/entities/shared_character_entity.h"
#include "features/projects/presentation/series/series_detail_services.h"

class QLabel;
class QPushButton;

namespace tellwick::series {

class SeriesBibleTab : public QWidget {
  Q_OBJECT

 public:
  SeriesBibleTab(QString seriesId, std::shared_ptr<SeriesBloc> bloc, const SeriesDetailServices& services,
                 const ThemeData& theme, QWidget* parent = nullptr);

  void setData(std::vector<SharedCharacterEntity> shared, std::vector<SeriesBookEntity> books);

  QPushButton* promoteButton() const { return promote_; }
  QStringList shownNames() const;
  // Starts the promote flow: the book list, then the book's characters.
  void promote();
  // The second step for a chosen book.
  void promoteFromBook(const QString& projectId);
  void removeShared(const QString& sharedCharacterId);

 private:
  void rebuild();

  QString seriesId_;
  std::shared_ptr<SeriesBloc> bloc_;
  SeriesDetailServices services_;
  ThemeData theme_;
  std::vector<SharedCharacterEntity> shared_;
  std::vector<SeriesBookEntity> books_;
  QPushButton* promote_ = nullptr;
  QLabel* count_ = nullptr;
  QWidget* body_ = nullptr;
};

}  // namespace tellwick::series
