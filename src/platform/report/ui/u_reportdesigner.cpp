/*
 * Edits the XML text of a report template and shows the result next to it, working on the caller's
 * own report object. Text flows one way: an edit restarts a timer, UpdatePreview parses the whole
 * text, puts the template into the report, rebuilds the outline and prepares the pages. The trees
 * and the preview lead back to the text through stored line numbers and ready-made expressions.
 * Because unsaved templates are placed in the shared report while editing, FSavedTemplate keeps
 * the last stored one, and done() puts it back when the dialog closes.
 */
#include "u_reportdesigner.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "u_report.h"
#include "u_reportpreview.h"

namespace {

// Elements, attribute names, attribute values, bracketed expressions and comments.
class TReportXmlHighlighter : public QSyntaxHighlighter {
 public:
  explicit TReportXmlHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {
    FTag.setForeground(QColor(0x00, 0x33, 0x99));
    FTag.setFontWeight(QFont::Bold);
    FAttr.setForeground(QColor(0x99, 0x33, 0x00));
    FValue.setForeground(QColor(0x00, 0x77, 0x33));
    FExpr.setForeground(QColor(0x80, 0x00, 0x80));
    FExpr.setFontWeight(QFont::Bold);
    FComment.setForeground(Qt::gray);
    FComment.setFontItalic(true);
  }

