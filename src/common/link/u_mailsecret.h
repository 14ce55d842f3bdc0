#pragma once
// Worker SMTP passwords at rest: AES-256-GCM under a key derived from the installation's
// secret, stored as "enc1:" + Base64(nonce | ciphertext | tag). A stored value without the
// prefix is an older clear-text row and reads as it is (it is encrypted on its next save).
#include <QString>

// Empty text stays empty. Throws std::runtime_error when the secret is empty.
QString EncryptMailPassword(const QString& plain, const QString& installationSecret);
// False (and Plain emptied) for an "enc1:" value that does not decrypt under this secret (or
// when the secret is empty).
bool DecryptMailPassword(const QString& stored, const QString& installationSecret, QString& Plain);
