#pragma once
// Provisioning of the hardware service named in a profile or host block: a new service is
// initialised, and every active worker (and the default cash desk, worker -1) gets a token
// stored in S_TOKENS. The administrator's token that the one-shot initialisation returns is
// kept in S_TOKENS (service "pellix-admin") until every worker has a token, so that a run
// that failed midway is resumed by the next run; workers that failed are listed. Tokens
// never reach the log or the screen. Blocking requests (10 s each), main thread.

#include <QString>
#include <QStringList>

#include "registry/u_windowcontext.h"

enum class TProvisionResult { Refused, AlreadyAvailable, Failed, Done, Partial };

struct TProvisionOutcome {
  TProvisionResult Result = TProvisionResult::Refused;
  QString Message;       // the text shown to the user
  QStringList Failures;  // one line per worker left without a token
  int Stored = 0;        // tokens stored by this run
};

// configText: the editor's text (unsaved edits count); profileName: the profile's name, or
// empty for a host block (the tokens then have no profile name).
TProvisionOutcome ProvisionPellix(const TWindowContext& context, const QString& configText,
                                  const QString& profileName);

// The role requested for a worker's rights; empty for rights that get no token.
QString PellixRoleForRights(int rights);
