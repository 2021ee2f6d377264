#pragma once

// The two indexes that a project's list of documents (the binder's live list
// and its trash) is read from, so that the read never reaches the table with
// the chapters' text. They are two because an index entry over about 218
// bytes (on the library's 1 KiB pages) spills into an overflow page of its
// own: one index of every listed column did so for every document once its
// three ids are UUID texts, and a list read then decrypted a page for each
// document. Each half stays well below that for a usual row (a long title or
// synopsis still spills, for that row alone).
//
// `documents_listing`: project, trash state and sort order, then the columns
// the tree is built and drawn from, which an autosave does not change.
// `documents_listing_details`: project and trash state, then every other
// column but the text (times, counts, versions, metadata, synopsis), which
// the list read joins to the first by rowid.

#include <algorithm>
#include <array>
#include <string_view>

namespace tellwick::database {

inline constexpr char kDocumentListingIndex[] = "documents_listing";
inline constexpr char kDocumentListingDetailsIndex[] = "documents_listing_details";

// The lead of each index, which the list read looks rows up by.
inline constexpr std::array<std::string_view, 3> kDocumentListingKey = {"project_id", "is_deleted", "sort_order"};
inline constexpr std::array<std::string_view, 2> kDocumentListingDetailsKey = {"project_id", "is_deleted"};

// The first index's columns after its key.
inline constexpr std::array<std::string_view, 13> kDocumentListingColumns = {
    "id",     "parent_id",   "title",     "document_type",      "icon",   "label",       "depth",
    "is_expanded", "is_folder", "include_in_compile", "status", "folder_type", "target_word_count"};

// The columns no list reads.
inline constexpr std::array<std::string_view, 2> kDocumentTextColumns = {"content", "content_markdown"};

inline bool isDocumentListingColumn(std::string_view name) {
  return std::find(kDocumentListingKey.begin(), kDocumentListingKey.end(), name) != kDocumentListingKey.end() ||
         std::find(kDocumentListingColumns.begin(), kDocumentListingColumns.end(), name) !=
             kDocumentListingColumns.end();
}
inline bool isDocumentTextColumn(std::string_view name) {
  return std::find(kDocumentTextColumns.begin(), kDocumentTextColumns.end(), name) != kDocumentTextColumns.end();
}

}  // namespace tellwick::database
