-- The row the journals' counterparty lists show first and that stands for all counterparties;
-- no document is ever booked on it (the journals put the system counterparty in its place).
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (-1, 'Всі контрагенти', ' Всі', 0, 0);
