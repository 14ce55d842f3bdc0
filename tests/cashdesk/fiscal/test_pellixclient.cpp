#include "fiscalfixture.h"
#include "u_httpclient.h"
#include <QThread>
using namespace KorvenaTest;
TEST(Tmp, errors) {
  TPellixDouble d;
  TPellixReply drop; drop.Drop = true; drop.Act = true;
  d.SetReply("POST", "/api/rro/doc/1/", drop);
  auto r = HttpRequest("POST", d.BaseURL() + "/api/rro/doc/1/", QByteArray("{}"), 300);
  printf("drop: %d %s\n", r.StatusCode, qPrintable(r.ErrorString));
  TPellixReply rs; rs.Restart = true; rs.Act = true;
  d.SetReply("POST", "/api/rro/doc/1/", rs);
  r = HttpRequest("POST", d.BaseURL() + "/api/rro/doc/1/", QByteArray("{}"), 300);
  printf("restart: %d %s\n", r.StatusCode, qPrintable(r.ErrorString));
  r = HttpRequest("POST", d.BaseURL() + "/api/rro/doc/1/", QByteArray("{}"), 300);
  printf("down: %d %s\n", r.StatusCode, qPrintable(r.ErrorString));
  TPellixReply sl; sl.DelayMs = 600;
  d.SetReply("POST", "/api/rro/doc/1/", sl);
  QThread::msleep(100);
  r = HttpRequest("POST", d.BaseURL() + "/api/rro/doc/1/", QByteArray("{}"), 300);
  printf("slow: %d %s\n", r.StatusCode, qPrintable(r.ErrorString));
}
