-- What every stock journal shares beyond the document base (200_documents.sql):
--   * the print queue of goods labels and price tags (S_PRINTING) and the procedures that fill
--     it; each returns how many rows it queued, so that no caller reports work it did not do;
--   * the serial numbers of document lines (C_EANSERIAL): a serial is recorded once per
--     document line, the line's count is read from what is stored;
--   * the money side of committed documents (M_DOCCALCS): one row per booked document and
--     counterparty, SUMM being what the counterparty owes us (a delivery from a supplier is a
--     negative row); DOC_BOOK_MONEY books and unbooks it;
--   * every journal view has a write-only column FLD_SERVICE (an INTEGER read as null): a value
--     written into it asks the view's trigger for a service action (mark-ups, corrections).
-- Rows of the journals are marked DELETED by their views, never removed.

CREATE TABLE S_PRINTING (
  ID         D_ID NOT NULL PRIMARY KEY,
  TOVAR_CODE VARCHAR(32),
  PRINT_ID   SMALLINT NOT NULL,
  AMOUNT     INTEGER DEFAULT 1 NOT NULL,
  PRICE      D_MONEY,
  QUEUED_AT  TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT CK_S_PRINTING_KIND CHECK (PRINT_ID IN (1, 2)),
  CONSTRAINT CK_S_PRINTING_AMOUNT CHECK (AMOUNT > 0)
);
CREATE GENERATOR GEN_S_PRINTING_ID;

CREATE TABLE C_EANSERIAL (
  ID       D_ID NOT NULL PRIMARY KEY,
  EAN13    VARCHAR(32),
  SERIAL   VARCHAR(64) NOT NULL,
  DOC_ID   D_ID NOT NULL,
  DOC_TYPE D_ID NOT NULL,
  POS_ID   D_ID NOT NULL,
  CODE     VARCHAR(32)
);
CREATE GENERATOR GEN_C_EANSERIAL_ID;
CREATE UNIQUE INDEX UQ_C_EANSERIAL_LINE ON C_EANSERIAL (DOC_TYPE, POS_ID, SERIAL);
CREATE INDEX C_EANSERIAL_SERIAL ON C_EANSERIAL (SERIAL);
CREATE INDEX C_EANSERIAL_DOC ON C_EANSERIAL (DOC_TYPE, DOC_ID);

CREATE TABLE M_DOCCALCS (
  ID       D_ID NOT NULL PRIMARY KEY,
  DOC_TYPE D_ID NOT NULL,
  DOC_ID   D_ID NOT NULL,
  CAGENT   INTEGER NOT NULL,
  DOC_DATE DATE NOT NULL,
  SUMM     D_MONEY NOT NULL
);
CREATE GENERATOR GEN_M_DOCCALCS_ID;
CREATE UNIQUE INDEX UQ_M_DOCCALCS_DOC ON M_DOCCALCS (DOC_TYPE, DOC_ID);
CREATE INDEX M_DOCCALCS_CAGENT ON M_DOCCALCS (CAGENT);

-- Prices a committed document wrote into the price history, so that rolling it back takes
-- them out again.
ALTER TABLE R_PRICES ADD DOC_TYPE INTEGER, ADD DOC_ID INTEGER;
CREATE INDEX R_PRICES_DOC ON R_PRICES (DOC_TYPE, DOC_ID);

SET TERM ^ ;

CREATE TRIGGER S_PRINTING_BI FOR S_PRINTING BEFORE INSERT AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_S_PRINTING_ID, 1);
END^

CREATE TRIGGER C_EANSERIAL_BI FOR C_EANSERIAL BEFORE INSERT OR UPDATE AS
BEGIN
  IF (INSERTING AND NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_C_EANSERIAL_ID, 1);
  NEW.SERIAL = TRIM(NEW.SERIAL);
  IF (NEW.SERIAL = '') THEN
    EXCEPTION E_USER 'ERROR_SERIAL_EMPTY' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Серійний номер не може бути порожнім.';
END^

CREATE TRIGGER M_DOCCALCS_BI FOR M_DOCCALCS BEFORE INSERT AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_M_DOCCALCS_ID, 1);
END^

-- Books (BOOK = 1) or takes back (BOOK = 0) the money of one document.
CREATE PROCEDURE DOC_BOOK_MONEY (DOC_TYPE INTEGER, DOC_ID INTEGER, CAGENT INTEGER, DOC_DATE DATE,
                                 SUMM NUMERIC(15, 2), BOOK SMALLINT) AS
BEGIN
  DELETE FROM M_DOCCALCS WHERE DOC_TYPE = :DOC_TYPE AND DOC_ID = :DOC_ID;
  IF (BOOK = 1 AND CAGENT IS NOT NULL) THEN
    INSERT INTO M_DOCCALCS (DOC_TYPE, DOC_ID, CAGENT, DOC_DATE, SUMM)
      VALUES (:DOC_TYPE, :DOC_ID, :CAGENT, COALESCE(:DOC_DATE, CURRENT_DATE), COALESCE(:SUMM, 0));
END^

-- The newest sell price of a goods code, 0 when it has none (one row).
CREATE PROCEDURE LAST_SELL_PRICE (CODE VARCHAR(32)) RETURNS (SELL_PRICE NUMERIC(15, 4)) AS
BEGIN
  SELL_PRICE = NULL;
  SELECT FIRST 1 SELL_PRICE FROM R_PRICES WHERE TOVAR_CODE = :CODE ORDER BY DATE_CHANGE DESC, ID DESC
    INTO :SELL_PRICE;
  SELL_PRICE = COALESCE(SELL_PRICE, 0);
  SUSPEND;
END^

-- Labels (LABEL_TYPE 1) or price tags (2) of one goods code: AMOUNT of them with the code's
-- newest sell price. QUEUED is how many queue rows were added (0 for no code or no amount).
CREATE PROCEDURE ADDLABEL_TO_SPOOL (CODE VARCHAR(32), AMOUNT INTEGER, LABEL_TYPE INTEGER, PARAM VARCHAR(64))
  RETURNS (QUEUED INTEGER) AS
DECLARE PRICE NUMERIC(15, 4);
BEGIN
  QUEUED = 0;
  IF (CODE IS NULL OR TRIM(CODE) = '' OR AMOUNT IS NULL OR AMOUNT <= 0) THEN EXIT;
  IF (LABEL_TYPE NOT IN (1, 2)) THEN
    EXCEPTION E_USER 'ERROR_LABEL_TYPE' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Невідомий тип етикетки.';
  SELECT SELL_PRICE FROM LAST_SELL_PRICE (:CODE) INTO :PRICE;
  INSERT INTO S_PRINTING (TOVAR_CODE, PRINT_ID, AMOUNT, PRICE) VALUES (TRIM(:CODE), :LABEL_TYPE, :AMOUNT, :PRICE);
  QUEUED = 1;
END^

SET TERM ; ^

-- Conversion finds the procedure of a pair of types by its name, CONVERT_DOC_<from>_TO_<to>:
-- a journal adds its conversions by adding their procedures, without editing this one. The
-- name is made of two integers only.
SET TERM ^ ;
CREATE OR ALTER PROCEDURE CONVERT_DOCUMENT (DOC_ID INTEGER, INC_TYPE INTEGER, OUT_TYPE INTEGER, USER_ID INTEGER,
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
