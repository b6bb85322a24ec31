// Skin pictures load only over https (the page's image policy), so an old
// plain-http address is asked for at the same place over the secure scheme.
export function httpsSkin(url: string | null | undefined): string | null | undefined {
  if (url && url.startsWith('http://')) return 'https://' + url.slice('http://'.length);
  return url;
}
