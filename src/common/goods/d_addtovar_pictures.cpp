// The goods card's pictures: the thumbnails, reading a file (turned by its EXIF orientation),
// the clipboard and the watched folder, the web search for pictures, deleting and making main.
#include "goods/d_addtovar.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "goods/u_goodsui.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_osfolders.h"
#include "u_osshell.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Keeps the pictures of a saved goods item as JPEG rows in CR_TOVAR_IMAGES and shows them as a
// column of thumbnails beside one large view. A file, the clipboard and the watched folder all end
// in StorePicture, which inserts the row, reloads the list and selects the newcomer. lbxImages and
// FPictureIDs run in parallel (row n of the list is id n), and LoadPictures refills both after a
// change of the table. BuildPicturesTab has to run first, since it creates the list, the label and
// the folder watch.
constexpr int kThumb = 120;

// Flattened onto white (no alpha in JPEG) and encoded with quality 80.
QByteArray Jpeg(const QImage& image) {
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  // The temporary painter dies at the end of this statement, so painting on flat is finished
  // before save() reads it.
  QPainter(&flat).drawImage(0, 0, image);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  flat.save(&buffer, "JPEG", 80);
  return jpeg;
}

}  // namespace

// Creates the widgets first, then the folder watch, and connects the signals last. With that order
// a tab change cannot reach tshPictureEnter or tshPictureExit while FPictureWatch is still null.
void TdlgAddTovar::BuildPicturesTab() {
  auto* pictures = new QWidget(pgcMain);
  auto* pl = new QHBoxLayout(pictures);
  auto* side = new QVBoxLayout;
  lbxImages = new QListWidget(pictures);
  lbxImages->setObjectName(QStringLiteral("lbxImages"));
  lbxImages->setIconSize(QSize(kThumb - 8, kThumb - 8));
  lbxImages->setFixedWidth(kThumb + 24);
  // In the side column in the order the user needs them: load, paste, search, delete, main.
  static const TCommand<TdlgAddTovar> kCommands[] = {
      {.Name = "btnLoadPict",
       .Caption = "Файл…",
       .Hint = "Завантажити малюнок з файлу",
       .Click = &TdlgAddTovar::btnLoadPictClick,
       .Button = &TdlgAddTovar::btnLoadPict},
      {.Name = "btnPaste",
       .Caption = "Вставити",
       .Hint = "Вставити малюнок з буферу обміну",
       .Click = &TdlgAddTovar::btnPasteCommand,
       .Button = &TdlgAddTovar::btnPaste},
      {.Name = "btnSearchGoogle",
       .Caption = "Пошук…",
       .Hint = "Шукати малюнок в Google",
       .Click = &TdlgAddTovar::btnSearchGoogleClick,
       .Button = &TdlgAddTovar::btnSearchGoogle},
      {.Name = "btnDelPict",
       .Caption = "Видалити",
       .Hint = "Видалити це зображення",
       .Click = &TdlgAddTovar::btnDelPictClick,
       .Button = &TdlgAddTovar::btnDelPict},
      {.Name = "btnMainPict",
       .Caption = "Головне",
       .Hint = "Зробити головним зображенням",
       .Click = &TdlgAddTovar::btnMainPictClick,
       .Button = &TdlgAddTovar::btnMainPict},
  };
  side->addWidget(lbxImages, 1);
  // The table names btnPasteCommand and not btnPasteClick because its Click pointers are to
  // methods returning void, while btnPasteClick returns bool.
  AddCommandButtons<TdlgAddTovar>(this, pictures, side, kCommands);
  dbiPhoto = new QLabel(pictures);
  dbiPhoto->setObjectName(QStringLiteral("dbiPhoto"));
  dbiPhoto->setAlignment(Qt::AlignCenter);
  dbiPhoto->setMinimumSize(240, 240);
  pl->addLayout(side);
  pl->addWidget(dbiPhoto, 1);
  dbiPhoto->setWordWrap(true);
  pgcMain->addTab(pictures, QStringLiteral("Зображення"));
  tshPicture = pictures;
  // The first function tells whether a picture is wanted. It reads the fields at the time of the
  // call, so it follows the card when the dialog is reused, and it turns false once a stored
  // picture has put an id into FPictureIDs.
  FPictureWatch = new TPictureFolderWatch(
      this, [this] { return !FIsNew && FTovarID > 0 && FPictureIDs.isEmpty(); },
      [this](const QFileInfo& file) { return TakeWatchedPicture(file); });
  tmrSearchPic = FPictureWatch->Timer();

  connect(lbxImages, &QListWidget::currentRowChanged, this, [this](int) { ShowSelectedPicture(); });
  // A tab can become current while the dialog is still hidden. isVisible() keeps the watch off
  // then, and FormShow starts it later.
  connect(pgcMain, &QTabWidget::currentChanged, this, [this](int) {
    if (pgcMain->currentWidget() == tshPicture && isVisible())
      tshPictureEnter();
    else
      tshPictureExit();
  });
}

