/*
 * Loads a program's settings from the table s_blockyaml, keeps them as layers in a settings
 * manager and writes changes back. At start LoadHostAndLayers reads the computer's own block,
 * without which the program cannot go on, together with the default, user and company layers;
 * LoadLayers and ReloadUserLayer read layers again later. The keys are worked out from the
 * connection, the session and the kind of program at each call, so a login changes which user
 * block is meant. The manager exists only once layers have been taken; until then Current gives
 * null and saving user settings does nothing.
 */
#include "main/u_settingslayers.h"

#include <QGuiApplication>
#include <QVariant>

#include <algorithm>
#include <stdexcept>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_settingsmanager.h"
#include "link/u_sendmail.h"
#include "session/u_connectsettings.h"
#include "session/u_session.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

// The blocks ReadBlocks reads in one statement.
constexpr int KBlocksPerStatement = 4;

// Blocks without a parameter hold null in that column, so an empty text must be written and
// searched for as null to match.
QVariant NullWhenEmpty(const QString& text) { return text.isEmpty() ? QVariant() : text; }

// The first block (by id) of a type, name and parameter; a missing parameter matches only a
// null column.
QString ReadBlockWithId(TFbDatabase* db, TFbTransaction* tr, const QString& type,
                        const QString& name, const QString& param, int* id = nullptr) {
  TFbQuery q(db, tr);
  // The operator "is not distinct from" treats two nulls as equal, whereas "=" would never find a
  // block without a parameter. Should several rows match, the lowest id wins each time, so reading
  // and writing meet the same row.
  q.SetSQL(QStringLiteral(
      "select first 1 id, block_content from s_blockyaml where block_type = :ITYPE and "
      "block_name = :INAME and block_param is not distinct from :IPARAM order by id"));
  q.SetParam(QStringLiteral("IPARAM"), NullWhenEmpty(param));
  q.SetParam(QStringLiteral("ITYPE"), type);
  q.SetParam(QStringLiteral("INAME"), name);
  q.ExecQuery();
  // A missing block and a block without text both return empty text; only the id, 0 for a missing
  // one, tells them apart.
  if (q.Eof()) {
    if (id) *id = 0;
    return {};
  }
  if (id) *id = q.Value("ID").toInt();
  return q.Value("BLOCK_CONTENT").toString();
}

// A layer's text that cannot be used becomes an empty layer, so that one broken block does not
// stop the program; the manager then refuses to save a difference built over it.
void LoadLayer(TSettingsManager& manager, TSettingsLayer layer, const char* what,
               const QString& text) {
  QString error;
  if (manager.TryLoad(layer, text, error)) return;
  LogLine(llError, QStringLiteral(
                       "The %1 settings layer does not parse (%2); an empty layer is used instead.")
                       .arg(QLatin1String(what), error));
  // The current settings are a second copy of the default layer: its user was told already.
  if (layer != slCurrent)
    ShowWarning(
        QStringLiteral(
            "Налаштування програми в базі даних (блок \"%1\") пошкоджені або завеликі. "
            "Використано типові значення; зміни ваших налаштувань цього разу не зберігатимуться.")
            .arg(QLatin1String(what)));
}

}  // namespace

// Only stores what it is given and reads nothing. The objects are used later without null checks,
// so they must be present and outlive this one.
TSettingsLayers::TSettingsLayers(TFbDatabase* database, TFbTransaction* read,
                                 const QString& appCodeName, const TConnectionSettings* connection,
                                 TSession* session, const TSettingsProgram* program)
    : FDatabase(database),
      FRead(read),
      FAppCodeName(appCodeName),
      FConnection(connection),
      FSession(session),
      FProgram(program) {}

// Defaulted here, where the full TSettingsManager is known, because a std::unique_ptr needs the
// complete type to delete its object.
TSettingsLayers::~TSettingsLayers() = default;

QString TSettingsLayers::ReadBlock(const QString& blockName, const QString& blockParam) const {
  return ReadBlockWithId(FDatabase, FRead, FAppCodeName, blockName, blockParam);
}

