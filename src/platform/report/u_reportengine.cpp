/*
 * Turns a template and its data sources into pages of positioned items. Run refreshes the sources,
 * ties each aggregate to a data band, then lets RunDataBand walk the rows of each template page
 * and recurse into detail bands. PlaceBand and PlaceCell evaluate the objects, break pages and
 * emit items at FY. Expressions call back into the engine for fields, names, functions and
 * aggregates, so what they show depends on each source's current row and on placing a row before
 * accumulating it. The built-in functions at the end need no engine.
 */
#include "u_reportengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cmath>
#include <unordered_map>

#include "u_report.h"
#include "u_reportrender.h"

namespace {

using Op = TReportExpr::TOp;
// Slack for the page-bottom test, so that rounding in the added heights does not push a band that
// exactly fits onto the next page.
constexpr double kEps = 1e-6;

// The running state of one aggregate expression in the template. An invalid Sum, Min or Max means
// that no value has arrived yet, which differs from zero. Reset keeps Node, so the slot can go on
// with the next group or page.
struct TAcc {
  const TReportExpr* Node = nullptr;
  QVariant Sum;
  qint64 Count = 0;
  QVariant Min, Max;
  void Reset() {
    Sum = QVariant();
    Count = 0;
    Min = Max = QVariant();
  }
};

// A data band that is running, innermost last.
struct TRun {
  const TReportBand* Band = nullptr;
  TReportDataSource* Source = nullptr;
  // The 1-based number of the row being printed, 0 before the first; LINE reads it from the
  // innermost run.
  int Line = 0;
};

class TEngine final : public IReportScope {
 public:
  TEngine(const TReport& r, std::shared_ptr<const TReportTemplate> t, TPreparedReport& out)
      : R(r), FTemplate(std::move(t)), T(*FTemplate), Out(out) {}

  void Run() {
    // Expression nodes in the shared template cache their slots stamped with this number. A fresh
    // number for each run makes the slots of earlier runs stale without walking the template.
    static std::atomic<quint64> runs{0};
    FRunId = ++runs;
    FNow = R.Now();
    FSources = R.DataSources();
    // A title is placed before any data band runs, so its fields need row counts and field maps
    // already.
    for (auto* s : FSources) s->Refresh();
    // Done before Out is touched, so that an aggregate with no data band raises an error while the
    // earlier pages are still unchanged.
    BindAggregates();
    // Prepared items point into the template's objects, so Out shares its ownership to keep them
    // alive after the run.
    Out.Templates.push_back(FTemplate);
    if (Out.Name.isEmpty()) Out.Name = T.Name;
    // Pages of earlier runs may come first. With 3 of them, this is 3 and PAGE still starts at 1.
    FFirstPage = Out.Pages.size();
    for (const auto& page : T.Pages) {
      FPageDef = &page;
      StartPage(true);
      for (const auto& d : page.Data) RunDataBand(*d, nullptr);
      if (page.Summary) PlaceBand(*page.Summary);
      EndPage();
    }
    const QString total = QString::number(Out.Pages.size() - FFirstPage);
    // The page count is known only now, so TOTALPAGES printed a marker that is replaced here, in
    // this run's pages alone.
    if (FUsesTotalPages) {
      for (size_t i = FFirstPage; i < Out.Pages.size(); ++i)
        for (auto& it : Out.Pages[i].Items)
          if (it.Text.contains(TotalPagesMarker())) it.Text.replace(TotalPagesMarker(), total);
    }
  }

  // IReportScope
  QVariant FieldValue(const TReportExpr& n) override {
    // The first use in a run looks up the source by name or user name; later uses go straight to
    // the slot.
    if (n.Generation != FRunId) {
      n.Slot = -1;
      for (size_t i = 0; i < FSources.size(); ++i) {
        const auto* s = FSources[i];
        if (s->Name().compare(n.Name, Qt::CaseInsensitive) == 0 ||
            (!s->UserName().isEmpty() && s->UserName().compare(n.Name, Qt::CaseInsensitive) == 0))
          n.Slot = int(i);
      }
      // A field may also be qualified by the name of the data band that runs over its source.
      if (n.Slot < 0) {
        // For example, with a band "Lines" over the source "frdLines", a field qualified by
        // "Lines" finds that source. Source names were tried first and therefore win.
        QString source;
        T.ForEachBand([&](const TReportBand& b) {
          if (source.isEmpty() && b.IsData() && b.Name.compare(n.Name, Qt::CaseInsensitive) == 0)
            source = b.Source;
        });
        for (size_t i = 0; i < FSources.size() && !source.isEmpty(); ++i) {
          const auto* s = FSources[i];
          if (s->Name().compare(source, Qt::CaseInsensitive) == 0 ||
              (!s->UserName().isEmpty() && s->UserName().compare(source, Qt::CaseInsensitive) == 0))
            n.Slot = int(i);
        }
      }
      n.Generation = FRunId;
      // Refreshed sources have epochs from 1 up, so 0 forces the column lookup below.
      n.Epoch = 0;
    }
    // A source that nobody bound gives null, whereas an unknown field in a bound source raises an
    // error.
    if (n.Slot < 0) return {};
    TReportDataSource* s = FSources[size_t(n.Slot)];
    // A refresh may follow a model reset with other columns, so the cached column number holds
    // only for the same epoch.
    if (n.Epoch != s->Epoch()) {
      if (s->Epoch() == 0) s->Refresh();
      n.Column = s->FieldIndex(n.Field);
      n.Epoch = s->Epoch();
      if (n.Column < 0)
        throw EReportError(
            QStringLiteral("data source \"%1\" has no field \"%2\"").arg(n.Name, n.Field));
    }
    int row = s->CurrentRow();
    if (row < 0 && s->RowCount() > 0)  // outside its bands: the row the program stands on
      row = s->OutsideRow() >= 0 && s->OutsideRow() < s->RowCount() ? s->OutsideRow() : 0;
    return s->Value(row, n.Column);
  }

