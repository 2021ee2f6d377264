-- Tellwick's backend: the synced tables, in plain PostgreSQL 15.
-- Every file here runs in number order and may run again (each statement is
-- idempotent). A host loads them all; the test backend loads nothing else.

-- The role a user's request runs as, without bypass rights, so the access
-- rules decide. A host either runs requests as this role or grants it to its own.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tellwick_app_user') THEN
    CREATE ROLE tellwick_app_user NOLOGIN NOBYPASSRLS;
  END IF;
END $$;

-- The signed-in user: the token's subject, set for the request's transaction as
-- "request.jwt.sub" or inside "request.jwt.claims". Null for the backend's own work.
CREATE OR REPLACE FUNCTION tw_uid() RETURNS text LANGUAGE sql STABLE AS $$
  SELECT nullif(coalesce(nullif(current_setting('request.jwt.sub', true), ''),
                         nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub'), '')
$$;

-- A reference column holds text; this reads it as a row id, or null when it is none.
CREATE OR REPLACE FUNCTION tw_uuid(value text) RETURNS uuid LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN value ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' THEN value::uuid END
$$;

-- The users a project's owner shares it with. Filled by the host (its own
-- admin tools); nothing in the application manages it.
CREATE TABLE IF NOT EXISTS tw_members (
  project_id uuid NOT NULL,
  user_id text NOT NULL,
  PRIMARY KEY (project_id, user_id)
);

-- The synced tables: exactly the tables and columns of the application's schema
-- dump (sync_schema.json). Every row id is a UUID; reference columns hold text.
CREATE TABLE IF NOT EXISTS projects (
  id uuid PRIMARY KEY,
  user_id text,
  title text,
  description text,
  project_type text,
  author text,
  target_word_count bigint,
  current_word_count bigint,
  status text,
  color_label text,
  cover_image_path text,
  settings_json text,
  metadata text,
  last_opened_at text,
  sort_order bigint,
  created_at text,
  updated_at text,
  deleted_at text
);

CREATE TABLE IF NOT EXISTS documents (
  id uuid PRIMARY KEY,
  project_id text,
  parent_id text,
  title text,
  content text,
  content_version bigint,
  content_markdown text,
  synopsis text,
  icon text,
  sort_order bigint,
  depth bigint,
  is_expanded bigint,
  is_folder bigint,
  include_in_compile bigint,
  document_type text,
  status text,
  label text,
  word_count bigint,
  character_count bigint,
  target_word_count bigint,
  metadata_json text,
  folder_type text,
  created_at text,
  updated_at text,
  local_version bigint,
  is_deleted bigint,
  deleted_at text
);

CREATE TABLE IF NOT EXISTS project_statuses (
  id uuid PRIMARY KEY,
  project_id text,
  name text,
  color text,
  sort_order bigint,
  is_default bigint,
  created_at text
);

CREATE TABLE IF NOT EXISTS project_labels (
  id uuid PRIMARY KEY,
  project_id text,
  name text,
  color text,
  sort_order bigint,
  created_at text
);

CREATE TABLE IF NOT EXISTS named_styles (
  id uuid PRIMARY KEY,
  project_id text,
  name text,
  style_type text,
  formatting_json text,
  sort_order bigint,
  created_at text
);

CREATE TABLE IF NOT EXISTS doc_field_definitions (
  id uuid PRIMARY KEY,
  project_id text,
  name text,
  field_type text,
  list_options text,
  default_value text,
  sort_order bigint,
  created_at text
);

CREATE TABLE IF NOT EXISTS doc_field_values (
  id uuid PRIMARY KEY,
  document_id text,
  field_id text,
  project_id text,
  value text
);

CREATE TABLE IF NOT EXISTS goals (
  id uuid PRIMARY KEY,
  user_id text,
  project_id text,
  type text,
  status text,
  metric text,
  target_words bigint,
  current_words bigint,
  starting_words bigint,
  start_date text,
  end_date text,
  title text,
  notifications_enabled bigint,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS writing_sessions (
  id uuid PRIMARY KEY,
  project_id text,
  document_id text,
  start_time text,
  end_time text,
  words_written bigint,
  words_deleted bigint,
  net_words bigint,
  starting_word_count bigint,
  ending_word_count bigint,
  created_at text
);

CREATE TABLE IF NOT EXISTS tags (
  id uuid PRIMARY KEY,
  project_id text,
  name text,
  color text,
  sort_order bigint,
  created_at text
);

CREATE TABLE IF NOT EXISTS document_tags (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  document_id text,
  tag_id text,
  project_id text,
  created_at text,
  UNIQUE (document_id, tag_id)
);

CREATE TABLE IF NOT EXISTS collections (
  id uuid PRIMARY KEY,
  project_id text,
  name text,
  icon text,
  filter_criteria text,
  sort_order bigint,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS plotlines (
  id uuid PRIMARY KEY,
  project_id text,
  name text,
  color text,
  sort_order bigint,
  description text,
  type text,
  is_visible bigint,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS plot_points (
  id uuid PRIMARY KEY,
  project_id text,
  plotline_id text,
  document_id text,
  beat_template_id text,
  synopsis text,
  notes text,
  color_override text,
  is_key_moment bigint,
  sort_order bigint,
  metadata_json text,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS applied_templates (
  id uuid PRIMARY KEY,
  project_id text,
  template_id text,
  created_at text
);

CREATE TABLE IF NOT EXISTS beat_links (
  id uuid PRIMARY KEY,
  project_id text,
  template_id text,
  beat_id text,
  document_id text,
  created_at text
);

CREATE TABLE IF NOT EXISTS characters (
  id uuid PRIMARY KEY,
  project_id text,
  document_id text,
  name text,
  full_name text,
  aliases_json text,
  role text,
  avatar_path text,
  physical_description text,
  age bigint,
  birthday text,
  gender text,
  occupation text,
  personality_traits_json text,
  backstory text,
  motivation text,
  internal_need text,
  flaw text,
  fear text,
  lie text,
  truth text,
  arc text,
  ghost_wound text,
  speech_pattern text,
  vocabulary_level text,
  catchphrases_json text,
  custom_fields_json text,
  notes text,
  tags_json text,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS relationships (
  id uuid PRIMARY KEY,
  project_id text,
  character_a_id text,
  character_b_id text,
  type text,
  custom_type_label text,
  description text,
  is_bidirectional bigint,
  reverse_type_label text,
  intensity bigint,
  is_public bigint,
  is_secret bigint,
  starting_point text,
  evolution_notes text,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS locations (
  id uuid PRIMARY KEY,
  project_id text,
  document_id text,
  parent_location_id text,
  name text,
  type text,
  description text,
  history text,
  significance text,
  atmosphere text,
  geography text,
  culture text,
  secrets text,
  image_paths_json text,
  primary_image_path text,
  connected_location_ids text,
  scenes_set_here_json text,
  character_ids_json text,
  custom_fields_json text,
  tags_json text,
  climate text,
  terrain text,
  population text,
  economy text,
  government text,
  sights text,
  sounds text,
  smells text,
  notes text,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS organizations (
  id uuid PRIMARY KEY,
  project_id text,
  document_id text,
  name text,
  full_name text,
  aliases_json text,
  type text,
  avatar_path text,
  parent_organization_id text,
  motto text,
  founding_date text,
  dissolution_date text,
  description text,
  public_agenda text,
  hierarchy text,
  titles_and_roles text,
  membership text,
  resources text,
  history text,
  culture text,
  philosophy text,
  secrets text,
  leader_ids_json text,
  member_ids_json text,
  headquarter_ids_json text,
  territory_ids_json text,
  allied_organization_ids_json text,
  rival_organization_ids_json text,
  custom_fields_json text,
  tags_json text,
  notes text,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS world_elements (
  id uuid PRIMARY KEY,
  project_id text,
  document_id text,
  name text,
  category text,
  custom_category text,
  description text,
  image_paths_json text,
  category_fields_json text,
  related_character_ids_json text,
  related_location_ids_json text,
  related_element_ids_json text,
  custom_fields_json text,
  notes text,
  tags_json text,
  is_spoiler bigint,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS custom_fields (
  id uuid PRIMARY KEY,
  project_id text,
  entity_type text,
  name text,
  description text,
  field_type text,
  options_json text,
  is_required bigint,
  sort_order bigint,
  created_at text
);

CREATE TABLE IF NOT EXISTS timeline_events (
  id uuid PRIMARY KEY,
  project_id text,
  title text,
  description text,
  story_date text,
  sort_order bigint,
  duration text,
  plotline_id text,
  character_ids text,
  location_ids text,
  linked_document_id text,
  connected_event_ids text,
  is_required bigint,
  metadata text,
  connections_json text,
  color bigint,
  year bigint,
  month bigint,
  day bigint,
  hour bigint,
  calendar_system_id text,
  end_year bigint,
  end_month bigint,
  end_day bigint,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS calendar_systems (
  id uuid PRIMARY KEY,
  user_id text,
  project_id text,
  series_id text,
  name text,
  description text,
  months_json text,
  weekdays_json text,
  eras_json text,
  hours_per_day bigint,
  leap_rules_json text,
  moons_json text,
  is_default bigint,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS bookmarks (
  id uuid PRIMARY KEY,
  source_doc_id text,
  target_doc_id text,
  project_id text,
  label text,
  created_at text
);

CREATE TABLE IF NOT EXISTS series (
  id uuid PRIMARY KEY,
  user_id text,
  name text,
  description text,
  cover_image_path text,
  sort_order bigint,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS series_books (
  id uuid PRIMARY KEY,
  series_id text,
  project_id text,
  book_order bigint,
  created_at text
);

CREATE TABLE IF NOT EXISTS shared_characters (
  id uuid PRIMARY KEY,
  series_id text,
  source_character_id text,
  name text,
  base_data text,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS shared_character_overrides (
  id uuid PRIMARY KEY,
  shared_character_id text,
  project_id text,
  override_data text,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS continuity_facts (
  id uuid PRIMARY KEY,
  series_id text,
  statement text,
  category text,
  source_project_id text,
  source_document_id text,
  has_contradiction bigint,
  contradiction_note text,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS export_presets (
  id uuid PRIMARY KEY,
  project_id text,
  name text,
  description text,
  category text,
  is_built_in bigint,
  is_default bigint,
  settings_json text,
  icon_name text,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS export_history (
  id uuid PRIMARY KEY,
  project_id text,
  preset_id text,
  format text,
  file_path text,
  word_count bigint,
  document_count bigint,
  exported_at text
);

CREATE TABLE IF NOT EXISTS idea_boards (
  id uuid PRIMARY KEY,
  project_id text,
  title text,
  description text,
  cover_pin_id text,
  sort_order bigint,
  created_at text,
  updated_at text,
  view_mode text,
  viewport_x double precision,
  viewport_y double precision,
  viewport_scale double precision
);

CREATE TABLE IF NOT EXISTS idea_board_pins (
  id uuid PRIMARY KEY,
  board_id text,
  project_id text,
  caption text,
  notes text,
  image_path text,
  image_base64 text,
  color_hex text,
  sort_order bigint,
  created_at text,
  updated_at text,
  canvas_x double precision,
  canvas_y double precision,
  canvas_width double precision,
  canvas_height double precision,
  z_index bigint,
  rotation double precision
);

CREATE TABLE IF NOT EXISTS idea_board_links (
  id uuid PRIMARY KEY,
  board_id text,
  project_id text,
  entity_type text,
  entity_id text,
  created_at text
);

CREATE TABLE IF NOT EXISTS canvas_drawings (
  id uuid PRIMARY KEY,
  board_id text,
  project_id text,
  type text,
  points_json text,
  x double precision,
  y double precision,
  width double precision,
  height double precision,
  end_x double precision,
  end_y double precision,
  stroke_color_hex text,
  stroke_width double precision,
  fill_color_hex text,
  text_content text,
  font_size double precision,
  z_index bigint,
  rotation double precision,
  connector_source_id text,
  connector_target_id text,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS comments (
  id uuid PRIMARY KEY,
  document_id text,
  project_id text,
  anchor_node_id text,
  anchor_start_offset bigint,
  anchor_end_offset bigint,
  body text,
  author_id text,
  author_name text,
  created_at text,
  resolved_at text,
  is_external bigint,
  parent_comment_id text
);

CREATE TABLE IF NOT EXISTS scratchpad_entries (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  project_id text,
  content text,
  updated_at text,
  UNIQUE (project_id)
);

CREATE TABLE IF NOT EXISTS chat_messages (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  row_id bigint,
  project_id text,
  role text,
  content text,
  timestamp text,
  UNIQUE (row_id)
);

CREATE TABLE IF NOT EXISTS document_snapshots (
  id uuid PRIMARY KEY,
  document_id text,
  project_id text,
  name text,
  content text,
  created_at text,
  is_auto bigint
);

CREATE TABLE IF NOT EXISTS share_links (
  id uuid PRIMARY KEY,
  project_id text,
  document_id text,
  permissions text,
  token text,
  expires_at text,
  created_by text,
  created_at text,
  is_revoked bigint
);

CREATE TABLE IF NOT EXISTS external_comments (
  id uuid PRIMARY KEY,
  document_id text,
  project_id text,
  share_token text,
  author_name text,
  text text,
  anchor_offset bigint,
  anchor_length bigint,
  anchor_node_id text,
  is_external bigint,
  created_at text
);

CREATE TABLE IF NOT EXISTS notifications (
  id uuid PRIMARY KEY,
  user_id text,
  type text,
  title text,
  body text,
  document_id text,
  comment_id text,
  actor_name text,
  is_read bigint,
  created_at text
);

CREATE TABLE IF NOT EXISTS tracked_changes (
  id uuid PRIMARY KEY,
  document_id text,
  project_id text,
  type text,
  node_id text,
  "offset" bigint,
  length bigint,
  old_text text,
  new_text text,
  author_id text,
  author_name text,
  revision_pass bigint,
  status text,
  created_at text
);

CREATE TABLE IF NOT EXISTS writing_layout_presets (
  id uuid PRIMARY KEY,
  project_id text,
  name text,
  description text,
  type text,
  is_built_in bigint,
  settings_json text,
  created_at text,
  updated_at text
);

CREATE TABLE IF NOT EXISTS user_templates (
  id uuid PRIMARY KEY,
  name text,
  description text,
  content text,
  block_type text,
  created_at text,
  updated_at text,
  tw_owner_id text DEFAULT tw_uid()
);

CREATE TABLE IF NOT EXISTS user_profiles (
  id uuid PRIMARY KEY,
  display_name text,
  avatar_url text,
  created_at text,
  updated_at text,
  email text
);

-- Feedback: outside the synced schema, written by any signed-in user as that user.
CREATE TABLE IF NOT EXISTS feedback (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id text NOT NULL DEFAULT tw_uid(),
  message text NOT NULL,
  category text NOT NULL,
  device_info jsonb NOT NULL DEFAULT '{}',
  app_version text,
  created_at timestamptz NOT NULL DEFAULT now()
);
