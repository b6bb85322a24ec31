import { motion } from 'motion/react';

const FACES = [
  { d: 'M50 8 L88 30 L50 52 L12 30 Z', fill: 'url(#lg-top)', from: -14, delay: 0.05 },
  { d: 'M12 30 L50 52 L50 94 L12 72 Z', fill: 'url(#lg-left)', from: 10, delay: 0.18 },
  { d: 'M88 30 L50 52 L50 94 L88 72 Z', fill: 'url(#lg-right)', from: 10, delay: 0.3 },
];
const EDGES = 'M12 30 L50 52 L88 30 M50 52 L50 94';

export function BrandMark({ size = 22, reveal = false, className }: { size?: number; reveal?: boolean; className?: string }) {
  return (
    <svg
      className={className ? `brand-mark ${className}` : 'brand-mark'}
      width={size}
      height={size}
      viewBox="0 0 100 100"
      overflow="visible"
      aria-hidden="true"
    >
      <defs>
        <linearGradient id="lg-top" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#e4f7ff" />
          <stop offset="1" stopColor="#86ceff" />
        </linearGradient>
        <linearGradient id="lg-left" x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#6a96ff" />
          <stop offset="1" stopColor="#3d44d6" />
        </linearGradient>
        <linearGradient id="lg-right" x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#9a7dff" />
          <stop offset="1" stopColor="#4d30c8" />
        </linearGradient>
      </defs>
      {FACES.map((f) =>
        reveal ? (
          <motion.path
            key={f.d}
            d={f.d}
            fill={f.fill}
            style={{ transformBox: 'fill-box', transformOrigin: 'center' }}
            initial={{ opacity: 0, y: f.from, scale: 0.9 }}
            animate={{ opacity: 0.95, y: 0, scale: 1 }}
            transition={{ type: 'spring', stiffness: 180, damping: 18, delay: f.delay }}
          />
        ) : (
          <path key={f.d} d={f.d} fill={f.fill} opacity={0.95} />
        ),
      )}
      {reveal ? (
        <motion.path
          d={EDGES}
          fill="none"
          stroke="#fff"
          strokeWidth={2.5}
          strokeLinejoin="round"
          strokeLinecap="round"
          opacity={0.7}
          initial={{ pathLength: 0 }}
          animate={{ pathLength: 1 }}
          transition={{ delay: 0.45, duration: 0.7, ease: [0.22, 1, 0.36, 1] }}
        />
      ) : (
        <path d={EDGES} fill="none" stroke="#fff" strokeWidth={2.5} strokeLinejoin="round" strokeLinecap="round" opacity={0.7} />
      )}
    </svg>
  );
}
