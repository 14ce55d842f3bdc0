/*
 * Lists the unregistered fiscal documents of one shift and passes the user's retry and delete
 * requests to callbacks. OpenQueue binds the shift and the register to the query of TPRROService,
 * and the grid shows its rows through a dataset model. The dialog itself changes no document:
 * OnRetry and OnDiscard do the work, and either may be unset. After a delete request the list is
 * read again from the database.
 */
#include "d_fiscalqueue.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_prro.h"
#include "widgets/u_messages.h"

TdlgFiscalQueue::TdlgFiscalQueue(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgFiscalQueue"));
  setWindowTitle(QStringLiteral("Черга фіскалізації"));
  fdsFiscalQueue = new TFbDataSet(Context().Database, this);
  fdsFiscalQueue->setObjectName(QStringLiteral("fdsFiscalQueue"));
  fdsFiscalQueue->SetSelectSQL(QString::fromUtf8(TPRROService::FiscalQueueSQL));
  fdsFiscalQueue->SetKeyField(QStringLiteral("ID"));
  edbFiscalQueue = new TDBGrid(ClientArea());
  edbFiscalQueue->setObjectName(QStringLiteral("edbFiscalQueue"));
  edbFiscalQueue->SetModel(new TFbDataSetModel(fdsFiscalQueue, this));
  // The field names must match the columns of TPRROService::FiscalQueueSQL. The titles are UTF-8
  // bytes, hence fromUtf8 for them and Latin-1 for the names.
  const struct {
    const char* Field;
    const char* Title;
    int Width;
  } columns[] = {{"ID", "Ідентифікатор", 80},
                 {"DOC_TYPE", "Код типу", 60},
                 {"DOC_SUBTYPE", "Код підтипу", 60},
                 {"DOC_NAME", "Тип документа", 180},
                 {"LOCALNUM", "Локальний No", 80},
                 {"ORDERTAXNUM", "Фіскальний номер", 120},
                 {"LAST_ATTEMPT_AT", "Остання спроба", 130},
                 {"LAST_ERROR_KIND", "Тип помилки", 70},
                 {"LAST_ERROR_MSG", "Опис помилки", 300},
                 {"NUMBER", "No чека", 70},
                 {"DOC_TIME", "Час чека", 60},
                 {"SLL_SUMM", "Сума чека", 90}};
  for (const auto& c : columns)
    edbFiscalQueue->AddColumn(QLatin1String(c.Field), QString::fromUtf8(c.Title), c.Width);
  // Looks the column up by its field name, so it has to come after the loop that adds the columns.
  edbFiscalQueue->Column(QStringLiteral("DOC_TIME"))->DisplayFormat = QStringLiteral("hh:nn");
  edbFiscalQueue->SetReadOnly(true);
  btnDelPos = new QPushButton(QStringLiteral("Видалити"), ClientArea());
  btnDelPos->setObjectName(QStringLiteral("btnDelPos"));
  btnDelPos->setToolTip(QStringLiteral("Видалити документ з черги"));
  btnRetry = new QPushButton(QStringLiteral("Повторити"), ClientArea());
  btnRetry->setObjectName(QStringLiteral("btnRetry"));
  btnRetry->setToolTip(QStringLiteral("Повторити спробу фіскалізації документів у черзі"));
  connect(btnDelPos, &QPushButton::clicked, this, &TdlgFiscalQueue::btnDelPosClick);
  connect(btnRetry, &QPushButton::clicked, this, &TdlgFiscalQueue::btnRetryClick);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDelPos);
  buttons->addWidget(btnRetry);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(buttons);
  layout->addWidget(edbFiscalQueue, 1);
  resize(900, 400);
}

// May be called again for another shift: an open list is closed first, so the new parameters take
// effect at the next Open. P1 is the shift and P2 the register, in the order FiscalQueueSQL
// expects.
void TdlgFiscalQueue::OpenQueue(int shiftId, int rroId) {
  if (fdsFiscalQueue->Active()) fdsFiscalQueue->Close();
  fdsFiscalQueue->SetParam(QStringLiteral("P1"), shiftId);
  fdsFiscalQueue->SetParam(QStringLiteral("P2"), rroId);
  fdsFiscalQueue->Open();
}

void TdlgFiscalQueue::CloseQueue() {
  if (fdsFiscalQueue->Active()) fdsFiscalQueue->Close();
}

void TdlgFiscalQueue::btnRetryClick() {
  TfrmParentMain* main = RequireHost().MainForm();
  // OnRetry returns nothing, so the message can only say that the retry has begun. The rows keep
  // their old error text until the list is next read.
  if (OnRetry) {
    OnRetry();
    main->DrawStatusMessage(
        QStringLiteral("ПРРО: повторну спробу фіскалізації розпочато — зачекайте кілька секунд"));
  } else {
    main->DrawStatusMessage(QStringLiteral("ПРРО: джерело черги недоступне для повторної спроби"));
  }
}

void TdlgFiscalQueue::btnDelPosClick() {
  if (!fdsFiscalQueue->Active() || fdsFiscalQueue->RecNo() < 0) return;
  // Both values are taken before the question is asked, so the document named in it is the one
  // passed to OnDiscard even if the current row changes meanwhile.
  const int localNum = fdsFiscalQueue->FieldValue(QStringLiteral("LOCALNUM")).toInt();
  const int docId = fdsFiscalQueue->FieldValue(QStringLiteral("ID")).toInt();
  if (!AskYesNo(QStringLiteral("Видалити з черги фіскалізації документ №%1?").arg(localNum) +
                    QLatin1Char('\n') +
                    QStringLiteral("Цю дію можна виконувати лише якщо ви впевнені, що документ не "
                                   "потрапив на сервер ПДА."),
                this, true))
    return;
  if (OnDiscard) OnDiscard(docId, localNum);
  // The list is read again whatever OnDiscard answered. A success also renumbers the documents
  // behind the deleted one, and a refusal may mean that the document has been registered in the
  // meantime.
  fdsFiscalQueue->FullRefresh();
}

TdlgFiscalQueue* dlgFiscalQueue(const TWindowContext& context) {
  return SingleDialog<TdlgFiscalQueue>(context);
}
