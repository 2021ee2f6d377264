#pragma once

// The research items' state holder. Nothing sends it loads or imports yet;
// what it defines is how a failed rename or delete reads.

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/state/bloc.h"

namespace tellwick::research {

class ResearchRepository;

struct ResearchInitial {
  bool operator==(const ResearchInitial&) const = default;
};
struct ResearchError {
  QString message;
  bool operator==(const ResearchError&) const = default;
};
using ResearchState = std::variant<ResearchInitial, ResearchError>;

struct ResearchEvent {
  virtual ~ResearchEvent() = default;
};
struct LoadResearchItems : ResearchEvent {
  std::string projectId;
};
struct ImportResearchFile : ResearchEvent {};
struct ImportWebPage : ResearchEvent {};
struct DeleteResearchItem : ResearchEvent {
  explicit DeleteResearchItem(std::string id) : id(std::move(id)) {}
  std::string id;
};
struct RenameResearchItem : ResearchEvent {
  RenameResearchItem(std::string id, QString title) : id(std::move(id)), title(std::move(title)) {}
  std::string id;
  QString title;
};

class ResearchBloc : public Bloc<ResearchEvent, ResearchState> {
 public:
  explicit ResearchBloc(std::shared_ptr<ResearchRepository> repository);

 private:
  std::shared_ptr<ResearchRepository> repository_;
};

}  // namespace tellwick::research
