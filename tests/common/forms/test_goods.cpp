// The goods dialogs on a small catalogue: the picker's search, group filter and positioning,
// new goods as copies and their cancelling, the card's pictures, the movement history and
// serial rests of an item with two deliveries, and the warranty card.
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

#include "goods/d_addtovar.h"
#include "goods/d_guaranty.h"
#include "goods/d_restserial.h"
#include "goods/d_seltovar.h"
#include "goods/d_tovarhist.h"
#include "goods/u_goodsdialogs.h"
#include "registry/u_shareddialogs.h"
#include "session/u_refcache.h"
#include "test_forms_fixture.h"
#include "u_checklistbox.h"
#include "u_dbgrid.h"
#include "u_dbtreegrid.h"
#include "u_fbdataset.h"

using namespace FormsTest;

namespace {

using GoodsPicker = TFormsTest;
using GoodsCard = TFormsTest;
using GoodsHistory = TFormsTest;
using Warranty = TFormsTest;

// Group 71 and 711 are siblings (a text match of "1" inside "711" would mix them); 712 is
// under 71.
constexpr int kDairy = 71, kCheese = 711, kYogurt = 712;
constexpr int kMilk = 7001, kGouda = 7002, kStrawberry = 7003, kKefir = 7004, kArchived = 7005;

void World() {
  static const bool made = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Основний склад') MATCHING (ID); "
        "INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (71, 0, 'Молочні продукти'); "
        "INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (711, 0, 'Сири'); "
        "INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (712, 71, 'Йогурти'); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (7001, 'Молоко Галичина 2,5%'); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (7002, 'Сир Голландський'); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (7003, 'Йогурт полуничний'); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (7004, 'Кефір'); "
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (7005, 'Молоко архівне', 3); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (71, 7001); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (711, 7002); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (712, 7003); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (0, 7004); "
        "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (71, 7005); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (7101, 7001, '4820000000011'); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (7102, 7002, '4820000000028'); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (7103, 7003, '4820000000035'); "
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (7201, "
        "7001, '4820000000011', 30, 38.5); "
        "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_BLOBSTR) VALUES (7002, -101, 'Твердий "
        "сир, 45 %'); "
        "INSERT INTO INC_DELIVERY (ID, STORAGE, DOC_DATE, DOC_NUMBER) VALUES (7301, 1, "
        "'2026-03-01', 'П-1'); "
        "INSERT INTO INC_DELIVERYBODY (ID, DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE, SELL_PRICE) "
        "VALUES (7311, 7301, 7001, 2, 30, 38.5); "
        "INSERT INTO INC_DELIVERY (ID, STORAGE, DOC_DATE, DOC_NUMBER) VALUES (7302, 1, "
        "'2026-03-05', 'П-2'); "
        "INSERT INTO INC_DELIVERYBODY (ID, DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE, SELL_PRICE) "
        "VALUES (7312, 7302, 7001, 3, 31, 39); "
        "INSERT INTO C_EANSN (DOC_TYPE, DOC_ID, POS_ID, TOVAR_ID, EAN13, SER_NUMB, AMOUNT) VALUES "
        "(1, 7301, 7311, 7001, '4820000000011', 'SN-A', 1); "
        "INSERT INTO C_EANSN (DOC_TYPE, DOC_ID, POS_ID, TOVAR_ID, EAN13, SER_NUMB, AMOUNT) VALUES "
        "(1, 7302, 7312, 7001, '4820000000011', 'SN-B', 1); "
        "COMMIT; "
        "UPDATE INC_DELIVERY SET COMMITED = 1 WHERE ID IN (7301, 7302); "
        "COMMIT;"));
    return true;
  }();
  (void)made;
  // No real message box may block a case; the cases that read the texts install their own.
  static TScriptedMessages* quiet = new TScriptedMessages;
  (void)quiet;
  Main()->RefCache()->ReloadGroups();
  RegisterGoodsDialogs();
}

// The goods ids of the picker's rows as the grid shows them (every page read).
QList<int> ShownIds(TdlgSelTovar* dlg) {
  dlg->fdsSelectTovar->FetchAll();
  QList<int> ids;
  TDBGrid* grid = dlg->edbSelectTovar;
  const int col = dlg->fdsSelectTovar->FieldIndex(QStringLiteral("TOVAR_ID"));
  for (int r = 0; r < grid->ViewModel()->rowCount(); ++r)
    ids << grid->ViewModel()->index(r, col).data(Qt::EditRole).toInt();
  std::sort(ids.begin(), ids.end());
  return ids;
}

TdlgSelTovar* FreshPicker() {
  auto* dlg = CreateForm<TdlgSelTovar>(KorvenaTest::LivingContext());
  dlg->show();
  dlg->SetSearchText({});
  return dlg;
}

QByteArray Jpeg(QColor left, QColor right, int w = 40, int h = 20) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) img.setPixelColor(x, y, x < w / 2 ? left : right);
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG", 95);
  return data;
}

// A JPEG with an EXIF block whose only entry is the orientation.
QByteArray WithOrientation(const QByteArray& jpeg, quint16 orientation) {
  QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
  tiff += QByteArray("\x00\x01", 2);                          // one entry
  tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);  // 0x0112, SHORT, 1
  tiff += char(orientation >> 8);
  tiff += char(orientation & 0xff);
  tiff += QByteArray("\x00\x00", 2);
  tiff += QByteArray("\x00\x00\x00\x00", 4);  // no next IFD
  const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
  const int len = payload.size() + 2;
  QByteArray app1("\xff\xe1", 2);
  app1 += char(len >> 8);
  app1 += char(len & 0xff);
  app1 += payload;
  return jpeg.left(2) + app1 + jpeg.mid(2);
}

