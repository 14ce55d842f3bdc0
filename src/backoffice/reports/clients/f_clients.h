#pragma once
// TfrmRpClients ("Звіт по постійних клієнтах", document type 26): what each regular client
// bought and paid in the period, the documents of the chosen client (with all of its goods
// credit, whatever its date) and the goods of the chosen document. A report declaration
// (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class TfrmRpClients : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpClients(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  TFbDataSet* fdsClients = nullptr;
  TFbDataSet* fdsDocs = nullptr;
  TFbDataSet* fdsTovar = nullptr;
  TDBGrid* edbClients = nullptr;
  TDBGrid* edbDocs = nullptr;
  TDBGrid* edbTovar = nullptr;
};
