#pragma once
// The header and line columns the document window base recognises by name. This is the one
// list: the base reaches every column through it (Hdr(...), Ln(...)) and the schema test checks
// the journals' views against it, so a renamed column cannot slip past either.
//
// A journal gets exactly the behaviours whose columns its views have; the base tests for a
// column before using it (ID of the headers excepted).

#include <QString>
#include <QStringList>

#include <array>

enum class THdrCol {
  ID,
  COMMITED,
  ORDER_STATE,
  OPERATOR,
  INT_CONTRAGENT,
  INT_CAGENT,
  EXT_CONTRAGENT,
  EXT_CAGENT,
  DOC_DATE,
  PAY_DATE,
  DOC_NUMBER,
  PAY_NUMBER,
  NUMBER,
  DOC_NOTE,
  NOTE,
  EXT_DATE,
  STORAGE,
  STORAGE_ID,
  CACHEDESK,
  CURRENCY,
  COURCE,
  GROUP_ID,
  DELETED,
  CLOSECOUNT,
  ALIAS,
  Count
};

enum class TLnCol {
  ID,
  TOVAR_ID,
  TOVAR_CODE,
  INT_EAN13,
  EXT_EAN13,
  TOVAR_EXTARTICLE,
  AMOUNT,
  TOVAR_AMOUNT,
  PRICE,
  C_PRICE,
  SELL_PRICE,
  INC_PRICE,
  OUT_PRICE,
  SLL_PRICE,
  CPRC,
  ADDON,
  NAME,
  TOVAR_NAME,
  TOVAR_EXTNAME,
  CONCURRENCE_TYPE,
  NOTE,
  PTYPE,
  SER_NUMB,
  TOV_SERIAL,
  SERIAL,
  SERIALS,
  DELETED,
  Count
};

inline constexpr std::array<const char*, size_t(THdrCol::Count)> kDocHeaderColumns = {
    "ID",         "COMMITED",       "ORDER_STATE", "OPERATOR",   "INT_CONTRAGENT",
    "INT_CAGENT", "EXT_CONTRAGENT", "EXT_CAGENT",  "DOC_DATE",   "PAY_DATE",
    "DOC_NUMBER", "PAY_NUMBER",     "NUMBER",      "DOC_NOTE",   "NOTE",
    "EXT_DATE",   "STORAGE",        "STORAGE_ID",  "CACHEDESK",  "CURRENCY",
    "COURCE",     "GROUP_ID",       "DELETED",     "CLOSECOUNT", "ALIAS"};

inline constexpr std::array<const char*, size_t(TLnCol::Count)> kDocLineColumns = {
    "ID",
    "TOVAR_ID",
    "TOVAR_CODE",
    "INT_EAN13",
    "EXT_EAN13",
    "TOVAR_EXTARTICLE",
    "AMOUNT",
    "TOVAR_AMOUNT",
    "PRICE",
    "C_PRICE",
    "SELL_PRICE",
    "INC_PRICE",
    "OUT_PRICE",
    "SLL_PRICE",
    "CPRC",
    "ADDON",
    "NAME",
    "TOVAR_NAME",
    "TOVAR_EXTNAME",
    "CONCURRENCE_TYPE",
    "NOTE",
    "PTYPE",
    "SER_NUMB",
    "TOV_SERIAL",
    "SERIAL",
    "SERIALS",
    "DELETED"};

// The select parameters the base binds: the headers' period (required) and the optional ones.
inline constexpr std::array<const char*, 4> kDocHeaderParams = {"START_DATE", "STOP_DATE", "INT_CA",
                                                                "SHOWDEL"};

inline QString Hdr(THdrCol c) { return QString::fromLatin1(kDocHeaderColumns[size_t(c)]); }
inline QString Ln(TLnCol c) { return QString::fromLatin1(kDocLineColumns[size_t(c)]); }

// The amount and price columns: numeric entry (calculator) and the change check.
inline constexpr std::array<TLnCol, 8> kDocNumericLineColumns = {
    TLnCol::AMOUNT,     TLnCol::TOVAR_AMOUNT, TLnCol::PRICE,     TLnCol::C_PRICE,
    TLnCol::SELL_PRICE, TLnCol::INC_PRICE,    TLnCol::OUT_PRICE, TLnCol::SLL_PRICE};
// The code columns whose typed text becomes a scan.
inline constexpr std::array<TLnCol, 3> kDocCodeLineColumns = {TLnCol::TOVAR_CODE, TLnCol::INT_EAN13,
                                                              TLnCol::EXT_EAN13};
