/*
 * Carries the panel's requests to the state holder as plain values, one struct for each request.
 * They share a polymorphic base, so a handler can tell them apart by dynamic type. The
 * constructors take strings by value and move them into the fields, so an event owns its data and
 * does not depend on the widget that built it. A replace-all brings its own query and options,
 * while a single replacement names one place by document, start and length.
 */
#pragma once

// What the project search panel tells its state holder.

#include <QString>

#include <string>

namespace tellwick::find_replace {

struct ProjectSearchEvent {
  // Virtual, so that an event deleted through a base pointer also destroys the strings of its
  // derived type.
  virtual ~ProjectSearchEvent() = default;
};

struct ProjectSearchStarted : ProjectSearchEvent {
  ProjectSearchStarted(std::string projectId, QString query, bool caseSensitive, bool wholeWord, bool useRegex)
      : projectId(std::move(projectId)),
        query(std::move(query)),
        caseSensitive(caseSensitive),
        wholeWord(wholeWord),
        useRegex(useRegex) {}
  std::string projectId;
  QString query;
  bool caseSensitive;
  bool wholeWord;
  bool useRegex;
};

struct ProjectSearchCleared : ProjectSearchEvent {};

struct ProjectReplaceRequested : ProjectSearchEvent {
  ProjectReplaceRequested(std::string documentId, int matchStart, int matchLength, QString replacement)
      : documentId(std::move(documentId)),
        matchStart(matchStart),
        matchLength(matchLength),
        replacement(std::move(replacement)) {}
  std::string documentId;
  int matchStart;
  int matchLength;
  QString replacement;
};

struct ProjectReplaceAllRequested : ProjectSearchEvent {
  ProjectReplaceAllRequested(std::string projectId, QString query, QString replacement, bool caseSensitive,
                             bool wholeWord, bool useRegex)
      : projectId(std::move(projectId)),
        query(std::move(query)),
        replacement(std::move(replacement)),
        caseSensitive(caseSensitive),
        wholeWord(wholeWord),
        useRegex(useRegex) {}
  std::string projectId;
  QString query;
  QString replacement;
  bool caseSensitive;
  bool wholeWord;
  bool useRegex;
};

}  // namespace tellwick::find_replace
