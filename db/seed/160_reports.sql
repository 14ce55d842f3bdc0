-- Report templates of what subsystem 1 prints (docs/report-templates.md describes the format).
-- The ids below 100 are the shipped templates; GEN_S_REPORTS_ID starts after them.

-- Seed helpers that compose the shipped templates from their shared bands, so that each
-- template states only its own parts. 800_print_templates.sql uses them too and drops them.
CREATE DOMAIN D_SEED_XML AS VARCHAR(4000) CHARACTER SET UTF8;

SET TERM ^ ;
-- One line of the text at an indent.
CREATE FUNCTION SEED_RPT_LINE (INDENT INTEGER, BODY D_SEED_XML) RETURNS D_SEED_XML AS
BEGIN
  RETURN LPAD('', INDENT) || BODY || ASCII_CHAR(10);
END^

-- An element with its lines (already indented) inside.
CREATE FUNCTION SEED_RPT_BAND (INDENT INTEGER, TAG VARCHAR(32), ATTRS D_SEED_XML, CONTENT D_SEED_XML)
  RETURNS D_SEED_XML AS
BEGIN
  RETURN SEED_RPT_LINE(INDENT, '<' || TAG || ATTRS || '>') || CONTENT || SEED_RPT_LINE(INDENT, '</' || TAG || '>');
END^

-- A whole template: one page of the bands given.
CREATE FUNCTION SEED_RPT_REPORT (NAME VARCHAR(256) CHARACTER SET UTF8, PAGE_ATTRS D_SEED_XML, BANDS D_SEED_XML)
  RETURNS D_SEED_XML AS
BEGIN
  RETURN SEED_RPT_LINE(0, '<?xml version="1.0" encoding="UTF-8"?>') ||
    SEED_RPT_LINE(0, '<Report name="' || NAME || '">') ||
    SEED_RPT_BAND(2, 'Page', PAGE_ATTRS, BANDS) || '</Report>';
END^

-- A page title's first line.
CREATE FUNCTION SEED_RPT_TITLE_TEXT (WIDTH INTEGER, CAPTION D_SEED_XML) RETURNS D_SEED_XML AS
BEGIN
  RETURN SEED_RPT_LINE(6, '<Text left="0" top="0" width="' || WIDTH ||
    '" height="8" size="14" bold="true" align="center">' || CAPTION || '</Text>');
END^

-- "Page N of M" at the right of a portrait page.
CREATE FUNCTION SEED_RPT_PAGE_NUMBERS RETURNS D_SEED_XML AS
BEGIN
  RETURN SEED_RPT_BAND(4, 'PageFooter', ' height="6"',
    SEED_RPT_LINE(6, '<Text left="0" width="190" height="6" align="right">Сторінка [Page] з [TotalPages]</Text>'));
END^

-- A table of rows: the header (reprinted on every page), the cells and the footer band.
CREATE FUNCTION SEED_RPT_TABLE (NAME VARCHAR(32), SOURCE VARCHAR(32), HEADS D_SEED_XML, CELLS D_SEED_XML,
                                FOOTER D_SEED_XML) RETURNS D_SEED_XML AS
BEGIN
  RETURN SEED_RPT_BAND(4, 'MasterData', ' name="' || NAME || '" source="' || SOURCE || '" height="6"',
    SEED_RPT_BAND(6, 'Header', ' height="6" reprint="true"', HEADS) || CELLS || FOOTER);
END^

-- Adds a column to a table's header and cells: its caption, its cell's text, a number format
-- (a formatted column is right-aligned) and whether the cell stretches with its text (else
-- with the band).
CREATE PROCEDURE SEED_RPT_COLUMN (HEADS D_SEED_XML, CELLS D_SEED_XML, LEFT_MM INTEGER, WIDTH_MM INTEGER,
                                  CAPTION D_SEED_XML, CELL D_SEED_XML, FORMAT VARCHAR(32), STRETCH SMALLINT)
  RETURNS (NEW_HEADS D_SEED_XML, NEW_CELLS D_SEED_XML) AS