  QVariant IdentValue(const TReportExpr& n) override {
    // The program's variables come first, then the template's, then the fixed names, and last
    // functions called without arguments. A program variable named PAGE therefore hides the page
    // number.
    if (auto v = R.Variable(n.Name)) return *v;
    for (const auto& v : T.Variables) {
      if (v.Name.compare(n.Name, Qt::CaseInsensitive) == 0) {
        // Variables may read one another up to 16 deep. Two that read each other pass that limit
        // at the next level and raise an error instead of exhausting the stack.
        if (++FVarDepth > 16)
          throw EReportError(QStringLiteral("variable \"%1\" refers to itself").arg(v.Name));
        QVariant value;
        try {
          value = EvaluateReportExpr(*v.Expr, *this);
        } catch (...) {
          --FVarDepth;
          throw;
        }
        --FVarDepth;
        return value;
      }
    }
    const QString& name = n.Name;
    // The page being filled is already in Out: 5 pages with FFirstPage at 3 make this page 2.
    if (name == QLatin1String("PAGE"))
      return QVariant::fromValue<qint64>(qint64(Out.Pages.size() - FFirstPage));
    if (name == QLatin1String("TOTALPAGES")) {
      FUsesTotalPages = true;
      return TotalPagesMarker();
    }
    if (name == QLatin1String("LINE"))
      return QVariant::fromValue<qint64>(FRuns.empty() ? 0 : FRuns.back().Line);
    if (name == QLatin1String("DATE")) return FNow.date();
    if (name == QLatin1String("TIME")) return FNow.time();
    if (name == QLatin1String("NOW")) return FNow;
    if (name == QLatin1String("REPORTNAME")) return T.Name;
    QVariant result;
    if (CallNamed(name, {}, result)) return result;
    throw EReportError(QStringLiteral("unknown name \"%1\"").arg(name));
  }

  QVariant CallFunction(const TReportExpr& n, const QVariantList& args) override {
    QVariant result;
    if (CallNamed(n.Name, args, result)) return result;
    throw EReportError(QStringLiteral("unknown function \"%1\"").arg(n.Name));
  }

  QVariant AggregateValue(const TReportExpr& n) override {
    // BindAggregates fills the slot for aggregates in object texts and print conditions only, so
    // one in a group or filter expression ends here.
    if (n.Generation != FRunId || n.Slot < 0)
      throw EReportError(QStringLiteral("%1 outside a band").arg(n.Name));
    const TAcc& a = FAccs[size_t(n.Slot)];
    if (n.Name == QLatin1String("COUNT")) return QVariant::fromValue<qint64>(a.Count);
    // With no values, SUM and AVG give 0 while MIN and MAX give null.
    if (n.Name == QLatin1String("SUM"))
      return a.Sum.isValid() ? a.Sum : QVariant::fromValue<qint64>(0);
    if (n.Name == QLatin1String("MIN")) return a.Min;
    if (n.Name == QLatin1String("MAX")) return a.Max;
    if (a.Count == 0) return QVariant::fromValue<qint64>(0);
    if (ReportValueKind(a.Sum) == TReportValueKind::Double)
      return a.Sum.toDouble() / double(a.Count);
    const TDecimal s = ReportToDecimal(a.Sum);
    // The quotient keeps at least 4 decimals: a sum of 10.00 over 3 values gives 3.3333, although
    // the sum has only 2.
    return QVariant::fromValue(s.Divide(TDecimal::FromInt64(a.Count), std::max(s.Scale(), 4)));
  }

  const TReportFormatSettings& FormatSettings() const override { return T.FormatSettings; }

 private:
  bool CallNamed(const QString& upper, const QVariantList& args, QVariant& result) {
    // A registered function hides a built-in of the same name, and the fallback is asked last. A
    // registered one without a handler gives null and not an error.
    if (const TReportFunction* f = R.FindFunction(upper)) {
      result = f->Handler ? NormalizeReportValue(f->Handler(args)) : QVariant();
      return true;
    }
    if (CallBuiltinReportFunction(upper, args, T.FormatSettings, result)) return true;
    if (R.FunctionFallback()) {
      if (auto v = R.FunctionFallback()(upper, args)) {
        result = NormalizeReportValue(*v);
        return true;
      }
    }
    return false;
  }

  // ---- aggregates -------------------------------------------------------------------------

