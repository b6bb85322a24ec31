// For the shell's own tests: the transport itself, under any name, below the
// typed callers the rest of the page uses.
type Shell = typeof import('./index');
type Handler = (e: { payload: unknown }) => void;

export const untypedTransport = (shell: () => Shell) => ({
  call: (cmd: string, args?: object) =>
    (shell().invoke as (cmd: string, args?: object) => Promise<unknown>)(cmd, args),
  listen: (event: string, handler: Handler) =>
    (shell().listen as (event: string, handler: Handler) => Promise<() => void>)(event, handler),
});
