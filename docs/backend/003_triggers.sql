-- What the access rules cannot say alone: a project keeps its owner, only the
-- owner deletes it, and a comment by someone else tells the document's owner.
-- Each check applies to a user's request (tw_uid() set), not to the backend's own work.

-- A member writes a project's columns but never hands it to anyone, nor moves
-- it to the deleted ones (its "deleted_at"): that is its owner's to do.
CREATE OR REPLACE FUNCTION tw_keep_owner() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF tw_uid() IS NOT NULL AND NEW.user_id IS DISTINCT FROM OLD.user_id AND OLD.user_id IS DISTINCT FROM tw_uid() THEN
    RAISE EXCEPTION 'new row violates row-level security policy for table "projects"' USING ERRCODE = '42501';
  END IF;
  IF tw_uid() IS NOT NULL AND NEW.deleted_at IS DISTINCT FROM OLD.deleted_at AND OLD.user_id IS DISTINCT FROM tw_uid() THEN
    RAISE EXCEPTION 'only the project''s owner may delete it' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END $$;
CREATE OR REPLACE TRIGGER tw_keep_owner BEFORE UPDATE ON projects
  FOR EACH ROW EXECUTE FUNCTION tw_keep_owner();

-- A member may read and write a project, but only its owner deletes it.
CREATE OR REPLACE FUNCTION tw_owner_deletes() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF tw_uid() IS NOT NULL AND OLD.user_id IS DISTINCT FROM tw_uid() THEN
    RAISE EXCEPTION 'only the project''s owner may delete it' USING ERRCODE = '42501';
  END IF;
  RETURN OLD;
END $$;
CREATE OR REPLACE TRIGGER tw_owner_deletes BEFORE DELETE ON projects
  FOR EACH ROW EXECUTE FUNCTION tw_owner_deletes();

-- The first words of a comment, at most about 80 characters, cut at a word.
CREATE OR REPLACE FUNCTION tw_first_words(value text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN length(t) <= 80 THEN t
              ELSE coalesce(nullif(substring(left(t, 81) FROM '^(.*\S)\s'), ''), left(t, 80)) || '…' END
  FROM (SELECT btrim(regexp_replace(coalesce(value, ''), '\s+', ' ', 'g')) AS t) AS cleaned
$$;

-- A comment on a document, by anyone but the document's owner (a project
-- member, or an outside comment through a share), makes a notification for the owner.
CREATE OR REPLACE FUNCTION tw_notify_comment() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
  owner text;
  doc_title text;
  actor text;
  said text;
  kind text;
  parent text;
BEGIN
  SELECT p.user_id, d.title INTO owner, doc_title
    FROM documents d JOIN projects p ON p.id = tw_uuid(d.project_id)
   WHERE d.id = tw_uuid(NEW.document_id);
  IF owner IS NULL OR owner IS NOT DISTINCT FROM tw_uid() THEN
    RETURN NULL;
  END IF;
  IF TG_TABLE_NAME = 'external_comments' THEN
    said := NEW.text;
    kind := 'externalComment';
    actor := nullif(btrim(NEW.author_name), '');
  ELSE
    said := NEW.body;
    parent := NEW.parent_comment_id;
    kind := CASE WHEN parent IS NULL OR parent = '' THEN 'externalComment' ELSE 'reply' END;
    SELECT nullif(btrim(display_name), '') INTO actor FROM user_profiles WHERE id = tw_uuid(tw_uid());
    actor := coalesce(actor, nullif(btrim(NEW.author_name), ''));
  END IF;
  actor := coalesce(actor, 'Someone');
  INSERT INTO notifications (id, user_id, type, title, body, document_id, comment_id, actor_name, is_read, created_at)
  VALUES (gen_random_uuid(), owner, kind,
          actor || CASE WHEN kind = 'reply' THEN ' replied on ' ELSE ' commented on ' END
                || coalesce(nullif(btrim(doc_title), ''), 'Untitled'),
          tw_first_words(said), NEW.document_id, NEW.id::text, actor, 0,
          coalesce(nullif(NEW.created_at, ''), to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"')));
  RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER tw_notify_comment AFTER INSERT ON comments
  FOR EACH ROW EXECUTE FUNCTION tw_notify_comment();
CREATE OR REPLACE TRIGGER tw_notify_comment AFTER INSERT ON external_comments
  FOR EACH ROW EXECUTE FUNCTION tw_notify_comment();
