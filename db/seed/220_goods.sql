-- The long description of a goods item is the value of this predefined tag (not offered in
-- the tag editors: no group carries it); the usual units.
INSERT INTO TAG_NAMES (ID, NAME, PREDEFINED, REQUIRED, TTYPE) VALUES (-101, 'Детальний опис', 1, 0, 5);
INSERT INTO R_MEASURES (ID, NAME, SHORT_NAME, UKR_CODE, INT_CODE) VALUES (1, 'Штука', 'шт', '2009', 'H87');
INSERT INTO R_MEASURES (ID, NAME, SHORT_NAME, UKR_CODE, INT_CODE) VALUES (2, 'Кілограм', 'кг', '0301', 'KGM');
INSERT INTO R_MEASURES (ID, NAME, SHORT_NAME, UKR_CODE, INT_CODE) VALUES (3, 'Літр', 'л', '0138', 'LTR');
INSERT INTO R_MEASURES (ID, NAME, SHORT_NAME, UKR_CODE, INT_CODE) VALUES (4, 'Метр', 'м', '0101', 'MTR');
INSERT INTO R_MEASURES (ID, NAME, SHORT_NAME, UKR_CODE, INT_CODE) VALUES (5, 'Упаковка', 'уп', '2114', 'PK');
SET GENERATOR GEN_R_MEASURES_ID TO 5;
