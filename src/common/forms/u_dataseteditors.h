#pragma once
// The data link of an editor panel over the current row of a database dataset. The link follows
// the dataset's current row (again after every open, move, post, cancel, delete and refresh);
// a user's change puts the dataset into its edit state and sets the field there (an empty text
// is stored as NULL), so posting and cancelling are the dataset's own, with its hooks and its
// write transaction. An edit a hook refuses (EAbort) leaves the editors showing the stored row.
// The link, and the model it reads through, belong to owner. Main thread only.

class QObject;
class TDataLink;
class TFbDataSet;

TDataLink* DataSetEditorsLink(TFbDataSet* dataSet, QObject* owner);
