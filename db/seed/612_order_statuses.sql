-- The statuses of online orders and shipments.
INSERT INTO R_ORDER_STATUS (ID, NAME) VALUES (1, 'Нове');
INSERT INTO R_ORDER_STATUS (ID, NAME) VALUES (2, 'В обробці');
INSERT INTO R_ORDER_STATUS (ID, NAME) VALUES (3, 'Відправлено');
INSERT INTO R_ORDER_STATUS (ID, NAME) VALUES (4, 'Доставлено');
INSERT INTO R_ORDER_STATUS (ID, NAME) VALUES (5, 'Скасовано');
