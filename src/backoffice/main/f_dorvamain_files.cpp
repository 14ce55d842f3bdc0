// Document files, report template files and the composite report.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiSubWindow>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "d_reportfiles.h"
#include "f_dorvamain.h"
#include "forms/f_parentchild.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_report.h"
#include "u_templatefiles.h"
#include "widgets/u_messages.h"

namespace {

// Moves data between windows, the S_REPORTS table and files: the open, save and import commands
// act on the active list window, template export and import copy report layouts between the table
// and files, and the composite report gathers pages from several windows into one preview. The
// template runs work item by item; an item that throws is logged and noted, and the notes are
// shown together at the end. The composite run instead passes an exception on after closing the
// window it opened. LiveTemplates supplies the id, name and document type that both template
// commands work from.
const char* const kJsonFilter = "Файли JSON (*.json)";
const char* const kTemplateFilter = "Шаблони звітів (*.fr3)";

// Reads the templates not marked deleted, without their bodies; export fetches those one at a time
// through TemplateBody. The order of the result matters to export, which uses positions in it as
// indexes.
QList<TStoredTemplate> LiveTemplates(TfrmParentMain& main) {
  QList<TStoredTemplate> out;
  TFbQuery q(main.fdbMain(), main.ftrRead());
  q.SetSQL(
      QStringLiteral("select ID, REPORT_NAME, REPORT_DOC from S_REPORTS where DELETED = 0 "
                     "order by REPORT_DOC, REPORT_NAME"));
  q.ExecQuery();
  for (; !q.Eof(); q.Next())
    out.append(
        {q.Value("ID").toInt(), q.Value("REPORT_NAME").toString(), q.Value("REPORT_DOC").toInt()});
  q.Close();
  return out;
}

QByteArray TemplateBody(TfrmParentMain& main, int id) {
  return TFbQuery::SelectValue(main.fdbMain(), main.ftrRead(),
                               QStringLiteral("select REPORT_BODY from S_REPORTS where ID = :ID"),
                               {{QStringLiteral("ID"), id}})
      .toByteArray();
}

// Failures of a run over several templates, told once at its end: the others still go.
void TellFailures(const QStringList& failures) {
  if (!failures.isEmpty()) ShowError(failures.join(QLatin1Char('\n')));
}

}  // namespace

void TfrmDorvaMain::FileSave() {
  TfrmParentChild* list = ActiveListWindow();
  if (!list) return;
  QString folder = ProgramFolder();
  if (TAppSettings* settings = CurrentSettings()) {
    const TSettingsNode node =
        settings->BehaviourNode().NodeByPath(QStringLiteral("export.TargetDir"));
    // A missing or non-scalar setting leaves the program folder in place.
    if (node.IsScalar()) folder = node.ToString();
  }
  const QString chosen = ChooseSaveFile(QStringLiteral("Зберегти документ"), folder,
                                        QString::fromUtf8(kJsonFilter), this);
  if (chosen.isEmpty()) return;
  // The file is a JSON document whatever the user typed after the dot.
  const QFileInfo info(chosen);
  // Cuts the last suffix and its dot before .json is added: plan.txt has a suffix of 3, loses 4
  // characters and becomes plan.json, while plan.json comes out unchanged. A name such as plan.v2
  // also becomes plan.json.
  const QString name =
      info.suffix().isEmpty() ? chosen : chosen.left(chosen.size() - info.suffix().size() - 1);
  list->SaveDocument(name + QStringLiteral(".json"));
}

void TfrmDorvaMain::FileOpen() {
  TfrmParentChild* list = ActiveListWindow();
  if (!list) return;
  const QString chosen = ChooseOpenFile(QStringLiteral("Відкрити документ"), QString(),
                                        QString::fromUtf8(kJsonFilter), this);
  if (!chosen.isEmpty()) list->LoadDocument(chosen);
}

void TfrmDorvaMain::FileImport() {
  if (TfrmParentChild* list = ActiveListWindow()) list->ImportDocument();
}

