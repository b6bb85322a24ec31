import java.io.File;
import java.io.FileOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

// Stands in for the game in tests. It records how it was started
// (fakegame-capture.json in its working folder), then follows a script: one
// verb per line, from the file named by -Dfake.script, else the FAKE_SCRIPT
// environment variable.
//   out TEXT | err TEXT          a plain line on standard output / error
//   xml LEVEL THREAD TS TEXT     a one-line log4j record on standard output
//   xmlml LEVEL THREAD TS TEXT   the same record over three lines (CDATA message)
//   burst N                      N numbered plain lines
//   bytes HEX                    raw bytes on standard output
//   raw TEXT                     TEXT on standard output with no line feed
//   flood N                      N bytes of 'x' on standard output, no line feed
//   crash                        a file in crash-reports/
//   sleep MS | waitstop          wait (waitstop: up to two minutes)
//   waitfile PATH                wait until PATH exists (up to two minutes)
//   exit CODE                    end with that code (the default is 0)
public class FakeGame {
  static String quote(String s) {
    StringBuilder b = new StringBuilder("\"");
    for (char c : s.toCharArray()) {
      if (c == '"' || c == '\\') b.append('\\').append(c);
      else if (c < 0x20) b.append(String.format("\\u%04x", (int) c));
      else b.append(c);
    }
    return b.append('"').toString();
  }

  static void capture(String[] args) throws Exception {
    StringBuilder b = new StringBuilder("{\"args\":[");
    for (int i = 0; i < args.length; i++) b.append(i > 0 ? "," : "").append(quote(args[i]));
    b.append("],\"jvm\":[");
    List<String> jvm = java.lang.management.ManagementFactory.getRuntimeMXBean().getInputArguments();
    for (int i = 0; i < jvm.size(); i++) b.append(i > 0 ? "," : "").append(quote(jvm.get(i)));
    b.append("],\"cwd\":").append(quote(new File("").getAbsolutePath()));
    b.append(",\"env\":{");
    Map<String, String> env = new TreeMap<>(System.getenv());
    boolean first = true;
    for (Map.Entry<String, String> e : env.entrySet()) {
      b.append(first ? "" : ",").append(quote(e.getKey())).append(":").append(quote(e.getValue()));
      first = false;
    }
    b.append("},\"stdin\":").append(System.in.read()).append("}");
    Files.write(Paths.get("fakegame-capture.json"), b.toString().getBytes(StandardCharsets.UTF_8));
  }

  static String xml(String level, String thread, String ts, String text, boolean multi) {
    String start = "<log4j:Event logger=\"fake\" timestamp=\"" + ts + "\" level=\"" + level
        + "\" thread=\"" + thread + "\">";
    if (!multi) return start + "<log4j:Message>" + text + "</log4j:Message></log4j:Event>";
    return start + "\n  <log4j:Message><![CDATA[" + text + "]]></log4j:Message>\n</log4j:Event>";
  }

  public static void main(String[] args) throws Exception {
    capture(args);
    String scriptPath = System.getProperty("fake.script", System.getenv("FAKE_SCRIPT"));
    if (scriptPath == null) return;
    PrintStream out = new PrintStream(new FileOutputStream(java.io.FileDescriptor.out), true, "UTF-8");
    PrintStream err = new PrintStream(new FileOutputStream(java.io.FileDescriptor.err), true, "UTF-8");
    int code = 0;
    for (String line : Files.readAllLines(Paths.get(scriptPath), StandardCharsets.UTF_8)) {
      String[] w = line.split(" ", 2);
      String rest = w.length > 1 ? w[1] : "";
      switch (w[0]) {
        case "out": out.println(rest); break;
        case "err": err.println(rest); break;
        case "xml":
        case "xmlml": {
          String[] p = rest.split(" ", 4);
          out.println(xml(p[0], p[1], p[2], p.length > 3 ? p[3] : "", w[0].equals("xmlml")));
          break;
        }
        case "burst": {
          int n = Integer.parseInt(rest);
          for (int i = 1; i <= n; i++) out.println("line " + i);
          break;
        }
        case "bytes": {
          byte[] b = new byte[rest.length() / 2];
          for (int i = 0; i < b.length; i++)
            b[i] = (byte) Integer.parseInt(rest.substring(2 * i, 2 * i + 2), 16);
          out.write(b);
          out.flush();
          break;
        }
        case "raw": out.print(rest); out.flush(); break;
        case "flood": {
          byte[] chunk = new byte[1 << 16];
          java.util.Arrays.fill(chunk, (byte) 'x');
          for (long left = Long.parseLong(rest); left > 0; left -= chunk.length)
            out.write(chunk, 0, (int) Math.min(left, chunk.length));
          out.flush();
          break;
        }
        case "crash": {
          Path dir = Paths.get("crash-reports");
          Files.createDirectories(dir);
          Files.write(dir.resolve("crash-" + System.nanoTime() + "-client.txt"), "boom".getBytes());
          break;
        }
        case "sleep": Thread.sleep(Long.parseLong(rest)); break;
        case "waitstop": Thread.sleep(120_000); break;
        case "waitfile": {
          Path wanted = Paths.get(rest);
          for (int i = 0; i < 6000 && !Files.exists(wanted); i++) Thread.sleep(20);
          break;
        }
        case "exit": code = Integer.parseInt(rest); break;
        default: break;
      }
    }
    out.flush();
    err.flush();
    System.exit(code);
  }
}
