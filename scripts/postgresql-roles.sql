-- Group roles of a shared Zelvarin register on PostgreSQL. Run once, after
-- `zelvarin-cli db init --db URI`, by a superuser or the database's owner, connected to the
-- register's database:
--     psql -d zelvarin -f /usr/share/zelvarin/postgresql-roles.sql
-- Then make each login a member of one of the two roles, e.g.
--     CREATE ROLE sensor_vlan10 LOGIN IN ROLE zelvarin_sensor;
--     CREATE ROLE alice LOGIN IN ROLE zelvarin_admin;
-- Running it again is harmless.

DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelvarin_sensor') THEN
    CREATE ROLE zelvarin_sensor NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zelvarin_admin') THEN
    CREATE ROLE zelvarin_admin NOLOGIN;
  END IF;
END
$$;

GRANT USAGE ON SCHEMA public TO zelvarin_sensor, zelvarin_admin;

-- Sensors read the register and the rules, and record what their runs saw; nothing else.
REVOKE ALL ON ALL TABLES IN SCHEMA public FROM zelvarin_sensor;
GRANT SELECT ON "备案表", ignore_rules, expected_online, schema_version TO zelvarin_sensor;
GRANT SELECT, INSERT, UPDATE ON scan_runs, sightings, incidents, run_changes TO zelvarin_sensor;
-- A sensor queues the notifications of the incidents it opens and delivers them.
GRANT SELECT, INSERT, UPDATE ON alert_outbox TO zelvarin_sensor;
-- A run replaces the host list of its range and counts the silent runs of machines expected
-- online.
GRANT SELECT, INSERT, UPDATE, DELETE ON range_hosts TO zelvarin_sensor;
GRANT UPDATE (silent_runs) ON expected_online TO zelvarin_sensor;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO zelvarin_sensor;

-- Administrators: everything the program does.
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO zelvarin_admin;
GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO zelvarin_admin;