// Returns exactly one text per key, in the order of the keys and empty where no block was found,
// so callers can pick results by position. Five keys take two statements, the second with one slot
// in use.
QStringList TSettingsLayers::ReadBlocks(const QList<TSettingsBlockKey>& keys) const {
  QStringList contents;
  for (qsizetype from = 0; from < keys.size(); from += KBlocksPerStatement) {
    // A slot without a key has a null type and finds nothing.
    TFbQuery q(FDatabase, FRead);
    // The system table rdb$database has a single row, so there is a result row even when no block
    // matches; a subselect that finds nothing gives null. The text has four fixed slots and must
    // change together with KBlocksPerStatement. Each slot picks its row by the same rule as
    // ReadBlockWithId.
    q.SetSQL(QStringLiteral(
        "select (select first 1 b.block_content from s_blockyaml b where b.block_type = :TYPE1 "
        "and b.block_name = :NAME1 and b.block_param is not distinct from :PARAM1 order by b.id) "
        "as BLOCK1, "
        "(select first 1 b.block_content from s_blockyaml b where b.block_type = :TYPE2 "
        "and b.block_name = :NAME2 and b.block_param is not distinct from :PARAM2 order by b.id) "
        "as BLOCK2, "
        "(select first 1 b.block_content from s_blockyaml b where b.block_type = :TYPE3 "
        "and b.block_name = :NAME3 and b.block_param is not distinct from :PARAM3 order by b.id) "
        "as BLOCK3, "
        "(select first 1 b.block_content from s_blockyaml b where b.block_type = :TYPE4 "
        "and b.block_name = :NAME4 and b.block_param is not distinct from :PARAM4 order by b.id) "
        "as BLOCK4 from rdb$database"));
    // With five keys the second pass starts at 4 and count is min(4, 5 - 4) = 1. The parameters of
    // all four slots are still set, the unused ones to null.
    const qsizetype count = std::min<qsizetype>(KBlocksPerStatement, keys.size() - from);
    for (int slot = 0; slot < KBlocksPerStatement; ++slot) {
      const QString n = QString::number(slot + 1);
      const TSettingsBlockKey key = slot < count ? keys.at(from + slot) : TSettingsBlockKey();
      q.SetParam(QStringLiteral("TYPE") + n, NullWhenEmpty(key.Type));
      q.SetParam(QStringLiteral("NAME") + n, NullWhenEmpty(key.Name));
      q.SetParam(QStringLiteral("PARAM") + n, NullWhenEmpty(key.Param));
    }
    q.ExecQuery();
    // Reads only the slots that had a key; entries for empty slots would break the match between
    // keys and results.
    for (int slot = 0; slot < count; ++slot)
      contents << q.Value(QStringLiteral("BLOCK") + QString::number(slot + 1)).toString();
  }
  return contents;
}

// Replaces or creates one of the program's blocks. True means that the block needs no further
// work, whether written, unchanged or skipped; false means a failure that is already logged.
// `refusal` is filled only when the insert or update itself is refused, not when the read before
// it throws.
bool TSettingsLayers::WriteBlock(const QString& blockName, const QString& blockParam,
                                 const QString& content, QString* refusal) {
  // Empty content never erases a stored block, so a caller that wants to clear one must pass a
  // non-empty text that means "nothing".
  if (content.isEmpty()) return true;
  try {
    // Set by the read in the condition below; afterwards 0 leads to an insert and any other value
    // to an update of that row.
    int id = 0;
    // A block that already holds this text is left as it is: the database lets only some
    // workers replace a block (a program's default layer among them), not rewrite it alike.
    if (ReadBlockWithId(FDatabase, FRead, FAppCodeName, blockName, blockParam, &id) == content &&
        id != 0)
      return true;
    TFbExecResult result;
    if (id == 0) {
      result = FDatabase->Execute(
          QStringLiteral(
              "insert into s_blockyaml (id, block_type, block_name, block_param, block_content) "
              "values (gen_id(gen_s_blockyaml_id, 1), :BLOCK_TYPE, :BLOCK_NAME, :BLOCK_PARAM, "
              ":BLOCK_CONTENT)"),
          {{QStringLiteral("BLOCK_TYPE"), FAppCodeName},
           {QStringLiteral("BLOCK_NAME"), blockName},
           {QStringLiteral("BLOCK_PARAM"), NullWhenEmpty(blockParam)},
           {QStringLiteral("BLOCK_CONTENT"), content}});
    } else {
      // Updates by id, so of several blocks with the same key only the one that reads return is
      // changed.
      result = FDatabase->Execute(
          QStringLiteral("update s_blockyaml set block_content = :BLOCK_CONTENT where id = :ID"),
          {{QStringLiteral("BLOCK_CONTENT"), content}, {QStringLiteral("ID"), id}});
    }
    // Throwing sends a refused statement through the same logging and false result as an error
    // thrown by the read. The message for the user is taken first, since the exception carries
    // only the technical one.
    if (!result) {
      if (refusal) *refusal = result.UserMessage();
      throw std::runtime_error(result.Error()->Message().toStdString());
    }
  } catch (const std::exception& e) {
    LogLine(llError,
            QStringLiteral("General error happened while saving settings: %1. Stack trace: %2")
                .arg(QString::fromUtf8(e.what()), QStringLiteral("(not available)")));
    return false;
  }
  return true;
}

