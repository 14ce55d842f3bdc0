#pragma once
// Small helpers many tests share: an environment variable for one scope, CR LF texts.

#include <QByteArray>
#include <QString>

#include <optional>

namespace KorvenaTest {

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, std::optional<QByteArray> value) : FName(name) {
    if (qEnvironmentVariableIsSet(name)) FOld = qgetenv(name);
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~TScopedEnv() {
    if (FOld)
      qputenv(FName, *FOld);
    else
      qunsetenv(FName);
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* FName;
  std::optional<QByteArray> FOld;
};

// The lines of a text with CR LF line ends, as the programs write them.
inline QString Crlf(const char* lines) { return QString::fromUtf8(lines).replace("\n", "\r\n"); }

}  // namespace KorvenaTest
