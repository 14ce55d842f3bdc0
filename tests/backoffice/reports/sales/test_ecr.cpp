// The fiscal-register report and the excise rests opened from Dorva's menu: the red rule of a
// report whose groups do not add up, a sale taken out of its report only by an administrator
// (the window refuses others, so does the procedure) and logged with the worker; the rests of
// excise goods, their history, and no way to delete goods from the report.
#include <QLabel>

#include "d_tovarhistexcise.h"
#include "f_repecr.h"
#include "f_restexcise.h"
#include "salesreports_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"

using namespace SalesReportsTest;

namespace {

// Register reports 5951 (total 100.00, groups 99.99) and 5952 (total 100.00, groups 99.98);
// under 5951 the sugar sale of receipt 5961.
void SeedEcrOnce() {
  static const bool seeded = [] {
    Exec(
        "insert into ECR_REPORTS (ID, ECR_ID, REPORT_ID, REPORT_TS, TOTAL_SUMM, GROUP1_SUMM, "
        "GROUP3_SUMM) "
        "values (5951, 1, 17, '2026-03-05 21:00:00', 100, 90, 9.99)");
    Exec(
        "insert into ECR_REPORTS (ID, ECR_ID, REPORT_ID, REPORT_TS, TOTAL_SUMM, GROUP1_SUMM, "
        "GROUP4_SUMM) "
        "values (5952, 1, 18, '2026-03-06 21:00:00', 100, 90, 9.98)");
    Sell(5961, 1, 5001, "2026-03-05", "2", "26", "26", 5951);
    return true;
  }();
  (void)seeded;
}

class FiscalRegister : public TReportCase {
 protected:
  TfrmRepECR* Open() {
    SeedEcrOnce();
    auto* w = OpenByMenu<TfrmRepECR>("mniRepECR");
    if (!w) return nullptr;
    w->SetStartDate(QDate(2026, 3, 1));
    w->SetStopDate(QDate(2026, 3, 31));
    EXPECT_TRUE(w->fdsEcrReports->Locate("ID", 5951));
    w->fdsEcrSales->SyncWithMaster();
    return w;
  }
  static void PressCtrlDelete(TfrmRepECR* w) {
    ASSERT_TRUE(w->fdsEcrSales->Locate("ID", SaleLine()));
    w->edbEcrSales->SetCurrentSourceRow(w->fdsEcrSales->RecNo());
    w->edbEcrSales->View()->setFocus();
    QTest::keyClick(w->edbEcrSales->View(), Qt::Key_Delete, Qt::ControlModifier);
  }
  static int SaleLine() {
    return Scalar("select first 1 ID from OUT_CHECKBODY where CHECK_ID = 5961").toInt();
  }
  static QVariant LineReport() {
    return Scalar("select ECR_REPORTID from OUT_CHECKBODY where CHECK_ID = 5961");
  }
};

TEST_F(FiscalRegister, a_report_whose_groups_miss_the_total_by_more_than_a_hundredth_is_red) {
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->DocumentName(), QStringLiteral("Звіт по фіскальному реєстратору"));
  const struct {
    int Report;
    bool Red;
  } rows[] = {{5951, false}, {5952, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Report);
    ASSERT_TRUE(w->fdsEcrReports->Locate("ID", r.Report));
    TCellStyle style;
    w->DeclaredGrid("edbEcrReports")
        ->CellStyleHandler()(w->fdsEcrReports->RecNo(), QStringLiteral("TOTAL_SUMM"), style);
    EXPECT_EQ(style.Foreground == QColor(Qt::red), r.Red);
  }
}

