/*
 * Checks by table the two steps between a button name and an icon name: cutting the control
 * prefix, and finding the verb stem that begins what is left. Each row runs under a trace of its
 * input, so a failure names its row.
 */
#include <gtest/gtest.h>

#include "qstring_print.h"
#include "ui/u_iconnaming.h"

namespace {

struct TNameCase {
  const char* name;
  const char* expected;
};

TEST(IconNaming, strip_control_prefix) {
  // One prefix is cut, not several: spdbtnX gives btnX. Only the first letter may vary in case, so
  // BTNSave stays whole, and so does a bare btn, which would otherwise become empty.
  const TNameCase cases[] = {
      {"btnSaveAs", "SaveAs"}, {"BtnSave", "Save"},    {"spdFind", "Find"},    {"SpdFind", "Find"},
      {"tbtLogin", "Login"},   {"TbtLogin", "Login"},  {"btn", "btn"},         {"tbt", "tbt"},
      {"BTNSave", "BTNSave"},  {"bTnSave", "bTnSave"}, {"edtName", "edtName"}, {"", ""},
      {"btnbtnX", "btnX"},     {"spdbtnX", "btnX"},
  };
  for (const TNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StripControlPrefix(c.name), c.expected);
  }
}

TEST(IconNaming, match_verb_stem_takes_the_first_stem_of_the_table) {
  const TNameCase cases[] = {
      {"SaveAsExcel", "SaveAs"},  // SaveAs comes before Save
      {"SaveAs", "SaveAs"},
      {"Save", "Save"},
      {"Printer", "Print"},
      {"PrintLabels", "Print"},
      {"Delivery", "Del"},
      {"DeleteRow", "Delete"},
      {"refreshall", "Refresh"},  // case ignored, table spelling returned
      {"REGENERATEALL", "Regenerate"},
      {"ok", "OK"},
      {"Okay", "OK"},
      {"Reload", "Reload"},  // before Redo and Reset
      {"Re", ""},            // shorter than every stem
      {"Login", ""},
      {"", ""},
      {"XSave", ""},  // a stem must begin the name
  };
  for (const TNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MatchVerbStem(c.name), c.expected);
  }
}

}  // namespace
