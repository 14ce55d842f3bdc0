#pragma once
// TfrmRStorefronts: the internet shops reference (document type 80). Platforms, the shops of
// the current platform and the goods of the current shop with their shop price, each list
// committed row by row; a shop's API token and the bulk price change of its goods.
//
// A token is a secret: it is bound as a parameter, never logged, and asked for in a masked
// field. It is kept under the shop's id, so that a changed shop address keeps it. Main
// thread only.

#include <optional>

#include "forms/f_parentchild.h"

class QPushButton;
class TDBGrid;
class TFbDataSet;
class TDecimal;

class TfrmRStorefronts : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmRStorefronts(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();

  // The address a shop's token is shown under: the admin URL, else the main URL, else the name
  // (each trimmed).
  static QString TokenKeyOf(const QString& urlAdmin, const QString& urlMain, const QString& name);
  // A bulk price entry: "*X" multiplies (X > 0), "P" sets the price (P > 0); "," reads as ".".
  // The parsed value, or nothing with the user's message in error.
  struct TBulkPrice {
    bool Multiply = false;
    QString Value;  // the exact decimal text bound to the statement
  };
  static std::optional<TBulkPrice> ParseBulkPrice(const QString& entry, QString* error);

  void btnNewPlatformClick();
  void btnDelPlatformClick();
  void btnNewStorefrontClick();
  void btnDelStorefrontClick();
  void btnTokenClick();
  void btnAddTovarClick();
  void btnDelTovarClick();
  void btnBulkPriceClick();

  TFbDataSet* fdsPlatforms = nullptr;
  TFbDataSet* fdsStorefronts = nullptr;
  TFbDataSet* fdsItems = nullptr;
  TDBGrid* edbPlatforms = nullptr;
  TDBGrid* edbStorefronts = nullptr;
  TDBGrid* edbItems = nullptr;
  QPushButton* btnNewPlatform = nullptr;
  QPushButton* btnDelPlatform = nullptr;
  QPushButton* btnNewStorefront = nullptr;
  QPushButton* btnDelStorefront = nullptr;
  QPushButton* btnToken = nullptr;
  QPushButton* btnAddTovar = nullptr;
  QPushButton* btnDelTovar = nullptr;
  QPushButton* btnBulkPrice = nullptr;

 private:
  [[noreturn]] void Refuse(const QString& text);
  // The current shop's id after posting its pending edit; refuses without a shop.
  int CurrentStorefront();
  static bool HasRow(TFbDataSet* ds);
};
