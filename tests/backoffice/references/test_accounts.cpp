// The chart of accounts and the storages against the real server: the tree's order by padded
// codes (long codes too), parents that would make a cycle refused, a deleted account taking its
// sub-accounts along (in the chart and in the payments' account choice), the per-storage
// sub-accounts, and a workplace taking its storage.
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include "d_account.h"
#include "dialogs/d_login.h"
#include "f_accounts.h"
#include "f_dorvamain.h"
#include "refsb_fixture.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_dbgrid.h"
#include "u_dbnavigator.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

using namespace RefsB;

// Fetches every row before counting, because the loop runs to RecordCount and must cover the whole
// dataset. The rows keep the dataset's own order, which is what the tree tests compare.
QStringList Codes(TFbDataSet* ds) {
  ds->FetchAll();
  QStringList codes;
  for (int row = 0; row < ds->RecordCount(); ++row)
    codes << ds->Value(row, ds->FieldIndex(QStringLiteral("CODE"))).toString();
  return codes;
}

// Accounts 1 "2" > 11 "2.1", 2 "10", 3 "ABCDEFGHIJK12" > 31 "7", 4 "ABCDEFGHIJK2".
void SeedAccounts() {
  // Empties the table first, so each test starts from the same six accounts whatever an earlier
  // one changed. PARENT_ID 0 marks a top-level account. The generator is put at 100, above the
  // fixed ids 1 to 31.
  Sql(QStringLiteral(
      "DELETE FROM R_ACCOUNTS; "
      "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (1, 0, '2', 'Два'); "
      "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (11, 1, '2.1', 'Два один'); "
      "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (2, 0, '10', 'Десять'); "
      "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (3, 0, 'ABCDEFGHIJK12', "
      "'Довгий'); "
      "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (31, 3, '7', 'Під довгим'); "
      "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (4, 0, 'ABCDEFGHIJK2', 'Довгий "
      "2'); "
      "SET GENERATOR GEN_R_ACCOUNTS_ID TO 100;"));
}

}  // namespace

TEST(Accounts, the_tree_is_ordered_by_padded_codes_even_past_ten_characters) {
  SeedAccounts();
  TOpened<TfrmRAccounts> opened;
  // Plain text order would put "10" before "2" and "ABCDEFGHIJK12" before "ABCDEFGHIJK2"; the
  // padded order reverses both pairs. "7" comes last because a sub-account follows its parent,
  // here account 3, whatever its own code is.
  EXPECT_EQ(Codes(opened.W->fdsAccounts),
            (QStringList{"2", "2.1", "10", "ABCDEFGHIJK2", "ABCDEFGHIJK12", "7"}));
}

TEST(Accounts, a_parent_that_would_make_a_cycle_is_refused) {
  SeedAccounts();
  // A null Refusal means the post must succeed. The three refused moves come first and leave
  // account 1 where it was, so each case still meets the seeded tree; the last one moves 11 from
  // account 1 to account 2.
  const struct {
    const char* Name;
    int Account;
    int Parent;
    const char* Refusal;
  } cases[] = {
      {"itself", 1, 1, "Рахунок не може бути субрахунком самого себе або свого субрахунку."},
      {"its_sub_account", 1, 11,
       "Рахунок не може бути субрахунком самого себе або свого субрахунку."},
      {"a_missing_account", 1, 999, "Рахунку-предка не існує."},
      {"another_branch", 11, 2, nullptr},
  };
  TOpened<TfrmRAccounts> opened;
  TFbDataSet* ds = opened.W->fdsAccounts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), c.Account));
    ds->Edit();
    ds->SetFieldValue(QStringLiteral("PARENT_ID"), c.Parent);
    QString refusal;
    // A refused post throws and leaves the row being edited, so Cancel drops the change before the
    // next case locates and edits again. After a successful post the text stays empty, which
    // matches a null Refusal.
    try {
      ds->Post();
    } catch (const EFbError& e) {
      refusal = e.UserText();
      ds->Cancel();
    }
    EXPECT_EQ(refusal, c.Refusal ? QString::fromUtf8(c.Refusal) : QString());
  }
  // Reads the tree anew, since the accepted move changes the order: "2.1" now follows "10", its
  // new parent, instead of "2".
  ds->FullRefresh();
  EXPECT_EQ(Codes(ds), (QStringList{"2", "10", "2.1", "ABCDEFGHIJK2", "ABCDEFGHIJK12", "7"}))
      << "the tree still opens";
}