void TfrmDorvaMain::ExportTemplates() {
  const QList<TStoredTemplate> live = LiveTemplates(*this);
  QStringList names;
  // The names go to the dialog in the order of live, because the indexes it returns are applied to
  // live below; sorting or filtering one list alone would export the wrong templates.
  for (const TStoredTemplate& t : live) names << t.Name;
  TdlgExportReports* dlg = SingleDialog<TdlgExportReports>(TWindowContext::Of(this));
  dlg->SetReportList(names);
  if (dlg->ShowModal() != mrOk) return;
  QList<TStoredTemplate> chosen;
  for (int i : dlg->SelectedIndexes()) chosen << live[i];
  // The path files[i] is used for chosen[i], so the helper has to return one path per template in
  // the same order.
  const QStringList files = TemplateExportFiles(chosen, dlg->ExportDir);
  QStringList failures;
  int written = 0;
  for (int i = 0; i < chosen.size(); ++i) {
    const QString& file = files[i];
    // Answering no skips this template alone; it counts neither as written nor as failed.
    if (QFile::exists(file) && !AskYesNo(QStringLiteral("Файл \"%1\" вже існує. Замінити його?")
                                             .arg(QDir::toNativeSeparators(file)),
                                         this))
      continue;
    try {
      TReport report;
      report.LoadFromXml(TemplateBody(*this, chosen[i].ID));
      report.SaveToFile(file);
      ++written;
    } catch (const std::exception& e) {
      LogLine(llError, QStringLiteral("Exporting template %1 to %2 failed: %3")
                           .arg(chosen[i].ID)
                           .arg(file, QString::fromUtf8(e.what())));
      failures << QStringLiteral("Не вдалося експортувати шаблон \"%1\": %2")
                      .arg(chosen[i].Name, ErrorForUser(e));
    }
  }
  DrawStatusMessage(QStringLiteral("Експортовано шаблонів: %1").arg(written));
  TellFailures(failures);
}

void TfrmDorvaMain::ImportTemplates() {
  const QStringList files = ChooseOpenFiles(QStringLiteral("Імпорт шаблонів"), QString(),
                                            QString::fromUtf8(kTemplateFilter), this);
  if (files.isEmpty()) return;
  TfrmParentChild* list = ActiveListWindow();
  // Without an active list window the type is 0, which is also how a template without a document
  // type is stored.
  const int activeType = list ? list->DocumentType() : 0;
  QStringList failures;
  int stored = 0;
  for (const QString& file : files) {
    const QString name = TemplateNameOfFile(file);
    const QString shown = QFileInfo(file).fileName();
    if (name.isEmpty()) {
      failures << QStringLiteral("Назва файлу \"%1\" не може бути назвою шаблону").arg(shown);
      continue;
    }
    try {
      TReport report;
      report.LoadFromFile(file);
      const QByteArray body = report.SaveToXml();
      // Read again for each file, so matching does not rely on a list taken before the loop began
      // writing. The list is also kept alive in this scope while target is in use.
      const QList<TStoredTemplate> live = LiveTemplates(*this);
      bool ambiguous = false;
      const TStoredTemplate* target = TemplateToReplace(live, name, activeType, &ambiguous);
      if (ambiguous) {
        failures
            << QStringLiteral(
                   "Шаблон \"%1\" є в кількох типах документів: відкрийте вікно потрібного типу "
                   "й повторіть імпорт")
                   .arg(name);
        continue;
      }
      // With an active type of 5, a matched template of type 0 is stored as 5 and one of type 7
      // stays 7; with no match a new row is inserted under type 5.
      if (target) {
        // The type is kept; only a template without one takes the active window's.
        const int type = target->DocType == 0 ? activeType : target->DocType;
        TFbQuery::ExecScoped(
            fdbMain(), ftrWrite(),
            QStringLiteral(
                "update S_REPORTS set REPORT_BODY = :REPORT_BODY, REPORT_DOC = :REPORT_DOC "
                "where ID = :ID"),
            {{QStringLiteral("REPORT_BODY"), body},
             {QStringLiteral("REPORT_DOC"), type},
             {QStringLiteral("ID"), target->ID}});
      } else {
        const qint64 id = fdbMain()->GenId(QStringLiteral("GEN_S_REPORTS_ID"));
        TFbQuery::ExecScoped(
            fdbMain(), ftrWrite(),
            QStringLiteral(
                "insert into S_REPORTS (ID, REPORT_NAME, REPORT_BODY, REPORT_DOC, DELETED) "
                "values (:ID, :REPORT_NAME, :REPORT_BODY, :REPORT_DOC, 0)"),
            {{QStringLiteral("ID"), id},
             {QStringLiteral("REPORT_NAME"), name},
             {QStringLiteral("REPORT_BODY"), body},
             {QStringLiteral("REPORT_DOC"), activeType}});
      }
      ++stored;
    } catch (const std::exception& e) {
      LogLine(llError, QStringLiteral("Importing template file %1 failed: %2")
                           .arg(file, QString::fromUtf8(e.what())));
      failures << QStringLiteral("Не вдалося імпортувати \"%1\": %2").arg(shown, ErrorForUser(e));
    }
  }
  DrawStatusMessage(QStringLiteral("Імпортовано шаблонів: %1").arg(stored));
  TellFailures(failures);
}

