// Parse and emit time of a 2 MB settings document (many windows' grid layouts), against
// libyaml's event parser on the same text in the same run, printed as
// "yaml/libyaml parse time ratio: X" (our parse of the text over libyaml's). Then the settings
// layers: a 100,000-key default layer merged with company and user layers and differenced back,
// against the parse of the same default text. The last line printed is
// "merge/parse time ratio: X" (merge and difference over parse; linear layers keep it small).
// The small run (--small) has a 64 KB document and 1,000-key layers, and runs each once.
#include <benchmark/benchmark.h>
#include <yaml.h>

#include <cstdio>
#include <map>
#include <string>

#include "benchgoogle.h"
#include "benchsmall.h"
#include "core/u_settingsmanager.h"
#include "core/u_yaml.h"
#include "core/u_yamlparser.h"

namespace {

QString BuildSettingsText() {
  auto doc = TYamlDocument::CreateMapping();
  TYamlNode root = doc->RootNode();
  TYamlNode behaviour = root.AddOrSetMapping("Behaviour").AddOrSetMapping("cashdesk");
  behaviour.AddOrSetValue("strict_close_check", true);
  behaviour.AddOrSetValue("receipt_footer", QString::fromUtf8("Дякуємо за покупку!\nДо зустрічі"));
  const char* fields[] = {"ID", "NAME", "ARTICLE", "PRICE", "QUANTITY", "SUMMA", "NOTE", "BARCODE"};
  const char* captions[] = {"Код",       "Назва", "Артикул",  "Ціна",
                            "Кількість", "Сума",  "Примітка", "Штрих-код"};
  for (int form = 0;; ++form) {
    TYamlNode f = root.AddOrSetMapping(QString("TfrmWindow%1").arg(form));
    f.AddOrSetValue("Left", 100 + form);
    f.AddOrSetValue("Maximized", form % 2 == 0);
    TYamlNode grids = f.AddOrSetMapping("Grids");
    for (int g = 0; g < 3; ++g) {
      TYamlNode grid = grids.AddOrSetMapping(QString("grdLines%1").arg(g));
      grid.AddOrSetValue("SortField", fields[(form + g) % 8]);
      grid.AddOrSetValue("Filter", "PRICE > 0 # active");
      TYamlNode cols = grid.AddOrSetSequence("Columns");
      for (int c = 0; c < 8; ++c) {
        TYamlNode col = cols.AddMapping();
        col.AddOrSetValue("Field", fields[c]);
        col.AddOrSetValue("Caption", QString::fromUtf8(captions[c]));
        col.AddOrSetValue("Width", 60 + 10 * c);
        col.AddOrSetValue("Visible", c != 6);
        col.AddOrSetValue("Format", c >= 3 && c <= 5 ? "#,##0.00" : "");
      }
      TYamlNode widths = grid.AddOrSetSequence("Footer");
      widths.Add("SUMMA");
      widths.Add("QUANTITY");
    }
    if (form % 50 == 0 && doc->ToYaml().toUtf8().size() >= KorvenaBench::Size(2048, 64) * 1024)
      break;
  }
  return doc->ToYaml();
}

const QString& Text() {
  static const QString text = BuildSettingsText();
  return text;
}
const QByteArray& Utf8() {
  static const QByteArray bytes = Text().toUtf8();
  return bytes;
}

void BM_YamlParse(benchmark::State& state) {
  const QString& text = Text();
  for (auto _ : state) {
    IYamlDocumentPtr doc = TYamlDocument::Parse(text);
    benchmark::DoNotOptimize(doc->Root());
  }
  state.SetBytesProcessed(state.iterations() * Utf8().size());
}

void BM_YamlParseFromUtf8(benchmark::State& state) {
  const QByteArray& bytes = Utf8();
  for (auto _ : state) {
    IYamlDocumentPtr doc = TYamlDocument::Parse(QString::fromUtf8(bytes));
    benchmark::DoNotOptimize(doc->Root());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_YamlEmit(benchmark::State& state) {
  IYamlDocumentPtr doc = TYamlDocument::Parse(Text());
  for (auto _ : state) {
    QString out = doc->ToYaml();
    benchmark::DoNotOptimize(out.constData());
  }
  state.SetBytesProcessed(state.iterations() * Utf8().size());
}

void BM_LibyamlParse(benchmark::State& state) {
  const QByteArray& bytes = Utf8();
  for (auto _ : state) {
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                 static_cast<size_t>(bytes.size()));
    size_t events = 0;
    for (bool done = false; !done;) {
      yaml_event_t event;
      if (!yaml_parser_parse(&parser, &event)) {
        state.SkipWithError("libyaml failed to parse the document");
        break;
      }
      done = event.type == YAML_STREAM_END_EVENT;
      ++events;
      yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Inputs that would cost quadratic time in a parser that rescans: a deep ladder of
// mappings closed by long runs of blank and comment lines, and a long flow line.
QString Pathological(int n) {
  QString text;
  // Every open level collects the comments (they stand deeper than all of them) and then
  // gives them back at "z:".
  const QString comment = QString(200, u' ') + QStringLiteral("# note\n");
  for (int d = 0; d < 200; ++d) text += QString(d, u' ') + QStringLiteral("k%1:\n").arg(d);
  for (int i = 0; i < n; ++i) text += i % 2 ? QStringLiteral("\n") : comment;
  text += QStringLiteral("z: [");
  for (int i = 0; i < n; ++i) text += QStringLiteral("x, ");
  text += QStringLiteral("]\n");
  return text;
}

void BM_YamlPathological(benchmark::State& state) {
  const QString text = Pathological(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    IYamlDocumentPtr doc = TYamlDocument::Parse(text);
    benchmark::DoNotOptimize(doc->Root());
  }
}

// The layers of a program with many windows: one wide mapping of 40,000 keys and 600 windows
// of 100 keys each (100,000 keys); the company changes every tenth key, the user every seventh.
struct TLayerTexts {
  QString Default, Company, User;
};

const TLayerTexts& LayerTexts() {
  static const TLayerTexts texts = [] {
    TLayerTexts t;
    QStringList def{"Wide:"}, company{"Wide:"}, user{"Wide:"};
    int n = 0;
    auto add = [&](const QString& indent, const QString& key) {
      def << indent + key + QStringLiteral(": value %1").arg(n);
      if (n % 10 == 0) company << indent + key + QStringLiteral(": company %1").arg(n);
      if (n % 7 == 0) user << indent + key + QStringLiteral(": user %1").arg(n);
      ++n;
    };
    for (int i = 0; i < KorvenaBench::Size(40000, 400); ++i)
      add(QStringLiteral("  "), QStringLiteral("key%1").arg(i));
    for (int f = 0; f < KorvenaBench::Size(600, 6); ++f) {
      const QString form = QStringLiteral("TfrmWindow%1:").arg(f);
      def << form;
      company << form;
      user << form;
      for (int k = 0; k < 100; ++k) add(QStringLiteral("  "), QStringLiteral("Field%1").arg(k));
    }
    t.Default = def.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    t.Company = company.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    t.User = user.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return t;
  }();
  return texts;
}

void BM_LayersParseDefault(benchmark::State& state) {
  const QString& text = LayerTexts().Default;
  for (auto _ : state) {
    auto settings = TAppSettings::CreateFromString(text);
    benchmark::DoNotOptimize(settings.get());
  }
}

void BM_LayersMergeAndDifference(benchmark::State& state) {
  const TLayerTexts& t = LayerTexts();
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<TSettingsManager>();
    m->LoadDefault(t.Default);
    m->LoadUser(t.User);
    m->LoadCompany(t.Company);
    m->InitCurrentFromDefault(t.Default);
    state.ResumeTiming();
    m->AssembleCurrentSettings();
    QString diff = m->BuildUserSettingsDiff();
    benchmark::DoNotOptimize(diff.constData());
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
}

// Each benchmark for its minimum time, or once in a small run.
benchmark::internal::Benchmark* Register(const char* name, void (*run)(benchmark::State&)) {
  benchmark::internal::Benchmark* b =
      benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond);
  if (KorvenaBench::GSmall) b->Iterations(1);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  KorvenaBench::TakeSmall(argc, argv);
  Register("BM_YamlParse", BM_YamlParse);
  Register("BM_YamlParseFromUtf8", BM_YamlParseFromUtf8);
  Register("BM_YamlEmit", BM_YamlEmit);
  Register("BM_LibyamlParse", BM_LibyamlParse);
  const int pathological = KorvenaBench::Size(5000, 500);
  Register("BM_YamlPathological", BM_YamlPathological)->Arg(pathological)->Arg(4 * pathological);
  Register("BM_LayersParseDefault", BM_LayersParseDefault);
  Register("BM_LayersMergeAndDifference", BM_LayersMergeAndDifference);
  benchmark::Initialize(&argc, argv);
  std::printf("settings document: %lld bytes\n", static_cast<long long>(Utf8().size()));
  KorvenaBench::TBenchReporter reporter;
  const bool passed = KorvenaBench::RunBenchmarks(reporter);
  benchmark::Shutdown();
  if (!passed) return 1;
  const double small = reporter.Time("BM_YamlPathological/" + std::to_string(pathological));
  const double large = reporter.Time("BM_YamlPathological/" + std::to_string(4 * pathological));
  if (small > 0)
    std::printf("pathological input 4x larger: parse time ratio %.2f (linear: about 4)\n",
                large / small);
  const double ours = reporter.Time("BM_YamlParse"), base = reporter.Time("BM_LibyamlParse");
  if (base > 0) std::printf("yaml/libyaml parse time ratio: %.2f\n", ours / base);
  const double parse = reporter.Time("BM_LayersParseDefault");
  const double merge = reporter.Time("BM_LayersMergeAndDifference");
  if (parse <= 0) return 1;
  std::printf("merge/parse time ratio: %.2f\n", merge / parse);
  return 0;
}