// A file with the given modification time (the folder watch goes by file times).
void WriteFile(const QString& path, const QByteArray& data, const QDateTime& modified) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
  f.close();
}

QImage StoredPicture(int tovarId) {
  return QImage::fromData(
      Scalar(
          "select first 1 IMAGE from CR_TOVAR_IMAGES where TOVAR_ID = :ID order by SORT_ORDER, ID",
          {{"ID", tovarId}})
          .toByteArray(),
      "JPEG");
}

int PictureCount(int tovarId) {
  return Scalar("select count(*) from CR_TOVAR_IMAGES where TOVAR_ID = :ID", {{"ID", tovarId}})
      .toInt();
}

// Types text as key presses that carry it (the test library's key clicks know only ASCII).
void Type(QWidget* w, const QString& text) {
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &release);
  }
}

bool Reddish(QColor c) { return c.red() > 150 && c.blue() < 100; }

// Takes the addresses the desktop would have opened.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  explicit TUrlRecorder(const QString& scheme) : FScheme(scheme) {
    QDesktopServices::setUrlHandler(scheme, this, "handle");
  }
  ~TUrlRecorder() override { QDesktopServices::unsetUrlHandler(FScheme); }
  QList<QUrl> Urls;
 public slots:
  void handle(const QUrl& url) { Urls << url; }

 private:
  QString FScheme;
};

// The colour a picker's cell is drawn in (invalid: the grid's own).
QColor CellColor(TdlgSelTovar* dlg, int tovarId, int role) {
  TDBGrid* grid = dlg->edbSelectTovar;
  const int idCol = dlg->fdsSelectTovar->FieldIndex(QStringLiteral("TOVAR_ID"));
  const int nameCol = dlg->fdsSelectTovar->FieldIndex(QStringLiteral("TOVAR_NAME"));
  for (int r = 0; r < grid->ViewModel()->rowCount(); ++r)
    if (grid->ViewModel()->index(r, idCol).data(Qt::EditRole).toInt() == tovarId)
      return grid->ViewModel()->index(r, nameCol).data(role).value<QColor>();
  ADD_FAILURE() << "goods " << tovarId << " not shown";
  return {};
}

QColor TreeColor(TdlgSelTovar* dlg, int groupId) {
  TMemTreeModel* model = dlg->edbGroupTree->TreeModel();
  const int row = dlg->mteGroupTree->Locate(QStringLiteral("OID"), groupId);
  return model->IndexOfTableRow(row).data(Qt::ForegroundRole).value<QColor>();
}

