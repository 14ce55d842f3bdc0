-- Demo installation: one storage and cash desk, this computer's blocks, one administrator.
INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Магазин');
SET GENERATOR GEN_R_STORAGES_ID TO 1;

INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', '2026-01-01');
INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', '2026-12-31');

-- The computer's settings: the profile "default" (Dorva and Vimo with a settings file) and the
-- host block of the local address (programs started without a settings file, Tavlin, Service).
INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT)
  VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'profile', 'default', NULL,
'---
location:
  storage: 1
  cashdesk: 1
  contractor: 0
  rro: 0
screen:
  monitor: 0
  fontsize: 12
nimbrel:
  enabled: false
  url: http://127.0.0.1:8770/
...
');
INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT)
  VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL,
'---
location:
  storage: 1
  cashdesk: 1
  contractor: 0
  rro: 0
screen:
  monitor: 0
  fontsize: 12
nimbrel:
  enabled: false
  url: http://127.0.0.1:8770/
...
');

-- The administrator; scripts/run sets the password from the installation's setting.
INSERT INTO R_WORKERS (ID, NAME, SURNAME, POST, RIGHTS, LOGIN)
  VALUES (1, 'Адміністратор', 'Системи', 'Адміністратор', 3, 'admin');
SET GENERATOR GEN_R_WORKERS_ID TO 1;
