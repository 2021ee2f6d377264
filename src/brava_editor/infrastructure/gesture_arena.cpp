/*
 * Settles for each pointer which of several recognizers gets it. The first add opens an entry; the
 * contest ends by a claim through resolve, by close or a refusal that leaves one member, or by
 * sweep. A decided entry stays until sweep removes it, so latecomers can still be turned away.
 */
#include "brava_editor/infrastructure/gesture_arena.h"

#include <algorithm>

namespace tellwick::editor {

void GestureArena::add(int pointer, GestureArenaMember* member) {
  Entry& entry = entries_[pointer];
  if (entry.winner) {
    // Joining a decided contest: too late.
    member->rejectGesture(pointer);
    return;
  }
  if (std::find(entry.members.begin(), entry.members.end(), member) == entry.members.end()) entry.members.push_back(member);
}

void GestureArena::close(int pointer) {
  auto it = entries_.find(pointer);
  if (it == entries_.end()) return;
  it->second.open = false;
  if (!it->second.winner && it->second.members.size() == 1) award(pointer, it->second, it->second.members.front());
}

void GestureArena::sweep(int pointer) {
  auto it = entries_.find(pointer);
  if (it == entries_.end()) return;
  // The entry leaves the map before anyone is told, so a member that calls resolve from its
  // callback finds nothing to change.
  Entry entry = std::move(it->second);
  entries_.erase(it);
  if (!entry.winner && !entry.members.empty()) {
    entry.members.front()->acceptGesture(pointer);
    for (std::size_t i = 1; i < entry.members.size(); ++i) entry.members[i]->rejectGesture(pointer);
  }
}

void GestureArena::resolve(int pointer, GestureArenaMember* member, bool accepted) {
  auto it = entries_.find(pointer);
  if (it == entries_.end()) return;
  Entry& entry = it->second;
  if (entry.winner) return;
  auto found = std::find(entry.members.begin(), entry.members.end(), member);
  if (found == entry.members.end()) return;
  if (accepted) {
    award(pointer, entry, member);
    return;
  }
  // In a closed arena of A and B, B's refusal makes A win at once. While the arena is open nobody
  // wins this way, since others may still join.
  entry.members.erase(found);
  member->rejectGesture(pointer);
  if (!entry.open && entry.members.size() == 1 && !entry.winner) award(pointer, entry, entry.members.front());
}

void GestureArena::award(int pointer, Entry& entry, GestureArenaMember* winner) {
  // Set before the callbacks, so a resolve made from one of them returns early. Losers hear first,
  // the winner last.
  entry.winner = winner;
  const std::vector<GestureArenaMember*> losers = entry.members;
  entry.members = {winner};
  for (GestureArenaMember* loser : losers) {
    if (loser != winner) loser->rejectGesture(pointer);
  }
  winner->acceptGesture(pointer);
}

bool GestureArena::hasWinner(int pointer) const {
  auto it = entries_.find(pointer);
  return it != entries_.end() && it->second.winner;
}

GestureArenaMember* GestureArena::winner(int pointer) const {
  auto it = entries_.find(pointer);
  return it == entries_.end() ? nullptr : it->second.winner;
}

void GestureArena::forget(GestureArenaMember* member) {
  for (auto& [pointer, entry] : entries_) {
    std::erase(entry.members, member);
    if (entry.winner == member) entry.winner = nullptr;
  }
}

}  // namespace tellwick::editor
