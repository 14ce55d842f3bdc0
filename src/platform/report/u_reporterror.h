#pragma once
// The one error type of the report engine: a template that cannot be read, an expression that
// cannot be parsed or evaluated, an export that cannot be written. The message is English for the
// log and names the object, band or file at fault.

#include <QString>

#include <stdexcept>

class EReportError : public std::runtime_error {
 public:
  explicit EReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};
