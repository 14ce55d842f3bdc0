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
-- Prices and their history: above a seller.
CREATE TRIGGER R_PRICES_BIUD_RIGHTS FOR R_PRICES BEFORE INSERT OR UPDATE OR DELETE POSITION 0 AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  IF (R IS NOT NULL AND R <= 1) THEN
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

-- Goods bookings: a seller (or nobody) removes them only through a document's own procedures
-- and triggers, which open S_BOOKING_GATE around their own deletes.
CREATE TRIGGER M_TOVAR_BD_RIGHTS FOR M_TOVAR BEFORE DELETE POSITION 0 AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  IF (R IS NOT NULL AND R <= 1 AND NOT EXISTS (SELECT 1 FROM S_BOOKING_GATE)) THEN
    EXCEPTION E_USER 'ERROR_BOOKING_RIGHTS' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Рух товару змінюється лише проведенням документів.';
END^

-- A fiscal document leaves the queue unregistered only by an administrator's (or developer's)
-- decision.
CREATE TRIGGER RRO_DOCS_BD_RIGHTS FOR RRO_DOCS BEFORE DELETE POSITION 0 AS
DECLARE R INTEGER;
BEGIN
  R = SESSION_RIGHTS();
  IF (R IS NOT NULL AND R NOT IN (3, 4)) THEN
    EXCEPTION E_USER 'ERROR_FISCAL_DISCARD' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Видалити документ з черги фіскалізації може лише адміністратор.';
END^

-- The analyst only reads: every table of the schema refuses the analyst's writes, last, so
-- that a table's own rule answers first with the text its window shows. Every procedure and
-- trigger may use the booking gate (the client's own statements may not).
EXECUTE BLOCK AS
DECLARE N VARCHAR(63);
DECLARE I INTEGER;
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME), RDB$RELATION_ID FROM RDB$RELATIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL AND COALESCE(RDB$RELATION_TYPE, 0) = 0
      INTO :N, :I DO
    EXECUTE STATEMENT 'CREATE TRIGGER READONLY_' || I || ' FOR "' || N ||
      '" BEFORE INSERT OR UPDATE OR DELETE POSITION 32000 AS BEGIN IF (SESSION_RIGHTS() = 5) THEN ' ||
      'EXCEPTION E_USER ''ERROR_READONLY'' || ASCII_CHAR(13) || ASCII_CHAR(10) || ' ||
      '''Аналітик може лише переглядати дані.''; END';
END^

EXECUTE BLOCK AS
DECLARE N VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL INTO :N DO
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, DELETE ON S_BOOKING_GATE TO PROCEDURE "' || N || '"';
  FOR SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, DELETE ON S_BOOKING_GATE TO TRIGGER "' || N || '"';
END^
SET TERM ; ^
COMMIT;
SET AUTODDL ON;