TEST_F(FiscalRegister,
       only_an_administrator_takes_a_sale_out_and_the_removal_is_logged_with_the_worker) {
  // An operator: the window refuses before asking and the line stays.
  LoginAs(2);
  Messages()->Clear();
  auto* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->fdsEcrSales->RecordCount(), 1);
  PressCtrlDelete(w);
  ASSERT_EQ(Messages()->Shown().size(), 1u);
  EXPECT_EQ(Messages()->Shown()[0].Text,
            QStringLiteral("Вилучати продаж із фіскального звіту може лише адміністратор."));
  EXPECT_EQ(LineReport().toInt(), 5951);

  // The procedure refuses the operator's attachment as well.
  try {
    Exec("execute procedure ECR_REMOVE_SALE(:L, 5961, 1)", {{"L", SaleLine()}});
    ADD_FAILURE() << "an operator took a sale out of a fiscal report";
  } catch (const EFbError& e) {
    Main()->ftrWrite()->Rollback();
    EXPECT_EQ(e.UserText(),
              QStringLiteral("Вилучати продаж із фіскального звіту може лише адміністратор."));
  }
  // Nor can a plain update take it out.
  try {
    Exec("update OUT_CHECKBODY set ECR_REPORTID = null where CHECK_ID = 5961");
    ADD_FAILURE() << "an update took a sale out of a fiscal report";
  } catch (const EFbError&) {
    Main()->ftrWrite()->Rollback();
  }
  EXPECT_EQ(LineReport().toInt(), 5951);
  KorvenaTest::CloseChildWindows(Main());

  // An administrator: asked, then the sale leaves the report and the log names the worker.
  LoginAs(3);
  Messages()->Clear();
  w = Open();
  ASSERT_NE(w, nullptr);
  const int line = SaleLine();
  PressCtrlDelete(w);
  ASSERT_EQ(Messages()->Shown().size(), 1u);
  EXPECT_EQ(Messages()->Shown()[0].Text,
            QStringLiteral("Вилучити цей продаж із фіскального звіту?"));
  ASSERT_TRUE(QTest::qWaitFor([] { return LineReport().isNull(); }))
      << Messages()->Texts().join(" | ").toStdString();
  EXPECT_EQ(w->fdsEcrSales->RecordCount(), 0);
  EXPECT_EQ(
      Scalar("select LOG_USERID from S_LOG where LOG_MESSAGE = :M",
             {{"M", QStringLiteral("ECR_REMOVE_SALE line %1 receipt 5961 report 5951").arg(line)}})
          .toInt(),
      WorkerOf(3));
  // The receipt itself is unchanged.
  EXPECT_EQ(Scalar("select COMMITED from OUT_CHECK where ID = 5961").toInt(), 1);
}

// Goods 5971 "Горілка" came with an excise mark into storage 1; sugar has none.
void SeedExciseOnce() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (5971, 'Горілка'); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5971, 5971, '2000000005971'); "
        "INSERT INTO VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
        "STORAGE) "
        "  VALUES (5972, 951, 952, 'А-1', '2026-03-02', 1); "
        "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE, EXCISE_MARK) "
        "  VALUES (5972, 5971, 12, 150, 'AAB1234567'); "
        "UPDATE VW_INC_DELIVERY SET COMMITED = 1 WHERE ID = 5972; "
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

using ExciseRests = TReportCase;

TEST_F(ExciseRests, lists_the_excise_goods_with_their_history_and_deletes_by_marking) {
  SeedExciseOnce();
  auto* w = OpenByMenu<TfrmRpRestExcise>("mniRepRestExcise");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->DocumentType(), 76);
  w->cmbStorages->setCurrentIndex(w->cmbStorages->findData(0));
  w->fdsRestExcise->FetchAll();
  EXPECT_FALSE(w->fdsRestExcise->Locate("TOVAR_ID", 5001));
  ASSERT_TRUE(w->fdsRestExcise->Locate("TOVAR_ID", 5971));
  EXPECT_EQ(DecimalOf(w->fdsRestExcise->FieldValue("TOVAR_AMOUNT")), TDecimal::FromInt64(12));
  EXPECT_EQ(DecimalOf(w->fdsRestExcise->FieldValue("INC_SUMM")), TDecimal::FromInt64(1800));

  // The history ends on its last movement, with the excise mark.
  bool shown = false;
  KorvenaTest::OnNextDialog<TdlgTovarHistExcise>({[&](TdlgTovarHistExcise* dlg) {
    shown = true;
    EXPECT_EQ(dlg->TovarID(), 5971);
    ASSERT_GT(dlg->fdsHistory->RecordCount(), 0);
    EXPECT_EQ(dlg->fdsHistory->RecNo(), dlg->fdsHistory->RecordCount() - 1);
    EXPECT_EQ(dlg->fdsHistory->FieldValue("SERIAL_NUMB").toString(), QStringLiteral("AAB1234567"));
    dlg->btnCancel->click();
  }});
  w->edbRestExcise->SetCurrentSourceRow(w->fdsRestExcise->RecNo());
  w->Button("btnDocHistory")->click();
  EXPECT_TRUE(shown);

  // "Видалити товар" asks, then marks the goods item deleted: it stays in the catalogue and
  // leaves the list, also after a refresh. No keeps it.
  Messages()->Queue({TMsgAnswer::No});
  w->Button("btnDelete")->click();
  EXPECT_EQ(Scalar("select TTYPE from R_TOVAR where ID = 5971").toInt(), 1);
  ASSERT_TRUE(w->fdsRestExcise->Locate("TOVAR_ID", 5971));
  w->edbRestExcise->SetCurrentSourceRow(w->fdsRestExcise->RecNo());
  Messages()->Queue({TMsgAnswer::Yes});
  w->Button("btnDelete")->click();
  EXPECT_EQ(Scalar("select TTYPE from R_TOVAR where ID = 5971").toInt(), 3);
  EXPECT_FALSE(w->fdsRestExcise->Locate("TOVAR_ID", 5971));
  w->ReloadForm();
  w->fdsRestExcise->FetchAll();
  EXPECT_FALSE(w->fdsRestExcise->Locate("TOVAR_ID", 5971));
}

}  // namespace
