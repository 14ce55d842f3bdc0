/*
 * Keeps a list of aphorisms that can be edited in a grid or loaded from a text file. A load goes
 * from btnLoadClick to LoadFile, which has ReadWisdomFile decode and sift the bytes, inserts the
 * accepted lines in a separate transaction and refreshes the list. Lines that can't be stored are
 * reported by number, and the count under the grid is then brought up to date.
 */
#include "f_wisdoms.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <optional>

#include "forms/u_gridnavigator.h"
#include "u_codepage.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_shop.h"
#include "widgets/u_messages.h"

// One shared declaration, built on the first call. The list is ordered by ID, not by text.
const TListWindowDecl& TfrmExtWisdoms::Decl() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmExtWisdoms"),
      .DocumentType = 72,
      .Title = QStringLiteral("Афоризми"),
      .DataSets = {{.Name = QStringLiteral("fdsWisdoms"),
                    .SelectSQL =
                        QStringLiteral("select ID, WISDOM_TEXT from S_WISDOMS order by ID"),
                    .InsertSQL = QStringLiteral(
                        "insert into S_WISDOMS (ID, WISDOM_TEXT) values (:ID, :WISDOM_TEXT)"),
                    .UpdateSQL = QStringLiteral(
                        "update S_WISDOMS set WISDOM_TEXT = :WISDOM_TEXT where ID = :OLD_ID"),
                    .DeleteSQL = QStringLiteral("delete from S_WISDOMS where ID = :OLD_ID"),
                    .RefreshSQL =
                        QStringLiteral("select ID, WISDOM_TEXT from S_WISDOMS where ID = :ID"),
                    .KeyField = QStringLiteral("ID"),
                    .Generator = QStringLiteral("GEN_S_WISDOMS_ID")}},
      .Grids = {{.Name = QStringLiteral("edbWisdoms"),
                 .DataSet = QStringLiteral("fdsWisdoms"),
                 .Columns = {{.Field = "WISDOM_TEXT", .Caption = "Афоризм", .Width = 500}},
                 .ReadOnly = false}}};
  return decl;
}

TfrmExtWisdoms::TfrmExtWisdoms(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsWisdoms = DeclaredDataSet(QStringLiteral("fdsWisdoms"));
  edbWisdoms = DeclaredGrid(QStringLiteral("edbWisdoms"));
  QWidget* panel = GridPanel(ContentArea(), "pnlWisdoms", edbWisdoms, &navWisdoms, "navWisdoms",
                             {TDBNavigator::nbFirst, TDBNavigator::nbLast, TDBNavigator::nbInsert,
                              TDBNavigator::nbDelete, TDBNavigator::nbPost});
  // The cast is unchecked and relies on GridPanel giving the panel a QVBoxLayout. It is needed for
  // insertWidget, which puts the load button above the rest.
  auto* v = static_cast<QVBoxLayout*>(panel->layout());
  btnLoad = ShopButton(panel, "btnLoad", QStringLiteral("Завантажити афоризми з файлу"),
                       [this] { btnLoadClick(); });
  v->insertWidget(0, btnLoad);
  lblCount = new QLabel(QStringLiteral("Кількість афоризмів"), panel);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  v->addWidget(lblCount);
  ContentArea()->layout()->addWidget(panel);
}

// The base goes first: UpdateCount leaves the label alone while the data set is inactive.
void TfrmExtWisdoms::InitializeForm() {
  TfrmParentChild::InitializeForm();
  UpdateCount();
}

void TfrmExtWisdoms::UpdateCount() {
  if (!fdsWisdoms->Active()) return;
  // Fetches the remaining rows so that RecordCount covers the whole table.
  fdsWisdoms->FetchAll();
  lblCount->setText(QStringLiteral("У базі %1 афоризмів").arg(fdsWisdoms->RecordCount()));
}

