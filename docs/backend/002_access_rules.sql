-- Who may read, write and delete which rows: row-level security on every table.
-- A row belongs to a user through its chain (project, series, document, board);
-- a project's owner and its members reach it. The helpers run as their owner so
-- that a rule may look at rows the user could not read directly.

CREATE OR REPLACE FUNCTION tw_is_member(pid uuid) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER AS $$
  SELECT EXISTS (SELECT 1 FROM tw_members WHERE project_id = pid AND user_id = tw_uid())
$$;

CREATE OR REPLACE FUNCTION tw_can_project(pid text) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER AS $$
  SELECT EXISTS (SELECT 1 FROM projects p WHERE p.id = tw_uuid(pid)
                 AND (p.user_id = tw_uid() OR tw_is_member(p.id)))
$$;

-- The user's projects, owned or joined, as one set. A rule over a row's project
-- reads it once per statement (a hashed subplan), where tw_can_project looks
-- each row's project up: a bulk write of 500 rows costs one read, not 500.
CREATE OR REPLACE FUNCTION tw_projects() RETURNS SETOF uuid LANGUAGE sql STABLE SECURITY DEFINER AS $$
  SELECT p.id FROM projects p WHERE p.user_id = tw_uid()
  UNION
  SELECT p.id FROM projects p JOIN tw_members m ON m.project_id = p.id WHERE m.user_id = tw_uid()
$$;

CREATE OR REPLACE FUNCTION tw_can_document(did text) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER AS $$
  SELECT EXISTS (SELECT 1 FROM documents d WHERE d.id = tw_uuid(did) AND tw_can_project(d.project_id))
$$;

CREATE OR REPLACE FUNCTION tw_can_board(bid text) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER AS $$
  SELECT EXISTS (SELECT 1 FROM idea_boards b WHERE b.id = tw_uuid(bid) AND tw_can_project(b.project_id))
$$;

CREATE OR REPLACE FUNCTION tw_can_series(sid text) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER AS $$
  SELECT EXISTS (SELECT 1 FROM series s WHERE s.id = tw_uuid(sid) AND s.user_id = tw_uid())
$$;

ALTER TABLE projects ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON projects;
CREATE POLICY owner ON projects FOR ALL TO tellwick_app_user USING ((user_id = tw_uid() OR tw_is_member(id))) WITH CHECK ((user_id = tw_uid() OR tw_is_member(id)));
GRANT SELECT, INSERT, UPDATE, DELETE ON projects TO tellwick_app_user;

ALTER TABLE documents ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON documents;
CREATE POLICY owner ON documents FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON documents TO tellwick_app_user;

ALTER TABLE project_statuses ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON project_statuses;
CREATE POLICY owner ON project_statuses FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON project_statuses TO tellwick_app_user;

ALTER TABLE project_labels ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON project_labels;
CREATE POLICY owner ON project_labels FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON project_labels TO tellwick_app_user;

ALTER TABLE named_styles ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON named_styles;
CREATE POLICY owner ON named_styles FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON named_styles TO tellwick_app_user;

ALTER TABLE doc_field_definitions ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON doc_field_definitions;
CREATE POLICY owner ON doc_field_definitions FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON doc_field_definitions TO tellwick_app_user;

ALTER TABLE doc_field_values ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON doc_field_values;
CREATE POLICY owner ON doc_field_values FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON doc_field_values TO tellwick_app_user;

ALTER TABLE goals ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON goals;
CREATE POLICY owner ON goals FOR ALL TO tellwick_app_user USING (user_id = tw_uid()) WITH CHECK (user_id = tw_uid());
GRANT SELECT, INSERT, UPDATE, DELETE ON goals TO tellwick_app_user;

ALTER TABLE writing_sessions ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON writing_sessions;
CREATE POLICY owner ON writing_sessions FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON writing_sessions TO tellwick_app_user;

ALTER TABLE tags ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON tags;
CREATE POLICY owner ON tags FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON tags TO tellwick_app_user;

