-- Storages with their details and workplaces, and the chart of accounts as a tree.

SET TERM ^ ;
-- An account's parent is 0 (a synthetic account) or a live account that is not the account
-- itself nor one of its sub-accounts: the tree never holds a cycle.
CREATE TRIGGER R_ACCOUNTS_BIU_PARENT FOR R_ACCOUNTS BEFORE INSERT OR UPDATE POSITION 10 AS
DECLARE P INTEGER;
DECLARE STEPS INTEGER = 0;
BEGIN
  IF (NEW.PARENT_ID IS NULL) THEN NEW.PARENT_ID = 0;
  IF (UPDATING AND NEW.PARENT_ID IS NOT DISTINCT FROM OLD.PARENT_ID) THEN EXIT;
  IF (NEW.PARENT_ID = 0) THEN EXIT;
  IF (NOT EXISTS (SELECT 1 FROM R_ACCOUNTS WHERE ID = NEW.PARENT_ID AND COALESCE(DELETED, 0) = 0)) THEN
    EXCEPTION E_USER 'ERROR_ACCOUNT_PARENT' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
      'Рахунку-предка не існує.';
  P = NEW.PARENT_ID;
  WHILE (P IS NOT NULL AND P <> 0 AND STEPS < 1000) DO
  BEGIN
    IF (P = NEW.ID) THEN
      EXCEPTION E_USER 'ERROR_ACCOUNT_CYCLE' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
        'Рахунок не може бути субрахунком самого себе або свого субрахунку.';
    SELECT PARENT_ID FROM R_ACCOUNTS WHERE ID = :P INTO :P;
    STEPS = STEPS + 1;
  END
END^

-- A deleted account takes its sub-accounts with it, so none is left under a hidden parent.
CREATE TRIGGER R_ACCOUNTS_AU_DELETED FOR R_ACCOUNTS AFTER UPDATE AS
BEGIN
  IF (COALESCE(NEW.DELETED, 0) = 1 AND COALESCE(OLD.DELETED, 0) = 0) THEN
    UPDATE R_ACCOUNTS SET DELETED = 1 WHERE PARENT_ID = NEW.ID AND COALESCE(DELETED, 0) = 0;
END^

SET TERM ; ^