  void BindAggregates() {
    // The owner data band of every band, and the last data band of each page.
    std::unordered_map<const TReportBand*, const TReportBand*> owner;
    // Filled parent first, in template order; both the search by name and the choice of a page's
    // last band rely on this.
    std::vector<const TReportBand*> dataBands;
    // Records which data band feeds each band: headers, footers and group bands belong to the data
    // band around them, while a detail band owns itself.
    std::function<void(const TReportBand*, const TReportBand*)> walk = [&](const TReportBand* b,
                                                                           const TReportBand* own) {
      if (!b) return;
      owner[b] = b->IsData() ? b : own;
      if (b->IsData()) dataBands.push_back(b);
      const TReportBand* me = b->IsData() ? b : own;
      walk(b->Header.get(), me);
      walk(b->Footer.get(), me);
      for (const auto& g : b->Groups) {
        walk(g.Header.get(), me);
        walk(g.Footer.get(), me);
      }
      for (const auto& d : b->Details) walk(d.get(), me);
    };
    for (const auto& p : T.Pages) {
      const size_t first = dataBands.size();
      for (const auto& d : p.Data) walk(d.get(), nullptr);
      // Page-level bands take the last data band, which may be a nested one: if the page's only
      // band "Orders" holds a detail "Lines", a plain SUM in the summary adds up over "Lines".
      const TReportBand* last = dataBands.size() > first ? dataBands.back() : nullptr;
      for (const TReportBand* b :
           {p.Title.get(), p.Summary.get(), p.PageHeader.get(), p.PageFooter.get()})
        if (b) owner[b] = last;
    }
    auto byName = [&](const QString& name) -> const TReportBand* {
      // Band names are tried in full before source names, so a source name cannot shadow a band.
      for (const TReportBand* b : dataBands)
        if (b->Name.compare(name, Qt::CaseInsensitive) == 0) return b;
      for (const TReportBand* b : dataBands)
        if (b->Source.compare(name, Qt::CaseInsensitive) == 0) return b;
      return nullptr;
    };
    T.ForEachBand([&](const TReportBand& b) {
      auto bind = [&](const TReportExpr& root) {
        VisitReportExpr(root, [&](const TReportExpr& n) {
          if (n.Op != Op::Aggregate) return;
          const TReportBand* target = n.Field.isEmpty() ? owner[&b] : byName(n.Field);
          if (!target)
            throw EReportError(
                n.Field.isEmpty() ? QStringLiteral("%1 in a band without data").arg(n.Name)
                                  : QStringLiteral("%1: no data band \"%2\"").arg(n.Name, n.Field));
          // Each occurrence gets its own accumulator, so resetting a group footer's SUM leaves the
          // same SUM in the data footer running.
          n.Slot = int(FAccs.size());
          n.Generation = FRunId;
          FAccs.push_back(TAcc{&n});
          FTargetAccs[target].push_back(n.Slot);
          // Aggregates in these bands start again after printing. Those in titles, summaries and
          // the data band itself keep running over the whole report.
          const bool resets =
              b.Kind == TReportBandKind::DataFooter || b.Kind == TReportBandKind::GroupFooter ||
              b.Kind == TReportBandKind::PageFooter || b.Kind == TReportBandKind::DataHeader ||
              b.Kind == TReportBandKind::GroupHeader;
          if (resets) FHolderAccs[&b].push_back(n.Slot);
        });
      };
      for (const auto& o : b.Objects)
        for (const auto& s : o.Text.Segments)
          if (s.Expr) bind(*s.Expr);
      if (b.PrintIfExpr) bind(*b.PrintIfExpr);
    });
  }

  // Feeds the source's current row into the aggregates aimed at this band, so it must run while
  // that row is still current.
  void Accumulate(const TReportBand& b) {
    auto it = FTargetAccs.find(&b);
    if (it == FTargetAccs.end()) return;
    for (int slot : it->second) {
      TAcc& a = FAccs[size_t(slot)];
      // COUNT counts rows without evaluating an argument, so rows with null values count as well.
      if (a.Node->Name == QLatin1String("COUNT")) {
        ++a.Count;
        continue;
      }
      const QVariant v = EvaluateReportExpr(*a.Node->Args[0], *this);
      // Nulls are left out of the count too: AVG over 10, null and 20 is 30 / 2 = 15.
      if (ReportValueKind(v) == TReportValueKind::Null) continue;
      ++a.Count;
      if (a.Node->Name == QLatin1String("SUM") || a.Node->Name == QLatin1String("AVG")) {
        // The sum takes the widest type seen: it turns to double once either side is double, stays
        // an integer while both are, and is decimal otherwise. A first value that is not a number
        // is converted to decimal.
        if (!a.Sum.isValid()) {
          a.Sum = IsReportNumber(v) ? v : QVariant::fromValue(ReportToDecimal(v));
        } else if (ReportValueKind(a.Sum) == TReportValueKind::Double ||
                   ReportValueKind(v) == TReportValueKind::Double) {
          a.Sum = ReportToDouble(a.Sum) + ReportToDouble(v);
        } else if (ReportValueKind(a.Sum) == TReportValueKind::Int &&
                   ReportValueKind(v) == TReportValueKind::Int) {
          a.Sum = QVariant::fromValue<qint64>(a.Sum.toLongLong() + v.toLongLong());
        } else {
          a.Sum = QVariant::fromValue(ReportToDecimal(a.Sum) + ReportToDecimal(v));
        }
      } else if (a.Node->Name == QLatin1String("MIN")) {
        if (!a.Min.isValid() || CompareReportValues(v, a.Min) < 0) a.Min = v;
      } else {
        if (!a.Max.isValid() || CompareReportValues(v, a.Max) > 0) a.Max = v;
      }
    }
  }