// The key of this computer's block: the profile name in programs with profiles, otherwise the
// substitute address, and the client's real address when the one that applies is empty. A program
// with profiles ignores the substitute address.
QString TSettingsLayers::HostKey() const {
  if (!FProgram->UsesProfiles())
    return FConnection->SubstIP.isEmpty() ? FSession->ClientIPAddress() : FConnection->SubstIP;
  return FConnection->ProfileName.isEmpty() ? FSession->ClientIPAddress()
                                            : FConnection->ProfileName;
}

// Must make the same choice as HostKey: a program with profiles but no profile name set is keyed
// by address, and so looks for a "host" block.
QString TSettingsLayers::HostBlockType() const {
  return FProgram->UsesProfiles() && !FConnection->ProfileName.isEmpty() ? QStringLiteral("profile")
                                                                         : QStringLiteral("host");
}

// At a cash desk the user layer belongs to the workplace, so everyone who works there shares it.
// Elsewhere it belongs to the worker: user 17 has the parameter "17", and before login the id is
// not positive and gives "unregistered".
QString TSettingsLayers::UserBlockParam() const {
  if (FProgram->IsCashDesk()) return HostKey();
  return FSession->UserID() > 0 ? QString::number(FSession->UserID())
                                : QStringLiteral("unregistered");
}

TSettingsBlockKey TSettingsLayers::HostBlockKey() const {
  // The computer's block is no program's: its type is "host" or "profile".
  return {HostBlockType(), HostKey(), QString()};
}

// Takes over the computer's block. On false the user has been told, nothing here or in the session
// has changed, and the program must not continue. A missing block arrives as empty text and is
// treated like a blank one.
bool TSettingsLayers::TakeHostBlock(const QString& content) {
  if (content.trimmed().isEmpty()) {
    if (HostBlockType() == QLatin1String("profile"))
      ShowError(
          QStringLiteral(
              "Профіль \"%1\" не має налаштувань у базі даних. Подальша робота програми неможлива.")
              .arg(FConnection->ProfileName));
    else
      ShowError(QStringLiteral("Адреса вашого комп'ютера (%1) не зареєстрована в базі даних. "
                               "Подальша робота програми неможлива.")
                    .arg(HostKey()));
    return false;
  }
  FHostSettings = TAppSettings::CreateFromString(content);
  const TSettingsNode root = FHostSettings->Root();
  // Counts the screens, so the GUI application object must already exist.
  FSession->TakeHostLocation(root, static_cast<int>(QGuiApplication::screens().size()));
  // This machine's mail transport: the provider whose server speaks TLS from the first byte,
  // and certificates trusted besides the system's (a company's own mail server).
  TMailTransportSettings mail = MailTransportSettings();
  // The present value serves as the default of the lookup, so a block without this path leaves the
  // setting as it was; the same holds for the certificate file.
  mail.ImplicitTlsDomain =
      root.GetStrByPath(QStringLiteral("mail.implicit_tls_domain"), mail.ImplicitTlsDomain);
  mail.CaFile = root.GetStrByPath(QStringLiteral("mail.ca_file"), mail.CaFile);
  SetMailTransportSettings(mail);
  LogLine(llDebug, QStringLiteral("Settings for host '%1' loaded successfully.").arg(HostKey()));
  return true;
}

// Starts a new manager each time, so changes not yet saved in the old one are lost, and a pointer
// obtained from Current before must be fetched again.
void TSettingsLayers::TakeLayers(const QString& defaults, const QString& user,
                                 const QString& company) {
  FManager = std::make_unique<TSettingsManager>();
  FManager->SetOnLog([](const QString& m) { LogLine(llDebug, m); });
  LoadLayer(*FManager, slDefault, "default", defaults);
  LoadLayer(*FManager, slUser, "user", user);
  LoadLayer(*FManager, slCompany, "company", company);
  // The current settings begin as the text of the default layer, and they are assembled only after
  // every layer has been loaded.
  LoadLayer(*FManager, slCurrent, "default", defaults);
  FManager->AssembleCurrentSettings();
}

// The order is a contract: callers pick the results by position and pass them on as default, user
// and company.
QList<TSettingsBlockKey> TSettingsLayers::LayerKeys() const {
  return {{FAppCodeName, QStringLiteral("default"), QString()},
          {FAppCodeName, QStringLiteral("user"), UserBlockParam()},
          {FAppCodeName, QStringLiteral("company"), QString()}};
}

