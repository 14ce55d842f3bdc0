-- Domains shared by every area.
CREATE DOMAIN D_ID AS INTEGER;
CREATE DOMAIN D_BOOL AS SMALLINT DEFAULT 0 CHECK (VALUE IS NULL OR VALUE IN (0, 1));
CREATE DOMAIN D_NAME AS VARCHAR(256);
CREATE DOMAIN D_MONEY AS NUMERIC(15, 2);
CREATE DOMAIN D_AMOUNT AS NUMERIC(15, 4);
CREATE DOMAIN D_TEXT AS BLOB SUB_TYPE 1;
-- Bodies kept compressed by the client's bzip2 filter.
CREATE DOMAIN D_PACKED AS BLOB SUB_TYPE -15;

CREATE EXCEPTION E_USER 'ERROR_';

-- Each refusal text the database raises in more than one place (a trigger that the rights file
-- makes for many tables among them), written once: the two lines the programs read ("KEY",
-- CR LF, the text for the user). A name is that key, with a suffix after a
-- dot where one key carries several texts.
SET TERM ^ ;
CREATE FUNCTION REFUSAL_TEXT (NAME VARCHAR(63) CHARACTER SET ASCII) RETURNS VARCHAR(1021) CHARACTER SET UTF8
DETERMINISTIC AS
DECLARE TEXT VARCHAR(1000) CHARACTER SET UTF8;
BEGIN
  TEXT = CASE NAME
    WHEN 'ERROR_AMOUNT' THEN 'Кількість має бути більшою за нуль.'
    WHEN 'ERROR_BAD_COURSE' THEN 'Курс валюти має бути більшим за нуль.'
    WHEN 'ERROR_BLOCK_RIGHTS' THEN 'Змінювати блоки конфігурації може лише адміністратор.'
    WHEN 'ERROR_BOOKING_RIGHTS.GOODS' THEN 'Рух товару змінюється лише проведенням документів.'
    WHEN 'ERROR_BOOKING_RIGHTS.MONEY' THEN 'Розрахунки змінюються лише проведенням документів.'
    WHEN 'ERROR_CLOSED_CHECK.CHANGE' THEN 'Закритий чек змінювати не можна.'
    WHEN 'ERROR_CLOSED_CHECK.DELETE' THEN 'Закритий чек видаляти не можна.'
    WHEN 'ERROR_COMMITTED_RIGHTS' THEN 'Проведений документ може змінювати лише працівник з правами вищими за менеджера.'
    WHEN 'ERROR_CREDIT_EMPTY' THEN 'У документі немає товарів: заносити в товарний кредит нічого.'
    WHEN 'ERROR_CREDIT_RETURN' THEN 'Повернення не заноситься в товарний кредит.'
    WHEN 'ERROR_CONVERT_NO_SOURCE' THEN 'Документ, який потрібно перетворити, не знайдено.'
    WHEN 'ERROR_CONVERT_NO_TARGET' THEN 'Документ, до якого потрібно додати рядки, не знайдено.'
    WHEN 'ERROR_DOC_COMMITED.DELETE' THEN 'Проведений документ не можна видалити: спочатку відкотіть його.'
    WHEN 'ERROR_DOC_COMMITED.LINES' THEN 'Документ проведено: змінювати його рядки не можна.'
    WHEN 'ERROR_DOC_COMMITED.NEW' THEN 'Новий документ не може бути одразу проведеним.'
    WHEN 'ERROR_DOC_COMMITED.PAYMENT' THEN 'Не можна редагувати проведений документ'
    WHEN 'ERROR_DOC_DELETED' THEN 'Видалений документ провести неможливо.'
    WHEN 'ERROR_DOC_NOT_FOUND.LINE' THEN 'Документ не знайдено: рядок не збережено.'
    WHEN 'ERROR_DOC_NO_STORAGE' THEN 'У документі не вказано склад: провести його неможливо.'
    WHEN 'ERROR_FISCAL_DISCARD' THEN 'Видалити документ з черги фіскалізації може лише адміністратор.'
    WHEN 'ERROR_GROUP_PARENT' THEN 'Батьківської групи не існує.'
    WHEN 'ERROR_GROUP_ROOT.MOVE' THEN 'Кореневу групу перемістити не можна.'
    WHEN 'ERROR_HISTORY_RIGHTS' THEN 'Історію змін не можна змінювати чи видаляти.'
    WHEN 'ERROR_NO_LOGIN' THEN 'Змінювати ці дані може лише працівник, що увійшов до програми.'
    WHEN 'ERROR_ORDER_CAGENT' THEN 'Оберіть постачальника, для якого потрібно сформувати замовлення.'
    WHEN 'ERROR_ORDER_CLOSED' THEN 'Замовлення оплачене або видалене: змінювати його страви не можна.'
    WHEN 'ERROR_ORDER_NOT_FOUND' THEN 'Замовлення не знайдено.'
    WHEN 'ERROR_PRODUCE_COMMITED' THEN 'Проведений виробничий лист змінювати не можна: спочатку відкотіть його.'
    WHEN 'ERROR_READONLY' THEN 'Аналітик може лише переглядати дані.'
    WHEN 'ERROR_RECEIPT_CYCLE' THEN 'Рецепт не може містити сам себе, ні прямо, ні через інші рецепти.'
    WHEN 'ERROR_TOVAR_NOT_FOUND' THEN 'Товар не знайдено.'
    WHEN 'ERROR_TOVAR_NOT_FOUND.CODE' THEN 'Товар з таким кодом не знайдено.'
    WHEN 'ERROR_WORKER_RIGHTS.ABOVE_OWN' THEN 'Ви не можете піднімати рівень прав доступу вище власного.'
    WHEN 'ERROR_WORKER_RIGHTS.CHANGE' THEN 'Ви не можете змінювати рівень прав доступу.'
  END;
  RETURN IIF(POSITION('.' IN NAME) > 0, LEFT(NAME, POSITION('.' IN NAME) - 1), NAME) ||
    ASCII_CHAR(13) || ASCII_CHAR(10) || TEXT;
END^
SET TERM ; ^
