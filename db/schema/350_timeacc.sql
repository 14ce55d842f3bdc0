-- Indexes the time-accounting window reads by, and the codes of a goods item that a receipt
-- line may carry.

-- A client's running visits and a regular customer's purchases are read by the client.
CREATE INDEX IX_TIME_SPENDING_CLIENT ON TIME_SPENDING (CLIENT_ID, STATUS);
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
