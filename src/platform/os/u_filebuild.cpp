#include "u_filebuild.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <string_view>

namespace {

// Parses "<digits>;" at the start of `rest`; -1 when it is not there.
int ParseBuild(std::string_view rest) {
  long long value = 0;
  size_t digits = 0;
  while (digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9') {
    value = value * 10 + (rest[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits >= rest.size() || rest[digits] != ';') return -1;
  return static_cast<int>(value);
}

}  // namespace

int GetFileBuild(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) return -1;
  uchar* mapped = file.map(0, file.size());
  if (!mapped) return -1;
  const std::string_view data(reinterpret_cast<const char*>(mapped),
                              static_cast<size_t>(file.size()));
  // The search text is also in this code's own constants, there followed by no digits:
  // every occurrence is tried until one carries a number.
  static constexpr std::string_view marker = "KORVENA_BUILD=";
  const std::boyer_moore_horspool_searcher searcher(marker.begin(), marker.end());
  int build = -1;
  auto from = data.begin();
  while (build < 0) {
    const auto hit = std::search(from, data.end(), searcher);
    if (hit == data.end()) break;
    const auto offset = static_cast<size_t>(hit - data.begin()) + marker.size();
    build = ParseBuild(data.substr(offset));
    from = hit + 1;
  }
  file.unmap(mapped);
  return build;
}
