#pragma once
// An Internet message in MIME form: UTF-8 header words (RFC 2047), a multipart/mixed body
// with one text part and optional attachments, all parts in Base64, lines ended by CR LF.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TMimeAttachment {
  QString FileName;  // shown to the receiver, without folder
  QByteArray ContentType = "application/octet-stream";
  QByteArray Data;
};

struct TMimeMessage {
  QString From;
  QStringList To;
  QStringList CC;
  QString Subject;
  QString TextBody;  // text/plain when not empty
  QString HTMLBody;  // text/html otherwise
  QList<TMimeAttachment> Attachments;
  QDateTime Date = QDateTime::currentDateTime();

  // The whole message, ready for SMTP DATA (dot-stuffing is the transport's business).
  QByteArray Encode() const;
};

// "=?UTF-8?B?...?=" words for a header value that is not plain ASCII; ASCII stays as is.
QByteArray EncodeHeaderWords(const QString& text);
// A From/To header value: an address with a display name gets its name encoded, the
// address kept readable ("Name <a@b>").
QByteArray EncodeAddressHeader(const QString& address);
// Base64 in lines of 76 characters, each ended by CR LF.
QByteArray Base64Lines(const QByteArray& data);