  void ResetHeld(const TReportBand& b) {
    auto it = FHolderAccs.find(&b);
    if (it == FHolderAccs.end()) return;
    for (int slot : it->second) FAccs[size_t(slot)].Reset();
  }

  // ---- pages ------------------------------------------------------------------------------

  double ContentWidth() const {
    return FPageDef->PaperWidth() - FPageDef->MarginLeft - FPageDef->MarginRight;
  }
  double ColumnWidth() const {
    const int n = FPageDef->Columns;
    // With 190 of content, 2 columns and a gap of 10, each column is (190 - 10) / 2 = 90 wide and
    // the second starts at 100.
    return (ContentWidth() - FPageDef->ColumnGap * (n - 1)) / n;
  }
  double ColumnX() const { return FColumn * (ColumnWidth() + FPageDef->ColumnGap); }
  double Bottom() const {
    double b = FPageDef->PaperHeight() - FPageDef->MarginBottom;
    // The footer's height is reserved even on a first page that does not print it. Paper of 297
    // with a margin of 10 and a footer of 15 ends the flow at 272.
    if (FPageDef->PageFooter) b -= FPageDef->PageFooter->Height;
    return b;
  }

  void StartPage(bool first) {
    TPreparedPage page;
    page.Size = QSizeF(FPageDef->PaperWidth(), FPageDef->PaperHeight());
    Out.Pages.push_back(std::move(page));
    FY = FPageDef->MarginTop;
    FColumn = 0;
    // Page bands are placed outside the flow, over the full content width, so they cannot trigger
    // a page break from inside StartPage.
    if (first && FPageDef->Title) PlaceBand(*FPageDef->Title, false, 0);
    // Counts from the first page of the run, so a later template page's first sheet is not a first
    // page here.
    const bool firstOfRun = Out.Pages.size() - FFirstPage == 1;
    if (FPageDef->PageHeader && (!firstOfRun || FPageDef->PageHeader->PrintOnFirstPage))
      PlaceBand(*FPageDef->PageHeader, false, 0);
    // Further columns on this page start here, below the title and the page header.
    FColumnTop = FY;
    // Reprinted headers do not clear this flag, so a band too tall for the space left under them
    // is still placed instead of breaking pages forever.
    FPageFresh = true;
    for (const TReportBand* h : FReprint) PlaceBand(*h, false);
  }

  void EndPage() {
    // An open row of cells has to be closed before FY is moved to the footer's strip.
    FlushColumns();
    const TReportBand* f = FPageDef->PageFooter.get();
    const bool firstOfRun = Out.Pages.size() - FFirstPage == 1;
    if (f && (!firstOfRun || f->PrintOnFirstPage)) {
      FY = FPageDef->PaperHeight() - FPageDef->MarginBottom - f->Height;
      PlaceBand(*f, false, 0);
    }
  }

  // Moves to the next column while the page has one, and only then closes the page. Headers marked
  // for reprint are repeated at the top of either.
  void NewColumnOrPage() {
    FlushColumns();
    if (FColumn + 1 < FPageDef->Columns) {
      ++FColumn;
      FY = FColumnTop;
      FPageFresh = true;
      for (const TReportBand* h : FReprint) PlaceBand(*h, false);
      return;
    }
    EndPage();
    StartPage(false);
  }

  // ---- bands ------------------------------------------------------------------------------

  // Evaluates a band's objects into items relative to the band; returns its printed height.
  double Evaluate(const TReportBand& b, double width, std::vector<TPreparedItem>& items) {
    // Grows to the lowest edge among the items: in a band of 10, a text at 2 that stretches to 14
    // makes it 16.
    double height = b.Height;
    items.clear();
    items.reserve(b.Objects.size());
    for (const TReportObject& o : b.Objects) {
      TPreparedItem it;
      it.Object = &o;
      it.Rect = o.Rect;
      if (o.Kind == TReportObjectKind::Text || o.Kind == TReportObjectKind::Barcode) {
        it.Text = TextOf(o, &it.Value);
        // An empty text with no border or fill leaves nothing to draw, so it is dropped and does
        // not add to the height.
        if (o.Kind == TReportObjectKind::Text && it.Text.isEmpty() && !o.Borders &&
            !o.Fill.isValid()) {
          continue;
        }
        if (o.Stretch && !it.Text.isEmpty()) {
          const double w = o.Rect.width() > 0 ? o.Rect.width() : width - o.Rect.left();
          it.Rect.setHeight(std::max(o.Rect.height(), MeasureReportTextHeight(o, it.Text, w)));
        }
      } else if (o.Kind == TReportObjectKind::Picture) {
        it.Image = PictureOf(o);
        if (it.Image.isNull()) continue;
      }
      if (it.Rect.width() < 0 || it.Rect.height() < 0) {
        // A negative size is turned into an ordinary rectangle, except for lines, whose signs
        // carry the direction they slope in.
        if (o.Kind != TReportObjectKind::Line) it.Rect = it.Rect.normalized();
      }
      height = std::max(height, it.Rect.bottom());
      items.push_back(std::move(it));
    }
    // A second pass, because the final height is known only after the last object has been
    // measured.
    for (auto& it : items)
      if (it.Object->StretchToBand) it.Rect.setBottom(height);
    return height;
  }