TEST_F(GoodsPicker, typing_searches_names_in_any_case_and_exact_barcodes) {
  World();
  TdlgSelTovar* dlg = FreshPicker();
  struct {
    const char* Name;
    QString Typed;
    QList<int> Expected;
  } cases[] = {
      {"cyrillic fragment, lower case", QStringLiteral("галич"), {kMilk}},
      {"cyrillic fragment, mixed case", QStringLiteral("гОЛЛАНД"), {kGouda}},
      {"fragment shared by two names", QStringLiteral("ИЙ"), {kGouda, kStrawberry}},
      {"barcode", QStringLiteral("4820000000028"), {kGouda}},
      {"unknown barcode", QStringLiteral("4820000009999"), {}},
      {"archived goods are not offered", QStringLiteral("архівне"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dlg->edtSearch->clear();
    Type(dlg->edtSearch, c.Typed);
    EXPECT_EQ(ShownIds(dlg), c.Expected);
  }
  dlg->edtSearch->selectAll();
  QTest::keyClick(dlg->edtSearch, Qt::Key_Backspace);
  EXPECT_TRUE(ShownIds(dlg).contains(kKefir));
  delete dlg;
}

TEST_F(GoodsPicker, a_group_shows_its_subtree_and_never_a_group_whose_id_contains_its_own) {
  World();
  TdlgSelTovar* dlg = FreshPicker();
  ASSERT_TRUE(dlg->edbGroupTree->Locate(kDairy));
  EXPECT_EQ(ShownIds(dlg), (QList<int>{kMilk, kStrawberry}));
  ASSERT_TRUE(dlg->edbGroupTree->Locate(kCheese));
  EXPECT_EQ(ShownIds(dlg), (QList<int>{kGouda}));
  ASSERT_TRUE(dlg->edbGroupTree->Locate(0));
  EXPECT_EQ(ShownIds(dlg), (QList<int>{kMilk, kGouda, kStrawberry, kKefir}));
  delete dlg;
}

TEST_F(GoodsPicker, pages_neither_repeat_nor_skip_goods_whose_names_tie_across_a_page_edge) {
  World();
  // 120 goods of group 799: names tie across the first page's end (rows 46-55) and the
  // second's (rows 96-105), where the ids decide; ids are not in name order elsewhere.
  QString sql =
      QStringLiteral("INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (799, 0, 'Сторінки'); ");
  QList<int> expected;
  for (int row = 1; row <= 120; ++row) {
    const int id = 7600 + (row * 37) % 120;  // a permutation of 7600..7719
    const QString name = row >= 46 && row <= 55 ? QStringLiteral("Край")
                         : row >= 96 && row <= 105
                             ? QStringLiteral("Межа")
                             : QStringLiteral("Товар %1").arg(row, 3, 10, QLatin1Char('0'));
    sql += QStringLiteral(
               "INSERT INTO R_TOVAR (ID, NAME) VALUES (%1, '%2'); "
               "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (799, %1); ")
               .arg(id)
               .arg(name);
    expected << id;
  }
  KorvenaTest::RunIsql(sql + QStringLiteral("COMMIT;"));
  struct TCleanUp {
    ~TCleanUp() {
      KorvenaTest::RunIsql(
          QStringLiteral("DELETE FROM C_GROUPTOVAR WHERE GROUP_ID = 799; "
                         "DELETE FROM R_TOVAR WHERE ID BETWEEN 7600 AND 7719; "
                         "DELETE FROM R_GROUPS WHERE ID = 799; COMMIT;"));
      Main()->RefCache()->ReloadGroups();
    }
  } cleanUp;
  Main()->RefCache()->ReloadGroups();
  std::sort(expected.begin(), expected.end());
  TdlgSelTovar* dlg = FreshPicker();
  ASSERT_TRUE(dlg->edbGroupTree->Locate(799));
  EXPECT_EQ(ShownIds(dlg), expected);
  delete dlg;
}

TEST_F(GoodsPicker, asking_for_a_hidden_item_clears_the_filters_and_the_group) {
  World();
  TdlgSelTovar* dlg = FreshPicker();
  dlg->edbSelectTovar->SetColumnFilter(QStringLiteral("TOVAR_NAME"), QStringLiteral("Сир"));
  dlg->SetTovarID(kMilk);
  EXPECT_EQ(dlg->TovarID(), kMilk);
  EXPECT_TRUE(dlg->edbSelectTovar->ColumnFilter(QStringLiteral("TOVAR_NAME")).isEmpty());

  ASSERT_TRUE(dlg->edbGroupTree->Locate(kCheese));
  Type(dlg->edtSearch, QStringLiteral("голл"));
  dlg->SetTovarID(kStrawberry);
  EXPECT_EQ(dlg->TovarID(), kStrawberry);
  EXPECT_EQ(dlg->GroupID(), 0);
  EXPECT_EQ(dlg->TovarName(), QStringLiteral("Йогурт полуничний"));
  dlg->SetTovarID(kArchived);  // not offered: the row stays
  EXPECT_EQ(dlg->TovarID(), kStrawberry);
  delete dlg;
}

TEST_F(GoodsPicker, a_cancelled_new_item_leaves_nothing_behind) {
  World();
  TdlgSelTovar* dlg = FreshPicker();
  dlg->SetTovarID(kGouda);
  int seen = 0;
  QString seenName;
  dlg->EditCard = [&](const TWindowContext&, int id) {
    seen = id;
    seenName = Scalar("select NAME from R_TOVAR where ID = :ID", {{"ID", id}}).toString();
    return false;
  };
  EXPECT_FALSE(dlg->NewTovar());
  ASSERT_GT(seen, 0);
  EXPECT_EQ(seenName, QStringLiteral("Сир Голландський"));
  EXPECT_FALSE(Scalar("select count(*) from R_TOVAR where ID = :ID", {{"ID", seen}}).toInt());
  EXPECT_FALSE(
      Scalar("select count(*) from C_GROUPTOVAR where TOVAR_ID = :ID", {{"ID", seen}}).toInt());
  EXPECT_FALSE(ShownIds(dlg).contains(seen));
  delete dlg;
}

TEST_F(GoodsPicker, a_new_item_copies_the_highlighted_one_and_is_selected_on_ok) {
  World();
  TdlgSelTovar* dlg = FreshPicker();
  dlg->SetTovarID(kGouda);
  int made = 0;
  dlg->EditCard = [&](const TWindowContext&, int id) {
    made = id;
    Exec("update R_TOVAR set NAME = 'Сир Голландський копія' where ID = :ID", {{"ID", id}});
    return true;
  };
  ASSERT_TRUE(dlg->NewTovar());
  EXPECT_EQ(dlg->TovarID(), made);
  EXPECT_EQ(
      Scalar("select GROUP_ID from C_GROUPTOVAR where TOVAR_ID = :ID", {{"ID", made}}).toInt(),
      kCheese);
  EXPECT_EQ(Scalar("select VAL_BLOBSTR from CR_TOVAR_TAGS where TOVAR_ID = :ID and TAG_ID = -101",
                   {{"ID", made}})
                .toString(),
            QStringLiteral("Твердий сир, 45 %"));
  Exec("update R_TOVAR set TTYPE = 3 where ID = :ID", {{"ID", made}});
  delete dlg;
}

TEST_F(GoodsPicker, a_failed_list_is_reported_and_the_refresh_reads_it_again) {
  World();
  TScriptedMessages messages;
  TdlgSelTovar* dlg = FreshPicker();
  const QString good = dlg->fdsSelectTovar->SelectSQL();
  dlg->fdsSelectTovar->SetSelectSQL(good + QStringLiteral(" no such clause"));
  dlg->SetSearchText(QStringLiteral("сир"));
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_TRUE(
      messages.Shown()[0].Text.startsWith(QStringLiteral("Не вдалося прочитати список товарів:")));
  EXPECT_TRUE(dlg->btnRefresh->isEnabled());
  dlg->fdsSelectTovar->SetSelectSQL(good);
  dlg->btnRefresh->click();
  EXPECT_EQ(ShownIds(dlg), (QList<int>{kGouda}));
  delete dlg;
}

// An unknown code goes to the web search, not into the search box: the picker opens on the
// goods, and what was searched in one call is gone in the next.
TEST_F(GoodsPicker, every_call_opens_on_the_goods_with_an_empty_search_box) {
  World();
  TdlgSelTovar* dlg = dlgSelTovar(KorvenaTest::LivingContext());
  struct {
    const char* Name;
    QString Code;
  } calls[] = {{"an unknown code", QStringLiteral("4820000009999")},
               {"no code after a typed search", QString()}};
  for (const auto& c : calls) {
    SCOPED_TRACE(c.Name);
    QString search;
    QList<int> shown;
    WhileModal(dlg, {[&] {
                 search = dlg->edtSearch->text();
                 shown = ShownIds(dlg);
                 Type(dlg->edtSearch, QStringLiteral("галич"));  // left for the next call
                 dlg->CancelDialog();
               }});
    EXPECT_FALSE(SharedDialogs().PickGoods(KorvenaTest::LivingContext(),
                                           {.AllowEdits = true, .QueryText = c.Code}));
    EXPECT_TRUE(search.isEmpty()) << search.toStdString();
    EXPECT_TRUE(shown.contains(kKefir) && shown.contains(kMilk));
  }
  EXPECT_EQ(dlg->QueryCode(), QString()) << "the web search takes the call's own code";
}

TEST_F(GoodsPicker, the_web_search_opens_the_encoded_code_then_starts_a_new_item) {
  World();
  TUrlRecorder browser(QStringLiteral("https"));
  TdlgSelTovar* dlg = FreshPicker();
  dlg->SetAllowEdits(true);
  dlg->SetQueryCode(QStringLiteral("48&20 #1+2"));
  int cards = 0;
  dlg->EditCard = [&](const TWindowContext&, int) {
    ++cards;
    return false;
  };
  dlg->btnGoogleSearch->click();
  ASSERT_EQ(browser.Urls.size(), 1);
  const QUrl url = browser.Urls[0];
  EXPECT_EQ(url.path(), QStringLiteral("/search"));
  EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
            QStringLiteral("48&20 #1+2"));
  EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("tbm")), QStringLiteral("bks"));
  EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains(QStringLiteral("q=48%2620%20%231%2B2&")));
  EXPECT_EQ(cards, 1);
  delete dlg;
}

