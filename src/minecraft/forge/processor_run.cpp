#include "minecraft/forge/processor_run.hpp"

#include <cerrno>
#include <deque>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/process.hpp"
#include "util/line_splitter.hpp"

namespace quarn {

namespace {

// Only the last lines of a stream are kept, so a processor that prints
// without end costs no more memory than one that prints a little.
class TailRing {
 public:
  void push(std::string line) {
    lines_.push_back(std::move(line));
    if (lines_.size() > kProcessorTailLines) lines_.pop_front();
  }
  std::vector<std::string> take() {
    return std::vector<std::string>(std::make_move_iterator(lines_.begin()),
                                    std::make_move_iterator(lines_.end()));
  }

 private:
  std::deque<std::string> lines_;
};

// Reads the pipe to its end and closes it; the error of a failed read.
std::optional<Error> drain(int fd, TailRing& ring) {
  LineSplitter splitter;
  auto keep = [&ring](std::string line) { ring.push(std::move(line)); };
  std::string buf(64 * 1024, '\0');
  std::optional<Error> failure;
  while (true) {
    long n = read_pipe(fd, buf.data(), buf.size());
    if (n == 0) break;
    if (n < 0) {
      failure = Error::from_errno(errno);
      break;
    }
    splitter.feed(std::string_view(buf.data(), static_cast<std::size_t>(n)), keep);
  }
  splitter.finish(keep);
  close_pipe(fd);
  return failure;
}

}  // namespace

Result<ProcessorExit> run_processor_process(const std::filesystem::path& java,
                                            const std::vector<std::string>& args,
                                            const std::filesystem::path& working_dir) {
  SpawnRequest request{java, args, working_dir, {}};
  auto child = TRY(spawn_child(request));
  int out_fd = child->take_stdout();
  int err_fd = child->take_stderr();

  // Both streams at once: a child blocked on a full pipe nobody reads would
  // never end.
  TailRing out, err;
  std::optional<Error> out_failure, err_failure;
  std::optional<std::thread> out_reader;
  try {
    out_reader.emplace([&] { out_failure = drain(out_fd, out); });
  } catch (const std::system_error& e) {
    close_pipe(out_fd);
    out_failure = Error(e.code());
  }
  err_failure = drain(err_fd, err);
  if (out_reader) out_reader->join();

  ExitCode code = child->wait();
  if (err_failure) return fail(std::move(*err_failure));
  if (out_failure) return fail(std::move(*out_failure));
  if (!code) return fail(Error::io("the processor's end could not be awaited"));
  return ProcessorExit{*code, processor_tail(err.take(), out.take())};
}

std::string processor_tail(const std::vector<std::string>& err_lines,
                           const std::vector<std::string>& out_lines) {
  std::vector<const std::string*> all;
  all.reserve(err_lines.size() + out_lines.size());
  for (const auto& l : err_lines) all.push_back(&l);
  for (const auto& l : out_lines) all.push_back(&l);
  std::size_t first = all.size() > kProcessorTailLines ? all.size() - kProcessorTailLines : 0;
  std::string tail;
  for (std::size_t i = first; i < all.size(); ++i) {
    if (i > first) tail += '\n';
    tail += *all[i];
  }
  return tail;
}

}  // namespace quarn
