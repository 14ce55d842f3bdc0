-- Who may write what, checked last, over every table the schema made before this file. The
-- attachment's worker is SESSION_WORKER's (recorded by the login procedures); the
-- administrator's attachments are not checked (SESSION_RIGHTS is NULL for them), an
-- attachment of the programs' user without a login counts as rights 0.

-- The walks below read the tables that DDL made so far, from a fresh transaction, and make
-- their triggers and grants in that one transaction (isql's separate DDL transaction would
-- conflict with them at commit).
COMMIT;
SET AUTODDL OFF;

SET TERM ^ ;
-- Prices and their history: above a seller, except the history rows that a document's booking
-- writes inside S_BOOKING_GATE (a delivery's sell prices), which follow the document's rules.
-- A worker above a seller who confirmed the change (CONFIRMED_RIGHTS) allows it too; so do the
-- confirmations of the committed-document and fiscal-queue rules below.
CREATE TRIGGER R_PRICES_BIUD_RIGHTS FOR R_PRICES BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  IF (R IS NOT NULL AND R <= 1 AND NOT EXISTS (SELECT 1 FROM S_BOOKING_GATE WHERE DEPTH > 0)) THEN
    IF (COALESCE(CONFIRMED_RIGHTS(), 0) <= 1) THEN
      EXCEPTION E_USER 'ERROR_PRICE_RIGHTS' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
        'Змінювати ціни може лише працівник з правами понад продавця.';
END^

-- System settings: only the developer, except the pick lists, the price generation
-- parameters and the work period that the programs' own dialogs keep at every level of a
-- logged-in worker.
CREATE FUNCTION SETTINGS_KEY_IS_OPEN (KEY_NAME VARCHAR(64)) RETURNS SMALLINT AS
BEGIN
  RETURN IIF(UPPER(KEY_NAME) IN ('TAKEMONEY_REASONS', 'REPAIR_GROUP', 'CBR_MENU_GROUP', 'STARTWORKDATE',
                                 'STOPWORKDATE', 'PRICEPROVIDER', 'PRICEADDIT'), 1, 0);
END^

CREATE TRIGGER S_SETTINGS_BIUD_RIGHTS FOR S_SETTINGS BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  IF (R IS NULL OR R = 4) THEN EXIT;
  IF (R > 0 AND (INSERTING OR SETTINGS_KEY_IS_OPEN(OLD.KEY_NAME) = 1)
      AND (DELETING OR SETTINGS_KEY_IS_OPEN(NEW.KEY_NAME) = 1)) THEN EXIT;
  EXCEPTION E_USER 'ERROR_SETTINGS_RIGHTS' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
    'Змінювати системні налаштування може лише розробник.';
END^

-- Stock and money bookings: a seller (or nobody) writes them only through a document's own
-- procedures and triggers, which open S_BOOKING_GATE around their own writes.
CREATE FUNCTION BOOKING_WRITE_REFUSED RETURNS SMALLINT AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  RETURN IIF(R IS NOT NULL AND R <= 1 AND NOT EXISTS (SELECT 1 FROM S_BOOKING_GATE WHERE DEPTH > 0), 1, 0);
END^

EXECUTE BLOCK AS
DECLARE N VARCHAR(63);
DECLARE T VARCHAR(200);
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
      WHERE RDB$RELATION_NAME IN ('M_TOVAR', 'M_TOVAR_AGG_MOVES', 'M_CALCS', 'M_DOCCALCS', 'M_ACC_ENTRIES')
      INTO :N DO
  BEGIN
    T = IIF(N STARTING WITH 'M_TOVAR', 'ERROR_BOOKING_RIGHTS.GOODS', 'ERROR_BOOKING_RIGHTS.MONEY');
    EXECUTE STATEMENT 'CREATE TRIGGER ' || N || '_BIUD_RIGHTS FOR ' || N ||
      ' BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS BEGIN IF (BOOKING_WRITE_REFUSED() = 1) THEN ' ||
      'EXCEPTION E_USER REFUSAL_TEXT(''' || T || '''); END';
  END
END^

-- Settings blocks are the configuration editor's, an administrator's (or developer's) tool.
-- The programs themselves keep, at every level, the worker's own user layer, the content of
-- the computer's block and the document windows' import configurations. The cash desk keeps
-- its user layer per till, keyed by the till's own host or profile block, whoever is logged
-- in. An attachment without a login writes no worker's layer: generating the default
-- configuration only adds a program's default and unregistered layers where they are missing.
-- Both are shared by every worker (the unregistered layer is what every program shows before
-- a login), so replacing one is a developer's or administrator's step (a developer's login
-- regenerates them, the administrator's script removes stale ones before the program writes
-- them afresh).
CREATE TRIGGER S_BLOCKYAML_BIUD_RIGHTS FOR S_BLOCKYAML BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  IF (R IS NULL OR R IN (3, 4)) THEN EXIT;
  IF (NOT DELETING AND (INSERTING OR (NEW.BLOCK_TYPE IS NOT DISTINCT FROM OLD.BLOCK_TYPE AND
                                      NEW.BLOCK_NAME IS NOT DISTINCT FROM OLD.BLOCK_NAME AND
                                      NEW.BLOCK_PARAM IS NOT DISTINCT FROM OLD.BLOCK_PARAM))) THEN
  BEGIN
    IF (NEW.BLOCK_TYPE STARTING WITH 'app_' AND NEW.BLOCK_NAME = 'user') THEN
    BEGIN
      IF (R > 0 AND NEW.BLOCK_PARAM = CAST(SESSION_WORKER() AS VARCHAR(12))) THEN EXIT;
      IF (NEW.BLOCK_TYPE = 'app_vimo' AND EXISTS (SELECT 1 FROM S_BLOCKYAML H
            WHERE H.BLOCK_TYPE IN ('host', 'profile') AND H.BLOCK_NAME = NEW.BLOCK_PARAM AND
                  H.BLOCK_PARAM IS NULL)) THEN EXIT;
      IF (R = 0 AND INSERTING AND NEW.BLOCK_PARAM = 'unregistered') THEN EXIT;
    END
    IF (R = 0 AND INSERTING AND NEW.BLOCK_TYPE STARTING WITH 'app_' AND NEW.BLOCK_NAME = 'default' AND
        NEW.BLOCK_PARAM IS NULL) THEN EXIT;
    IF (R > 0 AND UPDATING AND NEW.BLOCK_TYPE IN ('host', 'profile')) THEN EXIT;
    IF (R > 0 AND NEW.BLOCK_TYPE = 'import') THEN EXIT;
  END
  EXCEPTION E_USER REFUSAL_TEXT('ERROR_BLOCK_RIGHTS');
END^

-- The named SQL blocks are the configuration editor's too; other programs run them (the cash
-- report mail, on an administrator's attachment as well), so only an administrator writes them.
CREATE TRIGGER S_BLOCKEXECS_BIUD_RIGHTS FOR S_BLOCKEXECS BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  IF (R IS NOT NULL AND R NOT IN (3, 4)) THEN
    EXCEPTION E_USER REFUSAL_TEXT('ERROR_BLOCK_RIGHTS');
END^

-- The database service commands are run by the developer who opens them: only a developer
-- stores them (the service window's rule).
CREATE TRIGGER S_DBSERVICE_BIUD_RIGHTS FOR S_DBSERVICE BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  IF (R IS NOT NULL AND R <> 4) THEN
    EXCEPTION E_USER 'ERROR_DBSERVICE_RIGHTS' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Обслуговування бази даних доступне лише розробникам.';
END^

-- An access token logs its worker in: the programs never issue one (the administrator's script
-- does), so a token a program added or redirected would be a login of its own choosing, and
-- one it removed a login taken from another worker. A worker's deletion takes its tokens along.
CREATE TRIGGER S_WORKER_TOKENS_BIUD_RIGHTS FOR S_WORKER_TOKENS BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS
BEGIN
  IF (SESSION_RIGHTS() IS NULL) THEN EXIT;
  IF (DELETING AND NOT EXISTS (SELECT 1 FROM R_WORKERS WHERE ID = OLD.WORKER_ID)) THEN EXIT;
  EXCEPTION E_USER 'ERROR_TOKEN_RIGHTS' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
    'Токени доступу видає і відкликає лише адміністратор сервера бази даних.';
END^

-- The change histories are append-only: the documents' triggers and procedures (and the
-- programs' own "save to history") add rows; nobody on the programs' attachments rewrites or
-- removes one. A shipment's status history goes with its shipment.
EXECUTE BLOCK AS
DECLARE N VARCHAR(63);
DECLARE COND VARCHAR(200);
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL AND COALESCE(RDB$RELATION_TYPE, 0) = 0
        AND (RDB$RELATION_NAME STARTING WITH 'H_' OR RDB$RELATION_NAME = 'ONL_SHIPMENTHISTORY')
      INTO :N DO
  BEGIN
    COND = IIF(N = 'ONL_SHIPMENTHISTORY',
               ' AND NOT (DELETING AND NOT EXISTS (SELECT 1 FROM ONL_SHIPMENT S WHERE S.ID = OLD.SHIPMENT_ID))', '');
    EXECUTE STATEMENT 'CREATE TRIGGER ' || N || '_BUD_RIGHTS FOR ' || N ||
      ' BEFORE UPDATE OR DELETE POSITION 0 AS BEGIN IF (SESSION_RIGHTS() IS NOT NULL' || COND || ') THEN ' ||
      'EXCEPTION E_USER REFUSAL_TEXT(''ERROR_HISTORY_RIGHTS''); END';
  END
END^

-- A committed document changes only by a worker above a manager: the manager neither edits,
-- rolls back nor deletes it (the journals' rule), nor does an attachment without a login. The
-- bookkeeping columns that the documents' own procedures keep (totals, conversion and payment
-- marks) are not compared. The row's own columns are compared first, the worker's rights next
-- and a confirmation last, so that a write the rule lets through looks nothing up it need not.
EXECUTE BLOCK AS
DECLARE N VARCHAR(63);
DECLARE I INTEGER;
DECLARE F VARCHAR(63);
DECLARE COND VARCHAR(4000);
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME), RDB$RELATION_ID FROM RDB$RELATIONS
      WHERE RDB$RELATION_NAME IN ('INC_DELIVERY', 'INC_ORDER', 'OUT_DELIVERY', 'OUT_BILL', 'OUT_ORDER',
                                  'INC_PRICE', 'INT_REVISION', 'INC_RETURN', 'OUT_RETURN', 'INT_OFF',
                                  'INT_MOVE', 'INC_RETURNG', 'OUT_RETURNG', 'CBR_PRODUCTION_HEAD', 'M_MONEY')
      INTO :N, :I DO
  BEGIN
    COND = 'DELETING';
    FOR SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS
        WHERE RDB$RELATION_NAME = :N AND RDB$FIELD_NAME IN
          ('COMMITED', 'DELETED', 'DOC_NUMBER', 'DOC_DATE', 'PAY_NUMBER', 'PAY_DATE', 'PAY_SUMM',
           'INT_CONTRAGENT', 'EXT_CONTRAGENT', 'STORAGE', 'SND_STORAGE', 'RCV_STORAGE', 'NOTE', 'CURRENCY',
           'COURCE', 'REASON', 'INCOMING', 'PAY_FORM', 'PAY_TYPE', 'DESTINATION')
        INTO :F DO
      COND = COND || ' OR NEW.' || F || ' IS DISTINCT FROM OLD.' || F;
    -- A receipt's or an order's own money rows follow their document, not the payments journal.
    IF (N = 'M_MONEY') THEN COND = '(' || COND || ') AND OLD.DOC_ID IS NULL';
    EXECUTE STATEMENT 'CREATE TRIGGER COMMITTED_' || I || ' FOR ' || N ||
      ' BEFORE UPDATE OR DELETE POSITION 0 AS BEGIN IF (OLD.COMMITED = 1 AND (' || COND ||
      ') AND SESSION_RIGHTS() IN (0, 6)) THEN IF (COALESCE(CONFIRMED_RIGHTS(), 0) IN (0, 6)) THEN ' ||
      'EXCEPTION E_USER REFUSAL_TEXT(''ERROR_COMMITTED_RIGHTS''); END';
  END
END^

-- The back office's documents and lines, its storages, document types, outside services'
-- tokens and the workers (their mail settings too), the repairs, the cafe's tables and the SMS
-- queue are written only by a logged-in worker: Dorva logs in at start, the repair desk and
-- the bar open their windows only after a login, the cash desk converts a receipt into a
-- document after a login and writes none of the others; the back office's currency import,
-- on a connection of its own, logs in by a ticket its main connection issues. An attachment of the programs' user without a login is refused (a worker of rights 0,
-- a repair desk's or a waiter's, is logged in all the same), after the tables' own rules (a
-- committed document answers with its own text first). The cash desk sells, takes
-- payments, cash and client orders, adds goods and clients and prints with no one logged in,
-- so its receipts, payments, cash, orders, goods, groups, counterparties and report templates
-- stay open; so do its fiscal queue and shifts (it queues a receipt's fiscal document as it
-- sells) and the generated settings layers.
EXECUTE BLOCK AS
DECLARE N VARCHAR(63);
DECLARE I INTEGER;
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME), RDB$RELATION_ID FROM RDB$RELATIONS
      WHERE RDB$RELATION_NAME IN ('INC_DELIVERY', 'INC_DELIVERYBODY', 'OUT_DELIVERY',
                                  'OUT_DELIVERYBODY', 'OUT_BILL', 'OUT_BILLBODY', 'OUT_ORDER',
                                  'OUT_ORDERBODY', 'INC_PRICE', 'INC_PRICEBODY',
                                  'INT_REVISION', 'INT_REVISIONPARTS', 'INT_REVISIONBODY',
                                  'INC_RETURN', 'INC_RETURNBODY', 'OUT_RETURN', 'OUT_RETURNBODY',
                                  'INT_OFF', 'INT_OFFBODY', 'INT_MOVE', 'INT_MOVEBODY',
                                  'INC_RETURNG', 'INC_RETURNGBODY', 'OUT_RETURNG', 'OUT_RETURNGBODY',
                                  'CBR_PRODUCTION_HEAD', 'CBR_PRODUCTION_BODY', 'R_STORAGES',
                                  'R_DOCTYPES', 'S_TOKENS', 'R_WORKERS', 'INT_REPAIR', 'INT_REPAIRBODY',
                                  'INT_REPAIR_HIDDEN', 'CBR_PLACES', 'CBR_PRODUCTION_PLACES',
                                  'CBR_CONTAINERS', 'CBR_RECEIPT_HEAD', 'CBR_RECEIPT_BODY',
                                  'CBR_MENU_BUILDS', 'CBR_MENUS', 'CBR_ORDER_HEAD', 'CBR_ORDER_BODY',
                                  'CBR_INVENTORY_DAY', 'CBR_CONTAINER_TAKES', 'S_SMSQUEUE',
                                  'R_CURRENCY_COURSES')
      INTO :N, :I DO
    EXECUTE STATEMENT 'CREATE TRIGGER ' || IIF(CHAR_LENGTH(N) <= 20, N || '_BIUD_LOGIN', 'LOGIN_' || I) || ' FOR ' || N ||
      ' BEFORE INSERT OR UPDATE OR DELETE POSITION 31000 AS BEGIN IF (SESSION_WORKER() = 0) THEN ' ||
      'EXCEPTION E_USER REFUSAL_TEXT(''ERROR_NO_LOGIN''); END';
END^

-- A fiscal document leaves the queue unregistered only by an administrator's (or developer's)
-- decision.
CREATE TRIGGER RRO_DOCS_BD_RIGHTS FOR RRO_DOCS BEFORE DELETE POSITION 0 AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  IF (R IS NOT NULL AND R NOT IN (3, 4)) THEN
    IF (COALESCE(CONFIRMED_RIGHTS(), 0) NOT IN (3, 4)) THEN
      EXCEPTION E_USER REFUSAL_TEXT('ERROR_FISCAL_DISCARD');
END^

-- What a queued fiscal document is (its register, shift, receipt, kind, sum and identifier)
-- never changes once queued: only its sending state and its reply do. Its place in the queue
-- moves, and the register's counter goes back, only when an administrator discards a document
-- before it; the queue's own trigger counts up inside the gate.
CREATE TRIGGER RRO_DOCS_BU_RIGHTS FOR RRO_DOCS BEFORE UPDATE POSITION 0 AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  IF (R IS NULL) THEN EXIT;
  IF (NEW.RRO_ID IS DISTINCT FROM OLD.RRO_ID OR NEW.SHIFT_ID IS DISTINCT FROM OLD.SHIFT_ID OR
      NEW.CHECK_ID IS DISTINCT FROM OLD.CHECK_ID OR NEW.DOC_TYPE IS DISTINCT FROM OLD.DOC_TYPE OR
      NEW.DOC_SUBTYPE IS DISTINCT FROM OLD.DOC_SUBTYPE OR NEW.DOC_SUM IS DISTINCT FROM OLD.DOC_SUM OR
      NEW.DOC_UID IS DISTINCT FROM OLD.DOC_UID OR NEW.ID IS DISTINCT FROM OLD.ID) THEN
    EXCEPTION E_USER 'ERROR_FISCAL_QUEUED' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Документ у черзі фіскалізації змінювати не можна.';
  IF (NEW.LOCALNUM IS DISTINCT FROM OLD.LOCALNUM AND R NOT IN (3, 4)) THEN
    IF (COALESCE(CONFIRMED_RIGHTS(), 0) NOT IN (3, 4)) THEN
      EXCEPTION E_USER REFUSAL_TEXT('ERROR_FISCAL_DISCARD');
END^

CREATE TRIGGER RRO_LOCALNUM_SEQ_BUD_RIGHTS FOR RRO_LOCALNUM_SEQ BEFORE UPDATE OR DELETE POSITION 0 AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  IF (R IS NOT NULL AND R NOT IN (3, 4) AND NOT EXISTS (SELECT 1 FROM S_BOOKING_GATE WHERE DEPTH > 0)) THEN
    IF (COALESCE(CONFIRMED_RIGHTS(), 0) NOT IN (3, 4)) THEN
      EXCEPTION E_USER REFUSAL_TEXT('ERROR_FISCAL_DISCARD');
END^

-- The analyst only reads, and confirms no one's write: every table of the schema refuses the
-- writes of an analyst's attachment or confirmation, last, so that a table's own rule answers
-- first with the text its window shows. Every procedure and trigger may use the booking gate
-- and the routines' switches (the client's own statements may not).
EXECUTE BLOCK AS
DECLARE N VARCHAR(63);
DECLARE I INTEGER;
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME), RDB$RELATION_ID FROM RDB$RELATIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL AND COALESCE(RDB$RELATION_TYPE, 0) = 0
      INTO :N, :I DO
    EXECUTE STATEMENT 'CREATE TRIGGER READONLY_' || I || ' FOR "' || N ||
      '" BEFORE INSERT OR UPDATE OR DELETE POSITION 32000 AS BEGIN IF (SESSION_RIGHTS() = 5 OR CONFIRMED_BY_ANALYST() = 1) THEN ' ||
      'EXCEPTION E_USER REFUSAL_TEXT(''ERROR_READONLY''); END';
END^

EXECUTE BLOCK AS
DECLARE N VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL INTO :N DO
  BEGIN
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON S_BOOKING_GATE TO PROCEDURE "' || N || '"';
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, DELETE ON S_ROUTINE_FLAGS TO PROCEDURE "' || N || '"';
  END
  FOR SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO
  BEGIN
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON S_BOOKING_GATE TO TRIGGER "' || N || '"';
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, DELETE ON S_ROUTINE_FLAGS TO TRIGGER "' || N || '"';
  END
END^
SET TERM ; ^
GRANT SELECT ON S_BOOKING_GATE TO FUNCTION BOOKING_WRITE_REFUSED;
COMMIT;
SET AUTODDL ON;