  QString TextOf(const TReportObject& o, QVariant* single) {
    if (o.Text.IsConstant())
      return o.Text.Segments.empty() ? QString() : o.Text.Segments[0].Literal;
    QString out;
    for (const auto& s : o.Text.Segments) {
      if (!s.Expr) {
        out += s.Literal;
        continue;
      }
      const QVariant v = EvaluateReportExpr(*s.Expr, *this);
      // A text made of one numeric expression keeps its number beside the formatted text. A
      // literal "Total: " followed by an expression has no single value.
      if (o.Text.Segments.size() == 1 && IsReportNumber(v)) *single = v;
      out += Format(o, v);
    }
    return out;
  }

  QString Format(const TReportObject& o, const QVariant& v) {
    const auto k = ReportValueKind(v);
    if (IsReportNumber(v)) {
      // A hidden zero becomes an empty text, which Evaluate then drops unless the object has a
      // border or fill.
      if (o.HideZeros && CompareReportValues(v, QVariant::fromValue<qint64>(0)) == 0) return {};
      if (!o.Format.isEmpty()) return FormatReportNumber(o.Format, v, T.FormatSettings);
    } else if ((k == TReportValueKind::Date || k == TReportValueKind::DateTime ||
                k == TReportValueKind::Time) &&
               !o.DateFormat.isEmpty()) {
      return FormatReportDateTime(o.DateFormat, v);
    }
    return ReportToString(v, T.FormatSettings);
  }

  QImage PictureOf(const TReportObject& o) {
    QVariant v;
    // A lone expression is evaluated directly, because going through TextOf would turn picture
    // bytes into text.
    if (const TReportExpr* e = o.Text.SingleExpr())
      v = EvaluateReportExpr(*e, *this);
    else
      v = TextOf(o, nullptr);
    if (ReportValueKind(v) == TReportValueKind::Bytes) return QImage::fromData(v.toByteArray());
    QString file = ReportToString(v, T.FormatSettings).trimmed();
    if (file.isEmpty()) return {};
    if (QFileInfo(file).isRelative()) {
      const QString base =
          R.BaseFolder().isEmpty() ? QCoreApplication::applicationDirPath() : R.BaseFolder();
      file = QDir(base).filePath(file);
    }
    // Kept for the run under the resolved path. A file that fails to load is stored as a null
    // image, so it is not tried again for each row.
    auto it = FPictures.find(file);
    if (it == FPictures.end()) it = FPictures.insert(file, QImage(file));
    return *it;
  }

  // Places a band in the flow (or, for page bands, where FY stands); returns false when its
  // print condition hides it.
  bool PlaceBand(const TReportBand& b, bool flow = true, double x = -1) {
    if (b.PrintIfExpr && !ReportToBool(EvaluateReportExpr(*b.PrintIfExpr, *this))) return false;
    if (x < 0) x = ColumnX();
    const double width = FPageDef->Columns > 1 && flow ? ColumnWidth() : ContentWidth();
    std::vector<TPreparedItem> items;
    // The page-break test needs the height first. A stretching band must be evaluated to know it,
    // while a fixed one waits until after the break so that PAGE shows the page it lands on.
    double h = b.HasStretch() || b.Objects.empty() ? Evaluate(b, width, items) : b.Height;
    // With the bottom at 272, a band of 10 at 265 would end at 275 and moves on. On a fresh page
    // it stays even if it is too tall, since another break would gain nothing.
    if (flow && FY + h > Bottom() + kEps && !FPageFresh) {
      NewColumnOrPage();
      // The break may have moved to another column, so the old position no longer applies.
      if (x >= 0 && FPageDef->Columns > 1) x = ColumnX();
    }
    if (!b.HasStretch() && !b.Objects.empty()) h = Evaluate(b, width, items);
    Emit(items, x, FY);
    FY += h;
    if (flow) FPageFresh = false;
    // Reached only by a band that was printed: one hidden by its print condition keeps its totals
    // running into the next group.
    ResetHeld(b);
    return true;
  }

  void Emit(std::vector<TPreparedItem>& items, double x, double y) {
    auto& page = Out.Pages.back();
    const int row = ++FRowCounter;
    // Only the left margin is added, because FY starts at the top margin and y therefore includes
    // it. Items placed by one call share one row number.
    const double ox = FPageDef->MarginLeft + x;
    for (auto& it : items) {
      it.Rect.translate(ox, y);
      it.Row = row;
      page.Items.push_back(std::move(it));
    }
  }

  // Records side by side: the open row of cells and its height.
  void FlushColumns() {
    // FY stays at the top of the cells while the row fills and moves here, once, by the height of
    // the tallest cell.
    if (FCellBand) {
      FY += FCellHeight;
      FPageFresh = false;
      FCellBand = nullptr;
      FCellIndex = 0;
      FCellHeight = 0;
    }
  }

