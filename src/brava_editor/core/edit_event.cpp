/*
 * Gives the editor's events their value semantics: equality, hashing and a readable text form. An
 * equals first settles the dynamic type and then compares fields, and the matching hash draws only
 * on things equals also compares, so equal events hash alike while unequal ones may still collide.
 * The text and attribution events build on NodeChangeEvent, whose check of type and node id must
 * pass before they cast. sameEvents compares whole lists on top of this.
 */
#include "brava_editor/core/edit_event.h"

#include <QHash>
#include <typeinfo>

namespace tellwick::editor {

QString toString(AttributionChange change) {
  return change == AttributionChange::added ? QStringLiteral("AttributionChange.added")
                                            : QStringLiteral("AttributionChange.removed");
}

QString toString(SelectionChangeType type) {
  // Indexed by the enum's numeric value, so the order must match the declaration: pushCaret is 2
  // and reads names[2]. An enumerator without a name here would read past the end.
  static const char* const names[] = {"placeCaret",      "pushExtent",        "pushCaret",
                                      "insertContent",   "deleteContent",     "collapseSelection",
                                      "clearSelection",  "alteredContent",    "expandSelection"};
  return QStringLiteral("SelectionChangeType.") + QLatin1String(names[static_cast<int>(type)]);
}

bool DocumentEdit::equals(const EditEvent& other) const {
  const auto* o = dynamic_cast<const DocumentEdit*>(&other);
  // The shared pointer is compared first, which spares the deep comparison when both edits carry
  // the same change.
  return o && (o->change_ == change_ || o->change_->equals(*change_));
}

bool SelectionChangeEvent::equals(const EditEvent& other) const {
  const auto* o = dynamic_cast<const SelectionChangeEvent*>(&other);
  return o && o->oldSelection_ == oldSelection_ && o->newSelection_ == newSelection_ && o->changeType_ == changeType_;
}

std::size_t SelectionChangeEvent::hash() const {
  // The old selection is left out, so events that differ only there collide and equals tells them
  // apart. With no new selection, deleteContent (4) hashes to 0 * 31 + 4 = 4.
  return (newSelection_ ? newSelection_->hash() : 0) * 31 + static_cast<std::size_t>(changeType_);
}

QString SelectionChangeEvent::toString() const {
  return QStringLiteral("[SelectionChangeEvent] - New selection: ") +
         (newSelection_ ? newSelection_->toString() : QStringLiteral("null")) + QStringLiteral(", change type: ") +
         editor::toString(changeType_);
}

bool ComposingRegionChangeEvent::equals(const EditEvent& other) const {
  const auto* o = dynamic_cast<const ComposingRegionChangeEvent*>(&other);
  return o && o->region_ == region_;
}

QString ComposingRegionChangeEvent::toString() const {
  return QStringLiteral("[ComposingRegionChangeEvent] - New composing region: ") +
         (region_ ? region_->toString() : QStringLiteral("null"));
}

bool NodeInsertedEvent::equals(const DocumentChange& other) const {
  const auto* o = dynamic_cast<const NodeInsertedEvent*>(&other);
  return o && o->nodeId() == nodeId() && o->index_ == index_;
}

std::size_t NodeInsertedEvent::hash() const { return qHash(nodeId()) * 31 + static_cast<std::size_t>(index_); }

bool NodeRemovedEvent::equals(const DocumentChange& other) const {
  const auto* o = dynamic_cast<const NodeRemovedEvent*>(&other);
  return o && o->nodeId() == nodeId();
}

std::size_t NodeRemovedEvent::hash() const { return qHash(nodeId()) * 37; }

bool NodeChangeEvent::equals(const DocumentChange& other) const {
  // typeid instead of dynamic_cast, because a cast would accept a TextInsertionEvent as equal to a
  // plain NodeChangeEvent but not the other way round. Called from a subclass, typeid(*this) is
  // that subclass, which is what makes the static_cast after this check valid there.
  return typeid(other) == typeid(*this) && static_cast<const NodeChangeEvent&>(other).nodeId() == nodeId();
}

std::size_t NodeChangeEvent::hash() const { return qHash(nodeId()) * 41; }

bool TextInsertionEvent::equals(const DocumentChange& other) const {
  if (!NodeChangeEvent::equals(other)) return false;
  const auto& o = static_cast<const TextInsertionEvent&>(other);
  return o.offset_ == offset_ && o.text_ == text_;
}

std::size_t TextInsertionEvent::hash() const {
  // Offset 2 adds 62 here and 74 in TextDeletedEvent, so inserting and deleting the same text
  // there tend to hash apart.
  return NodeChangeEvent::hash() ^ (static_cast<std::size_t>(offset_) * 31 + text_.hash());
}

QString TextInsertionEvent::toString() const {
  // The text is filled in last, so a "%1" inside it is not taken for a placeholder.
  return QStringLiteral("TextInsertionEvent ('%1' - %2 -> '%3')").arg(nodeId()).arg(offset_).arg(text_.textWithPlaceholders());
}

bool TextDeletedEvent::equals(const DocumentChange& other) const {
  if (!NodeChangeEvent::equals(other)) return false;
  const auto& o = static_cast<const TextDeletedEvent&>(other);
  return o.offset_ == offset_ && o.deletedText_ == deletedText_;
}

std::size_t TextDeletedEvent::hash() const {
  return NodeChangeEvent::hash() ^ (static_cast<std::size_t>(offset_) * 37 + deletedText_.hash());
}

QString TextDeletedEvent::toString() const {
  return QStringLiteral("TextDeletedEvent ('%1' - %2 -> '%3')")
      .arg(nodeId())
      .arg(offset_)
      .arg(deletedText_.textWithPlaceholders());
}

bool AttributionChangeEvent::equals(const DocumentChange& other) const {
  if (!NodeChangeEvent::equals(other)) return false;
  const auto& o = static_cast<const AttributionChangeEvent&>(other);
  return o.change_ == change_ && o.range_ == range_ && o.attributions_ == attributions_;
}

std::size_t AttributionChangeEvent::hash() const {
  // A range from 3 to 7 gives 3 * 31 + 7 = 100.
  return NodeChangeEvent::hash() ^ (static_cast<std::size_t>(range_.start) * 31 + range_.end) ^
         attributions_.hash() ^ (change_ == AttributionChange::added ? 1u : 2u);
}

QString AttributionChangeEvent::toString() const {
  return QStringLiteral("AttributionChangeEvent ('%1' - %2 -> %3 (%4): '%5')")
      .arg(nodeId())
      .arg(range_.start)
      .arg(range_.end)
      .arg(editor::toString(change_), attributions_.toString());
}

bool sameEvents(const EditEvents& a, const EditEvents& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Compared position by position: the same events in another order are not the same list.
    if (!sameEvent(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace tellwick::editor
