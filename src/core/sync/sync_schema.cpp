/*
 * Expands a compact text declaration of the synced tables into one shared schema and derives other
 * views from it. powerSyncSchema() builds it on first use by parsing each table's column list and
 * adding the few extras that the text cannot express. Lookups by name, the index list and the JSON
 * form all read the resulting vectors, so declaration order carries through to them. Columns kept
 * only on this device stay in a list of their own, apart from the declared ones.
 */
#include "core/sync/sync_schema.h"

#include <algorithm>
#include <sstream>

#include "platform/json/json.h"

namespace tellwick::sync {

namespace {

// One table as two literals, which build() turns into a SyncTable. A long column list is several
// adjacent literals that the compiler joins without a separator, so each piece but the last must
// end in a space; otherwise the last name of one piece and the first of the next become a single
// column. No table lists a plain `id` column, so neither `columns` nor storedColumns() contains
// one.
struct DeclaredTable {
  const char* name;
  // Column names in order; ":i" marks an integer, ":r" a real, the rest are texts.
  const char* columns;
};

// The synced tables in their fixed order.
constexpr DeclaredTable kDeclaredTables[] = {
    {"projects",
     "user_id title description project_type author target_word_count:i current_word_count:i "
     "status color_label cover_image_path settings_json metadata last_opened_at sort_order:i "
     "created_at updated_at deleted_at"},
    {"documents",
     "project_id parent_id title content content_version:i content_markdown synopsis icon "
     "sort_order:i depth:i is_expanded:i is_folder:i include_in_compile:i document_type status "
     "label word_count:i character_count:i target_word_count:i metadata_json folder_type "
     "created_at updated_at local_version:i is_deleted:i deleted_at replaced_content_hash"},
    {"project_statuses",
     "project_id name color sort_order:i is_default:i created_at"},
    {"project_labels",
     "project_id name color sort_order:i created_at"},
    {"named_styles",
     "project_id name style_type formatting_json sort_order:i created_at"},
    {"doc_field_definitions",
     "project_id name field_type list_options default_value sort_order:i created_at"},
    {"doc_field_values",
     "document_id field_id project_id value"},
    {"goals",
     "user_id project_id type status metric target_words:i current_words:i starting_words:i "
     "start_date end_date title notifications_enabled:i created_at updated_at"},
    {"writing_sessions",
     "project_id document_id start_time end_time words_written:i words_deleted:i net_words:i "
     "starting_word_count:i ending_word_count:i created_at"},
    {"tags",
     "project_id name color sort_order:i created_at"},
    {"document_tags",
     "document_id tag_id project_id created_at"},
    {"collections",
     "project_id name icon filter_criteria sort_order:i created_at updated_at"},
    {"plotlines",
     "project_id name color sort_order:i description type is_visible:i created_at updated_at"},
    {"plot_points",
     "project_id plotline_id document_id beat_template_id synopsis notes color_override "
     "is_key_moment:i sort_order:i metadata_json created_at updated_at"},
    {"applied_templates",
     "project_id template_id created_at"},
    {"beat_links",
     "project_id template_id beat_id document_id created_at"},
    {"characters",
     "project_id document_id name full_name aliases_json role avatar_path physical_description "
     "age:i birthday gender occupation personality_traits_json backstory motivation "
     "internal_need flaw fear lie truth arc ghost_wound speech_pattern vocabulary_level "
     "catchphrases_json custom_fields_json notes tags_json created_at updated_at"},
    {"relationships",
     "project_id character_a_id character_b_id type custom_type_label description "
     "is_bidirectional:i reverse_type_label intensity:i is_public:i is_secret:i starting_point "
     "evolution_notes created_at updated_at"},
    {"locations",
     "project_id document_id parent_location_id name type description history significance "
     "atmosphere geography culture secrets image_paths_json primary_image_path "
     "connected_location_ids scenes_set_here_json character_ids_json custom_fields_json "
     "tags_json climate terrain population economy government sights sounds smells notes "
     "created_at updated_at"},
    {"organizations",
     "project_id document_id name full_name aliases_json type avatar_path "
     "parent_organization_id motto founding_date dissolution_date description public_agenda "
     "hierarchy titles_and_roles membership resources history culture philosophy secrets "
     "leader_ids_json member_ids_json headquarter_ids_json territory_ids_json "
     "allied_organization_ids_json rival_organization_ids_json custom_fields_json tags_json "
     "notes created_at updated_at"},
    {"world_elements",
     "project_id document_id name category custom_category description image_paths_json "
     "category_fields_json related_character_ids_json related_location_ids_json "
     "related_element_ids_json custom_fields_json notes tags_json is_spoiler:i created_at "
     "updated_at"},
    {"custom_fields",
     "project_id entity_type name description field_type options_json is_required:i "
     "sort_order:i created_at"},
    {"timeline_events",
     "project_id title description story_date sort_order:i duration plotline_id character_ids "
     "location_ids linked_document_id connected_event_ids is_required:i metadata "
     "connections_json color:i year:i month:i day:i hour:i calendar_system_id end_year:i "
     "end_month:i end_day:i created_at updated_at"},
    {"calendar_systems",
     "user_id project_id series_id name description months_json weekdays_json eras_json "
     "hours_per_day:i leap_rules_json moons_json is_default:i created_at updated_at"},
    {"bookmarks",
     "source_doc_id target_doc_id project_id label created_at"},
    {"series",
     "user_id name description cover_image_path sort_order:i created_at updated_at"},
    {"series_books",
     "series_id project_id book_order:i created_at"},
    {"shared_characters",
     "series_id source_character_id name base_data created_at updated_at"},
    {"shared_character_overrides",
     "shared_character_id project_id override_data created_at updated_at"},
    {"continuity_facts",
     "series_id statement category source_project_id source_document_id has_contradiction:i "
     "contradiction_note created_at updated_at"},
    {"export_presets",
     "project_id name description category is_built_in:i is_default:i settings_json icon_name "
     "created_at updated_at"},
    {"export_history",
     "project_id preset_id format file_path word_count:i document_count:i exported_at"},
    {"idea_boards",
     "project_id title description cover_pin_id sort_order:i created_at updated_at view_mode "
     "viewport_x:r viewport_y:r viewport_scale:r"},
    {"idea_board_pins",
     "board_id project_id caption notes image_path image_base64 color_hex sort_order:i "
     "created_at updated_at canvas_x:r canvas_y:r canvas_width:r canvas_height:r z_index:i "
     "rotation:r"},
    {"idea_board_links",
     "board_id project_id entity_type entity_id created_at"},
    {"canvas_drawings",
     "board_id project_id type points_json x:r y:r width:r height:r end_x:r end_y:r "
     "stroke_color_hex stroke_width:r fill_color_hex text_content font_size:r z_index:i "
     "rotation:r connector_source_id connector_target_id created_at updated_at"},
    {"comments",
     "document_id project_id anchor_node_id anchor_start_offset:i anchor_end_offset:i body "
     "author_id author_name created_at resolved_at is_external:i parent_comment_id"},
    {"scratchpad_entries",
     "project_id content updated_at"},
    {"chat_messages",
     "row_id:i project_id role content timestamp"},
    {"document_snapshots",
     "document_id project_id name content created_at is_auto:i"},
    {"share_links",
     "project_id document_id permissions token expires_at created_by created_at is_revoked:i"},
    {"external_comments",
     "document_id project_id share_token author_name text anchor_offset:i anchor_length:i "
     "anchor_node_id is_external:i created_at"},
    {"notifications",
     "user_id type title body document_id comment_id actor_name is_read:i created_at"},
    {"tracked_changes",
     "document_id project_id type node_id offset:i length:i old_text new_text author_id "
     "author_name revision_pass:i status created_at"},
    {"writing_layout_presets",
     "project_id name description type is_built_in:i settings_json created_at updated_at"},
    {"user_templates",
     "name description content block_type created_at updated_at"},
    {"user_profiles",
     "display_name avatar_url created_at updated_at"},
};

// Splits the list at whitespace and keeps its order. Runs of spaces do no harm, and an empty list
// gives no columns. Nothing is validated: a name written twice gives two columns, and an unknown
// suffix stays part of the name of a text column.
std::vector<SyncColumn> parseColumns(const char* list) {
  std::vector<SyncColumn> columns;
  std::istringstream words{std::string(list)};
  std::string word;
  while (words >> word) {
    SyncColumnType type = SyncColumnType::text;
    // Both suffix tests need the word as written, so it is cut only after them. For "sort_order:i"
    // the type becomes integer and the 12 characters shrink to 10, leaving "sort_order"; a word
    // without a suffix is left whole.
    if (word.ends_with(":i")) type = SyncColumnType::integer;
    if (word.ends_with(":r")) type = SyncColumnType::real;
    if (type != SyncColumnType::text) word.resize(word.size() - 2);
    columns.push_back({word, type});
  }
  return columns;
}

// Runs once, for the static in powerSyncSchema(). The extras are matched by table name as plain
// text, so renaming a table in the declarations without changing it here would drop its index or
// local column with no error.
SyncSchema build() {
  SyncSchema schema;
  for (const DeclaredTable& declared : kDeclaredTables) {
    // The two empty braces start the table without indexes or local columns; only the two tables
    // named below get any.
    SyncTable table{declared.name, parseColumns(declared.columns), {}, {}};
    if (table.name == "document_tags") table.indexes.push_back({"document_tags_unique", {"document_id", "tag_id"}});
    // Kept by the typed presets table for its own ordering; the backend has no such column.
    if (table.name == "export_presets") table.localColumns.push_back({"sort_order", SyncColumnType::integer});
    // Has to come last in the loop, since the move leaves `table` without a dependable name to
    // compare.
    schema.tables.push_back(std::move(table));
  }
  return schema;
}

// The lower-case names used in the JSON form; sqlTypeOf() has the upper-case ones for SQL. A new
// column type needs a case in both, or it falls through to the text name after the switch.
const char* typeName(SyncColumnType type) {
  switch (type) {
    case SyncColumnType::text:
      return "text";
    case SyncColumnType::integer:
      return "integer";
    case SyncColumnType::real:
      return "real";
  }
  return "text";
}

// Starts from an explicit array so that a table without such columns gives [] rather than null, as
// happens with the local columns of every table but export_presets.
Json columnsJson(const std::vector<SyncColumn>& columns) {
  Json out = Json::array();
  for (const SyncColumn& column : columns) out.push_back(Json{{"name", column.name}, {"type", typeName(column.type)}});
  return out;
}

}  // namespace

// Searches the declared columns only: on export_presets, asking for "sort_order" gives null
// although storedColumns() contains it. The match is exact, including case. The pointer refers
// into `columns`, so it is valid only while that vector lives and is not changed.
const SyncColumn* SyncTable::column(const std::string& columnName) const {
  const auto found =
      std::find_if(columns.begin(), columns.end(), [&](const SyncColumn& c) { return c.name == columnName; });
  return found == columns.end() ? nullptr : &*found;
}

// Returns a new vector with the declared columns first and the local ones after them. For
// export_presets that is the 10 declared columns followed by sort_order as the eleventh; for a
// table without local columns it equals `columns`.
std::vector<SyncColumn> SyncTable::storedColumns() const {
  std::vector<SyncColumn> all = columns;
  all.insert(all.end(), localColumns.begin(), localColumns.end());
  return all;
}

// Gives null for a name that is not declared, so callers must check before using the result. The
// pointer refers into `tables`; taken from powerSyncSchema() it stays good for the run, while one
// taken from a temporary schema dangles as soon as that is gone.
const SyncTable* SyncSchema::table(const std::string& tableName) const {
  const auto found =
      std::find_if(tables.begin(), tables.end(), [&](const SyncTable& t) { return t.name == tableName; });
  return found == tables.end() ? nullptr : &*found;
}

// With no default case, a compiler that warns about unhandled enumerators can point here when a
// type is added. The return after the switch covers a value outside the enumerators.
const char* sqlTypeOf(SyncColumnType type) {
  switch (type) {
    case SyncColumnType::text:
      return "TEXT";
    case SyncColumnType::integer:
      return "INTEGER";
    case SyncColumnType::real:
      return "REAL";
  }
  return "TEXT";
}

// Derives single-column indexes from the columns a table has, separately from the ones stored in
// `table.indexes`, so a caller wanting both must take both. The order is that of the key list, not
// of the table: bookmarks gives idx_bookmarks_project_id, then idx_bookmarks_source_doc_id and
// idx_bookmarks_target_doc_id. A table with none of the four keys, such as projects, gives an
// empty list.
std::vector<SyncIndex> lookupIndexesOf(const SyncTable& table) {
  std::vector<SyncIndex> indexes;
  for (const char* key : {"project_id", "document_id", "source_doc_id", "target_doc_id"}) {
    // The table name is part of the index name because SQLite index names are shared by the whole
    // database, and many tables here have a project_id.
    if (table.column(key)) indexes.push_back({"idx_" + table.name + "_" + key, {key}});
  }
  return indexes;
}

// The local static is built on the first call, and C++ makes that initialisation happen once even
// when threads race for it. Later calls return the same const object, so references and pointers
// into it can be kept.
const SyncSchema& powerSyncSchema() {
  static const SyncSchema schema = build();
  return schema;
}

// Writes local columns under their own key, so a reader can tell them from the declared ones. The
// arrays follow the order of the vectors, which means that moving a table or column in the
// declarations changes the output even though the set is the same. Indexes from lookupIndexesOf()
// are not included.
Json schemaJson(const SyncSchema& schema) {
  Json tables = Json::array();
  for (const SyncTable& table : schema.tables) {
    Json indexes = Json::array();
    // For document_tags this gives one entry, named document_tags_unique, with the columns
    // document_id and tag_id in that order; the other tables get an empty array.
    for (const SyncIndex& index : table.indexes) indexes.push_back(Json{{"name", index.name}, {"columns", index.columns}});
    tables.push_back(Json{{"name", table.name},
                          {"columns", columnsJson(table.columns)},
                          {"indexes", std::move(indexes)},
                          {"local_columns", columnsJson(table.localColumns)}});
  }
  return Json{{"tables", std::move(tables)}};
}

// A hand-kept list, not derived from the schema. Each of the 13 names is also declared above, but
// nothing checks that they agree, so a renamed table has to be changed in both places.
const std::vector<std::string>& schemaConflictTables() {
  static const std::vector<std::string> tables{
      "series",           "series_books",          "shared_characters", "shared_character_overrides",
      "continuity_facts", "calendar_systems",      "organizations",     "project_statuses",
      "project_labels",   "doc_field_definitions", "doc_field_values",  "user_templates",
      "named_styles"};
  return tables;
}

}  // namespace tellwick::sync
