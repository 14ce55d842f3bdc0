-- The goods and counterparties references of the back office:
--   * goods move between groups only through MOVE_TOVAR_TO_GROUP, which replaces every link of
--     the goods item by one link in one statement, so a failure never leaves it groupless;
--   * the counterparty view carries every column of the reference; a counterparty's card
--     code is unique (deleted rows included, so restoring one never makes a duplicate) and its
--     name and alias are never blank;
--   * every stored state of a counterparty is written to H_CONTRAGENTS by trigger;
--   * bonus sums are S_DISCOUNTS rows; GET_REDUCE_SYSTEM_FOR_CAGENT lists them after the
--     client's discount rules (571_reducesystem_client.sql).

-- Two live or deleted counterparties never share a card code; an empty code is no code.
CREATE UNIQUE INDEX UX_R_CONTRAGENTS_CODE_EAN8 ON R_CONTRAGENTS COMPUTED BY (NULLIF(TRIM(CODE_EAN8), ''));

CREATE TABLE H_CONTRAGENTS (
  HIST_ID         BIGINT NOT NULL CONSTRAINT PK_H_CONTRAGENTS PRIMARY KEY,
  ID              D_ID NOT NULL,
  NAME            VARCHAR(256),
  ALIAS           VARCHAR(256),
  ADRESS          VARCHAR(512),
  PHONE           VARCHAR(64),
  PHAX            VARCHAR(64),
  EMAIL           VARCHAR(128),
  IPN             VARCHAR(32),
  EDRPOU          VARCHAR(32),
  CERTIFICATE     VARCHAR(64),
  CERTIF_PASSED   VARCHAR(256),
  LICENSE         VARCHAR(64),
  LICENSE_PASSED  VARCHAR(256),
  CTYPE           INTEGER,
  MEM_DATE        DATE,
  CODE_EAN8       VARCHAR(32),
  DOC_PREFIX      VARCHAR(16),
  DOC_SUFFIX      VARCHAR(16),
  READONLY        D_BOOL,
  STATEREG        VARCHAR(64),
  STATEREG_PASSED VARCHAR(256),
  ACTION_CHANGE   TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  DELETED         D_BOOL,
  OPERATOR_ID     D_ID
);
CREATE GENERATOR GEN_H_CONTRAGENTS_ID;
CREATE INDEX IX_H_CONTRAGENTS_CAGENT ON H_CONTRAGENTS (ID, ACTION_CHANGE);

CREATE TABLE S_DISCOUNTS (
  ID            D_ID NOT NULL CONSTRAINT PK_S_DISCOUNTS PRIMARY KEY,
  CAGENT_ID     D_ID NOT NULL CONSTRAINT FK_S_DISCOUNTS_CAGENT_ID REFERENCES R_CONTRAGENTS (ID),
  DISCOUNT_SUMM NUMERIC(15, 2) NOT NULL,
  DISCOUNT_NOTE VARCHAR(256),
  DISCOUNT_DATE TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL
);
CREATE GENERATOR GEN_S_DISCOUNTS_ID;
CREATE INDEX IX_S_DISCOUNTS_CAGENT ON S_DISCOUNTS (CAGENT_ID);

SET TERM ^ ;
-- The user's texts for the refusals; the unique index stays the guard between transactions.
CREATE TRIGGER R_CONTRAGENTS_BIU_CHECK FOR R_CONTRAGENTS BEFORE INSERT OR UPDATE POSITION 5 AS
DECLARE HOLDER VARCHAR(256);
BEGIN
  IF (TRIM(COALESCE(NEW.NAME, '')) = '') THEN
    EXCEPTION E_USER 'ERROR_CAGENT_NAME' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Назва контрагента не може бути порожньою.';
  IF (INSERTING OR NEW.ALIAS IS DISTINCT FROM OLD.ALIAS) THEN
    IF (NEW.ALIAS IS NOT NULL AND TRIM(NEW.ALIAS) = '') THEN
      EXCEPTION E_USER 'ERROR_CAGENT_ALIAS' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
        'Робоча назва контрагента не може бути порожньою.';
  IF (NULLIF(TRIM(NEW.CODE_EAN8), '') IS NOT NULL AND
      (INSERTING OR NEW.CODE_EAN8 IS DISTINCT FROM OLD.CODE_EAN8)) THEN
  BEGIN
    SELECT FIRST 1 COALESCE(ALIAS, NAME) FROM R_CONTRAGENTS
      WHERE NULLIF(TRIM(CODE_EAN8), '') = TRIM(NEW.CODE_EAN8) AND ID <> NEW.ID
      INTO :HOLDER;
    IF (HOLDER IS NOT NULL) THEN
      EXCEPTION E_USER 'ERROR_CAGENT_CODE' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
        'Код картки ' || TRIM(NEW.CODE_EAN8) || ' вже належить контрагенту ' || HOLDER || '.';
  END