  // Puts one record into the next cell of the open row. A record hidden by its print condition
  // uses no cell, so the next one takes the place.
  void PlaceCell(const TReportBand& b) {
    if (b.PrintIfExpr && !ReportToBool(EvaluateReportExpr(*b.PrintIfExpr, *this))) return;
    if (FCellBand != &b) FlushColumns();
    // With 190 of content, 3 columns and gaps of 5, a cell is (190 - 10) / 3 = 60 wide and the
    // cells start at 0, 65 and 130.
    const double w = b.ColumnWidth > 0
                         ? b.ColumnWidth
                         : (ContentWidth() - b.ColumnGap * (b.Columns - 1)) / b.Columns;
    std::vector<TPreparedItem> items;
    const double h = Evaluate(b, w, items);
    // Only the first cell may break the page; later ones stay beside it even if they are taller.
    if (FCellIndex == 0 && FY + h > Bottom() + kEps && !FPageFresh) NewColumnOrPage();
    Emit(items, ColumnX() + FCellIndex * (w + b.ColumnGap), FY);
    FCellBand = &b;
    FCellHeight = std::max(FCellHeight, h);
    if (++FCellIndex >= b.Columns) FlushColumns();
  }

  std::vector<int> RowsOf(const TReportBand& b, TReportDataSource* src, TReportDataSource* master) {
    std::vector<int> rows;
    // A band without a source prints RowCount times, and its row numbers are mere counters.
    if (!src) {
      for (int i = 0; i < b.RowCount; ++i) rows.push_back(i);
      return rows;
    }
    // Must come before Refresh: the callback may reset the model for the master's row, and Refresh
    // then reads the new rows.
    if (master && src->MasterCallback()) src->MasterCallback()(*master, master->CurrentRow());
    src->Refresh();
    const int n = src->RowCount();
    QStringList masterFields, detailFields;
    if (master && !b.MasterFields.isEmpty()) {
      masterFields = b.MasterFields.split(QLatin1Char(';'));
      detailFields = b.DetailFields.split(QLatin1Char(';'));
    }
    // Field names are paired by position: "A;B" with "X;Y" requires A = X and B = Y. Without a
    // master or key fields the list is empty and every row matches.
    std::vector<std::pair<int, int>> keys;  // master column, detail column
    for (qsizetype i = 0; i < masterFields.size(); ++i) {
      const int mc = master->FieldIndex(masterFields[i].trimmed());
      const int dc = src->FieldIndex(detailFields[i].trimmed());
      if (mc < 0 || dc < 0)
        throw EReportError(QStringLiteral("band \"%1\": key field \"%2\" or \"%3\" not found")
                               .arg(b.Name, masterFields[i], detailFields[i]));
      keys.emplace_back(mc, dc);
    }
    std::vector<QVariant> masterKey;
    for (const auto& k : keys) masterKey.push_back(master->CurrentValue(k.first));
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
      bool match = true;
      for (size_t i = 0; i < keys.size() && match; ++i)
        match = CompareReportValues(src->Value(r, keys[i].second), masterKey[i]) == 0;
      if (!match) continue;
      if (b.FilterExpr) {
        // The filter reads fields through the current row, so the source has to stand on the row
        // being tested. RunDataBand sets the row again afterwards.
        src->SetCurrentRow(r);
        if (!ReportToBool(EvaluateReportExpr(*b.FilterExpr, *this))) continue;
      }
      rows.push_back(r);
    }
    return rows;
  }

  // Null stands both for a band that names no source and for a name nobody bound; RunDataBand
  // tells the two apart by b.Source.
  TReportDataSource* SourceOf(const TReportBand& b) {
    if (b.Source.isEmpty()) return nullptr;
    for (auto* s : FSources)
      if (s->Name().compare(b.Source, Qt::CaseInsensitive) == 0 ||
          (!s->UserName().isEmpty() && s->UserName().compare(b.Source, Qt::CaseInsensitive) == 0))
        return s;
    return nullptr;
  }

