// Tag correspondences against the real server: the pair dialog over the tags as they are, the
// value rows the database makes for a pair, a repeated pair refused aloud, and the second value
// taken only from the second tag.
#include <QComboBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include "d_substtags.h"
#include "dialogs/d_login.h"
#include "f_dorvamain.h"
#include "f_tagoptions.h"
#include "refsb_fixture.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "widgets/u_messages.h"

namespace {

using namespace RefsB;

struct TShown {
  int Count1 = -1, Count2 = -1, Tag1 = -1, Tag2 = -1;
  bool OK = false;
};

// Shows the pair dialog, notes what it offers, and confirms it when it can.
TShown ShowPairDialog(TfrmTagOptions* w) {
  TShown shown;
  KorvenaTest::OnNextDialog<TdlgSubstTags>({[&](TdlgSubstTags* d) {
    shown = {d->cmbTag1->count(), d->cmbTag2->count(), d->Tag1(), d->Tag2(), d->btnOK->isEnabled()};
    if (shown.OK)
      d->btnOKClick();
    else
      d->CancelDialog();
  }});
  w->btnAddClick();
  return shown;
}

}  // namespace

TEST(TagOptions, pairs_make_value_rows_and_repeats_are_refused) {
  KorvenaTest::RunIsql(QStringLiteral("DELETE FROM TAG_NAMES; COMMIT;"));
  TfrmTagOptions* w = CreateForm<TfrmTagOptions>(TWindowContext::Of(Main()));
  w->show();
  EXPECT_FALSE(ShowPairDialog(w).OK) << "no tags: nothing to confirm";
  KorvenaTest::RunIsql(
      QStringLiteral("INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (61, 'Колір', 1); COMMIT;"));
  const TShown one = ShowPairDialog(w);
  EXPECT_EQ(one.Count1, 1);
  EXPECT_EQ(one.Count2, 1);
  EXPECT_EQ(one.Tag2, 61) << "with one tag both lists show it";
  KorvenaTest::RunIsql(QStringLiteral(
      "DELETE FROM TAG_SUBSTITUTES; "
      "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (62, 'Колір постачальника', 1); "
      "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE) VALUES (611, 61, 'Червоний'); "
      "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE) VALUES (612, 61, 'Синій'); "
      "INSERT INTO TAG_VALUES (ID, TAG_ID, TAG_VALUE) VALUES (621, 62, 'Red'); COMMIT;"));
  w->fdsCompare->FullRefresh();
  const TShown two = ShowPairDialog(w);
  EXPECT_EQ(two.Tag1, 61);
  EXPECT_EQ(two.Tag2, 62);
  EXPECT_EQ(w->fdsCompare->RecordCount(), 2) << "one row per value of the first tag";
  for (int row = 0; row < w->fdsCompare->RecordCount(); ++row)
    EXPECT_TRUE(
        w->fdsCompare->Value(row, w->fdsCompare->FieldIndex(QStringLiteral("VALUE2"))).isNull());
  Messages()->Clear();
  ShowPairDialog(w);
  ASSERT_EQ(Messages()->Texts().size(), 1);
  EXPECT_TRUE(Messages()->Texts().first().startsWith(
      QStringLiteral("Співставлення цих параметрів не додано: ")));
  EXPECT_EQ(w->fdsCompare->RecordCount(), 2);
  // The second value: one of the second tag's values, never the first tag's.
  ASSERT_TRUE(w->fdsCompare->Locate(QStringLiteral("TAG_VALUEID1"), 611));
  w->SetSecondValue(621);
  EXPECT_EQ(w->fdsCompare->FieldValue(QStringLiteral("VALUE2")).toString(), QStringLiteral("Red"));
  try {
    w->SetSecondValue(612);
    ADD_FAILURE() << "a value of the first tag was taken";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.UserText(), QStringLiteral("Значення не належить другому параметру."));
    w->fdsCompare->Cancel();
  }
  delete w;
}
