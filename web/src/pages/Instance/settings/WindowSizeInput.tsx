import { useEffect, useRef, useState } from 'react';

import { TextField } from '../../../controls';
import { sizeDigits, sizeOnLeave } from '../instanceModel';

export function WindowSizeInput({
  value,
  minimum,
  label,
  onCommit,
}: {
  value: number;
  minimum: number;
  label: string;
  onCommit: (value: number) => void;
}) {
  const [text, setText] = useState(String(value));
  // While the player types, a value pushed from outside waits.
  const focused = useRef(false);
  useEffect(() => {
    if (!focused.current) setText(String(value));
  }, [value]);
  return (
    <TextField
      value={text}
      aria-label={label}
      inputMode="numeric"
      style={{ width: 84 }}
      onChange={(t) => setText(sizeDigits(t))}
      onFocus={() => (focused.current = true)}
      onBlur={() => {
        focused.current = false;
        const next = sizeOnLeave(text, minimum);
        setText(String(next));
        if (next !== value) onCommit(next);
      }}
    />
  );
}
