/*
 * Builds two dialogs in code. The about dialog is complete once constructed, and a click on its
 * link goes to OpenDocument. The change log dialog starts with an empty memo; showing it makes
 * FormShow read S_UPDATEHISTORY through HistoryText and fill the memo.
 */
#include "d_about.h"

#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "u_buildinfo.h"
#include "u_osshell.h"
#include "u_servicesql.h"

TdlgAbout::TdlgAbout(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgAbout"));
  setWindowTitle(QStringLiteral("Про програму"));
  auto* layout = new QVBoxLayout(ClientArea());
  auto* product = new QLabel(QStringLiteral("Korvena"), ClientArea());
  QFont big = product->font();
  big.setPointSize(20);
  product->setFont(big);
  layout->addWidget(product);
  layout->addWidget(
      new QLabel(QStringLiteral("Система обліку товарів, грошей та послуг"), ClientArea()));
  layout->addWidget(new QLabel(QStringLiteral("на малих підприємствах"), ClientArea()));
  layout->addWidget(
      new QLabel(QStringLiteral("2008-2026, версія %1").arg(QStringLiteral(KORVENA_FILE_VERSION)),
                 ClientArea()));
  lblLink = new QLabel(SiteAddress(), ClientArea());
  lblLink->setObjectName(QStringLiteral("lblLink"));
  lblLink->setCursor(Qt::PointingHandCursor);
  // With mouse access only, the link cannot be reached by keyboard and the text cannot be
  // selected.
  lblLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(lblLink, &QLabel::linkActivated, this, [](const QString& link) { OpenDocument(link); });
  // The anchor is what makes the label emit linkActivated; the bare address given to the
  // constructor would not. One arg() fills both %1 places.
  lblLink->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(SiteAddress()));
  layout->addWidget(lblLink);
}

QString TdlgAbout::SiteAddress() { return QStringLiteral("https://korvena.example/"); }

TdlgWhatsNew::TdlgWhatsNew(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgWhatsNew"));
  setWindowTitle(QStringLiteral("Що нового"));
  auto* layout = new QVBoxLayout(ClientArea());
  mmoWhatsNew = new QPlainTextEdit(ClientArea());
  mmoWhatsNew->setObjectName(QStringLiteral("mmoWhatsNew"));
  mmoWhatsNew->setReadOnly(true);
  layout->addWidget(mmoWhatsNew);
}

QString TdlgWhatsNew::HistoryText(const TWindowContext& context) {
  QStringList entries;
  const QLocale locale;
  for (const QVariantMap& row :
       ReadRows(context, QStringLiteral("select ID, DB_VERSION, CHANGE_DATE, CHANGE_DESC from "
                                        "S_UPDATEHISTORY order by ID"))) {
    // Rows come by ascending ID and each goes in front, so IDs 1, 2, 3 are shown as 3, 2, 1. The
    // three values go through one arg() call, so a "%1" inside a description stays as written.
    entries.prepend(
        QStringLiteral("  Версія %1 від %2\n%3")
            .arg(row.value("DB_VERSION").toString(),
                 locale.toString(row.value("CHANGE_DATE").toDate(), QLocale::ShortFormat),
                 row.value("CHANGE_DESC").toString()));
  }
  return entries.join(QStringLiteral("\n\n"));
}

void TdlgWhatsNew::FormShow() {
  TfrmParentDlg::FormShow();
  // The memo's own text marks the log as already read. An empty log leaves no mark and is read
  // again at the next show; FReads counts these reads.
  if (!mmoWhatsNew->toPlainText().isEmpty()) return;
  ++FReads;
  mmoWhatsNew->setPlainText(HistoryText(Context()));
}
