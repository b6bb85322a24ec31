package quarn.test;

import java.io.BufferedOutputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;

// Stands in for an installer's processor in tests. Its arguments are steps,
// done left to right:
//   --write PATH TEXT   TEXT as UTF-8 into PATH (parent folders made)
//   --fill PATH BYTES   BYTES bytes of a pattern seeded by PATH's file name, streamed
//   --copy FROM TO      a copy (TO's parent folders made, TO replaced)
//   --out N | --err N   N lines "out line {i}" / "err line {i}", i from 1
//   --log PATH          appends all the arguments joined by spaces, " @ " and
//                       the working folder, as one line
//   --exit CODE         ends at once with CODE
//   --sleep MS          waits
//   --wait-for PATH     waits until PATH exists (up to two minutes): a gate
//                       the test opens once it has done what must come first
// Anything else: "unknown argument X" on standard error and exit code 2.
public final class FakeProcessor {
  private static void usage(String message) {
    System.out.flush();
    System.err.println(message);
    System.err.flush();
    System.exit(2);
  }

  // The option at args[i] needs `count` values after it.
  private static void need(String[] args, int i, int count) {
    if (i + count >= args.length) usage("missing value for " + args[i]);
  }

  private static long number(String text) {
    try {
      return Long.parseLong(text);
    } catch (NumberFormatException e) {
      usage("not a number: " + text);
      return 0;
    }
  }

  private static void makeParents(Path path) throws Exception {
    Path parent = path.toAbsolutePath().getParent();
    if (parent != null) Files.createDirectories(parent);
  }

  // The same bytes for the same file name on every run, without holding them.
  private static void fill(Path path, long bytes) throws Exception {
    makeParents(path);
    long state = path.getFileName().toString().hashCode() * 0x9E3779B97F4A7C15L + 1;
    if (state == 0) state = 1;
    byte[] chunk = new byte[64 * 1024];
    try (OutputStream out = Files.newOutputStream(path)) {
      long left = bytes;
      while (left > 0) {
        int n = (int) Math.min(chunk.length, left);
        for (int i = 0; i < n; i++) {
          state ^= state << 13;
          state ^= state >>> 7;
          state ^= state << 17;
          chunk[i] = (byte) state;
        }
        out.write(chunk, 0, n);
        left -= n;
      }
    }
  }

  private static void lines(PrintStream stream, String prefix, long count) {
    PrintStream buffered =
        new PrintStream(new BufferedOutputStream(stream, 64 * 1024), false, StandardCharsets.UTF_8);
    for (long i = 1; i <= count; i++) buffered.println(prefix + i);
    buffered.flush();
  }

  private static void log(Path path, String[] args) throws Exception {
    makeParents(path);
    String line = String.join(" ", args) + " @ " + System.getProperty("user.dir") + "\n";
    Files.write(path, line.getBytes(StandardCharsets.UTF_8), StandardOpenOption.CREATE,
        StandardOpenOption.APPEND);
  }

  public static void main(String[] args) throws Exception {
    for (int i = 0; i < args.length; i++) {
      switch (args[i]) {
        case "--write": {
          need(args, i, 2);
          Path path = Paths.get(args[++i]);
          makeParents(path);
          Files.write(path, args[++i].getBytes(StandardCharsets.UTF_8));
          break;
        }
        case "--fill": {
          need(args, i, 2);
          Path path = Paths.get(args[++i]);
          fill(path, number(args[++i]));
          break;
        }
        case "--copy": {
          need(args, i, 2);
          Path from = Paths.get(args[++i]);
          Path to = Paths.get(args[++i]);
          makeParents(to);
          Files.copy(from, to, StandardCopyOption.REPLACE_EXISTING);
          break;
        }
        case "--out":
          need(args, i, 1);
          lines(System.out, "out line ", number(args[++i]));
          break;
        case "--err":
          need(args, i, 1);
          lines(System.err, "err line ", number(args[++i]));
          break;
        case "--log":
          need(args, i, 1);
          log(Paths.get(args[++i]), args);
          break;
        case "--exit": {
          need(args, i, 1);
          int code = (int) number(args[++i]);
          System.out.flush();
          System.err.flush();
          System.exit(code);
          break;
        }
        case "--sleep":
          need(args, i, 1);
          Thread.sleep(number(args[++i]));
          break;
        case "--wait-for": {
          need(args, i, 1);
          Path wanted = Paths.get(args[++i]);
          for (int n = 0; n < 6000 && !Files.exists(wanted); n++) Thread.sleep(20);
          break;
        }
        default:
          usage("unknown argument " + args[i]);
      }
    }
  }
}
