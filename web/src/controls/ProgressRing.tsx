export interface ProgressRingProps {
  value?: number | null;
  size?: number;
  stroke?: number;
  // What is in progress, for assistive technology.
  label?: string;
  className?: string;
}

export function ProgressRing({ value, size = 22, stroke = 2.5, label, className }: ProgressRingProps) {
  const r = (size - stroke) / 2;
  const c = 2 * Math.PI * r;
  const known = typeof value === 'number' && Number.isFinite(value);
  const mid = size / 2;
  return (
    <svg
      className={className ? `progress-ring ${className}` : 'progress-ring'}
      width={size}
      height={size}
      viewBox={`0 0 ${size} ${size}`}
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={known ? Math.round(Math.min(1, Math.max(0, value)) * 100) : undefined}
    >
      <circle cx={mid} cy={mid} r={r} fill="none" stroke="currentColor" strokeWidth={stroke} opacity={0.2} />
      {known ? (
        <circle
          cx={mid}
          cy={mid}
          r={r}
          fill="none"
          stroke="currentColor"
          strokeWidth={stroke}
          strokeLinecap="round"
          strokeDasharray={c}
          strokeDashoffset={c * (1 - Math.min(1, Math.max(0, value)))}
          transform={`rotate(-90 ${mid} ${mid})`}
          style={{ transition: 'stroke-dashoffset var(--d-2) var(--ease-out)' }}
        />
      ) : (
        <circle
          className="progress-ring-spin"
          cx={mid}
          cy={mid}
          r={r}
          fill="none"
          stroke="currentColor"
          strokeWidth={stroke}
          strokeLinecap="round"
          strokeDasharray={`${0.28 * c} ${c}`}
          style={{ transformOrigin: `${mid}px ${mid}px` }}
        />
      )}
    </svg>
  );
}
