-- Report templates the journals and the label queue print on a new database (the ids below 100
-- are the shipped ones; docs/report-templates.md describes the format). They are composed by the
-- seed helpers of 160_reports.sql, dropped at the end.

SET TERM ^ ;
-- A document's title: its name and number, its date and, when given, its counterparty.
CREATE FUNCTION SEED_RPT_DOC_TITLE (CAPTION D_SEED_XML, NUMBER_FIELD VARCHAR(32), PARTY VARCHAR(64) CHARACTER SET UTF8)
  RETURNS D_SEED_XML AS
BEGIN
  RETURN SEED_RPT_BAND(4, 'ReportTitle', ' height="24"',
    SEED_RPT_TITLE_TEXT(190, CAPTION || ' № [frdMaster."' || NUMBER_FIELD || '"]') ||
    SEED_RPT_LINE(6, '<Text left="0" top="8" width="190" height="6" align="center">від [DateForDocs(frdMaster."DOC_DATE")]</Text>') ||
    IIF(PARTY IS NULL, '',
      SEED_RPT_LINE(6, '<Text left="0" top="16" width="190" height="6">' || PARTY || ': [frdMaster."ALIAS"]</Text>')));
END^

-- A document's lines with their total, in figures and in words, under them.
CREATE FUNCTION SEED_RPT_DOC_LINES (HEADS D_SEED_XML, CELLS D_SEED_XML, SUM_FIELD VARCHAR(32)) RETURNS D_SEED_XML AS
BEGIN
  RETURN SEED_RPT_TABLE('Lines', 'frdDetail', HEADS, CELLS, SEED_RPT_BAND(6, 'Footer', ' height="14"',
    SEED_RPT_LINE(8, '<Text left="100" width="90" height="6" bold="true" align="right">Разом: [FormatFloat(''#,##0.00'', Sum(Lines."' ||
      SUM_FIELD || '"))] грн</Text>') ||
    SEED_RPT_LINE(8, '<Text left="0" top="6" width="190" height="6">[MoneyToString(Sum(Lines."' || SUM_FIELD ||
      '"), true, false)]</Text>')));
END^

-- The last band of a document and its page numbers.
CREATE FUNCTION SEED_RPT_DOC_END (SUMMARY D_SEED_XML) RETURNS D_SEED_XML AS
BEGIN
  RETURN SEED_RPT_BAND(4, 'ReportSummary', ' height="14"', SUMMARY) || SEED_RPT_PAGE_NUMBERS();
END^

-- The columns of a check's lines (number, name, amount, price, sum) across the page; the lines
-- source is "Lines", its price SLL_PRICE.
CREATE PROCEDURE SEED_RPT_SALE_COLUMNS (NUMBER_CELL D_SEED_XML, NAME_CAPTION D_SEED_XML,
                                        AMOUNT_CELL D_SEED_XML, SUM_CELL D_SEED_XML)
  RETURNS (HEADS D_SEED_XML, CELLS D_SEED_XML) AS
BEGIN
  HEADS = '';
  CELLS = '';
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:HEADS, :CELLS, 0, 10, '№', :NUMBER_CELL, NULL, 0) RETURNING_VALUES :HEADS, :CELLS;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:HEADS, :CELLS, 10, 100, :NAME_CAPTION, '[Lines."TOVAR_NAME"]', NULL, 1)
    RETURNING_VALUES :HEADS, :CELLS;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:HEADS, :CELLS, 110, 25, 'К-сть', :AMOUNT_CELL, '0.###', 0) RETURNING_VALUES :HEADS, :CELLS;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:HEADS, :CELLS, 135, 25, 'Ціна', '[Lines."SLL_PRICE"]', '0.00', 0)
    RETURNING_VALUES :HEADS, :CELLS;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:HEADS, :CELLS, 160, 30, 'Сума', :SUM_CELL, '0.00', 0) RETURNING_VALUES :HEADS, :CELLS;
END^

