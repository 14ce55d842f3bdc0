/*
 * Builds the text of a mail message from its fields. TMimeMessage::Encode writes the header lines,
 * then one body part and the attachments, separated by a random boundary. Header values pass
 * through EncodeHeaderWords or EncodeAddressHeader, which leave printable ASCII readable, and part
 * contents pass through Base64Lines.
 */
#include "u_mimemessage.h"

#include <QRandomGenerator>

// Empty data gives no line at all. For 100 bytes the Base64 text has 136 characters, cut into
// lines of 76 and 60; the reserve of 136 + 2 + 2 = 140 fits both line ends exactly.
QByteArray Base64Lines(const QByteArray& data) {
  QByteArray b64 = data.toBase64();
  QByteArray out;
  out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
  for (qsizetype i = 0; i < b64.size(); i += 76) {
    out.append(b64.mid(i, 76));
    out.append("\r\n");
  }
  return out;
}

// Control characters count as not plain, so a text with a line break gets encoded and cannot split
// the header line.
static bool IsPlainHeaderText(const QString& text) {
  for (QChar c : text)
    if (c.unicode() < 32 || c.unicode() > 126) return false;
  return true;
}

QByteArray EncodeHeaderWords(const QString& text) {
  if (IsPlainHeaderText(text)) return text.toLatin1();
  // Each encoded word holds at most 45 bytes of UTF-8 (60 Base64 characters), cut between
  // whole characters so that no word carries half a letter.
  QByteArray out;
  QByteArray chunk;
  // Readers drop the folding break between adjacent encoded words, so the joined text gains no
  // blank. A full word is 10 + 60 + 2 = 72 characters, within the 75 that RFC 2047 allows.
  auto flush = [&] {
    if (chunk.isEmpty()) return;
    if (!out.isEmpty()) out.append("\r\n ");
    out.append("=?UTF-8?B?").append(chunk.toBase64()).append("?=");
    chunk.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    QByteArray bytes = text.mid(i, len).toUtf8();
    // For 30 two-byte letters, 22 fill 44 bytes; the next would make 46, so a new word starts and
    // takes the remaining 8.
    if (chunk.size() + bytes.size() > 45) flush();
    chunk.append(bytes);
    i += len - 1;
  }
  flush();
  return out;
}

QByteArray EncodeAddressHeader(const QString& address) {
  QString a = address.trimmed();
  qsizetype lt = a.indexOf('<');
  if (lt > 0) {
    QString name = a.left(lt).trimmed();
    // Quotes come off first because an encoded word is not recognised inside a quoted string; a
    // plain name gets them back below.
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
      name = name.mid(1, name.size() - 2);
    QByteArray encodedName =
        IsPlainHeaderText(name) ? "\"" + name.toLatin1() + "\"" : EncodeHeaderWords(name);
    return encodedName + " " + a.mid(lt).toUtf8();
  }
  return a.toUtf8();
}

// The underscore is not in the Base64 alphabet, so no encoded content line can look like this
// boundary.
static QByteArray NewBoundary() {
  QRandomGenerator* rng = QRandomGenerator::global();
  return "=_Part_" + QByteArray::number(rng->generate64(), 16) +
         QByteArray::number(rng->generate64(), 16);
}

// RFC 2231 parameter for a file name that is not plain ASCII.
static QByteArray FileNameParams(const QString& fileName) {
  // A quote or backslash would need escaping inside the quoted form, so such names take the
  // percent-encoded one: a"b.txt becomes a%22b.txt.
  if (IsPlainHeaderText(fileName) && !fileName.contains('"') && !fileName.contains('\\'))
    return "; filename=\"" + fileName.toLatin1() + "\"";
  return "; filename*=UTF-8''" + fileName.toUtf8().toPercentEncoding();
}

QByteArray TMimeMessage::Encode() const {
  const QByteArray boundary = NewBoundary();
  QByteArray m;
  m.append("From: ").append(EncodeAddressHeader(From)).append("\r\n");
  QByteArrayList to;
  for (const QString& t : To)
    if (!t.trimmed().isEmpty()) to.append(EncodeAddressHeader(t));
  // A header without addresses is left out; several addresses are folded one to a line.
  if (!to.isEmpty()) m.append("To: ").append(to.join(",\r\n ")).append("\r\n");
  QByteArrayList cc;
  for (const QString& c : CC)
    if (!c.trimmed().isEmpty()) cc.append(EncodeAddressHeader(c));
  if (!cc.isEmpty()) m.append("Cc: ").append(cc.join(",\r\n ")).append("\r\n");
  m.append("Subject: ").append(EncodeHeaderWords(Subject)).append("\r\n");
  m.append("Date: ").append(Date.toString(Qt::RFC2822Date).toLatin1()).append("\r\n");
  m.append("MIME-Version: 1.0\r\n");
  m.append("Content-Type: multipart/mixed; boundary=\"").append(boundary).append("\"\r\n\r\n");
  m.append("This is a multi-part message in MIME format.\r\n");

  m.append("--").append(boundary).append("\r\n");
  // When both bodies are set only the text is sent. When both are empty the message still has one
  // empty HTML part.
  const bool plain = !TextBody.isEmpty();
  m.append(plain ? "Content-Type: text/plain; charset=UTF-8\r\n"
                 : "Content-Type: text/html; charset=UTF-8\r\n");
  m.append("Content-Transfer-Encoding: base64\r\n\r\n");
  m.append(Base64Lines((plain ? TextBody : HTMLBody).toUtf8()));

  for (const TMimeAttachment& a : Attachments) {
    m.append("--").append(boundary).append("\r\n");
    m.append("Content-Type: ").append(a.ContentType);
    if (IsPlainHeaderText(a.FileName) && !a.FileName.contains('"'))
      m.append("; name=\"").append(a.FileName.toLatin1()).append("\"");
    m.append("\r\n");
    m.append("Content-Transfer-Encoding: base64\r\n");
    m.append("Content-Disposition: attachment")
        .append(FileNameParams(a.FileName))
        .append("\r\n\r\n");
    m.append(Base64Lines(a.Data));
  }
  // The two trailing hyphens mark the end of the last part.
  m.append("--").append(boundary).append("--\r\n");
  return m;
}
