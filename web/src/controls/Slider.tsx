import type { CSSProperties } from 'react';

export interface SliderProps {
  value: number;
  min: number;
  max: number;
  step?: number;
  onChange: (value: number) => void;
  onCommit?: (value: number) => void;
  format?: (value: number) => string;
  disabled?: boolean;
  label?: string;
  width?: number | string;
}

export function sliderPercent(value: number, min: number, max: number): number {
  if (!(max > min)) return 0;
  return Math.min(100, Math.max(0, ((value - min) / (max - min)) * 100));
}

export function Slider({ value, min, max, step = 1, onChange, onCommit, format, disabled, label, width }: SliderProps) {
  const commit = (e: { currentTarget: HTMLInputElement }) => onCommit?.(Number(e.currentTarget.value));
  // The pointer may be let go outside the thumb's track, so the release is
  // watched on the window.
  const watchRelease = (e: { currentTarget: HTMLInputElement }) => {
    const input = e.currentTarget;
    window.addEventListener('pointerup', () => onCommit?.(Number(input.value)), { once: true });
  };
  return (
    <div className="slider-row" style={width != null ? { width } : undefined}>
      <div className="slider grow" style={{ '--pct': `${sliderPercent(value, min, max)}%` } as CSSProperties}>
        <input
          type="range"
          min={min}
          max={max}
          step={step}
          value={value}
          disabled={disabled}
          aria-label={label}
          onChange={(e) => onChange(Number(e.currentTarget.value))}
          onPointerDown={watchRelease}
          onKeyUp={commit}
        />
      </div>
      {format && <span className="slider-value">{format(value)}</span>}
    </div>
  );
}
