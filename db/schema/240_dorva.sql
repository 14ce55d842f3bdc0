-- The back office's main window.

-- SELECT_REPORTLIST(null) lists every live template with its document type (D_ID), for the
-- composite report; a document type lists that type's templates as before.
SET TERM ^ ;
ALTER PROCEDURE SELECT_REPORTLIST (ID INTEGER)
RETURNS (R_ID INTEGER, R_NAME VARCHAR(256), D_ID INTEGER) AS
BEGIN
  FOR SELECT ID, REPORT_NAME, REPORT_DOC FROM S_REPORTS
      WHERE (:ID IS NULL OR REPORT_DOC = :ID) AND COALESCE(DELETED, 0) = 0
      ORDER BY REPORT_DOC, REPORT_NAME, ID
      INTO :R_ID, :R_NAME, :D_ID
  DO SUSPEND;
END^
SET TERM ; ^
