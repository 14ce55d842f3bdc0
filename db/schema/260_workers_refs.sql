-- Who may change workers. The attachment's worker is the one its last successful login named
-- (USER_SESSION KORVENA_USER_ID, set by LOGIN_USER_BY_CREDS and GET_WORKER_SESSION); an
-- attachment without a login (administration scripts) is not checked. The rules match the
-- workers window's (WorkerChangeRefusal):
--   levels 1 seller, 2 operator, 5 analyst: no adding, editing or deleting of workers;
--   6 manager: adds operators only, never sets a rights level, never touches the rows of
--     administrators (3) and developers (4), changes the login or password of no one else;
--   3 administrator, 4 developer: everything.
-- Only the columns of the workers reference count as a change: a worker's own mail settings
-- are kept by the mail dialog at every level.
SET TERM ^ ;
CREATE TRIGGER R_WORKERS_BIUD_RIGHTS FOR R_WORKERS BEFORE INSERT OR UPDATE OR DELETE POSITION 10 AS
DECLARE ACTOR INTEGER;
DECLARE ACTOR_RIGHTS INTEGER;
DECLARE CRLF VARCHAR(2);
BEGIN
  ACTOR = RDB$GET_CONTEXT('USER_SESSION', 'KORVENA_USER_ID');
  IF (ACTOR IS NULL) THEN EXIT;
  IF (UPDATING) THEN
    IF (NEW.NAME IS NOT DISTINCT FROM OLD.NAME AND NEW.SURNAME IS NOT DISTINCT FROM OLD.SURNAME
        AND NEW.PARENT IS NOT DISTINCT FROM OLD.PARENT AND NEW.OFFNAME IS NOT DISTINCT FROM OLD.OFFNAME
        AND NEW.POST IS NOT DISTINCT FROM OLD.POST AND NEW.BIRTHDAY IS NOT DISTINCT FROM OLD.BIRTHDAY
        AND NEW.WORK_FROM IS NOT DISTINCT FROM OLD.WORK_FROM AND NEW.WORK_TO IS NOT DISTINCT FROM OLD.WORK_TO
        AND NEW.ADDRESS IS NOT DISTINCT FROM OLD.ADDRESS AND NEW.PHONE IS NOT DISTINCT FROM OLD.PHONE
        AND NEW.RIGHTS IS NOT DISTINCT FROM OLD.RIGHTS AND NEW.LOGIN IS NOT DISTINCT FROM OLD.LOGIN
        AND NEW.PASS_SALT IS NOT DISTINCT FROM OLD.PASS_SALT AND NEW.PASS_HASH IS NOT DISTINCT FROM OLD.PASS_HASH
        AND NEW.CARD_NO IS NOT DISTINCT FROM OLD.CARD_NO AND NEW.TTYPE IS NOT DISTINCT FROM OLD.TTYPE
        AND NEW.ID = OLD.ID) THEN
      EXIT;
  CRLF = ASCII_CHAR(13) || ASCII_CHAR(10);
  ACTOR_RIGHTS = NULL;
  SELECT RIGHTS FROM R_WORKERS WHERE ID = :ACTOR INTO ACTOR_RIGHTS;
  IF (ACTOR_RIGHTS IN (3, 4)) THEN EXIT;
  IF (INSERTING) THEN
  BEGIN
    IF (ACTOR_RIGHTS IS DISTINCT FROM 6) THEN
      EXCEPTION E_USER 'ERROR_WORKER_ADD' || CRLF || 'Ви не можете додавати користувачів';
    IF (NEW.RIGHTS IN (3, 4)) THEN
      EXCEPTION E_USER 'ERROR_WORKER_RIGHTS' || CRLF || 'Ви не можете піднімати рівень прав доступу вище власного.';
    IF (NEW.RIGHTS IS DISTINCT FROM 2) THEN
      EXCEPTION E_USER 'ERROR_WORKER_RIGHTS' || CRLF || 'Ви не можете змінювати рівень прав доступу.';
    EXIT;
  END
  IF (ACTOR_RIGHTS IS DISTINCT FROM 6) THEN
    EXCEPTION E_USER 'ERROR_WORKER_EDIT' || CRLF || 'Ви не можете редагувати користувачів';
  IF (OLD.RIGHTS IN (3, 4)) THEN
    EXCEPTION E_USER 'ERROR_WORKER_SUPERIOR' || CRLF ||
      'Ви не можете змінювати чи видаляти адміністраторів і розробників.';
  IF (DELETING) THEN EXIT;
  IF (NEW.RIGHTS IS DISTINCT FROM OLD.RIGHTS) THEN
  BEGIN
    IF (NEW.RIGHTS IN (3, 4)) THEN
      EXCEPTION E_USER 'ERROR_WORKER_RIGHTS' || CRLF || 'Ви не можете піднімати рівень прав доступу вище власного.';
    EXCEPTION E_USER 'ERROR_WORKER_RIGHTS' || CRLF || 'Ви не можете змінювати рівень прав доступу.';
  END
  IF (OLD.ID <> ACTOR AND (NEW.LOGIN IS DISTINCT FROM OLD.LOGIN OR NEW.PASS_HASH IS DISTINCT FROM OLD.PASS_HASH
                           OR NEW.PASS_SALT IS DISTINCT FROM OLD.PASS_SALT)) THEN
    EXCEPTION E_USER 'ERROR_WORKER_LOGIN' || CRLF || 'Ви не можете змінювати логін і пароль інших користувачів.';
END^
SET TERM ; ^
