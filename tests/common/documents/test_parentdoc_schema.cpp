// The journals' views against the one list of columns the document window base recognises:
// every listed column a view has is of the kind the base treats it as, the columns the base
// cannot do without exist, and every statement of the sample journal prepares.
#include "doc_fixture.h"

using namespace DocTest;

namespace {
using Schema = TDocTest;

// Firebird's field types: 7 smallint, 8 integer, 16 bigint/numeric, 12 date, 14 char, 37 varchar.
enum class TKind { Integer, Flag, Number, Date, Text };

// Firebird keeps the scale of exact numbers as zero or a negative count of decimals. A bigint
// column with scale -2 therefore fails as Integer but passes as Number, which does not look at the
// scale.
bool IsKind(int type, int scale, TKind kind) {
  switch (kind) {
    case TKind::Integer:
      return (type == 7 || type == 8 || type == 16) && scale == 0;
    case TKind::Flag:
      return type == 7 || type == 8 || type == 23;
    case TKind::Number:
      return type == 7 || type == 8 || type == 16 || type == 27;
    case TKind::Date:
      return type == 12 || type == 35;
    case TKind::Text:
      return type == 14 || type == 37;
  }
  // All the kinds return above; this is reached by a value outside the enum and refuses it.
  return false;
}

// Columns not named here are held to whole numbers, which suits the ID references. A new text,
// date or fractional header column needs its own case, or the schema test fails on it.
TKind HeaderKind(THdrCol c) {
  switch (c) {
    case THdrCol::COMMITED:
    case THdrCol::DELETED:
      return TKind::Flag;
    case THdrCol::DOC_DATE:
    case THdrCol::PAY_DATE:
    case THdrCol::EXT_DATE:
      return TKind::Date;
    case THdrCol::DOC_NUMBER:
    case THdrCol::PAY_NUMBER:
    case THdrCol::NUMBER:
    case THdrCol::DOC_NOTE:
    case THdrCol::NOTE:
    case THdrCol::ALIAS:
      return TKind::Text;
    case THdrCol::COURCE:
      return TKind::Number;
    default:
      return TKind::Integer;
  }
}

// The default differs from the header's: an unnamed line column may have decimals, as amounts and
// prices do. The IDs are named so that a fractional column is refused for them.
TKind LineKind(TLnCol c) {
  switch (c) {
    case TLnCol::ID:
    case TLnCol::TOVAR_ID:
    case TLnCol::PTYPE:
    case TLnCol::CONCURRENCE_TYPE:
    case TLnCol::SERIALS:
      return TKind::Integer;
    case TLnCol::DELETED:
      return TKind::Flag;
    case TLnCol::TOVAR_CODE:
    case TLnCol::INT_EAN13:
    case TLnCol::EXT_EAN13:
    case TLnCol::TOVAR_EXTARTICLE:
    case TLnCol::NAME:
    case TLnCol::TOVAR_NAME:
    case TLnCol::TOVAR_EXTNAME:
    case TLnCol::NOTE:
    case TLnCol::SER_NUMB:
    case TLnCol::TOV_SERIAL:
    case TLnCol::SERIAL:
      return TKind::Text;
    default:
      return TKind::Number;
  }
}

struct TViewColumn {
  int Type = 0;
  int Scale = 0;
};

// Asks the system tables for the type and scale behind a view's columns. Names are trimmed because
// Firebird pads them, and a missing scale counts as 0. The view name must be in upper case, as it
// is stored; an unknown view gives an empty result.
QHash<QString, TViewColumn> ViewColumns(const QString& view) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(
      QStringLiteral("select trim(rf.rdb$field_name) as name, f.rdb$field_type as ftype, "
                     "coalesce(f.rdb$field_scale, 0) as fscale from rdb$relation_fields rf "
                     "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                     "where rf.rdb$relation_name = :V"));
  q.SetParam(QStringLiteral("V"), view);
  QHash<QString, TViewColumn> out;
  for (q.ExecQuery(); !q.Eof(); q.Next())
    out.insert(q.Value("NAME").toString(), {q.Value("FTYPE").toInt(), q.Value("FSCALE").toInt()});
  q.Close();
  return out;
}
}  // namespace

TEST_F(Schema, the_sample_views_meet_the_base_column_list) {
  // Required holds the columns that must exist. The other recognised columns are optional and are
  // checked for their kind if the view has them.
  const struct {
    const char* View;
    bool Header;
    QStringList Required;
  } views[] = {
      {"VW_INC_DELIVERY",
       true,
       {"ID", "COMMITED", "OPERATOR", "INT_CONTRAGENT", "EXT_CONTRAGENT", "DOC_DATE", "DOC_NUMBER",
        "STORAGE", "DELETED", "CLOSECOUNT", "ALIAS"}},
      {"VW_INC_DELIVERYBODY",
       false,
       {"ID", "TOVAR_ID", "INT_EAN13", "EXT_EAN13", "AMOUNT", "PRICE", "SELL_PRICE", "NAME",
        "DELETED"}},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.View);
    const QHash<QString, TViewColumn> columns = ViewColumns(QString::fromLatin1(v.View));
    // Stops at once on a misspelled or absent view, which would otherwise report each required
    // column separately.
    ASSERT_FALSE(columns.isEmpty());
    for (const QString& name : v.Required)
      EXPECT_TRUE(columns.contains(name)) << name.toStdString();
    const size_t count = v.Header ? kDocHeaderColumns.size() : kDocLineColumns.size();
    for (size_t i = 0; i < count; ++i) {
      const QString name =
          QString::fromLatin1(v.Header ? kDocHeaderColumns[i] : kDocLineColumns[i]);
      if (!columns.contains(name)) continue;
      // The position in the name list is cast to the enum, so both must keep the same order; a
      // column inserted in one alone would shift the kinds after it.
      const TKind kind = v.Header ? HeaderKind(THdrCol(i)) : LineKind(TLnCol(i));
      EXPECT_TRUE(IsKind(columns[name].Type, columns[name].Scale, kind))
          << name.toStdString() << " type " << columns[name].Type;
    }
  }
}

TEST_F(Schema, every_statement_of_the_sample_journal_prepares) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  for (const TDeclaredStatement& s : DeclaredStatements(SampleDeliveryDecl().ListDecl())) {
    SCOPED_TRACE(s.Label.toStdString());
    QString sql = s.SQL;
    // The marker is a place for the counterparty condition and not valid SQL, so it has to be
    // filled in before the server can parse the statement.
    sql.replace(QStringLiteral("@@CTYPE%1 = 1@"), SampleDeliveryDecl().CagentCondition);
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(sql);
    // Preparing makes the server check tables, columns and syntax without running anything, so no
    // parameter needs a value.
    EXPECT_NO_THROW(q.Prepare());
  }
}