DECLARE BOX D_SEED_XML;
DECLARE ALIGN D_SEED_XML = '';
DECLARE FIT D_SEED_XML = ' stretchToBand="true"';
BEGIN
  BOX = '<Text left="' || LEFT_MM || '" width="' || WIDTH_MM || '" height="6" borders="all"';
  IF (FORMAT IS NOT NULL) THEN ALIGN = ' align="right"';
  IF (STRETCH = 1) THEN FIT = ' stretch="true"';
  NEW_HEADS = HEADS || SEED_RPT_LINE(8, BOX || ' bold="true"' || ALIGN || '>' || CAPTION || '</Text>');
  NEW_CELLS = CELLS || SEED_RPT_LINE(6, BOX || FIT || ALIGN ||
    IIF(FORMAT IS NULL, '', ' format="' || FORMAT || '"') || '>' || CELL || '</Text>');
END^

-- Counterparties (document type 7): the rows the list window shows, filtered or all.
-- Workers (document type 13): the list, and the card of the current worker with the code the
-- login dialog accepts: the database tag, "13" and the card number.
EXECUTE BLOCK AS
DECLARE H D_SEED_XML = '';
DECLARE C D_SEED_XML = '';
BEGIN
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 0, 12, '№', '[Line]', NULL, 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 12, 90, 'Назва', '[frdFiltered."NAME"]', NULL, 1) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 102, 60, 'Скорочена назва', '[frdFiltered."ALIAS"]', NULL, 0)
    RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 162, 40, 'Телефон', '[frdFiltered."PHONE"]', NULL, 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 202, 45, 'Пошта', '[frdFiltered."EMAIL"]', NULL, 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 247, 30, 'ЄДРПОУ', '[frdFiltered."EDRPOU"]', NULL, 0) RETURNING_VALUES :H, :C;
  INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (1, 'Список контрагентів', 7,
    SEED_RPT_REPORT('Список контрагентів', ' orientation="landscape"',
      SEED_RPT_BAND(4, 'ReportTitle', ' height="10"', SEED_RPT_TITLE_TEXT(277, 'Контрагенти')) ||
      SEED_RPT_TABLE('Rows', 'frdFiltered', :H, :C, SEED_RPT_BAND(6, 'Footer', ' height="8"',
        SEED_RPT_LINE(8, '<Text left="0" top="2" width="277" height="6" bold="true">Усього: [Count(frdFiltered)]</Text>'))) ||
      SEED_RPT_BAND(4, 'PageFooter', ' height="6"',
        SEED_RPT_LINE(6, '<Text left="0" width="200" height="6">[DateForDocs(Date)]</Text>') ||
        SEED_RPT_LINE(6, '<Text left="200" width="77" height="6" align="right">Сторінка [Page] з [TotalPages]</Text>'))));

  H = '';
  C = '';
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 0, 12, '№', '[Line]', NULL, 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 12, 88, 'Ім''я', '[frdFiltered."FNAME"]', NULL, 1) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 100, 55, 'Посада', '[frdFiltered."POST"]', NULL, 0) RETURNING_VALUES :H, :C;
  EXECUTE PROCEDURE SEED_RPT_COLUMN (:H, :C, 155, 35, 'Телефон', '[frdFiltered."PHONE"]', NULL, 0) RETURNING_VALUES :H, :C;
  INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (2, 'Список працівників', 13,
    SEED_RPT_REPORT('Список працівників', '',
      SEED_RPT_BAND(4, 'ReportTitle', ' height="10"', SEED_RPT_TITLE_TEXT(190, 'Працівники')) ||
      SEED_RPT_TABLE('Rows', 'frdFiltered', :H, :C, SEED_RPT_BAND(6, 'Footer', ' height="8"',
        SEED_RPT_LINE(8, '<Text left="0" top="2" width="190" height="6" bold="true">Усього: [Count(frdFiltered)]</Text>'))) ||
      SEED_RPT_PAGE_NUMBERS()));

  INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (3, 'Картка працівника', 13,
    SEED_RPT_REPORT('Картка працівника', ' width="86" height="54" left="4" top="4" right="4" bottom="4"',
'    <MasterData name="Worker" source="frdMaster" height="46">
      <Rect left="0" top="0" width="78" height="46" lineWidth="0.3"/>
      <Text left="2" top="2" width="74" height="7" size="12" bold="true" align="center">[frdMaster."FNAME"]</Text>
      <Text left="2" top="9" width="74" height="5" size="9" align="center">[frdMaster."POST"]</Text>
      <Barcode type="code128" left="4" top="16" width="70" height="26" showText="true">[GetDB8 + ''13'' + frdMaster."CARD_NO"]</Barcode>
    </MasterData>
'));
END^
SET TERM ; ^

SET GENERATOR GEN_S_REPORTS_ID TO 100;