 protected:
  // Runs once per text block, so each pattern sees a single line. A later setFormat replaces the
  // colour of an earlier one, which makes the order matter: expressions come after attributes so
  // that they stand out inside a value, and comments come last so that they cover everything
  // within them.
  void highlightBlock(const QString& text) override {
    static const QRegularExpression tag(QStringLiteral("</?[A-Za-z][\\w.-]*|/?>"));
    static const QRegularExpression attr(
        QStringLiteral("\\b([A-Za-z][\\w.-]*)\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    // The inner class excludes both brackets, so with nested ones only the innermost pair is
    // coloured: "[a[b]]" matches "[b]".
    static const QRegularExpression expr(QStringLiteral("\\[[^\\[\\]]*\\]"));
    for (auto it = tag.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      setFormat(int(m.capturedStart()), int(m.capturedLength()), FTag);
    }
    for (auto it = attr.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      setFormat(int(m.capturedStart(1)), int(m.capturedLength(1)), FAttr);
      setFormat(int(m.capturedStart(2)), int(m.capturedLength(2)), FValue);
    }
    for (auto it = expr.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      setFormat(int(m.capturedStart()), int(m.capturedLength()), FExpr);
    }
    // Comments may span lines: state 1 means inside one.
    setCurrentBlockState(0);
    // A block that follows an unfinished comment starts inside it, so the search for the end
    // begins at column 0. The first block has previous state -1 and is therefore treated as
    // outside.
    qsizetype start = previousBlockState() == 1 ? 0 : text.indexOf(QLatin1String("<!--"));
    while (start >= 0) {
      const qsizetype end = text.indexOf(QLatin1String("-->"), start);
      if (end < 0) {
        setFormat(int(start), int(text.size() - start), FComment);
        setCurrentBlockState(1);
        break;
      }
      // The 3 is the length of "-->". For "a <!-- b --> c" start is 2 and end is 9, so 10
      // characters are coloured and the next search begins at column 12.
      setFormat(int(start), int(end + 3 - start), FComment);
      start = text.indexOf(QLatin1String("<!--"), end + 3);
    }
  }

 private:
  QTextCharFormat FTag, FAttr, FValue, FExpr, FComment;
};

}  // namespace

// Keeps the report's current template before anything can replace it, builds the widgets, and only
// then connects the signals and loads the text. The report is held by reference and must outlive
// the dialog.
TReportDesigner::TReportDesigner(TReport& report, QWidget* parent)
    : QDialog(parent), FReport(report), FSavedTemplate(report.Template()) {
  setObjectName(QStringLiteral("frmReportDesigner"));
  setWindowTitle(report.FileName().isEmpty()
                     ? QStringLiteral("Дизайнер звіту")
                     : QStringLiteral("Дизайнер звіту — %1").arg(report.FileName()));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  FEditor = new QPlainTextEdit(this);
  FEditor->setObjectName(QStringLiteral("edtTemplate"));
  FEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
  FEditor->setTabStopDistance(FEditor->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2);
  // The document becomes the parent of the highlighter and deletes it, so no pointer is kept.
  new TReportXmlHighlighter(FEditor->document());
  FFields = new QTreeWidget(this);
  FFields->setObjectName(QStringLiteral("trvFields"));
  FFields->setHeaderLabels({QStringLiteral("Дані та функції")});
  FFields->setToolTip(QStringLiteral("Подвійне клацання вставляє вираз у шаблон"));
  FOutline = new QTreeWidget(this);
  FOutline->setObjectName(QStringLiteral("trvOutline"));
  FOutline->setHeaderLabels({QStringLiteral("Смуги та об'єкти")});
  FOutline->setToolTip(QStringLiteral("Клацання переходить до елемента в тексті шаблону"));
  FPreview = new TReportPreview(this);
  FPreview->SetReport(&FReport);
  FPreview->SetZoom(0);
  FStatus = new QLabel(this);
  FStatus->setObjectName(QStringLiteral("lblStatus"));
  FStatus->setWordWrap(true);
  FStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* left = new QSplitter(Qt::Vertical, this);
  auto* tabs = new QTabWidget(this);
  tabs->addTab(FOutline, QStringLiteral("Структура"));
  tabs->addTab(FFields, QStringLiteral("Дані та функції"));
  left->addWidget(FEditor);
  left->addWidget(tabs);
  left->setStretchFactor(0, 3);
  left->setStretchFactor(1, 1);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(left);
  split->addWidget(FPreview);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* save = buttons->addButton(QStringLiteral("Зберегти"), QDialogButtonBox::AcceptRole);
  save->setObjectName(QStringLiteral("btnSave"));
  save->setToolTip(QStringLiteral("Зберегти шаблон (Ctrl+S)"));
  QPushButton* close = buttons->addButton(QStringLiteral("Закрити"), QDialogButtonBox::RejectRole);
  close->setObjectName(QStringLiteral("btnClose"));
  save->setAutoDefault(false);
  close->setAutoDefault(false);
  // Save is connected to the click and not to the box's accepted signal, so saving leaves the
  // dialog open. Close goes through reject, which ends in done() and its question about unsaved
  // changes.
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(split, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(FStatus, 1);
  bottom->addWidget(buttons);
  lay->addLayout(bottom);
  resize(1400, 900);

  FTimer = new QTimer(this);
  // Each edit restarts the single shot, so the preview is rebuilt only after 400 ms without
  // typing: edits at 0 and 300 ms give one rebuild at about 700 ms.
  FTimer->setSingleShot(true);
  FTimer->setInterval(400);
  connect(FTimer, &QTimer::timeout, this, &TReportDesigner::UpdatePreview);
  connect(FEditor, &QPlainTextEdit::textChanged, this, [this] {
    if (FLoading) return;
    FModified = true;
    FTimer->start();
  });
  connect(FFields, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* it) { InsertFromList(it); });
  connect(FOutline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) {
    // Items without a stored line, such as the page nodes, read as 0 and are ignored.
    if (const int line = it->data(0, Qt::UserRole).toInt(); line > 0) GoToLine(line);
  });
  // A click on an object in the preview finds its element in the text.
  connect(FPreview, &TReportPreview::ItemClicked, this, [this](const TPreparedItem* it) {
    if (it && it->Object && it->Object->SourceLine > 0) GoToLine(it->Object->SourceLine);
  });

