-- The root of the goods catalogue: every group hangs below it.
INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (0, 0, 'Усі групи', 0);