void TfrmDorvaMain::CompositeReport() {
  // Without an active list window the period runs from ten days ago to today; otherwise that
  // window's period serves all the reports. It is read before the loop, because the windows opened
  // there change which one is active.
  QDate start = QDate::currentDate().addDays(-10), stop = QDate::currentDate();
  if (TfrmParentChild* list = ActiveListWindow()) {
    start = list->StartDate();
    stop = list->StopDate();
  }
  TdlgComposite* dlg = SingleDialog<TdlgComposite>(TWindowContext::Of(this));
  if (dlg->ShowModal() != mrOk) return;
  const QStringList entries = dlg->Composites;
  auto nameOf = [dlg](const QString& entry) {
    const int i = static_cast<int>(dlg->IDs.indexOf(entry));
    return i >= 0 && i < dlg->clbReports->count() ? dlg->clbReports->item(i)->text() : entry;
  };
  // Pages of an earlier report never show in this one.
  Report().ClearPrepared();
  QStringList skipped;
  for (const QString& entry : entries) {
    bool typeOk = false, idOk = false;
    // An entry has the form type=report id: 12=345 gives type 12 and report 345. Without the =
    // sign the id part is empty and its conversion fails, so no window is opened and the entry
    // ends up among the skipped ones.
    const int type = entry.section(QLatin1Char('='), 0, 0).toInt(&typeOk);
    const int reportId = entry.section(QLatin1Char('='), 1).toInt(&idOk);
    // Taken before ShowDocument, so that the active window can be recognised as new. If nothing
    // opened, the active window is an older one found in this list, and the entry is skipped.
    const QList<TfrmParentChild*> before = MDIChildren();
    if (typeOk && idOk) ShowDocument(0, type, {}, {}, 0);
    // Only a window opened for the entry is used and closed: never one of the user's.
    TfrmParentChild* child = ActiveListWindow();
    if (!child || before.contains(child)) {
      skipped << nameOf(entry);
      continue;
    }
    child->SetStartDate(start);
    child->SetStopDate(stop);
    // The window may be destroyed before closeChild runs; the pointer is then null and the close
    // is left out.
    QPointer<TfrmParentChild> guard(child);
    auto closeChild = [&] {
      if (!guard) return;
      if (auto* sub = qobject_cast<QMdiSubWindow*>(guard->parentWidget()))
        sub->close();
      else
        guard->close();
      QCoreApplication::processEvents();
      // Inside this running command processEvents does not carry out deferred deletes, so they are
      // sent explicitly, and a window queued for deletion is gone before the next entry lists the
      // open ones. The null receiver makes this apply to every object waiting for deletion, not
      // just the child.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    try {
      Reports().AppendReportPages(child, reportId);
    } catch (...) {
      // The opened window is closed before the error goes on to the caller; the remaining entries
      // and the preview are then left out.
      closeChild();
      throw;
    }
    closeChild();
  }
  if (!skipped.isEmpty())
    ShowInformation(
        QStringLiteral(
            "Ці звіти пропущено: для їхнього типу документа немає вікна або до нього немає "
            "доступу:\n") +
        skipped.join(QLatin1Char('\n')));
  Reports().PreviewPreparedPages();
}