  // Filling the editor emits textChanged, which is already connected. The flag keeps this first
  // load from marking the template as modified and from starting the timer.
  FLoading = true;
  FEditor->setPlainText(QString::fromUtf8(FReport.SaveToXml()));
  FLoading = false;
  FillFieldList();
  UpdatePreview();
}

TReportDesigner::~TReportDesigner() = default;

QString TReportDesigner::StatusText() const { return FStatus->text(); }

void TReportDesigner::SetStatus(const QString& text, bool error) {
  FStatus->setText(text);
  // An empty style sheet removes the red left by an earlier error.
  FStatus->setStyleSheet(error ? QStringLiteral("color:#b00000") : QString());
}

// Has two separate failure stages. If the text does not parse, the report, outline and preview
// keep their last valid state and only the status changes. If it parses but preparing fails, the
// new template and outline stay and the pages are cleared.
void TReportDesigner::UpdatePreview() {
  // A direct call, for example by F5, also cancels the pending run, so the same text is not
  // prepared twice.
  FTimer->stop();
  std::shared_ptr<TReportTemplate> t;
  try {
    t = TReportTemplate::FromXml(FEditor->toPlainText().toUtf8());
  } catch (const EReportError& e) {
    SetStatus(QStringLiteral("Помилка в шаблоні: %1").arg(e.Message()), true);
    return;
  }
  FReport.SetTemplate(t);
  // Filled before Prepare, so the structure can be browsed even when the report cannot be built
  // from its data.
  FillOutline(*t);
  try {
    FReport.Prepare();
    SetStatus(QStringLiteral("Сторінок: %1").arg(FReport.PageCount()), false);
  } catch (const EReportError& e) {
    // Drops whatever pages are held, so that the Refresh below does not show pages that do not
    // belong to the current template.
    FReport.ClearPrepared();
    SetStatus(QStringLiteral("Помилка при побудові звіту: %1").arg(e.Message()), true);
  }
  FPreview->Refresh();
}

// Parses the text first, so neither the hook nor the file receives a template that FromXml
// rejects. Every failing path returns before the flags at the end are set, which leaves the
// designer modified.
bool TReportDesigner::Save() {
  const QByteArray xml = FEditor->toPlainText().toUtf8();
  std::shared_ptr<TReportTemplate> t;
  try {
    t = TReportTemplate::FromXml(xml);
  } catch (const EReportError& e) {
    SetStatus(QStringLiteral("Шаблон не збережено: %1").arg(e.Message()), true);
    return false;
  }
  bool stored = false;
  if (FSaveHook) {
    stored = FSaveHook(xml);
  } else {
    QString file = FReport.FileName();
    if (file.isEmpty())
      file = QFileDialog::getSaveFileName(this, QStringLiteral("Зберегти шаблон"), QString(),
                                          QStringLiteral("Шаблони звітів (*.fr3)"));
    // Cancelling the file dialog counts as not saved, but it is no error, so the status line is
    // left alone.
    if (file.isEmpty()) return false;
    // Applies to a chosen name and to the report's own: "invoice" becomes "invoice.fr3", while
    // "invoice.FR3" stays as it is.
    if (!file.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive)) file += QStringLiteral(".fr3");
    try {
      // A temporary report does the writing, so FReport with its prepared pages takes no part in
      // the save.
      TReport copy;
      copy.SetTemplate(t);
      copy.SaveToFile(file);
      stored = true;
    } catch (const EReportError& e) {
      SetStatus(QStringLiteral("Шаблон не збережено: %1").arg(e.Message()), true);
      return false;
    }
  }
  if (!stored) {
    SetStatus(QStringLiteral("Шаблон не збережено."), true);
    return false;
  }
  // From here on this is the template that done() returns to the report, even if the text is
  // edited again and those edits are dropped.
  FSavedTemplate = t;
  FModified = false;
  FSaved = true;
  SetStatus(QStringLiteral("Шаблон збережено."), false);
  return true;
}

// Common end of accept and reject. A negative answer keeps the dialog open, and so does a save
// that fails or is cancelled; 0 goes on and loses the edits, as does having no close query.
void TReportDesigner::done(int r) {
  if (FModified && FCloseQuery) {
    const int answer = FCloseQuery();
    if (answer < 0) return;
    if (answer > 0 && !Save()) return;
  }
  // A pending timer could otherwise run UpdatePreview later and put the edited template back into
  // the report.
  FTimer->stop();
  // Unsaved edits do not stay in the report.
  FReport.SetTemplate(FSavedTemplate);
  // One successful save makes the result Accepted even when the dialog is left by Close, so the
  // caller learns that the template has changed.
  QDialog::done(FSaved ? QDialog::Accepted : r);
}

