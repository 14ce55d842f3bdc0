-- The back office's mass SMS: the list of clients to write to (one row per client) and the
-- selection of clients by memorable date, memorable year, last purchase and total purchases.
CREATE TABLE S_SMSQUEUE (
  ID        D_ID NOT NULL CONSTRAINT PK_S_SMSQUEUE PRIMARY KEY,
  CLIENT_ID INTEGER NOT NULL CONSTRAINT FK_S_SMSQUEUE_CLIENT_ID REFERENCES R_CONTRAGENTS (ID) ON DELETE CASCADE
);
-- A client is listed once, so that nobody gets the same message twice.
CREATE UNIQUE INDEX UX_S_SMSQUEUE_CLIENT ON S_SMSQUEUE (CLIENT_ID);
CREATE GENERATOR GEN_S_SMSQUEUE_ID;

SET TERM ^ ;
CREATE TRIGGER S_SMSQUEUE_BI FOR S_SMSQUEUE BEFORE INSERT AS
BEGIN
  IF (NEW.ID IS NULL OR NEW.ID = 0) THEN NEW.ID = GEN_ID(GEN_S_SMSQUEUE_ID, 1);
END^

-- Adds every live client with at least one closed receipt that meets each given criterion and
-- is not listed yet; a null criterion holds for everybody. Memorable days are compared as
-- month * 100 + day, so that leap years shift nothing; a span whose start lies after its end
-- runs over the new year. Only closed, undeleted receipts count as purchases.
CREATE PROCEDURE FILL_SMS_QUEUE (
  MD_FROM        INTEGER,
  MD_TO          INTEGER,
  YEAR_FROM      INTEGER,
  YEAR_TO        INTEGER,
  PURCHASE_AFTER DATE,
  PURCHASE_SUMM  NUMERIC(15, 2))
RETURNS (ADDED INTEGER)
AS
DECLARE CID INTEGER;
DECLARE MD INTEGER;
BEGIN
  ADDED = 0;
  FOR SELECT C.ID, EXTRACT(MONTH FROM C.MEM_DATE) * 100 + EXTRACT(DAY FROM C.MEM_DATE)
        FROM R_CONTRAGENTS C
        JOIN (SELECT K.EXT_CONTRAGENT AS CAGENT, MAX(K.DOC_DATE) AS LAST_DATE, SUM(K.SLL_SUMM) AS TOTAL
                FROM OUT_CHECK K
               WHERE K.EXT_CONTRAGENT IS NOT NULL AND K.COMMITED = 1 AND K.DELETED = 0
               GROUP BY K.EXT_CONTRAGENT) P ON P.CAGENT = C.ID
       WHERE COALESCE(C.DELETED, 0) = 0
         AND (:YEAR_FROM IS NULL OR EXTRACT(YEAR FROM C.MEM_DATE) >= :YEAR_FROM)
         AND (:YEAR_TO IS NULL OR EXTRACT(YEAR FROM C.MEM_DATE) <= :YEAR_TO)
         AND (:PURCHASE_AFTER IS NULL OR P.LAST_DATE > :PURCHASE_AFTER)
         AND (:PURCHASE_SUMM IS NULL OR P.TOTAL >= :PURCHASE_SUMM)
         AND NOT EXISTS (SELECT 1 FROM S_SMSQUEUE Q WHERE Q.CLIENT_ID = C.ID)
       ORDER BY C.ID
        INTO :CID, :MD
  DO
  BEGIN
    IF (MD_FROM IS NULL OR MD_TO IS NULL OR
        (MD IS NOT NULL AND ((MD_FROM <= MD_TO AND MD BETWEEN MD_FROM AND MD_TO) OR
                             (MD_FROM > MD_TO AND (MD >= MD_FROM OR MD <= MD_TO))))) THEN
    BEGIN
      INSERT INTO S_SMSQUEUE (ID, CLIENT_ID) VALUES (GEN_ID(GEN_S_SMSQUEUE_ID, 1), :CID);
      ADDED = ADDED + 1;
    END
  END
END^
SET TERM ; ^
