#pragma once
// What a code scanned into the vet-service form is: a client card (13 characters, "222",
// "333" or "444", then the client's id in characters 4 to 12, then a check digit), a weight
// label (as the sale screen reads it) or a goods code. Only digits are read as numbers: a
// card or label with anything else in its number is a goods code. Re-entrant.

#include <QString>

enum class TVetCodeKind { Client, Weight, Goods };

struct TVetCode {
  TVetCodeKind Kind = TVetCodeKind::Goods;
  int ClientID = 0;  // Client
  int TovarID = 0;   // Weight
  int Grams = 0;     // Weight
};

TVetCode ClassifyVetCode(const QString& code);