// The id alone proves nothing: a new card already holds one while its row is not stored yet, so
// FIsNew is tested too. A picture written then would point to a goods item the database does not
// have.
bool TdlgAddTovar::CardIsSaved() {
  if (FTovarID > 0 && !FIsNew) return true;
  ShowInformation(QStringLiteral("Спершу збережіть товар."), this);
  return false;
}

QImage TdlgAddTovar::ReadOrientedPicture(const QString& fileName, QString* error) {
  QImageReader reader(fileName);
  // The turn is applied by hand below, so the reader must not apply it as well: a photo marked for
  // 90° would end up turned by 180°.
  reader.setAutoTransform(false);
  const QImageIOHandler::Transformations t = reader.transformation();
  QImage image = reader.read();
  if (image.isNull()) {
    if (error) *error = reader.errorString();
    return {};
  }
  // Only the three turns; mirrored orientations are kept as stored.
  int angle = 0;
  if (t == QImageIOHandler::TransformationRotate180)
    angle = 180;
  else if (t == QImageIOHandler::TransformationRotate90)
    angle = 90;
  else if (t == QImageIOHandler::TransformationRotate270)
    angle = 270;
  // A positive angle turns clockwise, because y runs downwards in an image. Example: a 400×300
  // image with Rotate90 comes back as 300×400.
  if (angle) image = image.transformed(QTransform().rotate(angle));
  return image;
}

bool TdlgAddTovar::LoadPictureFile(const QString& fileName) {
  if (!CardIsSaved()) return false;
  QString error;
  const QImage image = ReadOrientedPicture(fileName, &error);
  if (image.isNull()) {
    LogLine(llWarn, QStringLiteral("Picture %1 not read: %2").arg(fileName, error));
    ShowWarning(
        QStringLiteral("Помилка при завантаженні картинки: %1\nСпробуйте задати картинку повторно.")
            .arg(error),
        this);
    return false;
  }
  // The image is encoded anew, not copied from the file. A PNG or BMP thus also fits the content
  // type StorePicture writes, and the EXIF turn is already in the pixels.
  return StorePicture(Jpeg(image));
}

bool TdlgAddTovar::StorePicture(const QByteArray& jpeg) {
  if (!CardIsSaved()) return false;
  TFbDatabase* db = Context().Database;
  // The new SORT_ORDER is the highest of this goods item plus one, or 0 for its first picture:
  // with 0, 1 and 4 present it becomes 5. Gaps left by deleted pictures do no harm, as the column
  // serves for sorting.
  const TFbExecResult r =
      db->Execute(QStringLiteral("insert into CR_TOVAR_IMAGES (TOVAR_ID, IMAGE, CONTENTTYPE, "
                                 "SORT_ORDER) values (:TID, :IMAGE, "
                                 "'image/jpeg', coalesce((select max(SORT_ORDER) + 1 from "
                                 "CR_TOVAR_IMAGES where TOVAR_ID = :TID), 0))"),
                  {{QStringLiteral("TID"), FTovarID}, {QStringLiteral("IMAGE"), jpeg}});
  if (!r) {
    ShowError(QStringLiteral("Не вдалося зберегти зображення:\n%1").arg(r.UserMessage()), this);
    return false;
  }
  LoadPictures();
  // The insert gives back no id, so the new picture is found by its place: the highest SORT_ORDER
  // sorts last. This must follow LoadPictures, which itself selects the first picture.
  SelectPicture(int(FPictureIDs.size()) - 1);
  return true;
}

