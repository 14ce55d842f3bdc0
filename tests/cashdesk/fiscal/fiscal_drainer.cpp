// A cash desk's drain loop in a process of its own, so that the fault-injection run can kill
// it (SIGKILL) in the middle of a send. Arguments: database, user, password, service URL,
// register id, register number, device name, shift id.
#include "core/u_yamlparser.h"
#include "link/u_pellix_client.h"
#include "u_fbdatabase.h"
#include "u_prro.h"

#include <QCoreApplication>
#include <QThread>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() < 9) return 2;
  IYamlDocumentPtr yaml =
      TYamlDocument::Parse(QStringLiteral("pellix:\n  enabled: true\n  url: %1\n  rro:\n    "
                                          "enabled: true\n    id: %2\n    name: '%3'\n")
                               .arg(a[4], a[5], a[7]));
  TPellixSettings settings =
      TPellixSettings::LoadFromNode(yaml->RootNode().GetChild(QStringLiteral("pellix")));
  TPellixClient client(&settings);
  TPellixTiming timing;
  timing.RequestTimeoutMs = timing.ListTimeoutMs = 300;
  timing.RetryPausesMs = {5, 10};
  client.SetTiming(timing);
  TFbDatabase db;
  db.Connect(a[1], a[2], a[3]);
  TPRROService service(&client, &db, a[5].toInt(), a[6], true, nullptr);
  service.SetLeaseMs(2500);
  const int shift = a[8].toInt();
  for (;;) {
    try {
      if (service.DrainOneStep(shift) == drNoPending) QThread::msleep(20);
    } catch (const std::exception&) {
      return 1;
    }
  }
}
