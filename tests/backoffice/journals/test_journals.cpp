// What every journal shares, on the incoming delivery: its registration and menu item, the
// counterparty condition, the conversion targets, the line's link to its header and the key
// taking of the declaration.
#include "journal_fixture.h"
#include "registry/u_windowregistry.h"
#include "u_dbgridcolumn.h"
#include "u_journals.h"

using namespace JournalTest;

namespace {
using Journals = TJournalTest;

// A journal over the delivery's views with the other link policy and key taking: the base
// applies what a declaration says, whatever the journal.
const TJournalDecl& AlwaysLinkedDecl() {
  // The lambda runs once, on the first call, and later calls get the same object, so the reference
  // stays good for every window built from it. It starts as a copy of the delivery's declaration,
  // which keeps the tables and fields of the delivery; the assignments after it are the whole
  // difference between the two journals.
  static const TJournalDecl decl = [] {
    TJournalDecl d = TfrmDIDelivery::Decl();
    d.Doc.Name = QStringLiteral("frmAlwaysLinked");
    d.Link = TLinkPolicy::Always;
    d.HeaderKey = TFbKeyTaking::OnNewRecord;
    d.ConvertTypes = {};
    d.DocumentName = QStringLiteral("Перевірочний документ");
    return d;
  }();
  return decl;
}

// A journal built straight on TfrmJournal with the declaration above, so that what the tests see
// comes from the base and not from TfrmDIDelivery. The using lines make inherited members callable
// from the tests without adding behaviour.
class TfrmAlwaysLinked : public TfrmJournal {
 public:
  // The context has a default because some tests open the window without naming one.
  explicit TfrmAlwaysLinked(const TWindowContext& context = KorvenaTest::LivingContext())
      : TfrmJournal(AlwaysLinkedDecl(), context) {}
  using TfrmJournal::FillPickList;
  using TfrmParentDoc::PostDefaults;  // the new header stays open when false
};

// The real delivery with PostDefaults opened to the tests. It adds nothing else, so its key taking
// is still that of TfrmDIDelivery::Decl().
class TfrmProbeDelivery : public TfrmDIDelivery {
 public:
  using TfrmDIDelivery::TfrmDIDelivery;
  using TfrmParentDoc::PostDefaults;
};
}  // namespace

// Checks the same journal from two sides: the registry entry found by document type 1, then an
// open window, which has to report the same type.
TEST_F(Journals, the_delivery_is_registered_with_its_menu_item_declaration_and_conversions) {
  TWindowRegistry registry;
  RegisterJournalWindows(registry);
  const TWindowEntry* entry = registry.ByType(1);
  // An ASSERT, because the following lines dereference entry; a missing registration ends the test
  // here instead of crashing it.
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->ClassName, QStringLiteral("TfrmDIDelivery"));
  EXPECT_EQ(entry->ActionName, QStringLiteral("mniDocIncDelivery"));
  EXPECT_EQ(entry->MenuPlace, QStringLiteral("mniDocuments"));
  ASSERT_NE(entry->Declaration, nullptr);
  EXPECT_EQ(entry->Declaration->Name, QStringLiteral("frmDIDelivery"));

  TfrmDIDelivery* w = OpenDelivery();
  EXPECT_EQ(w->DocumentType(), 1);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Прихідні накладні"));
  // QList compares element by element, so the order of the targets is checked as well as their
  // values.
  EXPECT_EQ(w->ConvertDocs(), (QList<int>{2, 8, 10}));
  EXPECT_EQ(w->DocumentName(), QStringLiteral("Прихідні накладні"));
}

TEST_F(Journals, the_counterparty_list_holds_the_journals_types_and_the_all_row) {
  // With "matching (id)" the row is updated if an earlier run left it behind, so the test can be
  // repeated on the same database.
  Exec(
      "update or insert into r_contragents (id, name, alias, ctype, deleted) values (903, 'Buyer', "
      "'Покупець', 3, 0) "
      "matching (id)");
  // Type 2 with deleted set to 1, whereas 903 is a live row of type 3. Each row is meant to be
  // kept out by a different part of the condition, so a broken part shows up on its own.
  Exec(
      "update or insert into r_contragents (id, name, alias, ctype, deleted) values (904, 'Old', "
      "'Старий', 2, 1) "
      "matching (id)");
  TfrmDIDelivery* w = OpenDelivery();
  // All rows are fetched before the loop counts them; otherwise a row not yet read could make the
  // checks for absent ids pass by accident.
  w->fdsContragents->FetchAll();
  QStringList ids;
  for (int row = 0; row < w->fdsContragents->RecordCount(); ++row)
    ids << w->fdsContragents->Value(row, w->fdsContragents->FieldIndex("ID")).toString();
  // The row with id -1 stands for all counterparties and is not one of the rows inserted here.
  EXPECT_TRUE(ids.contains("-1"));
  EXPECT_TRUE(ids.contains("902"));
  EXPECT_FALSE(ids.contains("901")) << "internal counterparties are no suppliers";
  EXPECT_FALSE(ids.contains("903")) << "buyers are no suppliers";
  EXPECT_FALSE(ids.contains("904")) << "deleted counterparties are not listed";
}