void TdlgAddTovar::LoadPictures() {
  lbxImages->clear();
  FPictureIDs.clear();
  dbiPhoto->clear();
  if (FTovarID <= 0 || FIsNew) return;
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral(
      "select ID, IMAGE from CR_TOVAR_IMAGES where TOVAR_ID = :TID order by SORT_ORDER, ID"));
  q.SetParam(QStringLiteral("TID"), FTovarID);
  q.ExecQuery();
  for (; !q.Eof(); q.Next()) {
    const int id = q.Field(0).Value().toInt();
    const QByteArray data = q.Field(1).Value().toByteArray();
    QPixmap thumb(kThumb - 8, kThumb - 8);
    thumb.fill(palette().color(QPalette::Window));
    QImage image;
    // Data of one byte or less counts as no picture, and bytes Qt cannot decode leave the plain
    // tile. The row and its id are added in both cases, so the list stays in step with FPictureIDs
    // and such a picture can still be deleted.
    if (data.size() > 1 && image.loadFromData(data) && image.width() > 0 && image.height() > 0) {
      // Fitted into the 112×112 tile and centred: a 400×300 image is scaled to 112×84 and drawn at
      // x 0, y 14.
      const QImage scaled =
          image.scaled(thumb.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
      QPainter(&thumb).drawImage((thumb.width() - scaled.width()) / 2,
                                 (thumb.height() - scaled.height()) / 2, scaled);
    }
    auto* item = new QListWidgetItem(QIcon(thumb), QString::number(id), lbxImages);
    item->setSizeHint(QSize(kThumb, kThumb));
    FPictureIDs << id;
  }
  q.Close();
  if (!FPictureIDs.isEmpty()) SelectPicture(0);
}

// Changing the current row fires currentRowChanged, and through it ShowSelectedPicture draws the
// large view. An index outside the list changes nothing.
void TdlgAddTovar::SelectPicture(int index) {
  if (index >= 0 && index < lbxImages->count()) lbxImages->setCurrentRow(index);
}

