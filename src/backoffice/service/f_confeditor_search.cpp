// The configuration editor's search and replace.
#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

#include "d_textsearch.h"
#include "f_confeditor.h"
#include "u_codeeditor.h"
#include "widgets/u_messages.h"

// Ctrl has to be the sole modifier for F and R, and F3 takes none, so Ctrl+Shift+F falls through
// to false. The base form sees the key first, and a key it handles never reaches the search.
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

// Shows the dialog, then runs the search it describes. Just an mrOk answer writes the dialog back
// to the shared TextSearchState(), so a cancelled dialog leaves the previous text and options in
// place for F3.
void TfrmConfEditor::ShowSearchDialog(bool replace) {
  TdlgTextSearch* dialog =
      replace ? CreateForm<TdlgTextReplace>(Context()) : CreateForm<TdlgTextSearch>(Context());
  dialog->LoadState(TextSearchState());
  const int result = dialog->ShowModal();
  if (result == mrOk) dialog->StoreState(TextSearchState());
  delete dialog;
  if (result != mrOk) return;
  // The dialog's choice of starting point holds for this one run. The flag goes to true
  // afterwards, so that F3 moves on from the last hit instead of finding the first one again.
  fSearchFromCaret = TextSearchState().SearchFromCursor;
  if (TextSearchState().SearchText.isEmpty()) return;
  RunSearch(replace, TextSearchState().SearchBackwards);
  fSearchFromCaret = true;
}

// Repeats the stored text as a forward find without replacing, whichever direction or mode the
// dialog last used.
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
    // A selection equal to the search text, ignoring case, counts as none: that is what a shown
    // hit looks like, and searching inside it would find just itself.
    if (selected.isEmpty() || selected.compare(state.SearchText, Qt::CaseInsensitive) == 0) {
      if (!AskYesNo(QStringLiteral("The is no selection available, search whole text?"), this,
                    true))
        return;
      // state is a reference to the shared one, so the wider scope also holds for the next search
      // and the question isn't asked again. The caret is ignored too, as the user agreed to the
      // whole text.
      state.SearchInSelectionOnly = false;
      options.SelectionOnly = false;
      options.FromCaret = false;
    }
  }
  if (replace && state.SearchPromptOnReplace)
    ReplaceAsking(state.SearchText, state.ReplaceText, options);
  else if (replace)
    edtConfig->ReplaceAll(state.SearchText, state.ReplaceText, options);
  else
    edtConfig->Find(state.SearchText, options);
}

int TfrmConfEditor::ReplaceAsking(const QString& text, const QString& replacement,
                                  const TSearchOptions& options) {
  // A read-only block changes on no path, as the replace-all one refuses it too.
  if (edtConfig->isReadOnly()) return 0;
  QTextDocument* doc = edtConfig->document();
  const QTextCursor caret = edtConfig->textCursor();
  // The scope's ends are cursors, so they follow the replacements made inside it.
  QTextCursor scopeStart(doc);
  QTextCursor scopeEnd(doc);
  scopeEnd.movePosition(QTextCursor::End);
  if (options.SelectionOnly) {
    scopeStart.setPosition(caret.selectionStart());
    scopeEnd.setPosition(caret.selectionEnd());
  } else if (options.FromCaret) {
    // The current selection itself is left out. With 20 to 25 selected, a forward run covers 25 to
    // the end and a backward one the start to 20.
    if (options.Backwards)
      scopeEnd.setPosition(caret.selectionStart());
    else
      scopeStart.setPosition(caret.selectionEnd());
  }
  QTextDocument::FindFlags flags;
  if (options.MatchCase) flags |= QTextDocument::FindCaseSensitively;
  if (options.WholeWord) flags |= QTextDocument::FindWholeWords;
  if (options.Backwards) flags |= QTextDocument::FindBackward;
  int position = options.Backwards ? scopeEnd.position() : scopeStart.position();
  int found = 0;
  int replaced = 0;
  bool askEach = true;
  for (;;) {
    QTextCursor hit = doc->find(text, position, flags);
    // find() knows nothing of the scope and searches on to the document's edge, so a hit that
    // crosses either end finishes the loop.
    if (hit.isNull() || hit.selectionStart() < scopeStart.position() ||
        hit.selectionEnd() > scopeEnd.position())
      break;
    ++found;
    bool replaceThis = true;
    if (askEach) {
      edtConfig->setTextCursor(hit);
      edtConfig->ensureCursorVisible();
      TdlgConfirmReplace* dialog = CreateForm<TdlgConfirmReplace>(Context());
      dialog->Prepare(text,
                      edtConfig->viewport()->mapToGlobal(edtConfig->cursorRect().bottomLeft()));
      const int answer = dialog->ShowModal();
      delete dialog;
      // An answer other than yes, no or yes to all, such as closing the dialog, stops here;
      // replacements already made stay.
      if (answer != mrOk && answer != TdlgConfirmReplace::mrNo &&
          answer != TdlgConfirmReplace::mrYesToAll)
        break;
      replaceThis = answer != TdlgConfirmReplace::mrNo;
      if (answer == TdlgConfirmReplace::mrYesToAll) askEach = false;
    }
    // With "cat" at 10 replaced by "horse", the cursor ends at 15: forwards the search resumes at
    // 15, backwards at 15 - 5 = 10.
    if (replaceThis) {
      hit.insertText(replacement);
      ++replaced;
      // After the inserted text forwards, before it backwards: a replacement is never searched
      // again.
      position = options.Backwards ? hit.position() - int(replacement.size()) : hit.position();
    } else {
      position = options.Backwards ? hit.selectionStart() : hit.selectionEnd();
    }
    // Backwards, nothing can stand before position 0.
    if (options.Backwards && position <= 0) break;
  }
  // Counts hits, not replacements, so refusing each one doesn't beep.
  if (found == 0) QApplication::beep();
  return replaced;
}
