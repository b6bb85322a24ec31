// Plain-language hints for the usual ways a game dies, matched against the
// crash report and the last lines of output. Every matching rule gives its
// hint, in this order.

interface CrashHintRule {
  matches: (text: string) => boolean;
  hint: string;
}

const hasAny = (text: string, ...needles: string[]) => needles.some((n) => text.includes(n));

export const CrashHintRules: readonly CrashHintRule[] = [
  {
    matches: (t) =>
      t.includes('unrecognized vm option') ||
      (t.includes('could not create the java virtual machine') && !t.includes('reserve enough space')),
    hint: "Java rejected one of the launch arguments. Check the instance's extra JVM arguments, or switch the garbage collector preset back to Balanced — some flags only exist in certain Java versions.",
  },
  {
    matches: (t) => hasAny(t, 'could not reserve enough space', 'outofmemoryerror', 'java heap space'),
    hint: "Minecraft ran out of memory or couldn't get the memory it asked for. Adjust the memory slider in the instance's settings (more for big modpacks, less if the computer is low on RAM).",
  },
  {
    matches: (t) => t.includes('unsupported class file major version'),
    hint: "The mod loader (or a mod) is too old to read this Minecraft version's code. Update the loader in the instance's settings, or use Fabric for the newest Minecraft versions.",
  },
  {
    matches: (t) =>
      hasAny(t, 'unsupportedclassversionerror', 'has been compiled by a more recent version of the java runtime'),
    hint: "A mod or the game needs a newer Java version. Set the instance's Java to Automatic so Quarn picks the right runtime.",
  },
  {
    matches: (t) =>
      hasAny(t, 'modresolutionexception', 'incompatible mod set') || (t.includes('requires') && t.includes('mod')),
    hint: 'Some mods have missing or conflicting dependencies. Open the Mods tab — Quarn can check for updates and missing requirements.',
  },
  {
    matches: (t) => t.includes('mixin') && hasAny(t, 'failed', 'error'),
    hint: 'A mod failed to patch the game (Mixin error). This usually means two mods conflict or a mod is for a different Minecraft version.',
  },
  {
    matches: (t) => hasAny(t, 'pixel format not accelerated', 'glfw error', 'opengl'),
    hint: "The graphics driver couldn't start OpenGL. Updating your GPU driver usually fixes this.",
  },
  {
    // Windows reports an access violation as a negative status; on Linux the
    // same crash is a SIGSEGV that the JVM's fatal-error banner announces.
    matches: (t) =>
      hasAny(
        t,
        'exit code: -1073740791',
        'access_violation',
        'exception_access_violation',
        'sigsegv',
        'a fatal error has been detected by the java runtime environment',
      ),
    hint: 'Java crashed in native code — often a graphics driver or overlay (Discord, RivaTuner) issue.',
  },
];

export function crashHints(text: string): string[] {
  const lower = text.toLowerCase();
  return CrashHintRules.filter((rule) => rule.matches(lower)).map((rule) => rule.hint);
}