TEST_F(GoodsPicker, rows_are_coloured_by_rest_best_before_warning_and_new_price) {
  World();
  const QDate today = TestClock().Now().date();
  struct TRow {
    int Id;
    const char* Name;
    const char* Rest;
    int ArrivedDaysAgo, TermGood, TermWarn;
  };
  const TRow rows[] = {
      {7021, "Колір нульовий залишок", "0.005", 40, 30, 0},  // zero rest wins over best before
      {7022, "Колір попередження", "0.02", 10, 30, 25},      // warn from 5 days ago
      {7023, "Колір прострочений", "5", 40, 30, 0},          // best before 10 days ago
      {7024, "Колір звичайний", "5", 1, 30, 5},
  };
  for (const TRow& r : rows) {
    const QString code = QStringLiteral("48299%1").arg(r.Id);
    Exec("insert into R_TOVAR (ID, NAME, TERM_GOOD, TERM_WARN) values (:ID, :NAME, :TG, :TW)",
         {{"ID", r.Id},
          {"NAME", QString::fromUtf8(r.Name)},
          {"TG", r.TermGood},
          {"TW", r.TermWarn ? QVariant(r.TermWarn) : QVariant()}});
    Exec("insert into C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) values (:ID, :ID, :CODE)",
         {{"ID", r.Id}, {"CODE", code}});
    Exec(
        "insert into M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, RCV_STORAGE, "
        "DATE_OP) "
        "values (:ID, 1, 7399, :ID, :CODE, :AMOUNT, 1, :AT)",
        {{"ID", r.Id},
         {"CODE", code},
         {"AMOUNT", QString::fromUtf8(r.Rest)},
         {"AT", QDateTime(today.addDays(-r.ArrivedDaysAgo), QTime(9, 0))}});
  }
  Exec(
      "insert into R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
      "values (7024, 7024, '482997024', 1, 2, :AT)",
      {{"AT", QDateTime(today.addDays(-2), QTime(18, 0))}});
  TSettingsNode behaviour =
      Main()->CurrentSettings()->Root().AddOrSetMapping("Behaviour").AddOrSetMapping("seltovar");
  behaviour.SetValue("all_storages", true);
  behaviour.SetValue("highlightzeroamount", true);
  Main()
      ->CurrentSettings()
      ->Root()
      .AddOrSetMapping("Behaviour")
      .AddOrSetMapping("screen")
      .SetValue("highlightparentgroups", true);

  TdlgSelTovar* dlg = FreshPicker();
  Type(dlg->edtSearch, QStringLiteral("Колір"));
  dlg->fdsSelectTovar->FetchAll();
  const QColor red(Qt::red), grey(Qt::gray);
  EXPECT_EQ(CellColor(dlg, 7021, Qt::ForegroundRole), grey);
  EXPECT_EQ(CellColor(dlg, 7022, Qt::ForegroundRole), red);
  EXPECT_EQ(CellColor(dlg, 7023, Qt::ForegroundRole), red);
  EXPECT_FALSE(CellColor(dlg, 7024, Qt::ForegroundRole).isValid());
  EXPECT_FALSE(CellColor(dlg, 7024, Qt::BackgroundRole).isValid())
      << "the new-price window is off by default";

  behaviour.SetValue("highlightnewprice", 3);
  behaviour.SetValue("highlightzeroamount", false);
  dlg->LoadFormSettings();
  EXPECT_EQ(CellColor(dlg, 7024, Qt::BackgroundRole), dlg->palette().color(QPalette::Highlight));
  EXPECT_FALSE(CellColor(dlg, 7023, Qt::BackgroundRole).isValid());
  EXPECT_FALSE(CellColor(dlg, 7021, Qt::ForegroundRole).isValid())
      << "zero rests not highlighted; too little to warn of";

  // Top groups red while parent groups are highlighted.
  EXPECT_EQ(TreeColor(dlg, kDairy), red);
  EXPECT_EQ(TreeColor(dlg, kCheese), red);
  EXPECT_FALSE(TreeColor(dlg, kYogurt).isValid());
  Main()
      ->CurrentSettings()
      ->Root()
      .AddOrSetMapping("Behaviour")
      .AddOrSetMapping("screen")
      .SetValue("highlightparentgroups", false);
  dlg->LoadFormSettings();
  EXPECT_FALSE(TreeColor(dlg, kDairy).isValid());
  delete dlg;
  Exec("update R_TOVAR set TTYPE = 3 where ID between 7021 and 7024");
}

