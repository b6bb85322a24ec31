// The cape designer in the real window (WebKitGTK, so our own GIF decoder):
// prepareCapeUpload of a 120-frame 480 × 270 GIF, against one PNG encode of
// the strip it makes, in the same page. The goal: under 3 s, and at most
// eight times the encode. Chromium's figures come from
// bench/cape_upload_bench.mjs (bench/run_cape_bench.sh runs both).
//
//   build/test/bench/cape_upload_bench [--runs 5]

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/app_window.hpp"

int main(int argc, char** argv) {
  using namespace quarn::testing;
  int runs = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(2, std::atoi(argv[i + 1]));
  ::setenv("QUARN_INVOKE", QUARN_INVOKE_PATH, 0);

  DesktopSession desktop;
  AppWindow w(desktop);
  if (!w.ready()) {
    fmt::print(stderr, "the window did not start{}\n", w.log());
    return 1;
  }
  auto result = w.run(fmt::format(
      "const m = await window.__quarnTest.capeBench(); return await m.runCapeBench({});",
      runs + 1));
  if (!result.is_array()) {
    fmt::print(stderr, "the benchmark failed: {}\n", result.dump());
    return 1;
  }
  // The first run warms the page up.
  std::vector<double> prepare, baseline;
  for (std::size_t i = 1; i < result.size(); ++i) {
    prepare.push_back(result[i]["prepareMs"].get<double>());
    baseline.push_back(result[i]["baselineMs"].get<double>());
  }
  std::sort(prepare.begin(), prepare.end());
  std::sort(baseline.begin(), baseline.end());
  const double median = prepare[prepare.size() / 2], base = baseline[baseline.size() / 2];
  fmt::print(
      "cape upload (WebKitGTK): best {:.0f} ms, median {:.0f} ms, {} frames, {:.0f} KB; "
      "one strip encode {:.0f} ms; {:.1f}x the encode (goal: under 3000 ms and 8x)\n",
      prepare.front(), median, result[1]["frames"].get<int>(),
      result[1]["pngBytes"].get<double>() / 1024, base, median / base);
  return median < 3000 && median <= 8 * base ? 0 : 2;
}
