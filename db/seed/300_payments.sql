-- Payment forms of receipts and money rows.
INSERT INTO R_PAYMENTS (ID, NAME) VALUES (1, 'Готівка');
INSERT INTO R_PAYMENTS (ID, NAME) VALUES (2, 'Безготівковий розрахунок');
INSERT INTO R_PAYMENTS (ID, NAME) VALUES (3, 'Платіжна картка');
INSERT INTO R_PAYMENTS (ID, NAME) VALUES (5, 'Змішана оплата');
INSERT INTO R_PAYMENTS (ID, NAME) VALUES (6, 'Подарунковий сертифікат');
INSERT INTO R_PAYMENTS (ID, NAME) VALUES (7, 'Бонусний рахунок');