ALTER TABLE document_tags ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON document_tags;
CREATE POLICY owner ON document_tags FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON document_tags TO tellwick_app_user;

ALTER TABLE collections ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON collections;
CREATE POLICY owner ON collections FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON collections TO tellwick_app_user;

ALTER TABLE plotlines ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON plotlines;
CREATE POLICY owner ON plotlines FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON plotlines TO tellwick_app_user;

ALTER TABLE plot_points ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON plot_points;
CREATE POLICY owner ON plot_points FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON plot_points TO tellwick_app_user;

ALTER TABLE applied_templates ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON applied_templates;
CREATE POLICY owner ON applied_templates FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON applied_templates TO tellwick_app_user;

ALTER TABLE beat_links ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON beat_links;
CREATE POLICY owner ON beat_links FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON beat_links TO tellwick_app_user;

ALTER TABLE characters ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON characters;
CREATE POLICY owner ON characters FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON characters TO tellwick_app_user;

ALTER TABLE relationships ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON relationships;
CREATE POLICY owner ON relationships FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON relationships TO tellwick_app_user;

ALTER TABLE locations ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON locations;
CREATE POLICY owner ON locations FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON locations TO tellwick_app_user;

ALTER TABLE organizations ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON organizations;
CREATE POLICY owner ON organizations FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON organizations TO tellwick_app_user;

ALTER TABLE world_elements ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON world_elements;
CREATE POLICY owner ON world_elements FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON world_elements TO tellwick_app_user;

ALTER TABLE custom_fields ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON custom_fields;
CREATE POLICY owner ON custom_fields FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON custom_fields TO tellwick_app_user;

ALTER TABLE timeline_events ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON timeline_events;
CREATE POLICY owner ON timeline_events FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON timeline_events TO tellwick_app_user;

ALTER TABLE calendar_systems ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON calendar_systems;
CREATE POLICY owner ON calendar_systems FOR ALL TO tellwick_app_user USING (user_id = tw_uid()) WITH CHECK (user_id = tw_uid());
GRANT SELECT, INSERT, UPDATE, DELETE ON calendar_systems TO tellwick_app_user;

ALTER TABLE bookmarks ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON bookmarks;
CREATE POLICY owner ON bookmarks FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON bookmarks TO tellwick_app_user;

ALTER TABLE series ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON series;
CREATE POLICY owner ON series FOR ALL TO tellwick_app_user USING (user_id = tw_uid()) WITH CHECK (user_id = tw_uid());
GRANT SELECT, INSERT, UPDATE, DELETE ON series TO tellwick_app_user;

ALTER TABLE series_books ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON series_books;
CREATE POLICY owner ON series_books FOR ALL TO tellwick_app_user USING (tw_can_series(series_id)) WITH CHECK (tw_can_series(series_id));
GRANT SELECT, INSERT, UPDATE, DELETE ON series_books TO tellwick_app_user;

ALTER TABLE shared_characters ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON shared_characters;
CREATE POLICY owner ON shared_characters FOR ALL TO tellwick_app_user USING (tw_can_series(series_id)) WITH CHECK (tw_can_series(series_id));
GRANT SELECT, INSERT, UPDATE, DELETE ON shared_characters TO tellwick_app_user;

ALTER TABLE shared_character_overrides ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON shared_character_overrides;
CREATE POLICY owner ON shared_character_overrides FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON shared_character_overrides TO tellwick_app_user;

ALTER TABLE continuity_facts ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON continuity_facts;
CREATE POLICY owner ON continuity_facts FOR ALL TO tellwick_app_user USING (tw_can_series(series_id)) WITH CHECK (tw_can_series(series_id));
GRANT SELECT, INSERT, UPDATE, DELETE ON continuity_facts TO tellwick_app_user;

ALTER TABLE export_presets ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON export_presets;
CREATE POLICY owner ON export_presets FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON export_presets TO tellwick_app_user;