void TdlgAddTovar::ShowSelectedPicture() {
  dbiPhoto->clear();
  const int row = lbxImages->currentRow();
  if (row < 0 || row >= FPictureIDs.size()) return;
  // The list items hold just the thumbnails, so the full image is read again by its id.
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral("select IMAGE from CR_TOVAR_IMAGES where ID = :ID"));
  q.SetParam(QStringLiteral("ID"), FPictureIDs[row]);
  q.ExecQuery();
  const QByteArray data = q.Eof() ? QByteArray() : q.Field(0).Value().toByteArray();
  q.Close();
  QImage image;
  if (data.size() > 1 && !image.loadFromData(data)) {
    dbiPhoto->setText(QStringLiteral("Невідомий формат зображення"));
    return;
  }
  if (!image.isNull())
    dbiPhoto->setPixmap(QPixmap::fromImage(
        image.scaled(dbiPhoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TdlgAddTovar::btnLoadPictClick() {
  // Tested before the file dialog opens, so that the user does not choose a file in vain.
  if (!CardIsSaved()) return;
  const QString file =
      ChooseOpenFile(QStringLiteral("Малюнок товару"), {},
                     QStringLiteral("Зображення (*.jpg *.jpeg *.png *.bmp *.gif)"), this);
  if (!file.isEmpty()) LoadPictureFile(file);
}

void TdlgAddTovar::btnDelPictClick() {
  if (!CardIsSaved()) return;
  const int row = lbxImages->currentRow();
  if (row < 0 || row >= FPictureIDs.size()) return;
  if (!AskYesNo(QStringLiteral("Видалити це зображення?"), this, true)) return;
  const TFbExecResult r =
      Context().Database->Execute(QStringLiteral("delete from CR_TOVAR_IMAGES where ID = :ID"),
                                  {{QStringLiteral("ID"), FPictureIDs[row]}});
  if (!r)
    ShowError(QStringLiteral("Не вдалося видалити зображення:\n%1").arg(r.UserMessage()), this);
  // Reloaded after a failed delete too, so the list shows what the table really holds.
  LoadPictures();
}

void TdlgAddTovar::btnMainPictClick() {
  if (!CardIsSaved()) return;
  const int row = lbxImages->currentRow();
  // Row 0 is already the main picture and -1 means that none is selected; both end here.
  if (row <= 0 || row >= FPictureIDs.size()) return;
  TFbTransaction* write = Context().Write;
  try {
    TFbTransactionScope scope(*write);
    TFbQuery q(Context().Database, write);
    // Moves all pictures of the goods item up by one, then puts the chosen one on the freed 0.
    // With orders 0, 1, 2 and the third chosen they become 1, 2, 3 and then 1, 2, 0. Both updates
    // share one transaction, and an error in either skips Commit().
    q.SetSQL(QStringLiteral(
        "update CR_TOVAR_IMAGES set SORT_ORDER = SORT_ORDER + 1 where TOVAR_ID = :TID"));
    q.SetParam(QStringLiteral("TID"), FTovarID);
    q.ExecQuery();
    q.SetSQL(QStringLiteral("update CR_TOVAR_IMAGES set SORT_ORDER = 0 where ID = :ID"));
    q.SetParam(QStringLiteral("ID"), FPictureIDs[row]);
    q.ExecQuery();
    scope.Commit();
  } catch (const EFbError& e) {
    ShowError(QStringLiteral("Не вдалося зробити зображення головним:\n%1").arg(e.ForUser()), this);
  }
  LoadPictures();
}

bool TdlgAddTovar::btnPasteClick() {
  if (!CardIsSaved()) return false;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QImage image;
  if (data && data->hasImage()) image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
    LogLine(llWarn, QStringLiteral("No picture on the clipboard for goods %1").arg(FTovarID));
    ShowPictureError(dbiPhoto, QString(), QStringLiteral("У буфері обміну немає зображення."),
                     false);
    return false;
  }
  return StorePicture(Jpeg(image));
}

void TdlgAddTovar::btnSearchGoogleClick() {
  if (!CardIsSaved()) return;
  // The name comes from the edit field, so a name changed but not stored yet is the one searched
  // for.
  const QUrl url = GoodsUi::WebSearchUrl(edeName->text(), QStringLiteral("isch"));
  if (!OpenDocument(url.toString(QUrl::FullyEncoded)))
    LogLine(
        llWarn,
        QStringLiteral("The desktop did not open the picture search for goods %1").arg(FTovarID));
}

void TdlgAddTovar::tshPictureEnter() { FPictureWatch->Start(); }

void TdlgAddTovar::tshPictureExit() { FPictureWatch->Stop(); }

bool TdlgAddTovar::tmrSearchPicTimer() { return FPictureWatch->Poll(); }

bool TdlgAddTovar::TakeWatchedPicture(const QFileInfo& file) {
  QString error;
  const QImage image = ReadOrientedPicture(file.absoluteFilePath(), &error);
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
    LogLine(llWarn,
            QStringLiteral("Watched picture %1 not read: %2").arg(file.absoluteFilePath(), error));
    // The picture area carries the reason: a watched folder must not raise a box every second.
    ShowPictureError(dbiPhoto, QString(), error, true);
    return false;
  }
  LogLine(
      llInfo,
      QStringLiteral("Picture %1 taken for goods %2").arg(file.absoluteFilePath()).arg(FTovarID));
  return StorePicture(Jpeg(image));
}

void TdlgAddTovar::FormShow() {
  TfrmParentDlg::FormShow();
  // If the picture tab was left active, showing the dialog again changes no tab and currentChanged
  // stays silent, so the watch is started here.
  if (pgcMain->currentWidget() == tshPicture) tshPictureEnter();
}

void TdlgAddTovar::hideEvent(QHideEvent* event) {
  // The dialog outlives its closing and is reused, so the watch is stopped here; otherwise it
  // would go on while the card is hidden.
  tshPictureExit();
  TfrmParentDlg::hideEvent(event);
}
