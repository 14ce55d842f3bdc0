// libFuzzer target for the YAML parser: any input ends in a document or EYamlParseError,
// and what the emitter writes of a parsed document reads back to the same document.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/u_yaml.h"
#include "core/u_yamlparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  IYamlDocumentPtr doc;
  try {
    doc = TYamlDocument::Parse(text);
  } catch (const EYamlParseError&) {
    return 0;
  }
  const QString first = doc->ToYaml();
  IYamlDocumentPtr again;
  try {
    again = TYamlDocument::Parse(first);
  } catch (const EYamlParseError& e) {
    std::fprintf(stderr, "emitter output does not parse: %s\n%s\n", e.what(),
                 first.toUtf8().constData());
    std::abort();
  }
  if (!(again->RootNode() == doc->RootNode())) {
    std::fprintf(stderr, "emitter output reads back to another document:\n%s\n",
                 first.toUtf8().constData());
    std::abort();
  }
  const QString second = again->ToYaml();
  if (TYamlDocument::Parse(second)->ToYaml() != second) {
    std::fprintf(stderr, "writing is not stable:\n%s\n", second.toUtf8().constData());
    std::abort();
  }
  return 0;
}
