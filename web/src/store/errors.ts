export interface ParsedError {
  code: string | null;
  message: string;
}

// "SIGN_IN_AGAIN: This account's sign-in expired." carries a machine code
// the UI can act on; the message after it is what the player reads.
const CODED = /^([A-Z_]{4,}):[ \t]*([\s\S]*)$/;

function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string')
    return (error as { message: string }).message;
  return String(error);
}

export function parseError(error: unknown): ParsedError {
  const text = errorText(error);
  const m = CODED.exec(text);
  return m ? { code: m[1], message: m[2] } : { code: null, message: text };
}

export function errorMessage(error: unknown): string {
  return parseError(error).message;
}
