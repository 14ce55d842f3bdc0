#pragma once
// TfrmCourses ("Курси валют", document type 53): the currencies with their current rate and the
// history of every rate change, both edited in place. A new rate, and the goods prices
// recalculated for it when asked, are stored in one transaction of the window's own (read
// committed, record versions, no wait): a failing recalculation leaves the old rate. A new
// currency and its starting rate are one transaction as well, and a rate that is not a number
// stores nothing. A report declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TFbTransaction;

class TfrmCourses : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmCourses(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  void AddCurrency();
  void NewCourse();

  TFbDataSet* fdsCourses = nullptr;
  TFbDataSet* fdsCoursesHistory = nullptr;
  TFbTransaction* ftrCourses = nullptr;

 protected:
  void ButtonClick(const QString& name) override;

 private:
  // Back on the currency after a write: its row and its history re-read.
  void ShowCurrency(int id);
};
