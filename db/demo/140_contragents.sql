INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, ADRESS, PHONE, EMAIL, IPN, EDRPOU, CTYPE, DELETED)
VALUES (1, 'ТОВ "Корвена Демо"', 'Корвена Демо', 'м. Київ, вул. Зразкова, 1', '+380440000000',
        'office@example.com', '1234567890', '12345678', 1, 0);
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (2, 'Постачальник', 'Постачальник', 0, 0);
SET GENERATOR GEN_R_CONTRAGENTS_ID TO 2;
