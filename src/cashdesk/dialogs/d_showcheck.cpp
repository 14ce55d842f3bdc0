/*
 * Displays the lines of one receipt under a header that tells whether it is fiscal. SetCheckID
 * does the reading: it reopens the line dataset, restores the grid's layout and builds the header
 * from a second query. FormShow handles only size and place, so the receipt has to be set
 * separately by the caller. The return button changes no data; it just closes the dialog with its
 * own modal result, and the caller acts on that.
 */
#include "d_showcheck.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"

TdlgShowCheck::TdlgShowCheck(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgShowCheck"));
  setWindowTitle(QStringLiteral("Перегляд чеку"));
  pnlHeaderinfo = new QLabel(ClientArea());
  pnlHeaderinfo->setObjectName(QStringLiteral("pnlHeaderinfo"));
  fdsLines = new TFbDataSet(Context().Database, this);
  fdsLines->setObjectName(QStringLiteral("fdsLines"));
  // No insert, update or delete statements: the viewer cannot change the receipt.
  fdsLines->SetSelectSQL(
      QStringLiteral("select ID, CHECK_ID, PAPER_POS, TOVAR_CODE, TOVAR_NAME, TOVAR_SECNAME, "
                     "OUT_PRICE, SLL_PRICE, AMOUNT, OUT_SUMM, "
                     "SLL_SUMM, RDC_SUMM, PERCREDUCE, SER_NUMB, WARRANTY_MONTHS, PTYPE, NOTE, "
                     "DELETED from VW_OUT_CHECKBODY "
                     "where CHECK_ID = :CHECK_ID and DELETED = 0 order by PAPER_POS, ID"));
  fdsLines->SetKeyField(QStringLiteral("ID"));
  edbLines = new TDBGrid(ClientArea());
  edbLines->setObjectName(QStringLiteral("edbLines"));
  edbLines->SetModel(new TFbDataSetModel(fdsLines, this));
  const struct {
    const char* Field;
    const char* Title;
    int Width;
  } columns[] = {{"PAPER_POS", "No п/п", 50},
                 {"TOVAR_CODE", "Код товару", 110},
                 {"TOVAR_NAME", "Назва товару", 250},
                 {"TOVAR_SECNAME", "Додаткова назва", 150},
                 {"OUT_PRICE", "Ціна", 80},
                 {"SLL_PRICE", "Ціна зі знижкою", 80},
                 {"AMOUNT", "Кількість", 70},
                 {"OUT_SUMM", "Сума", 90},
                 {"SLL_SUMM", "Сума зі знижкою", 90},
                 {"RDC_SUMM", "Знижка", 80},
                 {"PERCREDUCE", "% знижки", 60},
                 {"SER_NUMB", "Серійний номер", 120},
                 {"WARRANTY_MONTHS", "Гарантія, міс.", 70},
                 {"PTYPE", "Тип", 40},
                 {"NOTE", "Примітка", 150}};
  for (const auto& c : columns)
    edbLines->AddColumn(QLatin1String(c.Field), QString::fromUtf8(c.Title), c.Width);
  edbLines->SetReadOnly(true);
  btnReturn = new QPushButton(QStringLiteral("Сформувати повернення"), ClientArea());
  btnReturn->setObjectName(QStringLiteral("btnReturn"));
  // mrReturn differs from mrOk, so a caller can tell a request for a return from a plain close.
  connect(btnReturn, &QPushButton::clicked, this, [this] { SetModalResult(mrReturn); });
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlHeaderinfo);
  layout->addWidget(edbLines, 1);
  layout->addWidget(btnReturn, 0, Qt::AlignLeft);
}

// Can be called again for another receipt: the dataset is closed first, and the header is rebuilt
// from scratch.
void TdlgShowCheck::SetCheckID(int id) {
  FCheckID = id;
  if (fdsLines->Active()) fdsLines->Close();
  fdsLines->SetParam(QStringLiteral("CHECK_ID"), id);
  fdsLines->Open();
  ReloadFormSettings();
  TfrmParentMain* main = RequireHost().MainForm();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(
      QStringLiteral("select ORDERTAXNUM, NUMBER, EXT_CALIAS from VW_OUT_CHECK where ID = :ID"));
  q.SetParam(QStringLiteral("ID"), id);
  q.ExecQuery();
  QString header;
  // An id that matches no receipt leaves the header empty, which also wipes the header of the
  // receipt shown before.
  if (!q.Eof()) {
    const QString number = q.FieldByName(QStringLiteral("NUMBER")).AsString();
    // Fiscal or not is decided by ORDERTAXNUM being null. For NUMBER 15, null gives "Нефіскальний
    // чек №15", while a tax number of 777 gives "Фіскальний чек 777 №15".
    header = q.FieldByName(QStringLiteral("ORDERTAXNUM")).IsNull()
                 ? QStringLiteral("Нефіскальний чек №") + number
                 : QStringLiteral("Фіскальний чек ") +
                       q.FieldByName(QStringLiteral("ORDERTAXNUM")).AsString() +
                       QStringLiteral(" №") + number;
    // A receipt without a named client gets no dangling "Клієнт".
    const QString client = q.FieldByName(QStringLiteral("EXT_CALIAS")).AsString().trimmed();
    if (!client.isEmpty()) header += QStringLiteral(". Клієнт ") + client;
  }
  q.Close();
  pnlHeaderinfo->setText(header);
}

// Sets a default size of 80% of the primary screen, 1536 x 864 on one of 1920 x 1080, and does so
// before the base class runs, so that a stored layout applied there has the last word. Only then
// is the final place checked.
void TdlgShowCheck::FormShow() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    resize(qRound(area.width() * 0.8), qRound(area.height() * 0.8));
  }
  TfrmParentDlg::FormShow();
  // A place that would put part of it beyond the screen's edges gives way to the centre.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Here the available area is used, without taskbars and the like, whereas the default size
    // above is taken from the whole screen.
    const QRect area = screen->availableGeometry();
    // frameGeometry() includes the title bar and borders, and move() places that same outer frame,
    // so the two agree. A window larger than the area is still centred and hangs over equally on
    // opposite sides.
    QRect frame = frameGeometry();
    if (!area.contains(frame)) {
      frame.moveCenter(area.center());
      move(frame.topLeft());
    }
  }
}

TdlgShowCheck* dlgShowCheck(const TWindowContext& context) {
  return SingleDialog<TdlgShowCheck>(context);
}
