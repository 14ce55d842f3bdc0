-- A few goods groups under the root of the catalogue.
INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (1, 0, 'Продукти');
INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (2, 1, 'Молочні продукти');
INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (3, 1, 'Бакалія');
INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (4, 0, 'Напої');
INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (5, 0, 'Господарські товари');
SET GENERATOR GEN_R_GROUPS_ID TO 5;
