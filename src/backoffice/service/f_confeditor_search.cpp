// The configuration editor's search and replace.
#include <QKeyEvent>

#include "d_textsearch.h"
#include "f_confeditor.h"
#include "u_codeeditor.h"
#include "u_messages.h"

bool TfrmConfEditor::FormKeyUp(QKeyEvent* event) {
  if (TfrmParentBase::FormKeyUp(event)) return true;
  const bool ctrl = event->modifiers() == Qt::ControlModifier;
  if (ctrl && event->key() == Qt::Key_F) {
    ShowSearchDialog(false);
    return true;
  }
  if (ctrl && event->key() == Qt::Key_R) {
    ShowSearchDialog(true);
    return true;
  }
  if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F3) {
    SearchAgain();
    return true;
  }
  return false;
}

void TfrmConfEditor::ShowSearchDialog(bool replace) {
  TdlgTextSearch* dialog = replace ? CreateForm<TdlgTextReplace>(Context()) : CreateForm<TdlgTextSearch>(Context());
  dialog->LoadState(TextSearchState());
  const int result = dialog->ShowModal();
  if (result == mrOk) dialog->StoreState(TextSearchState());
  delete dialog;
  if (result != mrOk) return;
  fSearchFromCaret = TextSearchState().SearchFromCursor;
  if (TextSearchState().SearchText.isEmpty()) return;
  RunSearch(replace, TextSearchState().SearchBackwards);
  fSearchFromCaret = true;
}

void TfrmConfEditor::SearchAgain() {
  if (TextSearchState().SearchText.isEmpty()) return;
  RunSearch(false, false);
  fSearchFromCaret = true;
}

void TfrmConfEditor::RunSearch(bool replace, bool backwards) {
  TTextSearchState& state = TextSearchState();
  TSearchOptions options;
  options.MatchCase = state.SearchCaseSensitive;
  options.WholeWord = state.SearchWholeWords;
  options.Backwards = backwards;
  options.FromCaret = fSearchFromCaret;
  options.SelectionOnly = state.SearchInSelectionOnly;
  if (options.SelectionOnly) {
    const QString selected = edtConfig->textCursor().selectedText();
    if (selected.isEmpty() || selected.compare(state.SearchText, Qt::CaseInsensitive) == 0) {
      if (!AskYesNo(QStringLiteral("The is no selection available, search whole text?"), this, true)) return;
      state.SearchInSelectionOnly = false;
      options.SelectionOnly = false;
      options.FromCaret = false;
    }
  }
  if (replace)
    edtConfig->ReplaceAll(state.SearchText, state.ReplaceText, options);
  else
    edtConfig->Find(state.SearchText, options);
}
