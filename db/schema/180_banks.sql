-- Bank accounts of counterparties (payment orders pick one).
CREATE TABLE R_BANKS (
  ID          D_ID NOT NULL CONSTRAINT PK_R_BANKS PRIMARY KEY,
  CAGENT      D_ID NOT NULL CONSTRAINT FK_R_BANKS_CAGENT REFERENCES R_CONTRAGENTS (ID) ON DELETE CASCADE,
  NAME        D_NAME,
  ACCOUNT     VARCHAR(64),
  MFO         VARCHAR(16),
  -- The account a payment side uses when the user picks none.
  IS_DEFAULT  D_BOOL,
  -- An account holds money of one currency; the bonus account is the one in the 'Бонус' currency.
  CURRENCY_ID INTEGER DEFAULT 1
);
CREATE GENERATOR GEN_R_BANKS_ID;
CREATE INDEX IX_R_BANKS_CAGENT ON R_BANKS (CAGENT);

SET TERM ^ ;
CREATE TRIGGER R_BANKS_BI FOR R_BANKS BEFORE INSERT AS
BEGIN
  IF (NEW.ID IS NULL OR NEW.ID = 0) THEN NEW.ID = GEN_ID(GEN_R_BANKS_ID, 1);
END^
SET TERM ; ^
