#pragma once
// TfrmTimeAcc ("Облік часу"): today's running time visits with the time used and left, the
// selected client's photo and figures, a visit turned into a receipt ("Розрахувати клієнта")
// and bonus hours granted by an administrator ("Нарахувати бонуси"). The database computes the
// visits, the time (on its own clock), the receipt and the figures; the window shows and
// triggers them. A child window of the cash desk, made on opening and freed on closing. Main
// thread only.

#include "forms/f_parentchild.h"

class QLabel;
class QPushButton;

// Seconds as a time of day "hh:nn" (a day and more wraps round; below zero keeps its sign).
QString TimeOfDayText(qint64 seconds);

class TfrmTimeAcc : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmTimeAcc(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();

  void InitializeForm() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // The selected visit's client (0 without a visit).
  int ClientID() const;
  // The selected visit (0 without one).
  int VisitID() const;

  // "Розрахувати клієнта": the visit becomes a receipt, which the main window shows; then the
  // window closes. Database errors reach the caller and the window stays open.
  void btnCalcClientClick();
  // "Нарахувати бонуси": the bonus dialog; a grant refreshes the list.
  void btnAddBonusClick();
  // A double click on the photo: a picture file becomes the client's photo.
  void imgPhotoDblClick();

  TFbDataSet* fdsActiveClients = nullptr;
  TFbDataSet* fdsClientInfo = nullptr;
  TFbDataSet* fdsAddInfo = nullptr;
  TDBGrid* edbActiveClients = nullptr;
  TDBGrid* edbAddInfo = nullptr;
  QWidget* pnlRight = nullptr;
  QLabel* imgPhoto = nullptr;
  QPushButton* btnCalcClient = nullptr;
  QPushButton* btnAddBonus = nullptr;
  QPushButton* btnOK = nullptr;

 private:
  void BuildLayout();
  void ShowPhoto();
};
