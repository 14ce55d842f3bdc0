#pragma once
// TfrmDIOrders: the journal of client orders (document type 14): what a client asked for, the
// advance paid and the due date, and per line the state of its fulfilment and the worker
// responsible. A declaration over the document window base plus its own hooks: adding goods
// starts a new order when none is current or the current one is committed; lines take the
// header's id and operator; headers take the main window's storage and cash desk, and in the
// cash desk an order without an operator takes the desk's last cashier. Orders convert into
// outgoing deliveries (2) and sales checks (3). Main thread only.

#include "forms/f_parentdoc.h"

class QToolButton;

const TDocWindowDecl& IncOrdersDecl();

class TfrmDIOrders : public TfrmParentDoc {
  Q_OBJECT

 public:
  explicit TfrmDIOrders(const TWindowContext& context);
  static const TListWindowDecl& Decl();

  void InitializeForm() override;
  // Replaces the base's goods button: the goods picker, then a line of a current open order.
  void btnSelectTovarClick();
  void btnOKClick();

  QToolButton* btnOK = nullptr;

 protected:
  void fdsHeadersBeforePost() override;

 private:
  void fdsContentsBeforePost();
};
