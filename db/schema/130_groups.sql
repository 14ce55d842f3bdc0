-- Moving and deleting goods groups. The cycle refusal lives in R_GROUPS_BU_CYCLE.
SET TERM ^ ;

-- Moves a group under another; refuses a move into the group itself or a descendant.
CREATE PROCEDURE MOVE_GROUP (GROUP_ID INTEGER, NEW_PARENT INTEGER) AS
BEGIN
  IF (GROUP_ID IS NULL OR GROUP_ID = 0) THEN
    EXCEPTION E_USER REFUSAL_TEXT('ERROR_GROUP_ROOT.MOVE');
  IF (NOT EXISTS (SELECT 1 FROM R_GROUPS WHERE ID = :NEW_PARENT AND COALESCE(DELETED, 0) = 0)
      AND COALESCE(NEW_PARENT, 0) <> 0) THEN
    EXCEPTION E_USER REFUSAL_TEXT('ERROR_GROUP_PARENT');
  UPDATE R_GROUPS SET PARENT = COALESCE(:NEW_PARENT, 0) WHERE ID = :GROUP_ID;
END^

-- A group is marked deleted only when nothing live hangs under it, so no branch is orphaned.
CREATE TRIGGER R_GROUPS_BU_DELETE FOR R_GROUPS BEFORE UPDATE OR DELETE AS
BEGIN
  IF (DELETING OR (COALESCE(NEW.DELETED, 0) <> 0 AND COALESCE(OLD.DELETED, 0) = 0)) THEN
  BEGIN
    IF (OLD.ID = 0) THEN
      EXCEPTION E_USER 'ERROR_GROUP_ROOT' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
        'Кореневу групу видалити не можна.';
    IF (EXISTS (SELECT 1 FROM R_GROUPS WHERE PARENT = OLD.ID AND ID <> OLD.ID
                AND COALESCE(DELETED, 0) = 0)) THEN
      EXCEPTION E_USER 'ERROR_GROUP_HAS_CHILDREN' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
        'Групу не можна видалити: у ній є підгрупи.';
    -- Live goods of the group are checked by R_GROUPS_BU_GOODS (db/schema/150_goods.sql).
  END
END^
SET TERM ; ^
