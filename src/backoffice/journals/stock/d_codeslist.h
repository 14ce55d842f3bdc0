#pragma once
// TdlgCodesList ("Список невідомих кодів"): the codes a stock-taking scan did not know.
// Created once and reused.

#include "forms/f_parentdlg.h"

class QListWidget;

class TdlgCodesList : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgCodesList(const TWindowContext& context, QWidget* parent = nullptr);
  // Replaces the listed codes.
  void SetCodesList(const QStringList& codes);
  QStringList CodesList() const;

  QListWidget* lbxCodes = nullptr;
};

TdlgCodesList* dlgCodesList(const TWindowContext& context);