ALTER TABLE export_history ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON export_history;
CREATE POLICY owner ON export_history FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON export_history TO tellwick_app_user;

ALTER TABLE idea_boards ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON idea_boards;
CREATE POLICY owner ON idea_boards FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON idea_boards TO tellwick_app_user;

ALTER TABLE idea_board_pins ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON idea_board_pins;
CREATE POLICY owner ON idea_board_pins FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON idea_board_pins TO tellwick_app_user;

ALTER TABLE idea_board_links ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON idea_board_links;
CREATE POLICY owner ON idea_board_links FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON idea_board_links TO tellwick_app_user;

ALTER TABLE canvas_drawings ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON canvas_drawings;
CREATE POLICY owner ON canvas_drawings FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON canvas_drawings TO tellwick_app_user;

ALTER TABLE comments ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON comments;
CREATE POLICY owner ON comments FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON comments TO tellwick_app_user;

ALTER TABLE scratchpad_entries ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON scratchpad_entries;
CREATE POLICY owner ON scratchpad_entries FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON scratchpad_entries TO tellwick_app_user;

ALTER TABLE chat_messages ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON chat_messages;
CREATE POLICY owner ON chat_messages FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON chat_messages TO tellwick_app_user;

ALTER TABLE document_snapshots ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON document_snapshots;
CREATE POLICY owner ON document_snapshots FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON document_snapshots TO tellwick_app_user;

ALTER TABLE share_links ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON share_links;
CREATE POLICY owner ON share_links FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON share_links TO tellwick_app_user;

ALTER TABLE external_comments ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON external_comments;
CREATE POLICY owner ON external_comments FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON external_comments TO tellwick_app_user;

ALTER TABLE notifications ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON notifications;
CREATE POLICY owner ON notifications FOR ALL TO tellwick_app_user USING (user_id = tw_uid()) WITH CHECK (user_id = tw_uid());
GRANT SELECT, INSERT, UPDATE, DELETE ON notifications TO tellwick_app_user;

ALTER TABLE tracked_changes ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON tracked_changes;
CREATE POLICY owner ON tracked_changes FOR ALL TO tellwick_app_user USING ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END)) WITH CHECK ((CASE WHEN project_id IS NULL THEN tw_can_document(document_id) ELSE tw_uuid(project_id) IN (SELECT tw_projects()) END));
GRANT SELECT, INSERT, UPDATE, DELETE ON tracked_changes TO tellwick_app_user;

ALTER TABLE writing_layout_presets ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON writing_layout_presets;
CREATE POLICY owner ON writing_layout_presets FOR ALL TO tellwick_app_user USING (tw_uuid(project_id) IN (SELECT tw_projects())) WITH CHECK (tw_uuid(project_id) IN (SELECT tw_projects()));
GRANT SELECT, INSERT, UPDATE, DELETE ON writing_layout_presets TO tellwick_app_user;

ALTER TABLE user_templates ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON user_templates;
CREATE POLICY owner ON user_templates FOR ALL TO tellwick_app_user USING (tw_owner_id = tw_uid()) WITH CHECK (tw_owner_id = tw_uid());
GRANT SELECT, INSERT, UPDATE, DELETE ON user_templates TO tellwick_app_user;

ALTER TABLE user_profiles ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS owner ON user_profiles;
CREATE POLICY owner ON user_profiles FOR ALL TO tellwick_app_user USING (id = tw_uuid(tw_uid())) WITH CHECK (id = tw_uuid(tw_uid()));
GRANT SELECT, INSERT, UPDATE, DELETE ON user_profiles TO tellwick_app_user;

-- Feedback is insert only: nobody reads it back through the API.
ALTER TABLE feedback ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS own_feedback ON feedback;
CREATE POLICY own_feedback ON feedback FOR INSERT TO tellwick_app_user WITH CHECK (user_id = tw_uid());
GRANT INSERT ON feedback TO tellwick_app_user;
