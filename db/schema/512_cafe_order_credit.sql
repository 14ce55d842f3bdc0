-- A cafe order handed to its client on credit: the bar converts the order (type 39 in its
-- conversion call) into goods credit (type 19), found by CONVERT_DOCUMENT through the name
-- CONVERT_DOC_39_TO_19. Each live line becomes one S_TOVARCREDYT row of the order's client at
-- the line's prices (the selling price after discounts is what the client owes), noted with
-- the order's number so that the goods credit window marks an order's rows together.
--
-- The order then leaves the cafe's money: it is marked credited and deleted, so it is never
-- paid, converted or counted in the day's takings again (the client pays when the credit is
-- repaid), while its lines and history stay. A credited order keeps its state, deletion, client
-- and mark for good.

SET TERM ^ ;

CREATE TRIGGER CBR_ORDER_HEAD_BU_CREDITED FOR CBR_ORDER_HEAD BEFORE UPDATE POSITION 10 AS
BEGIN
  IF (COALESCE(OLD.ORDER_CREDITED, 0) = 1 AND
      (NEW.ORDER_STATE IS DISTINCT FROM OLD.ORDER_STATE OR NEW.DELETED IS DISTINCT FROM OLD.DELETED
       OR NEW.CLIENT_ID IS DISTINCT FROM OLD.CLIENT_ID OR NEW.ORDER_CREDITED IS DISTINCT FROM OLD.ORDER_CREDITED)) THEN
    EXCEPTION E_USER 'ERROR_ORDER_CREDITED' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Замовлення занесено в товарний кредит: змінювати його не можна.';
END^

-- OUT_ID: goods credit has no open documents to add to, so only a new credit (0) is made.
-- OUT_NOTE replaces the note of the rows. DOC_NEWID is the client, as the goods credit window
-- is opened at a counterparty.
CREATE PROCEDURE CONVERT_DOC_39_TO_19 (DOC_ID INTEGER, USER_ID INTEGER, OUT_ID INTEGER, OUT_NOTE VARCHAR(1024))
  RETURNS (DOC_NEWID INTEGER) AS
DECLARE CRLF VARCHAR(2);
DECLARE ST SMALLINT;
DECLARE DELETED SMALLINT;
DECLARE CREDITED SMALLINT;
DECLARE CLIENT INTEGER;
DECLARE CACHEDESK INTEGER;
DECLARE NUMBER VARCHAR(32);
DECLARE DEPOSIT NUMERIC(15, 2);
DECLARE STORAGE INTEGER;
DECLARE NOTE VARCHAR(256);
BEGIN
  CRLF = ASCII_CHAR(13) || ASCII_CHAR(10);
  IF (OUT_ID IS NOT NULL AND OUT_ID <> 0) THEN
    EXCEPTION E_USER 'ERROR_CONVERT_NO_TARGET' || CRLF ||
      'Замовлення заноситься лише в новий товарний кредит.';
  -- The header is locked before it is judged: a terminal paying, changing or converting the
  -- order meanwhile fails instead of acting on what this conversion has taken.
  ST = NULL;
  BEGIN
    SELECT ORDER_STATE, DELETED, COALESCE(ORDER_CREDITED, 0), CLIENT_ID, CACHEDESK_ID, ORDER_NUMBER,
           COALESCE(ORDER_DEPOSIT, 0)
      FROM CBR_ORDER_HEAD WHERE ID = :DOC_ID
      WITH LOCK
      INTO :ST, :DELETED, :CREDITED, :CLIENT, :CACHEDESK, :NUMBER, :DEPOSIT;
    WHEN GDSCODE lock_conflict, GDSCODE update_conflict, GDSCODE deadlock DO
      EXCEPTION E_USER 'ERROR_ORDER_BUSY' || CRLF ||
        'Замовлення саме змінюють на іншому терміналі: спробуйте ще раз.';
  END
  IF (ST IS NULL) THEN
    EXCEPTION E_USER 'ERROR_CONVERT_NO_SOURCE' || CRLF || 'Замовлення, яке потрібно перетворити, не знайдено.';
  IF (CREDITED = 1) THEN
    EXCEPTION E_USER 'ERROR_ORDER_CREDITED' || CRLF || 'Замовлення вже занесено в товарний кредит.';
  IF (DELETED = 1) THEN
    EXCEPTION E_USER 'ERROR_ORDER_DELETED' || CRLF || 'Замовлення видалене: занести його в товарний кредит не можна.';
  IF (ST = 5) THEN
    EXCEPTION E_USER 'ERROR_ORDER_PAYED' || CRLF || 'Замовлення оплачене: занести його в товарний кредит не можна.';
  -- The deposit is the client's money in the till: it is settled by paying the order.
  IF (DEPOSIT <> 0) THEN
    EXCEPTION E_USER 'ERROR_ORDER_DEPOSIT' || CRLF ||
      'На замовлення внесено завдаток: закрийте його оплатою, а не товарним кредитом.';
  IF (NOT EXISTS (SELECT 1 FROM CBR_ORDER_BODY WHERE HEAD_ID = :DOC_ID AND DELETED = 0)) THEN
    EXCEPTION E_USER 'ERROR_ORDER_EMPTY' || CRLF || 'У замовленні немає страв: заносити в товарний кредит нічого.';
  IF (CLIENT IS NULL) THEN
    EXCEPTION E_USER 'ERROR_ORDER_NO_CLIENT' || CRLF ||
      'Для замовлення не вибрано клієнта: товарний кредит записується на клієнта.';
  IF (NOT EXISTS (SELECT 1 FROM R_CONTRAGENTS WHERE ID = :CLIENT AND COALESCE(DELETED, 0) = 0)) THEN
    EXCEPTION E_USER 'ERROR_ORDER_NO_CLIENT' || CRLF ||
      'Клієнта замовлення не знайдено: товарний кредит записати нема на кого.';
  -- The goods leave the cafe's storage: the storage of the cafe the order's cash desk serves.
  STORAGE = NULL;
  SELECT FIRST 1 C.PLACE_STORAGE FROM CBR_PLACES P JOIN CBR_PLACES C ON C.ID = P.PLACE_PARENT AND C.PLACE_TYPE = 1
    WHERE P.ID = :CACHEDESK AND C.PLACE_STORAGE > 0 INTO :STORAGE;
  IF (STORAGE IS NULL) THEN
    SELECT FIRST 1 PLACE_STORAGE FROM CBR_PLACES WHERE ID = :CACHEDESK AND PLACE_STORAGE > 0 INTO :STORAGE;
  NOTE = SUBSTRING(COALESCE(NULLIF(TRIM(OUT_NOTE), ''), 'Замовлення № ' || NUMBER) FROM 1 FOR 256);
  INSERT INTO S_TOVARCREDYT (CAGENT_ID, TOVAR_ID, TOVAR_CODE, TOVAR_INC, TOVAR_OUT, TOVAR_SLL, TOVAR_AMOUNT, NOTE,
                             OPERATOR, MOVEOUT, STORAGE)
    SELECT :CLIENT, TOVAR_ID, TOVAR_CODE, INC_PRICE, OUT_PRICE, SLL_PRICE, TOVAR_AMOUNT, :NOTE, :USER_ID, 0, :STORAGE
    FROM CBR_ORDER_BODY WHERE HEAD_ID = :DOC_ID AND DELETED = 0 ORDER BY PAPER_POS, ID;
  UPDATE CBR_ORDER_HEAD SET ORDER_CREDITED = 1, DELETED = 1 WHERE ID = :DOC_ID;
  DOC_NEWID = CLIENT;
END^

SET TERM ; ^
