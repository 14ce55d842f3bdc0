#include "d_textsearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHistoryEntries = 10;

QComboBox* HistoryCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QLatin1String(name));
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

void FillHistory(QComboBox* combo, const QString& history, const QString& text) {
  combo->clear();
  combo->addItems(history.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
  combo->setEditText(text);
}

}  // namespace

TTextSearchState& TextSearchState() {
  static TTextSearchState state;
  return state;
}

QString PushHistory(const QString& history, const QString& text) {
  QStringList entries = history.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (text.isEmpty()) return entries.join(QLatin1Char('\n'));
  entries.removeAll(text);
  entries.prepend(text);
  while (entries.size() > kHistoryEntries) entries.removeLast();
  return entries.join(QLatin1Char('\n'));
}

TdlgTextSearch::TdlgTextSearch(const TWindowContext& context, QWidget* parent) : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgTextSearch"));
  setWindowTitle(QStringLiteral("Пошук тексту"));
  auto* layout = new QVBoxLayout(ClientArea());
  FBox = new QWidget(ClientArea());
  auto* form = new QFormLayout(FBox);
  cbSearchText = HistoryCombo(FBox, "cbSearchText");
  form->addRow(QStringLiteral("Шукаємо:"), cbSearchText);
  layout->addWidget(FBox);
  const auto check = [&](const char* name, const char* caption) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), ClientArea());
    box->setObjectName(QLatin1String(name));
    layout->addWidget(box);
    return box;
  };
  chkCaseSensitive = check("chkCaseSensitive", "Чутливий до регістру");
  chkWholeWords = check("chkWholeWords", "Лише цілі слова");
  chkFromCursor = check("chkFromCursor", "Пошук від курсора");
  chkSelectedOnly = check("chkSelectedOnly", "Лише в виділеному");
  chkRegularExpression = check("chkRegularExpression", "Регулярний вираз");
  auto* direction = new QGroupBox(QStringLiteral("Напрям"), ClientArea());
  auto* radios = new QVBoxLayout(direction);
  rbForward = new QRadioButton(QStringLiteral("&Вперед"), direction);
  rbForward->setObjectName(QStringLiteral("rbForward"));
  rbBackward = new QRadioButton(QStringLiteral("&Назад"), direction);
  rbBackward->setObjectName(QStringLiteral("rbBackward"));
  radios->addWidget(rbForward);
  radios->addWidget(rbBackward);
  rbForward->setChecked(true);
  layout->addWidget(direction);
  btnOK->setText(QStringLiteral("OK"));
  btnCancel->setText(QStringLiteral("Cancel"));
}

void TdlgTextSearch::LoadState(const TTextSearchState& state) {
  FillHistory(cbSearchText, state.SearchTextHistory, state.SearchText);
  chkCaseSensitive->setChecked(state.SearchCaseSensitive);
  chkWholeWords->setChecked(state.SearchWholeWords);
  chkFromCursor->setChecked(state.SearchFromCursor);
  chkSelectedOnly->setChecked(state.SearchInSelectionOnly);
  chkRegularExpression->setChecked(state.SearchRegularExpression);
  (state.SearchBackwards ? rbBackward : rbForward)->setChecked(true);
}

void TdlgTextSearch::StoreState(TTextSearchState& state) const {
  state.SearchText = cbSearchText->currentText();
  state.SearchTextHistory = PushHistory(state.SearchTextHistory, state.SearchText);
  state.SearchCaseSensitive = chkCaseSensitive->isChecked();
  state.SearchWholeWords = chkWholeWords->isChecked();
  state.SearchFromCursor = chkFromCursor->isChecked();
  state.SearchInSelectionOnly = chkSelectedOnly->isChecked();
  state.SearchRegularExpression = chkRegularExpression->isChecked();
  state.SearchBackwards = rbBackward->isChecked();
}

TdlgTextReplace::TdlgTextReplace(const TWindowContext& context, QWidget* parent) : TdlgTextSearch(context, parent) {
  setObjectName(QStringLiteral("dlgTextReplace"));
  setWindowTitle(QStringLiteral("Замінити текст"));
  cbReplaceText = HistoryCombo(FBox, "cbReplaceText");
  qobject_cast<QFormLayout*>(FBox->layout())->addRow(QStringLiteral("Замінюємо на:"), cbReplaceText);
}

void TdlgTextReplace::LoadState(const TTextSearchState& state) {
  TdlgTextSearch::LoadState(state);
  FillHistory(cbReplaceText, state.ReplaceTextHistory, state.ReplaceText);
}

void TdlgTextReplace::StoreState(TTextSearchState& state) const {
  TdlgTextSearch::StoreState(state);
  state.ReplaceText = cbReplaceText->currentText();
  state.ReplaceTextHistory = PushHistory(state.ReplaceTextHistory, state.ReplaceText);
}