TEST(Accounts, deleting_an_account_takes_its_sub_accounts_along) {
  SeedAccounts();
  TOpened<TfrmRAccounts> opened;
  ASSERT_TRUE(opened.W->fdsAccounts->Locate(QStringLiteral("ID"), 3));
  Messages()->Clear();
  // No answer is queued for the question, and the deletion still goes through, so the scripted
  // messages accept it by default. A test that wants a refusal has to queue one.
  opened.W->btnDelAccount->click();
  EXPECT_EQ(
      Messages()->Texts(),
      QStringList{QStringLiteral("Ви справді хочете видалити рахунок\nABCDEFGHIJK12 Довгий?")});
  EXPECT_EQ(Codes(opened.W->fdsAccounts), (QStringList{"2", "2.1", "10", "ABCDEFGHIJK2"}));
  // The row of sub-account 31 stays in the table and is only marked. It was never selected here,
  // so its mark can come only from deleting its parent, account 3.
  EXPECT_EQ(Stored(QStringLiteral("select DELETED from R_ACCOUNTS where ID = 31")).toInt(), 1);
  // The payments' account choice shows the same live tree in the same order.
  TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
  q.SetSQL(QStringLiteral("select CODE from SELECT_ACCOUNT_TREE"));
  QStringList offered;
  for (q.ExecQuery(); !q.Eof(); q.Next()) offered << q.Value(QStringLiteral("CODE")).toString();
  q.Close();
  EXPECT_EQ(offered, (QStringList{"2", "2.1", "10", "ABCDEFGHIJK2"}));
}

TEST(Accounts, a_new_account_can_get_one_sub_account_per_active_storage) {
  SeedAccounts();
  // Storage 73 is inactive and must get no sub-account. The expected lists name 71 and 72 alone,
  // so no other active storage may exist at this point; the storage test below adds active storage
  // 81 only afterwards.
  Sql(
      QStringLiteral("INSERT INTO R_STORAGES (ID, NAME, IS_ACTIVE) VALUES (71, 'Кафе', 1); "
                     "INSERT INTO R_STORAGES (ID, NAME, IS_ACTIVE) VALUES (72, 'Склад', 1); "
                     "INSERT INTO R_STORAGES (ID, NAME, IS_ACTIVE) VALUES (73, 'Закритий', 0);"));
  TOpened<TfrmRAccounts> opened;
  // A sub-account's code is the new account's code followed by the storage id: "40" with storages
  // 71 and 72 gives "4071" and "4072".
  const struct {
    const char* Name;
    QString Code;
    bool PerStorage;
    QStringList SubCodes;
  } cases[] = {{"plain", QStringLiteral("30"), false, {}},
               {"per_storage",
                QStringLiteral("40"),
                true,
                {QStringLiteral("4071"), QStringLiteral("4072")}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The handler has to be in place before btnAddAccountClick, because the dialog opens inside
    // that call and the handler fills and confirms it there. It captures the case by reference, so
    // it must run within the same pass of the loop.
    KorvenaTest::OnNextDialog<TdlgEditAccount>({[&](TdlgEditAccount* d) {
      EXPECT_EQ(d->lblParentAcc->text(), QStringLiteral("Синтетичний рахунок"));
      EXPECT_FALSE(d->chbSubAccounts->isChecked());
      d->edtCode->setText(c.Code);
      d->edtName->setText(QStringLiteral("Рахунок"));
      d->chbSubAccounts->setChecked(c.PerStorage);
      d->btnOKClick();
    }});
    Messages()->Clear();
    opened.W->btnAddAccountClick();
    // A missing account reads back as null, which turns into 0 and stops the test at the ASSERT_GT
    // below.
    const int id = Stored("select ID from R_ACCOUNTS where CODE = '" + c.Code + "'").toInt();
    EXPECT_EQ(Messages()->Texts(), QStringList{});
    ASSERT_GT(id, 0);
    EXPECT_EQ(opened.W->fdsAccounts->FieldValue(QStringLiteral("ID")).toInt(), id)
        << "the new account is current";
    // The inner query sorts the codes before list() joins them with commas. Without sub-accounts
    // list() gives null, which reads as an empty string and equals the empty join of the plain
    // case.
    EXPECT_EQ(Stored(QStringLiteral("select list(CODE) from (select CODE from R_ACCOUNTS where "
                                    "PARENT_ID = %1 order by CODE)")
                         .arg(id))
                  .toString(),
              c.SubCodes.join(QLatin1Char(',')));
  }
  EXPECT_EQ(Stored(QStringLiteral("select NAME from R_ACCOUNTS where CODE = '4071'")).toString(),
            QStringLiteral("Рахунок - Кафе"));
}

TEST(Storages, a_new_workplace_takes_its_storage) {
  Sql(
      QStringLiteral("DELETE FROM R_CACHEDESKS; INSERT INTO R_STORAGES (ID, NAME, IS_ACTIVE) "
                     "VALUES (81, 'Магазин', 1);"));
  TOpened<TfrmRStorages> opened;
  ASSERT_TRUE(opened.W->fdsStorages->Locate(QStringLiteral("ID"), 81));
  // Brings the workplaces to the storage just located before a row is appended. The test never
  // sets STORAGE_ID itself, so the 81 expected below has to come from this master row.
  opened.W->fdsWorkplaces->SyncWithMaster();
  opened.W->fdsWorkplaces->Append();
  opened.W->fdsWorkplaces->SetFieldValue(QStringLiteral("NAME"), QStringLiteral("Каса 2"));
  opened.W->fdsWorkplaces->Post();
  EXPECT_EQ(
      Stored(QStringLiteral("select STORAGE_ID from R_CACHEDESKS where NAME = 'Каса 2'")).toInt(),
      81);
}
