-- Document conversion: CONVERT_DOCUMENT turns a document into a document of another type, as
-- a new document (OUT_ID 0) or into an open document of the target type (OUT_ID). It
-- dispatches to one procedure per pair of types (CONVERT_DOC_<from>_TO_<to>); a pair without
-- one is refused.

SET TERM ^ ;

-- An incoming delivery copied into a new or an open incoming delivery: header (new document
-- only) and live lines; the copy starts uncommitted.
CREATE PROCEDURE CONVERT_DOC_1_TO_1 (DOC_ID INTEGER, USER_ID INTEGER, OUT_ID INTEGER,
                                                      OUT_NOTE VARCHAR(1024))
  RETURNS (DOC_NEWID INTEGER) AS
DECLARE INT_CA INTEGER;
DECLARE EXT_CA INTEGER;
DECLARE REASON VARCHAR(256);
DECLARE STORAGE INTEGER;
DECLARE CURRENCY INTEGER;
DECLARE COURCE NUMERIC(15, 4);
DECLARE COMMITED SMALLINT;
DECLARE DELETED SMALLINT;
BEGIN
  SELECT INT_CONTRAGENT, EXT_CONTRAGENT, REASON, STORAGE, CURRENCY, COURCE, DELETED FROM INC_DELIVERY
    WHERE ID = :DOC_ID INTO :INT_CA, :EXT_CA, :REASON, :STORAGE, :CURRENCY, :COURCE, :DELETED;
  IF (DELETED IS NULL OR DELETED = 1) THEN
    EXCEPTION E_USER 'ERROR_CONVERT_NO_SOURCE' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Документ, який потрібно перетворити, не знайдено.';
  IF (OUT_ID IS NULL OR OUT_ID = 0) THEN
    INSERT INTO INC_DELIVERY (INT_CONTRAGENT, EXT_CONTRAGENT, REASON, DOC_DATE, OPERATOR, NOTE, COMMITED, STORAGE,
                              CURRENCY, COURCE, DELETED)
      VALUES (:INT_CA, :EXT_CA, :REASON, CURRENT_DATE, :USER_ID, :OUT_NOTE, 0, :STORAGE, :CURRENCY, :COURCE, 0)
      RETURNING ID INTO :DOC_NEWID;
  ELSE
  BEGIN
    COMMITED = NULL;
    SELECT COMMITED, DELETED FROM INC_DELIVERY WHERE ID = :OUT_ID INTO :COMMITED, :DELETED;
    IF (COMMITED IS NULL OR DELETED = 1) THEN
      EXCEPTION E_USER 'ERROR_CONVERT_NO_TARGET' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
        'Документ, до якого потрібно додати рядки, не знайдено.';
    IF (COMMITED = 1) THEN
      EXCEPTION E_USER 'ERROR_DOC_COMMITED' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
        'Документ проведено: змінювати його рядки не можна.';
    IF (OUT_NOTE IS NOT NULL) THEN UPDATE INC_DELIVERY SET NOTE = :OUT_NOTE WHERE ID = :OUT_ID;
    DOC_NEWID = OUT_ID;
  END
  INSERT INTO INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, INT_EAN13, EXT_EAN13, AMOUNT, PRICE, SELL_PRICE, NOTE, PTYPE,
                                TOVAR_EXTARTICLE)
    SELECT :DOC_NEWID, TOVAR_ID, INT_EAN13, EXT_EAN13, AMOUNT, PRICE, SELL_PRICE, NOTE, PTYPE, TOVAR_EXTARTICLE
    FROM INC_DELIVERYBODY WHERE DELIVERY_ID = :DOC_ID AND DELETED = 0 ORDER BY PAPER_POS, ID;
END^

-- Conversion finds the procedure of a pair of types by its name, CONVERT_DOC_<from>_TO_<to>:
-- a journal adds its conversions by adding their procedures, without editing this one. The
-- name is made of two integers only.
CREATE PROCEDURE CONVERT_DOCUMENT (DOC_ID INTEGER, INC_TYPE INTEGER, OUT_TYPE INTEGER, USER_ID INTEGER,
                                   OUT_ID INTEGER, OUT_NOTE VARCHAR(1024))
  RETURNS (DOC_NEWID INTEGER) AS
DECLARE PROC VARCHAR(63);
BEGIN
  -- The new document names who made it.
  IF (USER_ID IS NULL OR USER_ID <= 0) THEN
    EXCEPTION E_USER 'ERROR_CONVERT_NO_USER' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Не вказано користувача: документ не перетворено.';
  PROC = 'CONVERT_DOC_' || CAST(INC_TYPE AS VARCHAR(11)) || '_TO_' || CAST(OUT_TYPE AS VARCHAR(11));
  IF (INC_TYPE IS NULL OR OUT_TYPE IS NULL OR
      NOT EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :PROC)) THEN
    EXCEPTION E_USER 'ERROR_CONVERT_UNSUPPORTED' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Перетворення документу цього типу в документ обраного типу не підтримується.';
  EXECUTE STATEMENT ('EXECUTE PROCEDURE ' || PROC || ' (?, ?, ?, ?)') (DOC_ID, USER_ID, OUT_ID, OUT_NOTE)
    INTO :DOC_NEWID;
END^

SET TERM ; ^