EXECUTE BLOCK AS
DECLARE H D_SEED_XML = '';
DECLARE C D_SEED_XML = '';
DECLARE SIGNATURES D_SEED_XML;
DECLARE SALE_LINES D_SEED_XML;
BEGIN
  SIGNATURES = SEED_RPT_LINE(6, '<Text left="0" top="6" width="90" height="6">Відпустив ____________________</Text>') ||
    SEED_RPT_LINE(6, '<Text left="100" top="6" width="90" height="6">Отримав ____________________</Text>');

  -- Incoming deliveries (document type 1): the delivery note of the current delivery.
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 0, 10, '№', '[Lines."PAPER_POS"]', NULL, 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 10, 80, 'Товар', '[Lines."NAME"]', NULL, 1) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 90, 20, 'К-сть', '[Lines."AMOUNT"]', '0.###', 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 110, 25, 'Ціна', '[Lines."PRICE"]', '0.00##', 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 135, 25, 'Сума', '[Lines."SUMM"]', '0.00', 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 160, 30, 'Відп. ціна', '[Lines."SELL_PRICE"]', '0.00', 0) RETURNING_VALUES :H, :C;
  INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (10, 'Прихідна накладна', 1,
    SEED_RPT_REPORT('Прихідна накладна', '', SEED_RPT_DOC_TITLE('Прихідна накладна', 'DOC_NUMBER', 'Постачальник') ||
      SEED_RPT_DOC_LINES(:H, :C, 'SUMM') || SEED_RPT_DOC_END(:SIGNATURES)));

  -- Outgoing deliveries (2) and bills (9) list the same lines.
  H = '';
  C = '';
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 0, 10, '№', '[Lines."PAPER_POS"]', NULL, 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 10, 85, 'Товар', '[Lines."TOVAR_NAME"]', NULL, 1) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 95, 30, 'Код', '[Lines."TOVAR_CODE"]', NULL, 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 125, 20, 'К-сть', '[Lines."AMOUNT"]', '0.###', 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 145, 20, 'Ціна', '[Lines."SLL_PRICE"]', '0.00', 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 165, 25, 'Сума', '[Lines."SLL_SUMM"]', '0.00', 0) RETURNING_VALUES :H, :C;
  SALE_LINES = SEED_RPT_DOC_LINES(:H, :C, 'SLL_SUMM');
  INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (11, 'Видаткова накладна', 2,
    SEED_RPT_REPORT('Видаткова накладна', '', SEED_RPT_DOC_TITLE('Видаткова накладна', 'DOC_NUMBER', 'Одержувач') ||
      :SALE_LINES || SEED_RPT_DOC_END(:SIGNATURES)));
  INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (12, 'Рахунок-фактура', 9,
    SEED_RPT_REPORT('Рахунок-фактура', '', SEED_RPT_DOC_TITLE('Рахунок-фактура', 'DOC_NUMBER', NULL) || :SALE_LINES ||
      SEED_RPT_DOC_END(SEED_RPT_LINE(6,
        '<Text left="0" top="6" width="190" height="6">Рахунок дійсний до сплати протягом трьох банківських днів.</Text>'))));

  -- Sales receipts (3): the receipt of the current one.
  EXECUTE PROCEDURE SEED_RPT_SALE_COLUMNS ('[Lines."PAPER_POS"]', 'Товар', '[Lines."AMOUNT"]', '[Lines."SLL_SUMM"]')
    RETURNING_VALUES :H, :C;
  INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (13, 'Товарний чек', 3,
    SEED_RPT_REPORT('Товарний чек', '', SEED_RPT_DOC_TITLE('Товарний чек', 'NUMBER', NULL) ||
      SEED_RPT_DOC_LINES(:H, :C, 'SLL_SUMM') || SEED_RPT_DOC_END(SEED_RPT_LINE(6,
        '<Text left="0" top="6" width="190" height="6">Продавець ____________________   Дякуємо за покупку!</Text>'))));

  -- The label queue (5): labels 38 x 21.2 mm, five a row.
  INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (14, 'Етикетки зі штрих-кодом', 5,
    SEED_RPT_REPORT('Етикетки зі штрих-кодом', ' left="5" top="10" right="5" bottom="10"',
'    <MasterData source="frdDetail" height="21.2" columns="5" columnWidth="38" columnGap="2">
      <Text left="1" top="0.5" width="36" height="6" size="7" wordWrap="true">[frdDetail."TOVAR_NAME"]</Text>
      <Barcode type="code128" left="2" top="6.5" width="34" height="14">[frdDetail."TOVAR_CODE"]</Barcode>
    </MasterData>
'));

  -- The label queue (5): price tags, three a row.
  INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (15, 'Цінники', 5,
    SEED_RPT_REPORT('Цінники', ' left="5" top="10" right="5" bottom="10"',
'    <MasterData source="frdFiltered" height="40" columns="3" columnWidth="64" columnGap="2">
      <Rect left="0" top="0" width="64" height="38"/>
      <Text left="2" top="2" width="60" height="12" size="10" bold="true" wordWrap="true">[frdFiltered."TOVAR_NAME"]</Text>
      <Text left="2" top="16" width="60" height="12" size="20" bold="true" align="right">[FormatFloat(''0.00'', frdFiltered."TOVAR_PRICE")] грн</Text>
      <Text left="2" top="30" width="60" height="6" size="7">Код [frdFiltered."TOVAR_CODE"]   [DateForDocs(Date)]</Text>
    </MasterData>
'));

  -- Cafe orders (46): the check of the current order, its lines grouped by the part each guest
  -- pays, with the sum of each part and of the whole order.
  EXECUTE PROCEDURE SEED_RPT_SALE_COLUMNS ('[Line]', 'Страва', '[Lines."TOVAR_AMOUNT"]',
    '[Lines."TOVAR_AMOUNT" * Lines."SLL_PRICE"]') RETURNING_VALUES :H, :C;
  INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (16, 'Розділений чек', 46,
    SEED_RPT_REPORT('Розділений чек', '',
      SEED_RPT_BAND(4, 'ReportTitle', ' height="24"',
        SEED_RPT_TITLE_TEXT(190, 'Чек-замовлення № [frdMaster."ORDER_NUMBER"]') ||
        SEED_RPT_LINE(6, '<Text left="0" top="8" width="190" height="6" align="center">[frdMaster."TABLE_NAME"], офіціант [frdMaster."WAITER_NAME"]</Text>') ||
        SEED_RPT_LINE(6, '<Text left="0" top="16" width="190" height="6" align="center">[DateForDocs(Date)]</Text>')) ||
      SEED_RPT_BAND(4, 'MasterData', ' name="Lines" source="frdFiltered" height="6"', :C ||
        SEED_RPT_BAND(6, 'Group', ' condition=''Lines."PART_ID"''',
          SEED_RPT_BAND(8, 'Header', ' height="14"',
            SEED_RPT_LINE(10, '<Text left="0" top="2" width="190" height="6" bold="true">Частина [Lines."PART_ID"]</Text>') ||
            REPLACE(:H, '<Text left=', '<Text top="8" left=')) ||
          SEED_RPT_BAND(8, 'Footer', ' height="8"',
            SEED_RPT_LINE(10, '<Text left="100" width="90" height="6" bold="true" align="right">До сплати за частину: [FormatFloat(''#,##0.00'', Sum(Lines."TOVAR_AMOUNT" * Lines."SLL_PRICE"))] грн</Text>'))) ||
        SEED_RPT_BAND(6, 'Footer', ' height="8"',
          SEED_RPT_LINE(8, '<Text left="100" top="2" width="90" height="6" bold="true" align="right">Разом: [FormatFloat(''#,##0.00'', Sum(Lines."TOVAR_AMOUNT" * Lines."SLL_PRICE"))] грн</Text>'))) ||
      SEED_RPT_PAGE_NUMBERS()));
END^

-- The seed helpers are not part of the schema.
DROP PROCEDURE SEED_RPT_SALE_COLUMNS^
DROP FUNCTION SEED_RPT_DOC_END^
DROP FUNCTION SEED_RPT_DOC_LINES^
DROP FUNCTION SEED_RPT_DOC_TITLE^
DROP PROCEDURE SEED_RPT_COLUMN^
DROP FUNCTION SEED_RPT_TABLE^
DROP FUNCTION SEED_RPT_PAGE_NUMBERS^
DROP FUNCTION SEED_RPT_TITLE_TEXT^
DROP FUNCTION SEED_RPT_REPORT^
DROP FUNCTION SEED_RPT_BAND^
DROP FUNCTION SEED_RPT_LINE^
SET TERM ; ^
DROP DOMAIN D_SEED_XML;
