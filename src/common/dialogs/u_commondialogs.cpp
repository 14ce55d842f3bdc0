#include "u_commondialogs.h"

#include "d_addgroup.h"
#include "d_dochistory.h"
#include "d_seltag.h"
#include "u_shareddialogs.h"

void RegisterCommonDialogs() {
  SharedDialogs().DocumentHistory = [](int documentType, qint64 documentId) {
    ShowDocumentHistory(documentType, documentId);
  };
  TdlgAddGroup::SelectTag = [](QWidget*) { return SelectTagModal(); };
}