// Start-up load; false means that the computer's block was missing or blank, and then no layers
// are taken.
bool TSettingsLayers::LoadHostAndLayers() {
  if (FProgram->UsesProfiles()) {
    LogLine(llDebug, QStringLiteral("Loading profile settings"));
    LogLine(llDebug, QStringLiteral("Settings key = '%1'").arg(HostKey()));
  } else {
    LogLine(llDebug, QStringLiteral("Loading host settings"));
    LogLine(llDebug, QStringLiteral("Client address = %1").arg(HostKey()));
  }
  // The layers come in the computer's block's statement: one round trip at start, not four.
  QList<TSettingsBlockKey> keys{HostBlockKey()};
  // When a default configuration is to be generated, only the computer's block is read and no
  // manager is made. Otherwise the four keys exactly fill one statement; a fifth would cost a
  // second round trip.
  if (!FConnection->GenDefaultConfig) keys << LayerKeys();
  const QStringList blocks = ReadBlocks(keys);
  if (!TakeHostBlock(blocks.at(0))) return false;
  // Position 0 is the computer's block, so the layers start at 1.
  if (blocks.size() > 1) TakeLayers(blocks.at(1), blocks.at(2), blocks.at(3));
  return true;
}

// Reads the three layers again without the computer's block. The user key is worked out anew, so
// after a login this brings in that worker's own block.
void TSettingsLayers::LoadLayers() {
  if (FConnection->GenDefaultConfig) return;
  const QStringList blocks = ReadBlocks(LayerKeys());
  TakeLayers(blocks.at(0), blocks.at(1), blocks.at(2));
}

// Replaces only the user layer and rebuilds the current settings; the default and company layers
// stay as loaded. A given blockParam brings in another block's settings, but a later
// SaveUserSettings still writes under UserBlockParam.
void TSettingsLayers::ReloadUserLayer(const QString& blockParam) {
  if (!FManager) return;
  const QStringList blocks = ReadBlocks(
      {{FAppCodeName, QStringLiteral("user"), blockParam.isEmpty() ? UserBlockParam() : blockParam},
       {FAppCodeName, QStringLiteral("default"), QString()}});
  LoadLayer(*FManager, slUser, "user", blocks.at(0));
  // The default text is loaded again so that assembling starts from the defaults, not from
  // settings already shaped by the previous user layer.
  LoadLayer(*FManager, slCurrent, "default", blocks.at(1));
  FManager->AssembleCurrentSettings();
}

// Nobody logged in means no owner for the settings, so SaveUserSettings never writes the
// "unregistered" block. A cash desk needs no login here, as its block belongs to the workplace.
bool TSettingsLayers::KeepsUserSettings() const {
  return FProgram->IsCashDesk() || FSession->UserID() > 0;
}

// Stores only what differs from the other layers. True also covers the cases with nothing to
// store: no manager, no owner, a broken layer or no change; false means that the write failed.
bool TSettingsLayers::SaveUserSettings(QString* refusal) {
  if (!FManager) return true;
  if (!KeepsUserSettings()) return true;
  // A difference over a layer that did not parse would store the user's whole state as
  // changes, or wipe the stored block: the block keeps what it holds.
  if (FManager->HasUnparsedLayer()) {
    LogLine(llWarn, QStringLiteral(
                        "User settings are not saved: a settings layer did not parse at start."));
    return true;
  }
  QString diff = FManager->BuildUserSettingsDiff();
  // A reset to the defaults is a change too: an empty difference replaces a stored one.
  if (diff.isEmpty()) {
    if (!FManager->UserDiffMustBeStored()) return true;
    // An empty YAML document: it holds no settings, yet it is not an empty text, which WriteBlock
    // would skip and so leave the old difference in place.
    diff = QStringLiteral("---\n...\n");
  }
  if (WriteBlock(QStringLiteral("user"), UserBlockParam(), diff, refusal)) return true;
  LogLine(llError, QStringLiteral("Saving the settings of user id %1 (layer \"%2\") failed.")
                       .arg(FSession->UserID())
                       .arg(UserBlockParam()));
  return false;
}

// Writes the computer's settings back into their existing block. A failed update is only logged,
// and the caller is not told.
void TSettingsLayers::SaveHostSettings() {
  if (!FHostSettings) return;
  int id = 0;
  // Only the id is wanted here; the text that was read is dropped.
  ReadBlockWithId(FDatabase, FRead, HostBlockType(), HostKey(), QString(), &id);
  // No block is created: one removed since the start stays removed.
  if (id == 0) return;
  const TFbExecResult result = FDatabase->Execute(
      QStringLiteral("update s_blockyaml set block_content = :BLOCK_CONTENT where id = :ID"),
      {{QStringLiteral("BLOCK_CONTENT"), FHostSettings->ToSerializedString()},
       {QStringLiteral("ID"), id}});
  if (!result)
    LogLine(llError,
            QStringLiteral("Saving the host settings failed: %1").arg(result.Error()->Message()));
}

// Null until layers have been taken, which includes a whole run that generates a default
// configuration, so callers must check.
TAppSettings* TSettingsLayers::Current() const {
  return FManager ? FManager->CurrentSettings() : nullptr;
}
