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
  // The runs go on in the page while the driver asks after them: one
  // script may take at most 30 s. The first run warms the page up.
  w.run(fmt::format(
      "window.__capeBench = null; window.__quarnTest.capeBench().then((m) => m.runCapeBench({}))"
      ".then((r) => (window.__capeBench = r), (e) => (window.__capeBench = String(e)));",
      runs + 1));
  if (!w.wait_until("return window.__capeBench !== null;", std::chrono::minutes(10))) {
    fmt::print(stderr, "the benchmark did not end\n");
    return 1;
  }
  auto result = w.run("return window.__capeBench;");
  if (!result.is_array() || result.size() < 2) {
    fmt::print(stderr, "the benchmark failed: {}\n", result.dump());
    return 1;
  }
  std::vector<double> prepare, baseline;
  for (std::size_t i = 1; i < result.size(); ++i) {
    prepare.push_back(result[i]["prepareMs"].get<double>());
    baseline.push_back(result[i]["baselineMs"].get<double>());
  }
  const auto& last = result[result.size() - 1];
  std::sort(prepare.begin(), prepare.end());
  std::sort(baseline.begin(), baseline.end());
  const double median = prepare[prepare.size() / 2], base = baseline[baseline.size() / 2];
  fmt::print(
      "cape upload (WebKitGTK): best {:.0f} ms, median {:.0f} ms, {} frames, {:.0f} KB; "
      "one strip encode {:.0f} ms; {:.1f}x the encode (goal: under 3000 ms and 8x)\n",
      prepare.front(), median, last["frames"].get<int>(), last["pngBytes"].get<double>() / 1024,
      base, median / base);
  return median < 3000 && median <= 8 * base ? 0 : 2;
}
