-- Demo revision and payment: the shop's stock counted (one milk short) and checked against the
-- books, the supplier paid for the committed delivery with the payment linked to it, the
-- reasons of cash expenses, the daily cash report's query and the two journals' templates.
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE SUPPLIER INTEGER;
DECLARE DELIVERY INTEGER;
DECLARE SUMM NUMERIC(15, 2);
DECLARE REVISION INTEGER;
DECLARE PAYMENT INTEGER;
BEGIN
  REVISION = GEN_ID(GEN_INT_REVISION_ID, 1);
  INSERT INTO VW_INT_REVISION (ID, INT_CONTRAGENT, DOC_NUMBER, DOC_DATE, STORAGE, NOTE)
    VALUES (:REVISION, 1, 'І-0001', CURRENT_DATE, 1, 'Щомісячна інвентаризація');
  INSERT INTO INT_REVISIONBODY (REVISION_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, INC_PRICE, PRICE)
    SELECT :REVISION, TOVAR_ID, TOVAR_CODE, TOVAR_AMOUNT, INC_PRICE, OUT_PRICE
    FROM SELECT_RESTS_ONDATE(0, '', 1, CURRENT_DATE) WHERE TOVAR_AMOUNT > 0;
  UPDATE INT_REVISIONBODY SET AMOUNT = AMOUNT - 2 WHERE REVISION_ID = :REVISION AND AMOUNT >= 2 ROWS 1;
  EXECUTE PROCEDURE CHECK_REVISION (:REVISION);

  SELECT FIRST 1 D.EXT_CONTRAGENT, D.ID, D.PRICE FROM INC_DELIVERY D WHERE D.COMMITED = 1 ORDER BY D.ID
    INTO :SUPPLIER, :DELIVERY, :SUMM;
  IF (DELIVERY IS NOT NULL) THEN
  BEGIN
    PAYMENT = GEN_ID(GEN_M_MONEY_ID, 1);
    INSERT INTO VW_M_MONEY (ID, PAY_NUMBER, PAY_DATE, PAY_FORM, PAY_SUMM, INT_CONTRAGENT, EXT_CONTRAGENT,
                            DESTINATION, INCOMING, PAY_TYPE, STORAGE, CACHEDESK)
      VALUES (:PAYMENT, 'ПД-1', CURRENT_DATE, 2, :SUMM, 1, :SUPPLIER, 'Оплата за товар', 0, 1, 1, 1);
    INSERT INTO C_DOCUM (PARENT_ID, PARENT_TYPE, CHILD_TYPE, CHILD_ID) VALUES (:DELIVERY, 1, 8, :PAYMENT);
    UPDATE VW_M_MONEY SET COMMITED = 1 WHERE ID = :PAYMENT;
  END
END^
SET TERM ; ^

INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('TAKEMONEY_REASONS', 'Оренда');
INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('TAKEMONEY_REASONS', 'Комунальні послуги');
INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('TAKEMONEY_REASONS', 'Інкасація');

INSERT INTO S_BLOCKEXECS (ID, BLOCK_NAME, BLOCK_DESC, BLOCK_SQL, BLOCK_ACTIVE)
  VALUES (GEN_ID(GEN_S_BLOCKEXECS_ID, 1), 'CASHREPORT_MAIL', 'Денний касовий звіт поштою',
'select ''<p>Каса '' || P_CACHEDESK || '': здано '' || P_SUMM || '' грн, залишено '' || P_REST || '' грн</p>''
from S_CASH where P_DATE = :REPORT_DATE order by P_STORAGE, P_CACHEDESK', 1);

INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, DELETED, REPORT_BODY)
  VALUES (GEN_ID(GEN_S_REPORTS_ID, 1), 'Інвентаризаційний опис', 4, 0,
'<?xml version="1.0" encoding="UTF-8"?>
<Report name="Інвентаризаційний опис">
  <Page>
    <ReportTitle name="Title" height="12">
      <Text left="0" width="180" height="8">Інвентаризаційний опис № [frdMaster."DOC_NUMBER"] від [frdMaster."DOC_DATE"]</Text>
    </ReportTitle>
    <MasterData name="Lines" source="frdDetail" height="6">
      <Text left="0" width="90" height="6">[frdDetail."TOVAR_NAME"]</Text>
      <Text left="90" width="30" height="6">[frdDetail."AMOUNT"]</Text>
      <Text left="120" width="30" height="6">[frdDetail."OFFSET_AMOUNT"]</Text>
      <Text left="150" width="30" height="6">[frdDetail."OFFS_OUT_SUMM"]</Text>
    </MasterData>
  </Page>
</Report>');
INSERT INTO S_REPORTS (ID, REPORT_NAME, REPORT_DOC, DELETED, REPORT_BODY)
  VALUES (GEN_ID(GEN_S_REPORTS_ID, 1), 'Платіжне доручення', 8, 0,
'<?xml version="1.0" encoding="UTF-8"?>
<Report name="Платіжне доручення">
  <Page>
    <MasterData name="Payment" source="frdMaster" height="24">
      <Text left="0" width="180" height="8">Платіжне доручення № [frdMaster."PAY_NUMBER"] від [frdMaster."PAY_DATE"]</Text>
      <Text left="0" top="8" width="180" height="8">Одержувач: [frdMaster."EXT_NAME"], [frdMaster."EXT_BANK_NAME"]</Text>
      <Text left="0" top="16" width="180" height="8">Сума: [frdMaster."PAY_SUMM"] грн. Призначення: [frdMaster."DESTINATION"]</Text>
    </MasterData>
  </Page>
</Report>');
