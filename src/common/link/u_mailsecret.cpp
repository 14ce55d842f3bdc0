/*
 * Encrypts and decrypts a password with AES-256-GCM through OpenSSL. Both directions derive the
 * same key from the installation secret, and the stored text carries the nonce and tag that
 * decryption needs. A change to the key label, the sizes or the order of the parts makes values
 * already stored unreadable.
 */
#include "link/u_mailsecret.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int NonceSize = 12, TagSize = 16;
const QByteArray Prefix = "enc1:";

// SHA-256 gives 32 bytes, just the key length AES-256 takes. The fixed label in front separates
// this key from a plain hash of the same secret.
QByteArray Key(const QString& secret) {
  if (secret.isEmpty()) throw std::runtime_error("The installation secret is not set.");
  return QCryptographicHash::hash("korvena-mail-password\x01" + secret.toUtf8(),
                                  QCryptographicHash::Sha256);
}

using TCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

QString EncryptMailPassword(const QString& plain, const QString& installationSecret) {
  // This comes before Key, so an empty password needs no secret and does not throw.
  if (plain.isEmpty()) return QString();
  const QByteArray key = Key(installationSecret);
  const QByteArray text = plain.toUtf8();
  QByteArray nonce(NonceSize, '\0');
  // The key is the same for each password, and GCM must not see a nonce twice under one key, so
  // each call draws a new one.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), NonceSize) != 1)
    throw std::runtime_error("No random numbers for the mail password.");
  QByteArray out(text.size() + 16, '\0'), tag(TagSize, '\0');
  TCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0, total = 0;
  auto u = [](QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); };
  auto c = [](const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
  };
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, c(key), c(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), u(out), &len, c(text), int(text.size())) != 1)
    throw std::runtime_error("Cannot encrypt the mail password.");
  total = len;
  // The tag exists only after the final step. A 6-byte password gives 12 + 6 + 16 = 34 bytes, 48
  // characters in Base64 and 53 with the prefix.
  if (EVP_EncryptFinal_ex(ctx.get(), u(out) + total, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, u(tag)) != 1)
    throw std::runtime_error("Cannot encrypt the mail password.");
  total += len;
  out.truncate(total);
  return QString::fromLatin1(Prefix + (nonce + out + tag).toBase64());
}

bool DecryptMailPassword(const QString& stored, const QString& installationSecret, QString& Plain) {
  // Plain must not be the same string as stored, which is read after this.
  Plain.clear();
  if (!stored.startsWith(QLatin1String(Prefix))) {
    Plain = stored;
    return true;
  }
  const QByteArray raw = QByteArray::fromBase64(stored.mid(Prefix.size()).toLatin1());
  // Without the secret (a fresh installation) nothing decrypts.
  if (raw.size() < NonceSize + TagSize || installationSecret.isEmpty()) return false;
  // Key throws on an empty secret, so the check above must come first.
  const QByteArray key = Key(installationSecret);
  const QByteArray nonce = raw.left(NonceSize), tag = raw.right(TagSize);
  const QByteArray data = raw.mid(NonceSize, raw.size() - NonceSize - TagSize);
  QByteArray out(data.size() + 16, '\0');
  QByteArray tagCopy = tag;
  auto u = [](QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); };
  auto c = [](const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
  };
  TCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0, total = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, c(key), c(nonce)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), u(out), &len, c(data), int(data.size())) != 1)
    return false;
  total = len;
  // The tag has to be set before the final step, which compares it. Until that succeeds the
  // decrypted bytes are unproven, so Plain is filled only afterwards.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, u(tagCopy)) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), u(out) + total, &len) != 1)
    return false;
  total += len;
  out.truncate(total);
  Plain = QString::fromUtf8(out);
  return true;
}