TEST_F(GoodsPicker, expanded_groups_are_saved_and_restored_and_collapse_toggles_root_and_all) {
  World();
  TSettingsNode form = Main()->CurrentSettings()->Root().AddOrSetMapping("TdlgSelTovar");
  auto saved = [&] { return form.GetStrByPath(QStringLiteral("GroupsTree.ExpandedIDs")); };
  TdlgSelTovar* dlg = FreshPicker();
  dlg->LoadFormSettings();
  EXPECT_EQ(dlg->edbGroupTree->ExpandedIDs(), QStringLiteral("0"))
      << "nothing saved: only the root open";
  ASSERT_TRUE(dlg->edbGroupTree->Locate(kYogurt));
  dlg->SaveFormSettings();  // no GroupsTree mapping yet: made, not an error
  EXPECT_EQ(saved(), QStringLiteral("0,71"));
  delete dlg;

  dlg = FreshPicker();
  dlg->LoadFormSettings();
  EXPECT_EQ(dlg->edbGroupTree->ExpandedIDs(), QStringLiteral("0,71"));
  dlg->btnCollapse->click();  // something besides the root saved: only the root
  EXPECT_EQ(dlg->edbGroupTree->ExpandedIDs(), QStringLiteral("0"));
  EXPECT_EQ(dlg->GroupID(), 0);
  EXPECT_EQ(saved(), QStringLiteral("0"));
  dlg->btnCollapse->click();  // only the root saved: everything
  EXPECT_TRUE(saved().split(QLatin1Char(',')).contains(QStringLiteral("71")))
      << saved().toStdString();
  EXPECT_TRUE(dlg->edbGroupTree->isExpanded(dlg->edbGroupTree->TreeModel()->IndexOfTableRow(
      dlg->mteGroupTree->Locate(QStringLiteral("OID"), kDairy))));

  form.AddOrSetMapping("GroupsTree").SetValue("ExpandedIDs", " 71 ,x,-4");
  dlg->LoadFormSettings();
  EXPECT_EQ(dlg->edbGroupTree->ExpandedIDs(), QStringLiteral("71"));
  delete dlg;
}

TEST(GoodsPickerUrl, the_web_search_encodes_the_code) {
  const QString url =
      TdlgSelTovar::GoogleSearchUrl(QStringLiteral("A&B #1+2 ї")).toString(QUrl::FullyEncoded);
  EXPECT_TRUE(url.startsWith(
      QStringLiteral("https://www.google.com/search?q=A%26B%20%231%2B2%20%D1%97&tbm=bks")))
      << url.toStdString();
}

