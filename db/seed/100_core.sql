-- The database's identity: a fresh unique id for every database created.
INSERT INTO S_DBSETTINGS (DB_UUID, DB_NAME, DB_VERSION, DB_BUILD)
  VALUES (UUID_TO_CHAR(GEN_UUID()), 'Korvena', '1.0', 1);
