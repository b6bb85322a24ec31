import { useCallback, useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

// Scrolled this far above the end, the view stops following.
const FOLLOW_SLACK_PX = 40;

// Keeps a scrolling view at its end while it follows: after new lines
// (`lines` changes) and whenever the view or what it holds changes size (a
// footer that appears under it, lines laid out as they come into view).
// Only the player scrolling up and away switches following off. Returns the
// view's scroll handler.
export function useFollowEnd(
  view: RefObject<HTMLElement | null>,
  content: RefObject<HTMLElement | null>,
  follow: boolean,
  stopFollowing: () => void,
  lines: unknown,
): () => void {
  const following = useRef(follow);
  following.current = follow;
  // Where the view was last put at its end.
  const pinned = useRef(0);

  const toEnd = useCallback(() => {
    const el = view.current;
    if (!el || !following.current) return;
    el.scrollTop = el.scrollHeight;
    pinned.current = el.scrollTop;
  }, [view]);

  useLayoutEffect(toEnd, [toEnd, follow, lines]);

  useEffect(() => {
    const el = view.current;
    if (!el) return;
    // Told after layout and before the frame is drawn, so the view never
    // shows itself short of its end.
    const sizes = new ResizeObserver(toEnd);
    sizes.observe(el);
    if (content.current) sizes.observe(content.current);
    return () => sizes.disconnect();
  }, [view, content, toEnd]);

  return () => {
    const el = view.current;
    if (!el || !following.current) return;
    // A scroll that left the view where it was put came from it being put
    // there, and the view may have changed size since (the scroll is told a
    // frame later): it goes to the end again.
    if (el.scrollTop >= pinned.current - 1) toEnd();
    else if (el.scrollHeight - el.scrollTop - el.clientHeight >= FOLLOW_SLACK_PX) stopFollowing();
  };
}