TEST(GoodsPictures, exif_orientation_turns_the_picture) {
  QTemporaryDir dir;
  struct {
    const char* Name;
    quint16 Orientation;
    QSize Size;
    QPoint RedAt;  // a point that is red after turning
  } cases[] = {
      {"1: as stored", 1, {40, 20}, {2, 10}},
      {"3: 180 degrees", 3, {40, 20}, {37, 10}},
      {"6: 90 degrees clockwise", 6, {20, 40}, {10, 2}},
      {"8: 270 degrees clockwise", 8, {20, 40}, {10, 37}},
      {"2: mirrored, kept as stored", 2, {40, 20}, {2, 10}},
  };
  const QByteArray base = Jpeg(Qt::red, Qt::blue);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = dir.filePath(QStringLiteral("p%1.jpg").arg(c.Orientation));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WithOrientation(base, c.Orientation));
    f.close();
    QString error;
    const QImage img = TdlgAddTovar::ReadOrientedPicture(file, &error);
    ASSERT_FALSE(img.isNull()) << error.toStdString();
    EXPECT_EQ(img.size(), c.Size);
    EXPECT_TRUE(Reddish(img.pixelColor(c.RedAt)));
  }
  QString error;
  const QString junk = dir.filePath(QStringLiteral("junk.jpg"));
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  EXPECT_TRUE(TdlgAddTovar::ReadOrientedPicture(junk, &error).isNull());
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(GoodsCard, the_third_picture_made_main_goes_first_and_the_others_shift) {
  World();
  TScriptedMessages messages;
  auto* dlg = CreateForm<TdlgAddTovar>(KorvenaTest::LivingContext());
  dlg->SetTovarID(kKefir);
  for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
    ASSERT_TRUE(dlg->StorePicture(Jpeg(c, c)));
  const QList<int> ids = dlg->PictureIDs();
  ASSERT_EQ(ids.size(), 3);
  dlg->SelectPicture(0);
  dlg->btnMainPict->click();  // already main: nothing changes
  EXPECT_EQ(dlg->PictureIDs(), ids);
  dlg->SelectPicture(2);
  dlg->btnMainPict->click();
  EXPECT_EQ(dlg->PictureIDs(), (QList<int>{ids[2], ids[0], ids[1]}));
  EXPECT_EQ(
      Scalar("select SORT_ORDER from CR_TOVAR_IMAGES where ID = :ID", {{"ID", ids[2]}}).toInt(), 0);
  EXPECT_EQ(
      Scalar("select SORT_ORDER from CR_TOVAR_IMAGES where ID = :ID", {{"ID", ids[0]}}).toInt(), 1);
  Exec("delete from CR_TOVAR_IMAGES where TOVAR_ID = :ID", {{"ID", kKefir}});
  EXPECT_TRUE(messages.Shown().empty());
  delete dlg;
}

TEST_F(GoodsCard, a_new_card_refuses_pictures_and_stores_one_group_on_ok) {
  World();
  TScriptedMessages messages;
  auto* dlg = CreateForm<TdlgAddTovar>(KorvenaTest::LivingContext());
  dlg->SetTovarID(0);
  EXPECT_FALSE(dlg->StorePicture(Jpeg(Qt::red, Qt::red)));
  ASSERT_EQ(messages.Texts(), QStringList{QStringLiteral("Спершу збережіть товар.")});
  messages.Clear();
  const int id = dlg->TovarID();
  Type(dlg->edeName, QStringLiteral("Масло вершкове"));
  Type(dlg->edeMinAmount, QStringLiteral("abc"));
  dlg->btnOKClick();  // not a number: refused, nothing stored
  EXPECT_EQ(messages.Shown().size(), 1u);
  EXPECT_FALSE(Scalar("select count(*) from R_TOVAR where ID = :ID", {{"ID", id}}).toInt());
  dlg->edeMinAmount->setText(QStringLiteral("1,5"));
  dlg->SetGroups({kCheese});
  dlg->clbGroup->SetChecked(dlg->clbGroup->IndexOfData(kDairy), true);
  dlg->clbGroupClickCheck(dlg->clbGroup->IndexOfData(kDairy),
                          true);  // ticking a second clears the first
  WhileModal(dlg, {[dlg] { dlg->btnOKClick(); }});
  EXPECT_EQ(RunModal(dlg), mrOk);
  EXPECT_EQ(Scalar("select NAME from R_TOVAR where ID = :ID", {{"ID", id}}).toString(),
            QStringLiteral("Масло вершкове"));
  EXPECT_DOUBLE_EQ(Scalar("select MIN_AMOUNT from R_TOVAR where ID = :ID", {{"ID", id}}).toDouble(),
                   1.5);
  EXPECT_EQ(Scalar("select list(GROUP_ID) from C_GROUPTOVAR where TOVAR_ID = :ID", {{"ID", id}})
                .toString(),
            QStringLiteral("71"));
  Exec("update R_TOVAR set TTYPE = 3 where ID = :ID", {{"ID", id}});
  delete dlg;
}

TEST_F(
    GoodsCard,
    the_watched_folder_gives_an_item_without_pictures_the_newest_jpeg_written_after_the_tab_opened) {
  World();
  TScriptedMessages messages;
  QTemporaryDir folder;
  Exec("delete from CR_TOVAR_IMAGES where TOVAR_ID = :ID", {{"ID", kKefir}});
  auto* dlg = CreateForm<TdlgAddTovar>(KorvenaTest::LivingContext());
  dlg->SetPicturesFolder(folder.path());
  dlg->SetTovarID(kKefir);
  dlg->show();
  const QDateTime now = QDateTime::currentDateTime();
  WriteFile(folder.filePath(QStringLiteral("before.jpg")), Jpeg(Qt::green, Qt::green),
            now.addSecs(-60));
  dlg->pgcMain->setCurrentWidget(dlg->tshPicture);
  EXPECT_TRUE(dlg->tmrSearchPic->isActive());
  EXPECT_FALSE(dlg->tmrSearchPicTimer()) << "written before the tab was entered";
  WriteFile(folder.filePath(QStringLiteral("notes.txt")), "not a jpeg", now.addSecs(5));
  EXPECT_FALSE(dlg->tmrSearchPicTimer());
  WriteFile(folder.filePath(QStringLiteral("broken.jpg")), "half a download", now.addSecs(10));
  EXPECT_FALSE(dlg->tmrSearchPicTimer());
  EXPECT_TRUE(dlg->dbiPhoto->property("PictureError")
                  .toString()
                  .startsWith(QStringLiteral("Помилка при завантаженні картинки: ")));
  EXPECT_EQ(PictureCount(kKefir), 0);

  WriteFile(folder.filePath(QStringLiteral("photo.JPG")),
            WithOrientation(Jpeg(Qt::red, Qt::blue), 6), now.addSecs(20));
  ASSERT_TRUE(dlg->tmrSearchPicTimer());
  ASSERT_EQ(PictureCount(kKefir), 1);
  EXPECT_EQ(StoredPicture(kKefir).size(), QSize(20, 40))
      << "turned by its orientation like a chosen file";
  EXPECT_EQ(dlg->PictureIDs().size(), 1);
  WriteFile(folder.filePath(QStringLiteral("second.jpeg")), Jpeg(Qt::blue, Qt::blue),
            now.addSecs(30));
  EXPECT_FALSE(dlg->tmrSearchPicTimer()) << "one picture is taken this way";
  EXPECT_EQ(PictureCount(kKefir), 1);

  dlg->pgcMain->setCurrentIndex(0);
  EXPECT_FALSE(dlg->tmrSearchPic->isActive());
  dlg->SetTovarID(0);
  dlg->pgcMain->setCurrentWidget(dlg->tshPicture);
  EXPECT_FALSE(dlg->tmrSearchPicTimer()) << "a new card takes nothing";
  dlg->hide();
  EXPECT_FALSE(dlg->tmrSearchPic->isActive());
  EXPECT_TRUE(messages.Shown().empty());
  Exec("delete from CR_TOVAR_IMAGES where TOVAR_ID = :ID", {{"ID", kKefir}});
  delete dlg;
}