  // Prints one data band over its rows: the header, then for each row the footers of ended groups,
  // the headers of new ones, the band and its details, and at the end the remaining group footers
  // and the footer. A detail band runs through the same method with this source as its master.
  void RunDataBand(const TReportBand& b, TReportDataSource* master) {
    TReportDataSource* src = SourceOf(b);
    if (!b.Source.isEmpty() && !src) return;  // a role nobody bound: no rows
    // RowsOf refreshes the source, which sets its current row to -1, so the row has to be taken
    // before that.
    const int saved = src ? src->CurrentRow() : -1;
    const std::vector<int> rows = RowsOf(b, src, master);
    // PrintIfEmpty lets the header and footer appear even when there are no rows.
    if (rows.empty() && !b.PrintIfEmpty) {
      if (src) src->SetCurrentRow(saved);
      return;
    }
    FRuns.push_back(TRun{&b, src, 0});
    if (src) src->SetCurrentRow(rows.empty() ? -1 : rows.front());
    if (b.Header) {
      FlushColumns();
      PlaceBand(*b.Header);
      // Added only after it has been placed; before that, a page break during its own placing
      // would print it twice.
      if (b.Header->Reprint) FReprint.push_back(b.Header.get());
    }
    const size_t levels = b.Groups.size();
    std::vector<QVariant> groupValues(levels);
    for (size_t k = 0; k < rows.size(); ++k) {
      FRuns.back().Line = int(k) + 1;
      if (src) src->SetCurrentRow(rows[k]);
      // The outermost group level whose value changed, or levels when none did. With groups by
      // country and city, a new city gives 1 and a new country gives 0, which restarts the city as
      // well. The first row opens every level.
      size_t changed = levels;
      std::vector<QVariant> values(levels);
      for (size_t g = 0; g < levels; ++g) {
        values[g] = EvaluateReportExpr(*b.Groups[g].Expr, *this);
        if (changed == levels && (k == 0 || CompareReportValues(values[g], groupValues[g]) != 0))
          changed = g;
      }
      if (k > 0 && changed < levels) {
        // The ended groups' footers must show the last row they cover, so the source and Line step
        // back. Since k counts from 0, it is also the 1-based number of the previous row.
        if (src) src->SetCurrentRow(rows[k - 1]);
        FRuns.back().Line = int(k);
        // Runs from the innermost level outwards, so a city closes before its country.
        for (size_t g = levels; g-- > changed;)
          if (b.Groups[g].Footer) {
            FlushColumns();
            PlaceBand(*b.Groups[g].Footer);
          }
        if (src) src->SetCurrentRow(rows[k]);
        FRuns.back().Line = int(k) + 1;
      }
      // Allows one requested break per row, even if several group headers and the band itself ask
      // for a new page.
      bool brokePage = false;
      for (size_t g = changed; g < levels; ++g) {
        groupValues[g] = values[g];
        const TReportBand* h = b.Groups[g].Header.get();
        if (!h) continue;
        FlushColumns();
        if (h->StartNewPage && k > 0 && !brokePage && !FPageFresh) {
          NewColumnOrPage();
          brokePage = true;
        }
        PlaceBand(*h);
      }
      if (b.StartNewPage && k > 0 && !brokePage && !FPageFresh) {
        FlushColumns();
        NewColumnOrPage();
      }
      if (b.Columns > 1)
        PlaceCell(b);
      else
        PlaceBand(b);
      // Comes after placing, because placing may end the page: if row 11 opens page 2, the footer
      // of page 1 must total rows 1 to 10 only.
      Accumulate(b);
      if (!b.Details.empty()) {
        // Closes the open row of cells so that the details start below it and not beside it.
        FlushColumns();
        for (const auto& d : b.Details) RunDataBand(*d, src);
      }
    }
    FlushColumns();
    if (src && !rows.empty()) src->SetCurrentRow(rows.back());
    for (size_t g = levels; g-- > 0;)
      if (b.Groups[g].Footer && !rows.empty()) PlaceBand(*b.Groups[g].Footer);
    // Removed before the footer is placed, so a footer that moves to a new page does not bring the
    // column headings with it.
    if (b.Header && b.Header->Reprint) FReprint.pop_back();
    if (b.Footer) PlaceBand(*b.Footer);
    FRuns.pop_back();
    // Only a detail run restores the row. A top-level source stays on its last row, which is what
    // a field in the summary then shows.
    if (src && master) src->SetCurrentRow(saved);
  }

  const TReport& R;
  // Must be declared before T: members are initialised in this order, and T refers to the template
  // that this pointer holds.
  std::shared_ptr<const TReportTemplate> FTemplate;
  const TReportTemplate& T;
  TPreparedReport& Out;
  quint64 FRunId = 0;
  QDateTime FNow;
  std::vector<TReportDataSource*> FSources;
  std::vector<TAcc> FAccs;
  // The first map lists the slots a data band feeds in Accumulate, the second the slots a band
  // clears once printed. Slots are indexes because FAccs may move while it grows.
  std::unordered_map<const TReportBand*, std::vector<int>> FTargetAccs, FHolderAccs;
  std::vector<TRun> FRuns;
  std::vector<const TReportBand*> FReprint;
  QHash<QString, QImage> FPictures;
  const TReportPage* FPageDef = nullptr;
  size_t FFirstPage = 0;
  // FY is the next free position, measured from the top edge of the paper.
  double FY = 0, FColumnTop = 0;
  int FColumn = 0;
  // True until a flow band or a row of cells lands in the current column; it holds back breaks
  // that would leave an empty one.
  bool FPageFresh = true;
  bool FUsesTotalPages = false;
  int FRowCounter = 0;
  int FVarDepth = 0;
  const TReportBand* FCellBand = nullptr;
  int FCellIndex = 0;
  double FCellHeight = 0;
};

QVariant RoundTo(const QVariant& v, int digits) {
  // 1.236 to 2 digits gives 1.24, and 0 digits gives an integer. A decimal with fewer digits is
  // not padded: 1.5 stays 1.5.
  digits = std::clamp(digits, 0, TDecimal::MaxScale);
  if (ReportValueKind(v) == TReportValueKind::Double) {
    const double m = std::pow(10.0, digits);
    const double r = std::round(v.toDouble() * m) / m;
    return digits == 0 ? QVariant::fromValue<qint64>(qint64(r)) : QVariant(r);
  }
  const TDecimal d = ReportToDecimal(v);
  if (digits == 0) return QVariant::fromValue<qint64>(d.ToInt64());
  return QVariant::fromValue(d.Scale() > digits ? d.Round(digits) : d);
}

}  // namespace

