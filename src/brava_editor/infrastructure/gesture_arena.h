#pragma once

// Who gets a pointer when several recognizers want it. Members join at the
// pointer's down; the first to claim it wins and the others are rejected;
// once the arena is closed, a lone member left wins; at the pointer's up an
// undecided arena goes to its first member.

#include <map>
#include <vector>

namespace tellwick::editor {

class GestureArenaMember {
 public:
  virtual ~GestureArenaMember() = default;
  virtual void acceptGesture(int pointer) = 0;
  virtual void rejectGesture(int pointer) = 0;
};

class GestureArena {
 public:
  void add(int pointer, GestureArenaMember* member);
  // The pointer's down has reached every member.
  void close(int pointer);
  // The pointer is up: an open question goes to the first member.
  void sweep(int pointer);
  void resolve(int pointer, GestureArenaMember* member, bool accepted);
  bool hasWinner(int pointer) const;
  GestureArenaMember* winner(int pointer) const;
  // A member that goes leaves every arena it is in, unheard.
  void forget(GestureArenaMember* member);

 private:
  struct Entry {
    std::vector<GestureArenaMember*> members;
    GestureArenaMember* winner = nullptr;
    bool open = true;
  };
  void award(int pointer, Entry& entry, GestureArenaMember* winner);
  std::map<int, Entry> entries_;
};

}  // namespace tellwick::editor
