#pragma once
// TfrmExtWisdoms: the aphorisms (document type 72) and their load from a text file, one
// aphorism a line. A byte order mark decides the file's encoding, else code page 1251. Lines of
// 6 to 253 characters (trimmed) are loaded, in one transaction of their own: a database failure
// loads none of them. A line with a character the database's code page cannot hold is not
// loaded and is named to the user; the rest are. Main thread only.

#include <QStringList>

#include "forms/f_parentchild.h"

class QLabel;
class QPushButton;
class TDBGrid;
class TDBNavigator;
class TFbDataSet;

class TfrmExtWisdoms : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmExtWisdoms(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();

  void InitializeForm() override;

  // What a file holds: the aphorisms to load, and the numbers (from 1) of the lines that
  // cannot be held.
  struct TWisdomFile {
    QStringList Texts;
    QList<int> Unstorable;
  };
  static TWisdomFile ReadWisdomFile(const QByteArray& bytes);

  // "Завантажити афоризми з файлу".
  void btnLoadClick();
  void LoadFile(const QString& path);
  void UpdateCount();

  TFbDataSet* fdsWisdoms = nullptr;
  TDBGrid* edbWisdoms = nullptr;
  TDBNavigator* navWisdoms = nullptr;
  QLabel* lblCount = nullptr;
  QPushButton* btnLoad = nullptr;
};
