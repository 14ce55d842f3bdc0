-- The money currency every payment row falls back to, and the two internal currencies of the
-- cash desk's accounts: bonus accounts and gift certificates.
UPDATE OR INSERT INTO R_CURRENCIES (ID, NAME, INTERNAL) VALUES (1, 'Гривня', 0) MATCHING (ID);
UPDATE OR INSERT INTO R_CURRENCIES (ID, NAME, INTERNAL) VALUES (101, 'Бонус', 1) MATCHING (ID);
UPDATE OR INSERT INTO R_CURRENCIES (ID, NAME, INTERNAL) VALUES (102, 'Сертифікат', 1) MATCHING (ID);
