#pragma once
// Plain routines shared by the four programs: money amounts in Ukrainian words and dates
// for printed documents, EAN-13 check digits and internal goods codes, the program file's
// version, the silent abort, URL encoding, small text and path helpers, the process
// environment, the user text of a database error, and the credential scrambler.
// All routines are re-entrant; the word tables are constant.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include "u_abort.h"

#include <exception>
#include <functional>

// ---- Amounts in words ----------------------------------------------------------------
// Value 0..999; Group 1 units (hryvnias/dollars, or kopecks/cents with Fraction),
// 2 thousands, 3 millions, 4 billions, 5 trillions, anything else no group word.
QString NumberGroupToWords(int value, int group, bool fraction, bool dollars);
// Kopecks 0..99 (cents with Dollars), as two digits or in words.
QString KopecksToText(int kopecks, bool asDigits, bool dollars);
// Amount in fixed point with four decimals (amount4 = amount x 10^4, as NUMERIC(15,4) holds
// it), e.g. 12345600 for 1234.56. Kopecks are truncated. A negative amount is written as
// "Мінус " and the words of its absolute value. Every qint64 is in range (below 10^15).
QString AmountToWords(qint64 amount4, bool kopecksAsDigits = false, bool dollars = false);
// The noun form that goes with a count, by the Ukrainian rule (1, 21, 101: one; 2-4, 22-24:
// few; 0, 5-20, 11-14, 111-114: many), as the amount words choose theirs.
QString PluralUk(qint64 n, const QString& one, const QString& few, const QString& many);

// ---- Codes ------------------------------------------------------------------------------
// The GTIN (EAN-8, EAN-13) check digit appended to a string of digits.
QString AppendEANCheckDigit(const QString& digits);
// 2*10^11 + number with its check digit; number must be in 0..10^11-1, else
// std::out_of_range.
qint64 MakeInternalEAN13(qint64 number);
// The code left-padded with "0" to 12 characters behind a "2" (no check digit).
QString ExpandInternalCode(const QString& code);

// ---- Program file version ---------------------------------------------------------------
// The four dotted numbers (major.minor.release.build) of the version record that every
// Korvena program carries; empty when the file has none or cannot be read.
QString GetFileVersionString(const QString& fileName);
// This build's own version record, as GetFileVersionString reads it from the program file.
QString ProgramFileVersion();

// ---- Documents ----------------------------------------------------------------------------
// "5 березня 2026 р."
QString FormatDateForDocs(const QDate& date);
// "Surname Name Patronymic" -> "Surname N. P."; two words -> "Surname N."; one word or
// none: the text trimmed. Initials are the first letter of each word (apostrophes and
// hyphens are parts of words).
QString MakeInitials(const QString& fullName);

// ---- Abort --------------------------------------------------------------------------------
// The silent abort: ends the current action without a further message. The application's
// error handler ignores it.
// How ShowMessageAndAbort shows its text (the program installs the message service; with
// none installed the text goes to the log).
void SetShowMessageHook(std::function<void(const QString&)> hook);
[[noreturn]] void ShowMessageAndAbort(const QString& text);
// Always false on this platform.
bool IsRunningUnderWine();

// ---- Text helpers ---------------------------------------------------------------------------
// Keeps 0-9, A-Z, a-z and "_", a blank becomes "+", every other byte "%XX".
QByteArray URLEncode(const QByteArray& bytes);
// Clears output; empty text gives one empty string; else split at every delimiter (empty
// fields stay). A null output throws std::invalid_argument("Не ініціалізовано Output").
void Split(QChar delimiter, const QString& text, QStringList* output);
QString CollapseWhitespace(const QString& text);

// The programs show dates, times and numbers in the Ukrainian form ("01.01.2026", "1 234,50")
// whatever the machine's locale: the process's default locale becomes uk_UA. Called once at
// start-up, before any widget exists (widgets take the default locale when created).
void ApplyProgramLocale();
QString IncludeTrailingSlash(const QString& text);
QString ExcludeTrailingSlash(const QString& text);
// "NAME=value" per variable of the process environment, in the system's order. Log it only
// through MaskSecretValue (u_logger.h).
QStringList GetEnvironmentList();
QString StripTrailingCRLF(const QString& text);
QString KeepPrintableASCII(const QString& text);
bool IsDigitsOnly(const QString& text);
QString StripQuotes(const QString& text);

// ---- Credential scrambler -----------------------------------------------------------------
// A reversible obfuscation of the database credentials in the settings file, so that they
// are not readable at a glance. It is NOT protection: the key is shared by every program
// of an installation. The key is the setting KORVENA_CREDENTIAL_KEY (environment) or
// SetCredentialKey, by default the value that files already written were made with.
void SetCredentialKey(const QString& key14);
QString XorWithKey(const QString& text);
QString InvertBits(const QString& text);
QString ScrambleCredential(const QString& text);
// Reads the current and the legacy ("77...") stored form. A malformed value is logged as
// "bad credential value" (never the value) and decodes as far as it goes.
QString UnscrambleCredential(const QString& stored);
