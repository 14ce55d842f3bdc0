#pragma once
// TdlgBirthdays ("Завтрашні іменинники"): the counterparties with a memorable date tomorrow
// (29 February is listed on 28 February when the year has no leap day) and greeting SMS to the
// ticked ones or to all clients with a phone. Sending never goes beyond the SMS allowance
// (S_SETTINGS SMS_TOTAL_AVAILABLE less the SMS already queued): a send that would is refused
// whole. Each queue row is written on its own; a failed one stays ticked and is not counted.
// The lists are read on every showing. Created once. Main thread only.

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QVariant>

#include "forms/f_parentdlg.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDBGrid;
class TFbDataSet;

class TdlgBirthdays : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgBirthdays(const TWindowContext& context, QWidget* parent = nullptr);

  // Ticks or unticks the row of counterparty id in tomorrow's list.
  void SetSelected(int id, bool on);
  int SelectedCount() const { return int(FMarked.size()); }
  int AllClientsCount() const { return FAllClients; }
  // Allowed less queued.
  int Available() const { return FAllowed - FQueued; }
  // The messages the current text and recipients take.
  int MessagesToSend() const;

  TDBGrid* edbBirthdays = nullptr;
  TFbDataSet* fdsBirthdays = nullptr;
  QPlainTextEdit* memSMSText = nullptr;
  QCheckBox* chbSendAll = nullptr;
  QPushButton* btnSend = nullptr;
  QLabel* lblInfo = nullptr;

 public slots:
  void btnSendClick();

 protected:
  void FormShow() override;

 private:
  void ReadCounters();
  void DrawInfo();
  QList<QPair<int, QString>> Recipients() const;
  bool Queue(const QString& text, const QString& number);

  QSet<int> FMarked;
  int FAllClients = 0;
  int FQueued = 0;
  int FAllowed = 0;
};

TdlgBirthdays* dlgBirthdays(const TWindowContext& context);

// The one rule of tomorrow's memorable dates (this dialog and the sale screen's reminder): the
// condition on R_CONTRAGENTS (undeleted, MEM_DATE of tomorrow's month and day, and 29 February
// when tomorrow is 1 March of a year without one) and its parameters :M, :D and :LEAP.
extern const char* const kMemorableTomorrowCondition;
QList<QPair<QString, QVariant>> MemorableTomorrowParams(const QDate& today);
