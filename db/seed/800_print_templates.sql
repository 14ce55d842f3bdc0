-- Report templates the journals and the label queue print on a new database (the ids below 100
-- are the shipped ones; docs/report-templates.md describes the format).

-- Incoming deliveries (document type 1): the delivery note of the current delivery.
INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (10, 'Прихідна накладна', 1,
'<?xml version="1.0" encoding="UTF-8"?>
<Report name="Прихідна накладна">
  <Page>
    <ReportTitle height="24">
      <Text left="0" top="0" width="190" height="8" size="14" bold="true" align="center">Прихідна накладна № [frdMaster."DOC_NUMBER"]</Text>
      <Text left="0" top="8" width="190" height="6" align="center">від [DateForDocs(frdMaster."DOC_DATE")]</Text>
      <Text left="0" top="16" width="190" height="6">Постачальник: [frdMaster."ALIAS"]</Text>
    </ReportTitle>
    <MasterData name="Lines" source="frdDetail" height="6">
      <Header height="6" reprint="true">
        <Text left="0" width="10" height="6" borders="all" bold="true">№</Text>
        <Text left="10" width="80" height="6" borders="all" bold="true">Товар</Text>
        <Text left="90" width="20" height="6" borders="all" bold="true" align="right">К-сть</Text>
        <Text left="110" width="25" height="6" borders="all" bold="true" align="right">Ціна</Text>
        <Text left="135" width="25" height="6" borders="all" bold="true" align="right">Сума</Text>
        <Text left="160" width="30" height="6" borders="all" bold="true" align="right">Відп. ціна</Text>
      </Header>
      <Text left="0" width="10" height="6" borders="all" stretchToBand="true">[Lines."PAPER_POS"]</Text>
      <Text left="10" width="80" height="6" borders="all" stretch="true">[Lines."NAME"]</Text>
      <Text left="90" width="20" height="6" borders="all" stretchToBand="true" align="right" format="0.###">[Lines."AMOUNT"]</Text>
      <Text left="110" width="25" height="6" borders="all" stretchToBand="true" align="right" format="0.00##">[Lines."PRICE"]</Text>
      <Text left="135" width="25" height="6" borders="all" stretchToBand="true" align="right" format="0.00">[Lines."SUMM"]</Text>
      <Text left="160" width="30" height="6" borders="all" stretchToBand="true" align="right" format="0.00">[Lines."SELL_PRICE"]</Text>
      <Footer height="14">
        <Text left="100" width="90" height="6" bold="true" align="right">Разом: [FormatFloat(''#,##0.00'', Sum(Lines."SUMM"))] грн</Text>
        <Text left="0" top="6" width="190" height="6">[MoneyToString(Sum(Lines."SUMM"), true, false)]</Text>
      </Footer>
    </MasterData>
    <ReportSummary height="14">
      <Text left="0" top="6" width="90" height="6">Відпустив ____________________</Text>
      <Text left="100" top="6" width="90" height="6">Отримав ____________________</Text>
    </ReportSummary>
    <PageFooter height="6">
      <Text left="0" width="190" height="6" align="right">Сторінка [Page] з [TotalPages]</Text>
    </PageFooter>
  </Page>
</Report>');

-- Outgoing deliveries (2): the delivery note.
INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (11, 'Видаткова накладна', 2,
'<?xml version="1.0" encoding="UTF-8"?>
<Report name="Видаткова накладна">
  <Page>
    <ReportTitle height="24">
      <Text left="0" top="0" width="190" height="8" size="14" bold="true" align="center">Видаткова накладна № [frdMaster."DOC_NUMBER"]</Text>
      <Text left="0" top="8" width="190" height="6" align="center">від [DateForDocs(frdMaster."DOC_DATE")]</Text>
      <Text left="0" top="16" width="190" height="6">Одержувач: [frdMaster."ALIAS"]</Text>
    </ReportTitle>
    <MasterData name="Lines" source="frdDetail" height="6">
      <Header height="6" reprint="true">
        <Text left="0" width="10" height="6" borders="all" bold="true">№</Text>
        <Text left="10" width="85" height="6" borders="all" bold="true">Товар</Text>
        <Text left="95" width="30" height="6" borders="all" bold="true">Код</Text>
        <Text left="125" width="20" height="6" borders="all" bold="true" align="right">К-сть</Text>
        <Text left="145" width="20" height="6" borders="all" bold="true" align="right">Ціна</Text>
        <Text left="165" width="25" height="6" borders="all" bold="true" align="right">Сума</Text>
      </Header>
      <Text left="0" width="10" height="6" borders="all" stretchToBand="true">[Lines."PAPER_POS"]</Text>
      <Text left="10" width="85" height="6" borders="all" stretch="true">[Lines."TOVAR_NAME"]</Text>
      <Text left="95" width="30" height="6" borders="all" stretchToBand="true">[Lines."TOVAR_CODE"]</Text>
      <Text left="125" width="20" height="6" borders="all" stretchToBand="true" align="right" format="0.###">[Lines."AMOUNT"]</Text>
      <Text left="145" width="20" height="6" borders="all" stretchToBand="true" align="right" format="0.00">[Lines."SLL_PRICE"]</Text>
      <Text left="165" width="25" height="6" borders="all" stretchToBand="true" align="right" format="0.00">[Lines."SLL_SUMM"]</Text>
      <Footer height="14">
        <Text left="100" width="90" height="6" bold="true" align="right">Разом: [FormatFloat(''#,##0.00'', Sum(Lines."SLL_SUMM"))] грн</Text>
        <Text left="0" top="6" width="190" height="6">[MoneyToString(Sum(Lines."SLL_SUMM"), true, false)]</Text>
      </Footer>
    </MasterData>
    <ReportSummary height="14">
      <Text left="0" top="6" width="90" height="6">Відпустив ____________________</Text>
      <Text left="100" top="6" width="90" height="6">Отримав ____________________</Text>
    </ReportSummary>
    <PageFooter height="6">
      <Text left="0" width="190" height="6" align="right">Сторінка [Page] з [TotalPages]</Text>
    </PageFooter>
  </Page>
</Report>');

-- Bills (9).
INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (12, 'Рахунок-фактура', 9,
'<?xml version="1.0" encoding="UTF-8"?>
<Report name="Рахунок-фактура">
  <Page>
    <ReportTitle height="24">
      <Text left="0" top="0" width="190" height="8" size="14" bold="true" align="center">Рахунок-фактура № [frdMaster."DOC_NUMBER"]</Text>
      <Text left="0" top="8" width="190" height="6" align="center">від [DateForDocs(frdMaster."DOC_DATE")]</Text>
    </ReportTitle>
    <MasterData name="Lines" source="frdDetail" height="6">
      <Header height="6" reprint="true">
        <Text left="0" width="10" height="6" borders="all" bold="true">№</Text>
        <Text left="10" width="85" height="6" borders="all" bold="true">Товар</Text>
        <Text left="95" width="30" height="6" borders="all" bold="true">Код</Text>
        <Text left="125" width="20" height="6" borders="all" bold="true" align="right">К-сть</Text>
        <Text left="145" width="20" height="6" borders="all" bold="true" align="right">Ціна</Text>
        <Text left="165" width="25" height="6" borders="all" bold="true" align="right">Сума</Text>
      </Header>
      <Text left="0" width="10" height="6" borders="all" stretchToBand="true">[Lines."PAPER_POS"]</Text>
      <Text left="10" width="85" height="6" borders="all" stretch="true">[Lines."TOVAR_NAME"]</Text>
      <Text left="95" width="30" height="6" borders="all" stretchToBand="true">[Lines."TOVAR_CODE"]</Text>
      <Text left="125" width="20" height="6" borders="all" stretchToBand="true" align="right" format="0.###">[Lines."AMOUNT"]</Text>
      <Text left="145" width="20" height="6" borders="all" stretchToBand="true" align="right" format="0.00">[Lines."SLL_PRICE"]</Text>
      <Text left="165" width="25" height="6" borders="all" stretchToBand="true" align="right" format="0.00">[Lines."SLL_SUMM"]</Text>
      <Footer height="14">
        <Text left="100" width="90" height="6" bold="true" align="right">Разом: [FormatFloat(''#,##0.00'', Sum(Lines."SLL_SUMM"))] грн</Text>
        <Text left="0" top="6" width="190" height="6">[MoneyToString(Sum(Lines."SLL_SUMM"), true, false)]</Text>
      </Footer>
    </MasterData>
    <ReportSummary height="14">
      <Text left="0" top="6" width="190" height="6">Рахунок дійсний до сплати протягом трьох банківських днів.</Text>
    </ReportSummary>
    <PageFooter height="6">
      <Text left="0" width="190" height="6" align="right">Сторінка [Page] з [TotalPages]</Text>
    </PageFooter>
  </Page>
</Report>');

-- Sales receipts (3): the receipt of the current one.
INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (13, 'Товарний чек', 3,
'<?xml version="1.0" encoding="UTF-8"?>
<Report name="Товарний чек">
  <Page>
    <ReportTitle height="24">
      <Text left="0" top="0" width="190" height="8" size="14" bold="true" align="center">Товарний чек № [frdMaster."NUMBER"]</Text>
      <Text left="0" top="8" width="190" height="6" align="center">від [DateForDocs(frdMaster."DOC_DATE")]</Text>
    </ReportTitle>
    <MasterData name="Lines" source="frdDetail" height="6">
      <Header height="6" reprint="true">
        <Text left="0" width="10" height="6" borders="all" bold="true">№</Text>
        <Text left="10" width="100" height="6" borders="all" bold="true">Товар</Text>
        <Text left="110" width="25" height="6" borders="all" bold="true" align="right">К-сть</Text>
        <Text left="135" width="25" height="6" borders="all" bold="true" align="right">Ціна</Text>
        <Text left="160" width="30" height="6" borders="all" bold="true" align="right">Сума</Text>
      </Header>
      <Text left="0" width="10" height="6" borders="all" stretchToBand="true">[Lines."PAPER_POS"]</Text>
      <Text left="10" width="100" height="6" borders="all" stretch="true">[Lines."TOVAR_NAME"]</Text>
      <Text left="110" width="25" height="6" borders="all" stretchToBand="true" align="right" format="0.###">[Lines."AMOUNT"]</Text>
      <Text left="135" width="25" height="6" borders="all" stretchToBand="true" align="right" format="0.00">[Lines."SLL_PRICE"]</Text>
      <Text left="160" width="30" height="6" borders="all" stretchToBand="true" align="right" format="0.00">[Lines."SLL_SUMM"]</Text>
      <Footer height="14">
        <Text left="100" width="90" height="6" bold="true" align="right">Разом: [FormatFloat(''#,##0.00'', Sum(Lines."SLL_SUMM"))] грн</Text>
        <Text left="0" top="6" width="190" height="6">[MoneyToString(Sum(Lines."SLL_SUMM"), true, false)]</Text>
      </Footer>
    </MasterData>
    <ReportSummary height="14">
      <Text left="0" top="6" width="190" height="6">Продавець ____________________   Дякуємо за покупку!</Text>
    </ReportSummary>
    <PageFooter height="6">
      <Text left="0" width="190" height="6" align="right">Сторінка [Page] з [TotalPages]</Text>
    </PageFooter>
  </Page>
</Report>');

-- The label queue (5): labels 38 x 21.2 mm, five a row.
INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (14, 'Етикетки зі штрих-кодом', 5,
'<?xml version="1.0" encoding="UTF-8"?>
<Report name="Етикетки зі штрих-кодом">
  <Page left="5" top="10" right="5" bottom="10">
    <MasterData source="frdDetail" height="21.2" columns="5" columnWidth="38" columnGap="2">
      <Text left="1" top="0.5" width="36" height="6" size="7" wordWrap="true">[frdDetail."TOVAR_NAME"]</Text>
      <Barcode type="code128" left="2" top="6.5" width="34" height="14">[frdDetail."TOVAR_CODE"]</Barcode>
    </MasterData>
  </Page>
</Report>');

-- The label queue (5): price tags, three a row.
INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (15, 'Цінники', 5,
'<?xml version="1.0" encoding="UTF-8"?>
<Report name="Цінники">
  <Page left="5" top="10" right="5" bottom="10">
    <MasterData source="frdFiltered" height="40" columns="3" columnWidth="64" columnGap="2">
      <Rect left="0" top="0" width="64" height="38"/>
      <Text left="2" top="2" width="60" height="12" size="10" bold="true" wordWrap="true">[frdFiltered."TOVAR_NAME"]</Text>
      <Text left="2" top="16" width="60" height="12" size="20" bold="true" align="right">[FormatFloat(''0.00'', frdFiltered."TOVAR_PRICE")] грн</Text>
      <Text left="2" top="30" width="60" height="6" size="7">Код [frdFiltered."TOVAR_CODE"]   [DateForDocs(Date)]</Text>
    </MasterData>
  </Page>
</Report>');
