// A program behaves alike with and without its generated default layer: each behaviour key
// its readers ask while the program starts and logs in, makes every window it registers and
// shows each dialog it keeps (the cash desk also opens and closes a receipt) falls back, when
// missing, to the value the generated layer writes for it.
#include <QApplication>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/u_settings.h"
#include "core/u_settingsreads.h"
#include "dialogs/d_login.h"
#include "f_cashdesk.h"
#include "f_dorvamain.h"
#include "f_servicemain.h"
#include "f_tavlinmain.h"
#include "f_vimomain.h"
#include "forms/f_parentbase.h"
#include "forms/f_parentdlg.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowregistry.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "testprocess.h"
#include "u_cashdeskslots.h"
#include "widgets/u_messages.h"

namespace {

// The dotted path from root to the mapping `target` ("" for root itself); null when it is not
// below root.
QString PathOf(const TSettingsNode& root, const void* target, const QString& path = QString()) {
  if (!root.IsMapping()) return {};
  if (root.YamlNode().Data() == target) return path.isNull() ? QStringLiteral("") : path;
  for (int i = 0; i < root.Count(); ++i) {
    const QString found = PathOf(root.ValueAt(i), target,
                                 path.isEmpty() ? root.KeyAt(i) : path + '.' + root.KeyAt(i));
    if (!found.isNull()) return found;
  }
  return {};
}

// What a reader with this fallback reads from the written value.
QVariant ReadAs(const TYamlNode& written, const QVariant& fallback) {
  switch (fallback.metaType().id()) {
    case QMetaType::Bool:
      return written.ToBoolean(fallback.toBool());
    case QMetaType::Int:
      return written.ToInteger(fallback.toInt());
    default:
      return written.ToString(fallback.toString());
  }
}

// The password of the worker who logs in where a program asks at start.
constexpr const char* kPassword = "Ключ-34";

// A read of a behaviour key: its path under Behaviour and the reader's fallback.
struct TRead {
  QString Path;
  QVariant Fallback;
};

void Exercise(TfrmParentMain&) {}

// The cash desk reads its receipt rules when a receipt is opened and closed.
void Exercise(TfrmVimoMain& main) {
  TfrmCashdesk* sale = main.Cashdesk();
  ASSERT_NE(sale, nullptr);
  for (void (TfrmCashdesk::*step)() : {&TfrmCashdesk::CreateNewCheck, &TfrmCashdesk::CommitCheck}) {
    try {
      (sale->*step)();
    } catch (const std::exception&) {
      // An empty receipt may be refused; the rules were read before.
    }
  }
}

// `known`: the keys whose readers are meant to fall back apart from the generated layer.
template <class TMain>
void CheckFallbacks(const QString& program, const QStringList& known = {}) {
  KorvenaTest::GenerateDefaultLayers(program);
  SharedDialogs() = TSharedDialogs();
  CashdeskSlots() = TCashdeskSlots();
  std::vector<TRead> reads;
  SetSettingsReadObserver([&reads](const TYamlNode& node, const QString& path, const QVariant& f) {
    // Where the node lies in its document, found while the document lives.
    if (node.IsNil() || !node.Data()->Doc) return;
    const QString at = PathOf(TSettingsNode(node.Data()->Doc->Root()), node.Data());
    if (at == QLatin1String("Behaviour"))
      reads.push_back({path, f});
    else if (at.startsWith(QLatin1String("Behaviour.")))
      reads.push_back({at.mid(10) + '.' + path, f});
  });
  std::unique_ptr<TMain> main = CreateMainForm<TMain>(KorvenaTest::DatabaseInputs());
  // A worker logs in where the program asks at start; its layers are assembled then.
  KorvenaTest::OnNextDialog<TdlgLogin>({[](TdlgLogin* d) {
    d->edtUsername->setText(QStringLiteral("keys"));
    d->edtPassword->setText(QString::fromUtf8(kPassword));
    d->btnOK->click();
  }});
  main->DoStuffAfterLoad();
  std::vector<std::unique_ptr<TfrmParentBase>> windows;
  for (const TWindowEntry& entry : main->WindowRegistry().Entries())
    windows.emplace_back(entry.Make(TWindowContext::Of(main.get())));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TfrmParentBase*>(w)) form->LoadFormSettings();
  // Each dialog the program keeps reads its own keys as it shows: shown once and closed.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dlg = qobject_cast<TfrmParentDlg*>(w); dlg && !dlg->isVisible()) {
      KorvenaTest::WhileModal(dlg, {[dlg] { dlg->CancelDialog(); }});
      try {
        KorvenaTest::RunModal(dlg);
      } catch (const std::exception&) {
        // A dialog that needs what no command handed it refuses; what it read counts.
      }
    }
  Exercise(*main);
  SetSettingsReadObserver({});

  std::unique_ptr<TAppSettings> generated = main->CollectFormDefaults();
  main->AddProgramDefaults(*generated);
  const TSettingsNode written = generated->BehaviourNode();

  QStringList differ;
  QSet<QString> compared;
  for (const TRead& read : reads) {
    const QString& path = read.Path;
    const TYamlNode value = YamlNodeByPath(written.YamlNode(), path);
    if (!value.IsScalar()) continue;
    compared.insert(path);
    if (ReadAs(value, read.Fallback) != read.Fallback)
      differ << path + ": written " + value.ToString() + ", missing reads " +
                    read.Fallback.toString();
  }
  differ.removeDuplicates();
  differ.sort();
  EXPECT_EQ(differ, known) << differ.join('\n').toStdString();
  EXPECT_FALSE(compared.isEmpty());
  windows.clear();
  KorvenaTest::EndMainWindow(main);
}

TEST(BehaviourDefaults, each_key_a_program_reads_falls_back_to_what_its_generated_layer_writes) {
  TScriptedMessages messages;
  KorvenaTest::InsertHostBlock();
  KorvenaTest::RunIsql(
      "update or insert into r_workers (id, name, surname, rights, login) values "
      "(34, 'Налаштування', 'Перевірка', 4, 'keys') matching (id); commit;");
  KorvenaTest::SetWorkerPassword(QStringLiteral("keys"), QString::fromUtf8(kPassword));
  {
    SCOPED_TRACE("dorva");
    CheckFallbacks<TfrmDorvaMain>("dorva");
  }
  {
    SCOPED_TRACE("vimo");
    // A till without its generated layer asks a login for each new receipt.
    CheckFallbacks<TfrmVimoMain>("vimo",
                                 {"cashdesk.strict_new_check: written false, missing reads true"});
  }
  {
    SCOPED_TRACE("tavlin");
    // The bar's readers are meant to default apart from its layer: a missing key hides closed
    // orders, as a missing bar.readonly locks order states.
    CheckFallbacks<TfrmTavlinMain>("tavlin",
                                   {"bar.showclosedorders: written true, missing reads false"});
  }
  {
    SCOPED_TRACE("service");
    CheckFallbacks<TfrmServiceMain>("service");
  }
  SharedDialogs() = TSharedDialogs();
  CashdeskSlots() = TCashdeskSlots();
}

}  // namespace
