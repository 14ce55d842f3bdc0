-- Time accounting as the cash desk's window shows it, and the codes of a goods item that a
-- receipt line may carry.

INSERT INTO R_DOCTYPES (ID, NAME) VALUES (88, 'Облік часу');

-- The seconds left on a client's time account: what was granted and charged, less the time of
-- this visit while it runs (it is charged only when the visit becomes a receipt).
CREATE OR ALTER VIEW VW_TIME_SPENDING AS
  SELECT S.ID, S.CLIENT_ID, C.ALIAS AS CLIENT_ALIAS, C.CODE_EAN8 AS CLIENT_CODE, S.TIME_START, S.TIME_SPENT,
         S.PRICE_ID, S.STATUS, S.NOTE, S.SHIFT_DATE,
         (SELECT COALESCE(SUM(A.AMOUNT), 0) FROM TIME_ACCOUNTING A WHERE A.CLIENT_ID = S.CLIENT_ID)
           - IIF(S.STATUS = 1, DATEDIFF(SECOND FROM S.TIME_START TO CURRENT_TIMESTAMP), 0) AS TOTAL_TIME_REST
  FROM TIME_SPENDING S
  LEFT JOIN R_CONTRAGENTS C ON C.ID = S.CLIENT_ID;

-- A regular customer's purchases are read by the customer.
CREATE INDEX IX_OUT_CHECK_CLIENT ON OUT_CHECK (EXT_CONTRAGENT);

SET TERM ^ ;
-- One row per code of the goods item: the internal codes its deliveries gave it and its catalogue
-- codes, with the newest delivery of that code (date, purchase price), the current selling
-- price of the code and the stock held under it in all storages.
CREATE OR ALTER PROCEDURE GET_CODESLIST (TOVAR_ID INTEGER)
RETURNS (INT_EAN13 VARCHAR(32), INC_DATE DATE, INC_PRICE NUMERIC(15, 4), OUT_PRICE NUMERIC(15, 4),
         AMOUNT NUMERIC(15, 4)) AS
BEGIN
  FOR SELECT CODE FROM (
        SELECT B.INT_EAN13 AS CODE FROM INC_DELIVERYBODY B JOIN INC_DELIVERY D ON D.ID = B.DELIVERY_ID
          WHERE B.TOVAR_ID = :TOVAR_ID AND B.DELETED = 0 AND D.DELETED = 0 AND B.INT_EAN13 IS NOT NULL
        UNION
        SELECT TOVAR_CODE FROM C_AGGRTOVAR WHERE TOVAR_ID = :TOVAR_ID)
      ORDER BY 1
      INTO :INT_EAN13 DO
  BEGIN
    INC_DATE = NULL;
    INC_PRICE = NULL;
    OUT_PRICE = NULL;
    SELECT FIRST 1 D.DOC_DATE, B.PRICE, B.SELL_PRICE FROM INC_DELIVERYBODY B JOIN INC_DELIVERY D ON D.ID = B.DELIVERY_ID
      WHERE B.INT_EAN13 = :INT_EAN13 AND B.TOVAR_ID = :TOVAR_ID AND B.DELETED = 0 AND D.DELETED = 0
      ORDER BY D.DOC_DATE DESC, B.ID DESC
      INTO :INC_DATE, :INC_PRICE, :OUT_PRICE;
    OUT_PRICE = COALESCE((SELECT FIRST 1 SELL_PRICE FROM R_PRICES WHERE TOVAR_CODE = :INT_EAN13
                          ORDER BY DATE_CHANGE DESC), OUT_PRICE);
    AMOUNT = (SELECT COALESCE(SUM(TOVAR_AMOUNT), 0) FROM M_TOVAR_AGG WHERE TOVAR_CODE = :INT_EAN13);
    SUSPEND;
  END
END^
SET TERM ; ^
