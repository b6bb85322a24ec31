import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('../shell', () => import('./fakeShell'));

import { assetUrl, formatBytes, formatCount, formatDuration, formatEta, formatMemory, formatRelativeTime, formatRelativeTimeInText, outsideImageUrl } from './format';

describe('formatters', () => {
  it.each([
    [-5, '0 B'],
    [0, '0 B'],
    [NaN, '0 B'],
    [Infinity, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536 * 1024, '1.5 MB'],
    [102400, '100 KB'],
    [120 * 1024 * 1024, '120 MB'],
    [5 * 1024 ** 5, '5120 TB'],
  ])('formatBytes(%s) = %s', (n, text) => expect(formatBytes(n)).toBe(text));

  it.each([
    [512, '512 MB'],
    [1024, '1 GB'],
    [2560, '2.5 GB'],
    [3072, '3 GB'],
    [3000, '2.9 GB'],
  ])('formatMemory(%s) = %s', (n, text) => expect(formatMemory(n)).toBe(text));

  it.each([
    [999, '999'],
    [1000, '1.0k'],
    [1234, '1.2k'],
    [15_000, '15k'],
    [1_200_000, '1.2M'],
    [15_000_000, '15M'],
  ])('formatCount(%s) = %s', (n, text) => expect(formatCount(n)).toBe(text));

  it.each([
    [-3, '0s'],
    [44.6, '45s'],
    [60, '1 min'],
    [3599, '59 min'],
    [3600, '1 h'],
    [3660, '1 h 1 min'],
    [7322, '2 h 2 min'],
  ])('formatDuration(%s) = %s', (n, text) => expect(formatDuration(n)).toBe(text));

  it.each([
    [null, undefined],
    [NaN, undefined],
    [0.4, 'almost done'],
    [1.2, '2s left'],
    [59, '59s left'],
    [61, '2 min left'],
  ])('formatEta(%s) = %s', (n, text) => expect(formatEta(n)).toBe(text));
});

describe('formatRelativeTime', () => {
  afterEach(() => vi.useRealTimers());
  const now = new Date('2026-06-15T12:00:00Z').getTime();

  it('words times by their distance from now', () => {
    vi.useFakeTimers();
    vi.setSystemTime(now);
    const rtf = new Intl.RelativeTimeFormat(undefined, { numeric: 'auto' });
    expect(formatRelativeTime(null)).toBe('Never');
    expect(formatRelativeTime(now - 44_000)).toBe('Just now');
    expect(formatRelativeTime(now + 30_000)).toBe('Just now');
    expect(formatRelativeTime(now - 5 * 60_000)).toBe(rtf.format(-5, 'minute'));
    expect(formatRelativeTime(now - 3 * 3_600_000)).toBe(rtf.format(-3, 'hour'));
    expect(formatRelativeTime(now - 86_400_000)).toBe(rtf.format(-1, 'day'));
    expect(formatRelativeTime(now - 2 * 3_600_000, true)).toBe(
      new Intl.RelativeTimeFormat(undefined, { numeric: 'auto', style: 'short' }).format(-2, 'hour'),
    );
    const old = now - 40 * 86_400_000;
    expect(formatRelativeTime(old)).toBe(
      new Date(old).toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' }),
    );
  });

  it('starts a phrase in lower case inside a sentence, and keeps a date as it is', () => {
    vi.useFakeTimers();
    vi.setSystemTime(now);
    const rtf = new Intl.RelativeTimeFormat(undefined, { numeric: 'auto' });
    const lower = (t: string) => t.charAt(0).toLocaleLowerCase() + t.slice(1);
    expect(formatRelativeTimeInText(null)).toBe('never');
    expect(formatRelativeTimeInText(now - 10_000)).toBe('just now');
    expect(formatRelativeTimeInText(now - 86_400_000)).toBe(lower(rtf.format(-1, 'day')));
    const may = new Date('2024-05-01T12:00:00Z').getTime();
    const date = new Date(may).toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' });
    expect(formatRelativeTimeInText(may)).toBe(date);
    expect(formatRelativeTimeInText(may)).not.toBe(date.toLowerCase());
  });
});

describe('assetUrl', () => {
  it.each([
    ['', undefined],
    [null, undefined],
    ['https://cdn.modrinth.com/a.png', 'https://cdn.modrinth.com/a.png'],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['/home/me/.local/share/quarn/shot 1.png', 'asset://localhost/%2Fhome%2Fme%2F.local%2Fshare%2Fquarn%2Fshot%201.png'],
  ])('%j', (path, url) => expect(assetUrl(path)).toBe(url));
});

describe('outsideImageUrl', () => {
  it.each([
    ['https://cdn.modrinth.com/a.png', 'https://cdn.modrinth.com/a.png'],
    ['HTTPS://cdn.modrinth.com/a.png', 'HTTPS://cdn.modrinth.com/a.png'],
    ['javascript:alert(1)', undefined],
    [' javascript:alert(1)', undefined],
    ['http://cdn.modrinth.com/a.png', undefined],
    ['data:image/svg+xml,<svg/>', undefined],
    ['file:///etc/passwd', undefined],
    ['//evil.example/a.png', undefined],
    ['/home/me/icon.png', undefined],
    ['https://', undefined],
    ['', undefined],
    [null, undefined],
  ])('%j', (url, taken) => expect(outsideImageUrl(url)).toBe(taken));
});