// Names are expected in upper case. An unknown name returns false and leaves out alone, so the
// caller can go on to its fallback; a wrong number of arguments raises an error.
bool CallBuiltinReportFunction(const QString& n, const QVariantList& a,
                               const TReportFormatSettings& fs, QVariant& out) {
  auto arg = [&](int i) { return a.value(i); };
  auto str = [&](int i) { return ReportToString(a.value(i), fs); };
  auto need = [&](int lo, int hi) {
    if (a.size() < lo || a.size() > hi)
      throw EReportError(
          QStringLiteral("%1 takes %2 argument(s)")
              .arg(n)
              .arg(lo == hi ? QString::number(lo) : QStringLiteral("%1-%2").arg(lo).arg(hi)));
  };
  if (n == QLatin1String("FORMATFLOAT")) {
    need(2, 2);
    out = FormatReportNumber(
        str(0), IsReportNumber(arg(1)) ? arg(1) : QVariant::fromValue(ReportToDecimal(arg(1))), fs);
  } else if (n == QLatin1String("FORMATDATETIME")) {
    need(2, 2);
    out = FormatReportDateTime(str(0), arg(1));
  } else if (n == QLatin1String("DATETOSTR")) {
    need(1, 1);
    out = FormatReportDateTime(fs.DateFormat, arg(0));
  } else if (n == QLatin1String("TIMETOSTR")) {
    need(1, 1);
    out = FormatReportDateTime(fs.TimeFormat, arg(0));
  } else if (n == QLatin1String("INTTOSTR") || n == QLatin1String("FLOATTOSTR") ||
             n == QLatin1String("VARTOSTR")) {
    need(1, 1);
    out = str(0);
  } else if (n == QLatin1String("STRTOINT")) {
    need(1, 1);
    bool ok = false;
    const qint64 v = str(0).trimmed().toLongLong(&ok);
    if (!ok) throw EReportError(QStringLiteral("\"%1\" is not an integer").arg(str(0)));
    out = QVariant::fromValue<qint64>(v);
  } else if (n == QLatin1String("COPY")) {
    need(2, 3);
    const QString s = str(0);
    // Positions count from 1, and a lower start is taken as 1. COPY of "report" from 2 for 3
    // characters gives "epo"; a negative count gives an empty text.
    const qsizetype from = std::max<qint64>(1, ReportToInt(arg(1))) - 1;
    out = a.size() > 2 ? s.mid(from, std::max<qint64>(0, ReportToInt(arg(2)))) : s.mid(from);
  } else if (n == QLatin1String("LENGTH")) {
    need(1, 1);
    out = QVariant::fromValue<qint64>(str(0).size());
  } else if (n == QLatin1String("POS")) {
    need(2, 2);
    // The text searched for comes first: POS of "b" in "abc" is 2. A miss gives -1 + 1 = 0.
    out = QVariant::fromValue<qint64>(str(1).indexOf(str(0)) + 1);
  } else if (n == QLatin1String("UPPERCASE")) {
    need(1, 1);
    out = str(0).toUpper();
  } else if (n == QLatin1String("LOWERCASE")) {
    need(1, 1);
    out = str(0).toLower();
  } else if (n == QLatin1String("TRIM")) {
    need(1, 1);
    out = str(0).trimmed();
  } else if (n == QLatin1String("ROUND")) {
    need(1, 2);
    out = RoundTo(IsReportNumber(arg(0)) ? arg(0) : QVariant::fromValue(ReportToDecimal(arg(0))),
                  a.size() > 1 ? int(ReportToInt(arg(1))) : 0);
  } else if (n == QLatin1String("TRUNC")) {
    need(1, 1);
    out = QVariant::fromValue<qint64>(ReportToInt(arg(0)));
  } else if (n == QLatin1String("ABS")) {
    need(1, 1);
    const QVariant v = arg(0);
    // A negative value is turned positive in its own type, so an integer stays an integer and a
    // double a double; other kinds become decimal.
    out = CompareReportValues(v, QVariant::fromValue<qint64>(0)) < 0
              ? (ReportValueKind(v) == TReportValueKind::Double ? QVariant(-v.toDouble())
                 : ReportValueKind(v) == TReportValueKind::Int
                     ? QVariant::fromValue<qint64>(-v.toLongLong())
                     : QVariant::fromValue(ReportToDecimal(v).Abs()))
              : v;
  } else if (n == QLatin1String("ISNULL")) {
    need(1, 1);
    out = ReportValueKind(arg(0)) == TReportValueKind::Null;
  } else if (n == QLatin1String("NVL")) {
    need(2, 2);
    out = ReportValueKind(arg(0)) == TReportValueKind::Null ? arg(1) : arg(0);
  } else if (n == QLatin1String("YEAROF") || n == QLatin1String("MONTHOF") ||
             n == QLatin1String("DAYOF")) {
    need(1, 1);
    const QVariant v = arg(0);
    // A null value leads to an invalid date, for which Qt gives 0 as year, month and day.
    const QDate d =
        ReportValueKind(v) == TReportValueKind::Date ? v.toDate() : v.toDateTime().date();
    out = QVariant::fromValue<qint64>(n == QLatin1String("YEAROF")    ? d.year()
                                      : n == QLatin1String("MONTHOF") ? d.month()
                                                                      : d.day());
  } else {
    return false;
  }
  return true;
}

void PrepareReportPages(const TReport& report, const std::shared_ptr<const TReportTemplate>& tmpl,
                        TPreparedReport& out) {
  // A new engine for each run, because its accumulators, page state and picture cache are not
  // cleared between runs.
  TEngine(report, tmpl, out).Run();
}
