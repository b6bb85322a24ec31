export function Spinner({ size = 18, className }: { size?: number; className?: string }) {
  return (
    <span
      className={className ? `spinner ${className}` : 'spinner'}
      role="status"
      aria-label="Loading"
      style={{ width: size, height: size }}
    />
  );
}
