// Joins the truthy parts with blanks, so optional modifier classes can be
// written inline: classNames('btn', primary && 'btn--primary').
export function classNames(...parts: unknown[]): string {
  return parts.filter((p) => typeof p === 'string' && p.length > 0).join(' ');
}