// Picks the encoding, splits into lines and sorts them into storable texts and line numbers to
// report. Numbers start at 1 and count skipped lines too, so they match what a text editor shows.
TfrmExtWisdoms::TWisdomFile TfrmExtWisdoms::ReadWisdomFile(const QByteArray& bytes) {
  std::optional<QStringConverter::Encoding> encoding;
  qsizetype bom = 0;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    encoding = QStringConverter::Utf8;
    bom = 3;
  } else if (bytes.startsWith("\xFF\xFE")) {
    encoding = QStringConverter::Utf16LE;
    bom = 2;
  } else if (bytes.startsWith("\xFE\xFF")) {
    encoding = QStringConverter::Utf16BE;
    bom = 2;
  } else {
    // A file without a mark is UTF-8 when it decodes as such (what editors here write); only
    // text that is not valid UTF-8 is read as code page 1251.
    QStringDecoder utf8(QStringConverter::Utf8);
    [[maybe_unused]] const QString text = utf8(bytes);
    if (!utf8.hasError()) encoding = QStringConverter::Utf8;
  }
  QStringList lines;
  QList<int> undecodable;  // lines of a 1251 file with a byte 1251 leaves undefined
  if (encoding) {
    QStringDecoder decode(*encoding);
    lines = QString(decode(bytes.mid(bom))).split(QLatin1Char('\n'));
  } else {
    // Splitting before decoding confines a bad byte to its own line.
    const QList<QByteArray> raw = bytes.split('\n');
    for (int i = 0; i < raw.size(); ++i) {
      try {
        lines << FromCp1251(raw[i]);
      } catch (const ECodePageError&) {
        // The empty entry holds the line's place; without it later line numbers would shift.
        lines << QString();
        undecodable << i + 1;
      }
    }
  }
  TWisdomFile file;
  for (int i = 0; i < lines.size(); ++i) {
    // Also removes the carriage return left by splitting at the line feed.
    const QString text = lines[i].trimmed();
    if (undecodable.contains(i + 1)) {
      file.Unstorable << i + 1;
      continue;
    }
    // Keeps 6 to 253 characters after trimming. Lines outside that range are dropped without a
    // report, since this test precedes the encoding check.
    if (text.size() <= 5 || text.size() >= 254) continue;
    // The database keeps code page 1251: such a line would be refused or changed there.
    if (!CanEncodeCp1251(text)) {
      file.Unstorable << i + 1;
      continue;
    }
    file.Texts << text;
  }
  return file;
}

void TfrmExtWisdoms::btnLoadClick() {
  const QString path =
      ChooseOpenFile(QStringLiteral("Завантажити афоризми з файлу"), {},
                     QStringLiteral("Текстові файли (*.txt);;Усі файли (*.*)"), this);
  if (!path.isEmpty()) LoadFile(path);
  // Runs after a cancelled or failed load too.
  UpdateCount();
}

void TfrmExtWisdoms::LoadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    ShowError(QStringLiteral("Не вдалося відкрити файл ") + path, this);
    return;
  }
  const TWisdomFile file = ReadWisdomFile(f.readAll());
  // One transaction of its own: the window's pending work is not committed with the load, and
  // a failure leaves the aphorisms as they were.
  TFbTransaction transaction(Context().Database, TFbTransactionKind::Write);
  try {
    TFbTransactionScope scope(transaction);
    TFbQuery q(Context().Database, &transaction);
    // ID is not named, so the database has to assign it.
    q.SetSQL(QStringLiteral("insert into S_WISDOMS (WISDOM_TEXT) values (:WISDOM_TEXT)"));
    for (const QString& text : file.Texts) {
      q.SetParam(QStringLiteral("WISDOM_TEXT"), text);
      q.ExecQuery();
    }
    // Reached only when each insert has succeeded; an EFbError skips it and the refresh below.
    scope.Commit();
  } catch (const EFbError& e) {
    ShowError(QStringLiteral("Афоризми не завантажено: ") + e.ForUser(), this);
    return;
  }
  // The inserts bypassed fdsWisdoms, so it has to be read again to show them.
  fdsWisdoms->FullRefresh();
  QString report = QStringLiteral("Завантажено афоризмів: %1.").arg(file.Texts.size());
  if (!file.Unstorable.isEmpty()) {
    QStringList numbers;
    for (int n : file.Unstorable) numbers << QString::number(n);
    report +=
        QStringLiteral("\nНе завантажено рядки з символами, яких не можна зберегти в базі: ") +
        numbers.join(QStringLiteral(", ")) + QStringLiteral(".");
  }
  ShowInformation(report, this);
}