TEST_F(GoodsCard,
       the_clipboard_gives_a_picture_only_when_it_holds_one_and_the_web_search_names_the_goods) {
  World();
  TScriptedMessages messages;
  TUrlRecorder browser(QStringLiteral("https"));
  Exec("delete from CR_TOVAR_IMAGES where TOVAR_ID = :ID", {{"ID", kKefir}});
  auto* dlg = CreateForm<TdlgAddTovar>(KorvenaTest::LivingContext());
  dlg->SetTovarID(kKefir);
  QGuiApplication::clipboard()->setText(QStringLiteral("Кефір"));
  EXPECT_FALSE(dlg->btnPasteClick());
  EXPECT_TRUE(dlg->dbiPhoto->property("PictureError")
                  .toString()
                  .startsWith(QStringLiteral("Помилка при завантаженні картинки: ")));
  EXPECT_EQ(PictureCount(kKefir), 0);
  QImage shot(30, 10, QImage::Format_ARGB32);
  shot.fill(QColor(0, 200, 0, 128));
  QGuiApplication::clipboard()->setImage(shot);
  dlg->btnPaste->click();
  ASSERT_EQ(PictureCount(kKefir), 1);
  EXPECT_EQ(StoredPicture(kKefir).size(), QSize(30, 10));
  EXPECT_EQ(Scalar("select CONTENTTYPE from CR_TOVAR_IMAGES where TOVAR_ID = :ID", {{"ID", kKefir}})
                .toString(),
            QStringLiteral("image/jpeg"));

  dlg->edeName->setText(QStringLiteral("Кефір 2,5% & ряжанка"));
  dlg->btnSearchGoogle->click();
  ASSERT_EQ(browser.Urls.size(), 1);
  EXPECT_EQ(QUrlQuery(browser.Urls[0]).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
            QStringLiteral("Кефір 2,5% & ряжанка"));
  EXPECT_EQ(QUrlQuery(browser.Urls[0]).queryItemValue(QStringLiteral("tbm")),
            QStringLiteral("isch"));
  EXPECT_TRUE(messages.Shown().empty());

  dlg->SetTovarID(0);
  dlg->btnPaste->click();
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Спершу збережіть товар.")});
  Exec("delete from CR_TOVAR_IMAGES where TOVAR_ID = :ID", {{"ID", kKefir}});
  delete dlg;
}

TEST_F(GoodsHistory, two_deliveries_their_serials_and_a_filter_that_does_not_outlive_its_caller) {
  World();
  TdlgTovarHistory* dlg = dlgTovarHistory(KorvenaTest::LivingContext());
  dlg->SetTovarSerial({});
  dlg->SetTovarName(QStringLiteral("Молоко 'Галичина'"));
  dlg->SetTovarID(kMilk);
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Історія руху товару 'Молоко ''Галичина'''"));
  TFbDataSet* ds = dlg->fdsTovarHistory;
  ASSERT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_DOUBLE_EQ(ds->FieldValue(QStringLiteral("CURRENT_AMOUNT")).toDouble(), 5.0);
  EXPECT_EQ(ds->FieldValue(QStringLiteral("DOC_ID")).toInt(), 7302);
  dlg->ScanOtherCode(QStringLiteral("SN-A"));
  ASSERT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldValue(QStringLiteral("DOC_ID")).toInt(), 7301);
  dlg->btnResetSerial->click();
  EXPECT_EQ(ds->RecordCount(), 2);

  TdlgRestSerial* serials = dlgRestSerial(KorvenaTest::LivingContext());
  serials->SetTovarID(kMilk);
  ASSERT_EQ(serials->fdsRestSerial->RecordCount(), 2);
  serials->fdsRestSerial->First();
  EXPECT_EQ(serials->TovarSerial(), QStringLiteral("SN-A"));

  // Through the shared slot: a serial chosen by one caller, then none by the next.
  int rows = -1;
  auto count = [&] {
    rows = dlg->fdsTovarHistory->RecordCount();
    dlg->CancelDialog();
  };
  OnNextDialog<TdlgTovarHistory>({[&](TdlgTovarHistory*) { count(); }});
  SharedDialogs().GoodsHistory(KorvenaTest::LivingContext(), kMilk, QStringLiteral("Молоко"),
                               QStringLiteral("SN-B"));
  EXPECT_EQ(rows, 1);
  OnNextDialog<TdlgTovarHistory>({[&](TdlgTovarHistory*) { count(); }});
  SharedDialogs().GoodsHistory(KorvenaTest::LivingContext(), kMilk, QStringLiteral("Молоко"), {});
  EXPECT_EQ(rows, 2);
}