void TReportDesigner::keyPressEvent(QKeyEvent* e) {
  if (e->matches(QKeySequence::Save)) {
    Save();
    return;
  }
  if (e->key() == Qt::Key_F5) {
    UpdatePreview();
    return;
  }
  QDialog::keyPressEvent(e);
}

// Each item that can be inserted carries its finished expression in UserRole. Headings carry none,
// and InsertFromList skips them for that reason.
void TReportDesigner::FillFieldList() {
  FFields->clear();
  auto* data = new QTreeWidgetItem(FFields, {QStringLiteral("Дані")});
  for (TReportDataSource* s : FReport.DataSources()) {
    s->Refresh();
    const QString name = s->UserName().isEmpty() ? s->Name() : s->UserName();
    auto* src = new QTreeWidgetItem(data, {name});
    for (const QString& f : s->FieldNames()) {
      auto* it = new QTreeWidgetItem(src, {f});
      // A field Total of a source shown as Orders gives [Orders."Total"]. The name is the same one
      // the tree shows, so the user name wins over the internal one.
      it->setData(0, Qt::UserRole, QStringLiteral("[%1.\"%2\"]").arg(name, f));
    }
  }
  auto* sys = new QTreeWidgetItem(FFields, {QStringLiteral("Системні змінні")});
  for (const char* v : {"Page", "TotalPages", "Line", "Date", "Time", "Now", "ReportName"}) {
    auto* it = new QTreeWidgetItem(sys, {QLatin1String(v)});
    it->setData(0, Qt::UserRole, QStringLiteral("[%1]").arg(QLatin1String(v)));
  }
  auto* fn = new QTreeWidgetItem(FFields, {QStringLiteral("Функції")});
  QHash<QString, QTreeWidgetItem*> categories;
  for (const TReportFunction& f : FReport.Functions()) {
    const QString cat = f.Category.isEmpty() ? QStringLiteral("Програма") : f.Category;
    // Looking up a new category inserts a null pointer. Being a reference, parent then stores the
    // created node in the hash, and later functions of that category reuse it.
    QTreeWidgetItem*& parent = categories[cat];
    if (!parent) parent = new QTreeWidgetItem(fn, {cat});
    auto* it = new QTreeWidgetItem(parent, {f.Declaration.isEmpty() ? f.Name : f.Declaration});
    it->setToolTip(0, f.Description);
    // The tree shows the declaration, but only the bare name is inserted; the arguments are left
    // to the user.
    it->setData(0, Qt::UserRole, QStringLiteral("[%1]").arg(f.Name));
  }
  auto* builtins = new QTreeWidgetItem(fn, {QStringLiteral("Вбудовані")});
  for (const char* f : {"IIF(умова, так, ні)",
                        "FormatFloat('#,##0.00', x)",
                        "FormatDateTime('dd.mm.yyyy', d)",
                        "Sum(x)",
                        "Count()",
                        "Avg(x)",
                        "Min(x)",
                        "Max(x)",
                        "Copy(s, від, скільки)",
                        "Length(s)",
                        "UpperCase(s)",
                        "LowerCase(s)",
                        "Trim(s)",
                        "Pos(що, де)",
                        "Round(x, знаків)",
                        "Trunc(x)",
                        "Abs(x)",
                        "NVL(x, інакше)",
                        "IsNull(x)",
                        "DateToStr(d)",
                        "IntToStr(x)",
                        "StrToInt(s)",
                        "YearOf(d)",
                        "MonthOf(d)",
                        "DayOf(d)"}) {
    auto* it = new QTreeWidgetItem(builtins, {QString::fromUtf8(f)});
    // Built-in functions are inserted whole, with their sample arguments as placeholders to
    // overwrite.
    it->setData(0, Qt::UserRole, QStringLiteral("[%1]").arg(QString::fromUtf8(f)));
  }
  data->setExpanded(true);
}

void TReportDesigner::GoToLine(int line) {
  // Blocks count from 0 and template lines from 1. A line outside the text gives an invalid block,
  // and the cursor then stays where it was.
  const QTextBlock block = FEditor->document()->findBlockByNumber(line - 1);
  if (!block.isValid()) return;
  QTextCursor c(block);
  FEditor->setTextCursor(c);
  FEditor->centerCursor();
  // An extra selection is only painted and does not change the document, so jumping does not mark
  // the template as modified. Each call replaces the previous mark.
  QTextEdit::ExtraSelection mark;
  mark.cursor = c;
  mark.format.setBackground(QColor(0xff, 0xf3, 0xb0));
  mark.format.setProperty(QTextFormat::FullWidthSelection, true);
  FEditor->setExtraSelections({mark});
  FEditor->setFocus();
}