TEST_F(Journals, a_line_is_linked_to_its_header_as_the_declaration_says) {
  // Two headers without lines. The line is added while doc is selected but is given the id of
  // other, so the stored delivery_id tells which of the two won.
  const int doc = MakeDelivery({});
  const int other = MakeDelivery({}, QStringLiteral("N-2"));
  struct {
    const char* Name;
    bool Always;
    int Expected;
  } cases[] = {{"when empty keeps a link that was given", false, other},
               {"always takes the header's", true, doc}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrmJournal* w = c.Always ? static_cast<TfrmJournal*>(OpenChild<TfrmAlwaysLinked>())
                              : static_cast<TfrmJournal*>(OpenDelivery());
    // The order follows the master chain: counterparty, then its headers, then the lines of the
    // chosen header. Each SyncWithMaster has to come after its master has moved, or the Locate or
    // Append below it works on the rows of the previous master.
    w->fdsContragents->Locate("ID", 902);
    w->fdsHeaders->SyncWithMaster();
    ASSERT_TRUE(w->fdsHeaders->Locate("ID", doc));
    w->fdsContents->SyncWithMaster();
    w->fdsContents->Append();
    w->fdsContents->SetFieldValue("TOVAR_ID", 1001);
    // The link must be set before AMOUNT, since the change of the amount posts the line. With the
    // first policy other is stored, with the second doc replaces it.
    w->fdsContents->SetFieldValue("DELIVERY_ID", other);
    w->fdsContents->SetFieldValue("AMOUNT", 1);  // a changed amount posts the line
    EXPECT_EQ(Scalar("select delivery_id from inc_deliverybody where id = :I",
                     {{"I", w->fdsContents->FieldValue("ID")}})
                  .toInt(),
              c.Expected);
    // And an empty link always becomes the header's.
    w->fdsContents->Append();
    // DELIVERY_ID is left unset here, so both policies must fill in doc; the expected value does
    // not depend on the case.
    w->fdsContents->SetFieldValue("TOVAR_ID", 1002);
    w->fdsContents->SetFieldValue("AMOUNT", 1);
    EXPECT_EQ(Scalar("select delivery_id from inc_deliverybody where id = :I",
                     {{"I", w->fdsContents->FieldValue("ID")}})
                  .toInt(),
              doc);
    // The windows of this case are closed before the next one opens its own over the same tables.
    CloseAll();
  }
}

// PostDefaults is turned off in both branches so that Insert leaves the header open. That gives a
// moment between Insert and Post in which the key can be looked at.
TEST_F(Journals, key_taking_and_document_name_follow_the_declaration) {
  struct {
    const char* Name;
    bool OnNewRecord;
  } cases[] = {{"the delivery draws its key just before posting", false},
               {"a journal drawing it on a new record", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrmJournal* w = nullptr;
    if (c.OnNewRecord) {
      auto* probe = OpenChild<TfrmAlwaysLinked>();
      probe->PostDefaults = false;
      w = probe;
    } else {
      auto* probe = OpenChild<TfrmProbeDelivery>();
      probe->PostDefaults = false;
      w = probe;
    }
    w->fdsContragents->Locate("ID", 902);
    w->fdsHeaders->SyncWithMaster();
    w->fdsHeaders->Insert();
    // The key is null exactly when it is not drawn on a new record: the delivery expects true
    // here, the other journal false.
    EXPECT_EQ(w->fdsHeaders->FieldValue("ID").isNull(), !c.OnNewRecord);
    w->fdsHeaders->Post();
    // After Post both kinds have a key, whichever moment they took it at.
    EXPECT_FALSE(w->fdsHeaders->FieldValue("ID").isNull());
    EXPECT_EQ(w->DocumentName(), c.OnNewRecord ? QStringLiteral("Перевірочний документ")
                                               : QStringLiteral("Прихідні накладні"));
    CloseAll();
  }
}

TEST_F(Journals, pick_lists_are_read_by_sql_and_a_failed_read_keeps_them) {
  TfrmAlwaysLinked* w = OpenChild<TfrmAlwaysLinked>();
  TDBGridColumn* storage = w->edbHeaders->Column("STORAGE");
  ASSERT_NE(storage, nullptr);
  // The first column of the query fills KeyList and the second PickList, at matching positions.
  // The condition on id 1 leaves one row, so both lists can be compared whole.
  ASSERT_TRUE(w->FillPickList(w->edbHeaders, "STORAGE",
                              "select id, name from r_storages where id = :ID", {{"ID", 1}}));
  EXPECT_EQ(storage->KeyList, QStringList{"1"});
  EXPECT_EQ(storage->PickList, QStringList{"Основний склад"});
  // The missing column makes the read fail. The call reports that by returning false, and the list
  // filled above must still be there afterwards.
  EXPECT_FALSE(
      w->FillPickList(w->edbHeaders, "STORAGE", "select id, no_such_column from r_storages"));
  EXPECT_EQ(storage->PickList, QStringList{"Основний склад"});
  // The SQL is valid this time; it is the grid column that does not exist, and that too gives
  // false.
  EXPECT_FALSE(w->FillPickList(w->edbHeaders, "NO_SUCH_FIELD", "select id, name from r_storages"));
}
