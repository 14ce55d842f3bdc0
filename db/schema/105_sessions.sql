-- Who works on an attachment. The programs attach as one ordinary database user; the worker
-- of a connection is what its last successful login recorded here. The rows belong to their
-- attachment (a temporary table keeps each attachment's rows apart and drops them when it
-- ends, so a closed connection's row is never seen by another), keyed by CURRENT_CONNECTION.
-- The client may read this table but never write it: only SESSION_LOGIN, REDEEM_LOGIN_TICKET
-- and LOGOUT_SESSION are granted to. A context variable the client sets never counts as
-- identity, nor does a confirmation (S_CONFIRMATIONS).
CREATE GLOBAL TEMPORARY TABLE S_SESSIONS (
  ATT_ID    BIGINT NOT NULL CONSTRAINT PK_S_SESSIONS PRIMARY KEY,
  WORKER_ID INTEGER NOT NULL,
  LOGGED_AT TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL
) ON COMMIT PRESERVE ROWS;

-- A worker's confirmation of one operation (a manager's password or card at another
-- worker's desk): each check by CONFIRM_WORKER replaces the attachment's one row (a refused
-- check leaves a row with no worker, and so does a login or a logout). The confirmation never
-- changes the attachment's worker: the rights checks and routines honour it, through
-- CONFIRMED_WORKER, for the one transaction that claims it within two minutes; its claim
-- (S_CONFIRMATION_USES) is kept in a transaction of its own, so rows are never changed and a
-- check never waits on a write transaction. Only the routines are granted to either table.
-- A login handed from a logged-in attachment to another attachment of the same database user
-- (a program's background connection): ISSUE_LOGIN_TICKET makes one for the issuer's worker,
-- REDEEM_LOGIN_TICKET logs another attachment in by it, once, within a minute. Only the two
-- routines are granted to it.
CREATE TABLE S_LOGIN_TICKETS (
  TICKET     CHAR(64) CHARACTER SET ASCII NOT NULL CONSTRAINT PK_S_LOGIN_TICKETS PRIMARY KEY,
  WORKER_ID  INTEGER NOT NULL,
  ISSUED_ATT BIGINT NOT NULL,
  DB_USER    VARCHAR(63) NOT NULL,
  EXPIRES_AT TIMESTAMP NOT NULL
);

CREATE GLOBAL TEMPORARY TABLE S_CONFIRMATIONS (
  ID           BIGINT NOT NULL CONSTRAINT PK_S_CONFIRMATIONS PRIMARY KEY,
  WORKER_ID    INTEGER,
  CONFIRMED_AT TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL
) ON COMMIT PRESERVE ROWS;
CREATE GENERATOR GEN_S_CONFIRMATIONS_ID;

CREATE GLOBAL TEMPORARY TABLE S_CONFIRMATION_USES (
  CONFIRMATION_ID BIGINT NOT NULL CONSTRAINT PK_S_CONFIRMATION_USES PRIMARY KEY,
  TX_ID           BIGINT NOT NULL
) ON COMMIT PRESERVE ROWS;

CREATE GLOBAL TEMPORARY TABLE S_CONFIRMATION_CLAIM (
  CONFIRMATION_ID BIGINT NOT NULL CONSTRAINT PK_S_CONFIRMATION_CLAIM PRIMARY KEY
) ON COMMIT DELETE ROWS;

SET TERM ^ ;
-- 1 for the server administrator's attachments (the schema, scripts/db, maintenance), whose
-- writes no worker's rights limit; 0 for everyone else, the programs' user included.
CREATE FUNCTION SESSION_UNCHECKED RETURNS SMALLINT AS
BEGIN
  RETURN IIF(CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN', 1, 0);
END^

-- The worker of this attachment: NULL for the administrator (not checked), 0 when nobody has
-- logged in (no rights at all), else the worker's id.
CREATE FUNCTION SESSION_WORKER RETURNS INTEGER AS
DECLARE W INTEGER;
BEGIN
  IF (SESSION_UNCHECKED() = 1) THEN RETURN NULL;
  W = NULL;
  SELECT WORKER_ID FROM S_SESSIONS WHERE ATT_ID = CURRENT_CONNECTION INTO W;
  RETURN COALESCE(W, 0);
END^
SET TERM ; ^

GRANT SELECT ON S_SESSIONS TO FUNCTION SESSION_WORKER;

-- Open while a document's own procedure or trigger rewrites its goods bookings (M_TOVAR): one
-- row per transaction counts the gates open, nested ones included. A row per opening, deleted
-- on closing, left the deleted rows to every later look-up of a long transaction, so a bulk
-- booking slowed with the square of its rows. Only procedures and triggers are granted to it,
-- so a client's own statement never finds it open. BY_SET is 1 while a booking writes a
-- document's stock moves by set, one per code and storage (M_TOVAR_AIUD then appends none of
-- its own); a client's direct write to M_TOVAR never finds it set.
CREATE GLOBAL TEMPORARY TABLE S_BOOKING_GATE (
  DEPTH INTEGER DEFAULT 0 NOT NULL,
  BY_SET SMALLINT DEFAULT 0 NOT NULL
) ON COMMIT DELETE ROWS;

-- Switches that a routine sets for the routines it calls (skip a recalculation, a history row,
-- a committed-document check): a row per switch that is on. Like the booking gate, only
-- procedures and triggers are granted to it: a context variable would be the client's to set,
-- and would let a direct statement skip the checks. The administrator's maintenance scripts may
-- still set the context variable of the same name. The rows are kept per attachment and are
-- each transaction's own by TX_ID: a table emptied at every commit is made afresh in every
-- transaction that sets a switch, which wrote four pages more to each scanned receipt line.
CREATE GLOBAL TEMPORARY TABLE S_ROUTINE_FLAGS (
  NAME VARCHAR(31) CHARACTER SET ASCII NOT NULL,
  TX_ID BIGINT DEFAULT CURRENT_TRANSACTION NOT NULL
) ON COMMIT PRESERVE ROWS;

SET TERM ^ ;
CREATE FUNCTION ROUTINE_FLAG (FLAG_NAME VARCHAR(31) CHARACTER SET ASCII) RETURNS SMALLINT AS
BEGIN
  IF (EXISTS (SELECT 1 FROM S_ROUTINE_FLAGS WHERE NAME = :FLAG_NAME AND TX_ID = CURRENT_TRANSACTION)) THEN RETURN 1;
  IF (SESSION_UNCHECKED() = 1 AND RDB$GET_CONTEXT('USER_TRANSACTION', FLAG_NAME) = '1') THEN RETURN 1;
  RETURN 0;
END^
SET TERM ; ^

GRANT SELECT ON S_ROUTINE_FLAGS TO FUNCTION ROUTINE_FLAG;
