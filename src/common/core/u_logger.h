#pragma once
// The process-wide log file writer: one append-only UTF-8 file per program start, one line
// per call ("yyyy-MM-dd HH:mm:ss.zzz [LEVEL] message" + CR LF), shared by every thread.
//
// Thread safety: Log() may be called from any thread; only the write itself is serialised.
// Nothing here throws into the caller: an unusable folder moves on to the next candidate, a
// format error logs the raw text, a failed write loses the line.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <mutex>
#include <type_traits>

enum TLogLevel { llDebug, llInfo, llWarn, llError };

namespace logger_detail {
// Any integer (qsizetype, size_t, long...) and enum goes in as a 64-bit value.
template <class T>
QVariant ToVariant(const T& v) {
  if constexpr (std::is_same_v<T, bool>)
    return QVariant(v);
  else if constexpr (std::is_enum_v<T>)
    return QVariant(static_cast<qlonglong>(v));
  else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
    return QVariant(static_cast<qlonglong>(v));
  else if constexpr (std::is_integral_v<T>)
    return QVariant(static_cast<qulonglong>(v));
  else if constexpr (std::is_floating_point_v<T>)
    return QVariant(static_cast<double>(v));
  else
    return QVariant(v);
}
}  // namespace logger_detail

// The five-character level word of a line; "?????" for a value outside the enumeration.
const char* LogLevelWord(TLogLevel level);

class TThreadSafeLogger {
 public:
  // Opens FileName in the first usable folder of DefaultLogFolders().
  TThreadSafeLogger(const QString& fileName, TLogLevel minLevel);
  // The same over an explicit folder list (tests, tools).
  TThreadSafeLogger(const QString& fileName, TLogLevel minLevel, const QStringList& folders);
  ~TThreadSafeLogger();
  TThreadSafeLogger(const TThreadSafeLogger&) = delete;
  TThreadSafeLogger& operator=(const TThreadSafeLogger&) = delete;

  void Log(TLogLevel level, const QString& msg);
  // printf-like: %s %d %u %x %X %f %e %g %n %%, with optional "index:", "-", width and
  // ".precision" (Delphi Format rules). A bad format or argument logs the raw format text
  // followed by the arguments; it never throws.
  void Log(TLogLevel level, const QString& fmt, const QVariantList& args);
  // Convenience: Log(llInfo, "Connected to %s in %d ms", server, ms). Arguments below
  // MinLevel are neither converted nor formatted.
  template <class A1, class... A>
  void Log(TLogLevel level, const char* fmt, const A1& a1, const A&... rest) {
    if (!Accepts(level)) return;
    Log(level, QString::fromUtf8(fmt),
        QVariantList{logger_detail::ToVariant(a1), logger_detail::ToVariant(rest)...});
  }
  template <class A1, class... A>
  void Log(TLogLevel level, const QString& fmt, const A1& a1, const A&... rest) {
    if (!Accepts(level)) return;
    Log(level, fmt, QVariantList{logger_detail::ToVariant(a1), logger_detail::ToVariant(rest)...});
  }

  bool Accepts(TLogLevel level) const {
    return FEnabled && static_cast<int>(level) >= FMinLevel.load(std::memory_order_relaxed);
  }
  bool Enabled() const { return FEnabled; }
  TLogLevel MinLevel() const { return static_cast<TLogLevel>(FMinLevel.load()); }
  void SetMinLevel(TLogLevel level) { FMinLevel.store(static_cast<int>(level)); }
  // Full path of the open log file; empty when disabled.
  QString FilePath() const { return FFilePath; }

  // The folders tried in order on this system: /var/lib/Korvena/Logs, the executable's
  // folder + "/Logs", then $XDG_DATA_HOME (else ~/.local/share) + "/Korvena/Logs". A
  // candidate whose base is unknown (no HOME, unreadable executable path) is left out.
  static QStringList DefaultLogFolders();

 private:
  bool TryOpen(const QString& folder, const QString& fileName);

  std::mutex FLock;
  int FStream = -1;  // file descriptor, -1 when none
  bool FEnabled = false;
  std::atomic<int> FMinLevel;
  QString FFilePath;
};

// Delphi-style Format over QVariant arguments, as the logger uses it. Returns false (and
// leaves out unchanged) for a bad specifier, a missing argument or a type mismatch.
bool TryFormatMessage(const QString& fmt, const QVariantList& args, QString& out);

// The process-wide logger: null until InitLogger; never freed. Code that may run before the
// main window exists (worker and socket threads) tests it for null first.
extern TThreadSafeLogger* Logger;
// Creates Logger unless it exists already (then does nothing).
void InitLogger(const QString& fileName, TLogLevel minLevel);
// Logs when the process-wide logger exists (code that may run before the main window).
inline void LogLine(TLogLevel level, const QString& text) {
  if (Logger) Logger->Log(level, text);
}
// The same over an explicit folder list (tests, tools).
void InitLogger(const QString& fileName, TLogLevel minLevel, const QStringList& folders);

// Secrets never reach the log: a key (or the last step of a dotted path) that looks like a
// credential (pass, password, token, secret, pwd, apikey, credentials, bearer; the words key,
// auth, pin) has its value replaced by "***".
bool IsSecretKey(const QString& keyOrPath);
QString MaskSecretValue(const QString& keyOrPath, const QString& value);
// The same inside a text that holds entries (a YAML block, JSON, "name=value;" lists): every
// value of a secret-looking key becomes "***" (quotes kept), and so does a Bearer or Basic
// credential.
QString MaskSecretsInText(const QString& text);
// One log line of any text: line feeds and carriage returns become "\n" and "\r", other
// control characters and Unicode line separators "\uXXXX". Tabs stay.
QString EscapeLogLine(const QString& text);

// The write-statement log line: "EXECUTING SQL: <statement on one line>. PARAMS: NAME=value;"
// with NAME IS NULL for nulls. Every parameter of a statement that passes credentials, every
// secret-named parameter and every secret-looking entry inside a value is masked.
QString StatementLogText(const QString& sql, const QList<QPair<QString, QVariant>>& params);
