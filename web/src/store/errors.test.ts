import { describe, expect, it } from 'vitest';

import { errorMessage, parseError } from './errors';

describe('parseError', () => {
  it.each([
    ['SIGN_IN_AGAIN: This account expired.', 'SIGN_IN_AGAIN', 'This account expired.'],
    ['NO_ACCOUNT:Sign in first.', 'NO_ACCOUNT', 'Sign in first.'],
    ['CODE:   two\nlines', 'CODE', 'two\nlines'],
    ['ABC: three letters are not a code', null, 'ABC: three letters are not a code'],
    ['NETWORK error: no colon after the capitals', null, 'NETWORK error: no colon after the capitals'],
    ['Sign_In: mixed case', null, 'Sign_In: mixed case'],
    [' LEAD: blank before the code', null, ' LEAD: blank before the code'],
    ['Cancelled', null, 'Cancelled'],
  ])('%j', (text, code, message) => {
    expect(parseError(text)).toEqual({ code, message });
  });

  it('reads error objects and anything else', () => {
    expect(parseError(new Error('SIGN_IN_AGAIN: Again.'))).toEqual({ code: 'SIGN_IN_AGAIN', message: 'Again.' });
    expect(parseError({ message: 'Plain object' }).message).toBe('Plain object');
    expect(errorMessage(42)).toBe('42');
    expect(errorMessage(null)).toBe('null');
  });
});