TEST_F(Warranty, a_new_card_round_trip_and_an_unknown_id_refused) {
  World();
  TScriptedMessages messages;
  auto* dlg = CreateForm<TdlgGuaranty>(KorvenaTest::LivingContext());
  dlg->SetGuarantyID(0);
  dlg->SetTovarID(kGouda);
  dlg->SetTovarName(QStringLiteral("Сир Голландський"));
  dlg->SetCheckID(55);
  const QDate today = TestClock().Now().date();
  bool okAtStart = true;
  QDate before, extended;
  WhileModal(dlg, {[&] {
               okAtStart = dlg->btnOK->isEnabled();
               before = dlg->dtpDate->date();
               extended = dlg->dtpExtended->date();
               Type(dlg->edtSerial, QStringLiteral("SN-777"));
               Type(dlg->edtName, QStringLiteral("Іваненко Іван"));
               Type(dlg->edtAddress, QStringLiteral("Львів"));
               dlg->chbExtended->click();
               dlg->btnOK->click();
             }});
  EXPECT_EQ(RunModal(dlg), mrOk);
  EXPECT_FALSE(okAtStart);
  EXPECT_EQ(before, today.addDays(365));
  EXPECT_EQ(extended, today.addDays(730));
  const int id = Scalar("select max(ID) from S_GUARANTIES").toInt();
  ASSERT_GT(id, 0);
  EXPECT_EQ(Scalar("select CLIENT_NAME from S_GUARANTIES where ID = :ID", {{"ID", id}}).toString(),
            QStringLiteral("Іваненко Іван"));
  EXPECT_EQ(
      Scalar("select GUARANTY_EXTENDED from S_GUARANTIES where ID = :ID", {{"ID", id}}).toDate(),
      today.addDays(730));
  EXPECT_EQ(Scalar("select CHECK_ID from S_GUARANTIES where ID = :ID", {{"ID", id}}).toInt(), 55);
  EXPECT_EQ(dlg->GuarantyID(), -1);

  dlg->SetGuarantyID(id);
  EXPECT_EQ(dlg->edtSerial->text(), QStringLiteral("SN-777"));
  EXPECT_TRUE(dlg->chbExtended->isChecked());
  EXPECT_EQ(dlg->lblTitle->text(), QStringLiteral("Сир Голландський"));
  dlg->edtAddress->clear();
  EXPECT_FALSE(dlg->btnOK->isEnabled());

  dlg->SetGuarantyID(987654);
  EXPECT_EQ(dlg->lblTitle->text(), QStringLiteral("Гарантійний талон не задано"));
  EXPECT_TRUE(dlg->edtSerial->text().isEmpty());
  dlg->edtSerial->setText(QStringLiteral("X"));
  dlg->edtName->setText(QStringLiteral("Хтось"));
  dlg->edtAddress->setText(QStringLiteral("Десь"));
  const int cards = Scalar("select count(*) from S_GUARANTIES").toInt();
  dlg->btnOKClick();
  EXPECT_EQ(messages.Texts().value(0),
            QStringLiteral("Гарантійний талон не знайдено: зміни не збережено."));
  EXPECT_EQ(Scalar("select count(*) from S_GUARANTIES").toInt(), cards);
  EXPECT_EQ(Scalar("select CLIENT_NAME from S_GUARANTIES where ID = :ID", {{"ID", id}}).toString(),
            QStringLiteral("Іваненко Іван"));
  delete dlg;
}

TEST_F(Warranty, the_goods_button_opens_the_picker_without_edits_and_takes_its_choice) {
  World();
  dlgSelTovar(KorvenaTest::LivingContext())
      ->SetAllowEdits(true);  // a previous caller's setting must not carry over
  auto* dlg = CreateForm<TdlgGuaranty>(KorvenaTest::LivingContext());
  dlg->SetTovarID(kMilk);
  dlg->SetTovarName(QStringLiteral("Молоко Галичина 2,5%"));
  bool allowEdits = true, editButtons = true;
  OnNextDialog<TdlgSelTovar>({[&](TdlgSelTovar* picker) {
    allowEdits = picker->AllowEdits();
    editButtons = !picker->btnNewTovar->isHidden() || !picker->btnEditTovar->isHidden() ||
                  !picker->btnDeleteTovar->isHidden();
    picker->SetTovarID(kGouda);
    picker->btnOK->click();
  }});
  dlg->btnSelTovar->click();
  EXPECT_FALSE(allowEdits);
  EXPECT_FALSE(editButtons);
  EXPECT_EQ(dlg->TovarID(), kGouda);
  EXPECT_EQ(dlg->lblTitle->text(), QStringLiteral("Сир Голландський"));
  delete dlg;
}

}  // namespace

#include "test_goods.moc"