int TReportDesigner::CurrentLine() const { return FEditor->textCursor().blockNumber() + 1; }

void TReportDesigner::FillOutline(const TReportTemplate& t) {
  FOutline->clear();
  // Indexed by the numeric value of the band kind, as kObjects is by the object kind. The captions
  // must keep the order of those enums, and a new kind needs an entry here.
  static const char* const kBands[] = {
      "Заголовок звіту",     "Підсумок звіту", "Верх сторінки", "Низ сторінки", "Дані",
      "Підпорядковані дані", "Шапка даних",    "Підвал даних",  "Шапка групи",  "Підвал групи"};
  static const char* const kObjects[] = {"Текст", "Лінія", "Прямокутник", "Малюнок", "Штрих-код"};
  // Adds a band and everything under it by calling itself, which is why it is a std::function
  // captured by reference. A null band is skipped, so callers pass optional headers and footers
  // unchecked.
  std::function<void(const TReportBand*, QTreeWidgetItem*)> band = [&](const TReportBand* b,
                                                                       QTreeWidgetItem* parent) {
    if (!b) return;
    QString caption = QString::fromUtf8(kBands[int(b->Kind)]);
    if (!b->Name.isEmpty()) caption += QStringLiteral(" «%1»").arg(b->Name);
    // The source is added only when it tells something new: a data band named Orders over the
    // source Orders shows the name once.
    if (b->IsData() && !b->Source.isEmpty() && b->Source != b->Name)
      caption += QStringLiteral(" (%1)").arg(b->Source);
    auto* item = new QTreeWidgetItem(parent, {caption});
    item->setData(0, Qt::UserRole, b->SourceLine);
    for (const auto& o : b->Objects) {
      QString text = QString::fromUtf8(kObjects[int(o.Kind)]);
      // Line breaks and runs of spaces collapse to one space before the cut, so the limit of 40
      // characters counts visible text.
      const QString content = o.Content.simplified();
      if (!o.Name.isEmpty()) text += QStringLiteral(" «%1»").arg(o.Name);
      if (!content.isEmpty())
        text += QStringLiteral(": ") +
                (content.size() > 40 ? content.left(40) + QStringLiteral("…") : content);
      auto* oi = new QTreeWidgetItem(item, {text});
      oi->setData(0, Qt::UserRole, o.SourceLine);
    }
    band(b->Header.get(), item);
    for (const auto& g : b->Groups) {
      band(g.Header.get(), item);
      band(g.Footer.get(), item);
    }
    for (const auto& d : b->Details) band(d.get(), item);
    band(b->Footer.get(), item);
  };
  for (size_t i = 0; i < t.Pages.size(); ++i) {
    const auto& p = t.Pages[i];
    auto* page = new QTreeWidgetItem(FOutline, {QStringLiteral("Сторінка %1: %2×%3 мм")
                                                    .arg(i + 1)
                                                    .arg(p.PaperWidth())
                                                    .arg(p.PaperHeight())});
    band(p.Title.get(), page);
    band(p.PageHeader.get(), page);
    for (const auto& d : p.Data) band(d.get(), page);
    band(p.Summary.get(), page);
    band(p.PageFooter.get(), page);
    page->setExpanded(true);
  }
}

void TReportDesigner::InsertFromList(QTreeWidgetItem* item) {
  const QString text = item->data(0, Qt::UserRole).toString();
  if (text.isEmpty()) return;
  // The editor holds XML, so &, < and > must be escaped: a field A&B goes in as A&amp;B and parses
  // back to A&B. Double quotes are turned back to keep field expressions readable. The insertion
  // counts as an edit and starts the preview timer.
  FEditor->insertPlainText(
      text.toHtmlEscaped().replace(QLatin1String("&quot;"), QLatin1String("\"")));
  FEditor->setFocus();
}
