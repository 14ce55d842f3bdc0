-- Report templates of what subsystem 1 prints (docs/report-templates.md describes the format).
-- The ids below 100 are the shipped templates; GEN_S_REPORTS_ID starts after them.

-- Counterparties (document type 7): the rows the list window shows, filtered or all.
INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (1, 'Список контрагентів', 7,
'<?xml version="1.0" encoding="UTF-8"?>
<Report name="Список контрагентів">
  <Page orientation="landscape">
    <ReportTitle height="10">
      <Text left="0" top="0" width="277" height="8" size="14" bold="true" align="center">Контрагенти</Text>
    </ReportTitle>
    <MasterData name="Rows" source="frdFiltered" height="6">
      <Header height="6" reprint="true">
        <Text left="0" width="12" height="6" borders="all" bold="true">№</Text>
        <Text left="12" width="90" height="6" borders="all" bold="true">Назва</Text>
        <Text left="102" width="60" height="6" borders="all" bold="true">Скорочена назва</Text>
        <Text left="162" width="40" height="6" borders="all" bold="true">Телефон</Text>
        <Text left="202" width="45" height="6" borders="all" bold="true">Пошта</Text>
        <Text left="247" width="30" height="6" borders="all" bold="true">ЄДРПОУ</Text>
      </Header>
      <Text left="0" width="12" height="6" borders="all" stretchToBand="true">[Line]</Text>
      <Text left="12" width="90" height="6" borders="all" stretch="true">[frdFiltered."NAME"]</Text>
      <Text left="102" width="60" height="6" borders="all" stretchToBand="true">[frdFiltered."ALIAS"]</Text>
      <Text left="162" width="40" height="6" borders="all" stretchToBand="true">[frdFiltered."PHONE"]</Text>
      <Text left="202" width="45" height="6" borders="all" stretchToBand="true">[frdFiltered."EMAIL"]</Text>
      <Text left="247" width="30" height="6" borders="all" stretchToBand="true">[frdFiltered."EDRPOU"]</Text>
      <Footer height="8">
        <Text left="0" top="2" width="277" height="6" bold="true">Усього: [Count(frdFiltered)]</Text>
      </Footer>
    </MasterData>
    <PageFooter height="6">
      <Text left="0" width="200" height="6">[DateForDocs(Date)]</Text>
      <Text left="200" width="77" height="6" align="right">Сторінка [Page] з [TotalPages]</Text>
    </PageFooter>
  </Page>
</Report>');

-- Workers (document type 13): the list, and the card of the current worker with the code the
-- login dialog accepts: the database tag, "13" and the card number.
INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (2, 'Список працівників', 13,
'<?xml version="1.0" encoding="UTF-8"?>
<Report name="Список працівників">
  <Page>
    <ReportTitle height="10">
      <Text left="0" top="0" width="190" height="8" size="14" bold="true" align="center">Працівники</Text>
    </ReportTitle>
    <MasterData name="Rows" source="frdFiltered" height="6">
      <Header height="6" reprint="true">
        <Text left="0" width="12" height="6" borders="all" bold="true">№</Text>
        <Text left="12" width="88" height="6" borders="all" bold="true">Ім''я</Text>
        <Text left="100" width="55" height="6" borders="all" bold="true">Посада</Text>
        <Text left="155" width="35" height="6" borders="all" bold="true">Телефон</Text>
      </Header>
      <Text left="0" width="12" height="6" borders="all" stretchToBand="true">[Line]</Text>
      <Text left="12" width="88" height="6" borders="all" stretch="true">[frdFiltered."FNAME"]</Text>
      <Text left="100" width="55" height="6" borders="all" stretchToBand="true">[frdFiltered."POST"]</Text>
      <Text left="155" width="35" height="6" borders="all" stretchToBand="true">[frdFiltered."PHONE"]</Text>
      <Footer height="8">
        <Text left="0" top="2" width="190" height="6" bold="true">Усього: [Count(frdFiltered)]</Text>
      </Footer>
    </MasterData>
    <PageFooter height="6">
      <Text left="0" width="190" height="6" align="right">Сторінка [Page] з [TotalPages]</Text>
    </PageFooter>
  </Page>
</Report>');

INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (3, 'Картка працівника', 13,
'<?xml version="1.0" encoding="UTF-8"?>
<Report name="Картка працівника">
  <Page width="86" height="54" left="4" top="4" right="4" bottom="4">
    <MasterData name="Worker" source="frdMaster" height="46">
      <Rect left="0" top="0" width="78" height="46" lineWidth="0.3"/>
      <Text left="2" top="2" width="74" height="7" size="12" bold="true" align="center">[frdMaster."FNAME"]</Text>
      <Text left="2" top="9" width="74" height="5" size="9" align="center">[frdMaster."POST"]</Text>
      <Barcode type="code128" left="4" top="16" width="70" height="26" showText="true">[GetDB8 + ''13'' + frdMaster."CARD_NO"]</Barcode>
    </MasterData>
  </Page>
</Report>');

SET GENERATOR GEN_S_REPORTS_ID TO 100;