END^

CREATE TRIGGER R_CONTRAGENTS_AIU_HISTORY FOR R_CONTRAGENTS AFTER INSERT OR UPDATE AS
BEGIN
  INSERT INTO H_CONTRAGENTS (HIST_ID, ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, IPN, EDRPOU, CERTIFICATE,
                             CERTIF_PASSED, LICENSE, LICENSE_PASSED, CTYPE, MEM_DATE, CODE_EAN8, DOC_PREFIX,
                             DOC_SUFFIX, READONLY, STATEREG, STATEREG_PASSED, DELETED, OPERATOR_ID)
  VALUES (GEN_ID(GEN_H_CONTRAGENTS_ID, 1), NEW.ID, NEW.NAME, NEW.ALIAS, NEW.ADRESS, NEW.PHONE, NEW.PHAX,
          NEW.EMAIL, NEW.IPN, NEW.EDRPOU, NEW.CERTIFICATE, NEW.CERTIF_PASSED, NEW.LICENSE, NEW.LICENSE_PASSED,
          NEW.CTYPE, NEW.MEM_DATE, NEW.CODE_EAN8, NEW.DOC_PREFIX, NEW.DOC_SUFFIX, NEW.READONLY, NEW.STATEREG,
          NEW.STATEREG_PASSED, NEW.DELETED,
          NULLIF(SESSION_WORKER(), 0));
END^

CREATE TRIGGER S_DISCOUNTS_BI FOR S_DISCOUNTS BEFORE INSERT AS
BEGIN
  IF (NEW.ID IS NULL OR NEW.ID = 0) THEN NEW.ID = GEN_ID(GEN_S_DISCOUNTS_ID, 1);
  IF (NEW.DISCOUNT_SUMM IS NULL OR NEW.DISCOUNT_SUMM = 0) THEN
    EXCEPTION E_USER 'ERROR_BONUS_SUMM' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Сума бонусу вказана невірно';
END^

-- Replaces every group link of a goods item by one link to GROUP_ID, in one statement of its
-- caller's transaction.
CREATE PROCEDURE MOVE_TOVAR_TO_GROUP (TOVAR_ID INTEGER, GROUP_ID INTEGER) AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM R_GROUPS WHERE ID = :GROUP_ID AND COALESCE(DELETED, 0) = 0)) THEN
    EXCEPTION E_USER 'ERROR_GROUP_NOT_FOUND' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Групу, в яку переноситься товар, не знайдено.';
  IF (NOT EXISTS (SELECT 1 FROM R_TOVAR WHERE ID = :TOVAR_ID)) THEN
    EXCEPTION E_USER REFUSAL_TEXT('ERROR_TOVAR_NOT_FOUND');
  DELETE FROM C_GROUPTOVAR WHERE TOVAR_ID = :TOVAR_ID AND GROUP_ID <> :GROUP_ID;
  UPDATE OR INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (:GROUP_ID, :TOVAR_ID) MATCHING (GROUP_ID, TOVAR_ID);
END^
SET TERM ; ^

-- The goods lists are read by name in pages: (NAME, ID) lets the server walk the index for
-- "order by NAME, ID" instead of sorting the whole catalogue before the first row.
CREATE INDEX IX_R_TOVAR_NAME_ID ON R_TOVAR (NAME, ID);
-- A goods item's latest price is read per listed row by goods id: without this index every row
-- of a page scanned the whole price history.
CREATE DESCENDING INDEX IX_R_PRICES_TOVAR_DATE ON R_PRICES (TOVAR_ID, DATE_CHANGE);
-- A goods item's first code and lowest group are read per listed row: (TOVAR_ID, ID) and
-- (TOVAR_ID, GROUP_ID) serve "where TOVAR_ID = ... order by" directly, where the single
-- indexes made the server walk the whole key order for every row.
CREATE INDEX IX_C_AGGRTOVAR_TOVAR_ID ON C_AGGRTOVAR (TOVAR_ID, ID);
CREATE INDEX IX_C_GROUPTOVAR_TOVAR_GROUP ON C_GROUPTOVAR (TOVAR_ID, GROUP_ID);
