import { Cpu, MemoryStick, MonitorCog, type LucideIcon } from 'lucide-react';
import { motion } from 'motion/react';

import { Skeleton } from '../../controls';
import { formatMemory } from '../../store';
import type { SystemInfo } from '../../store';
import { graphicsLine } from './perfModel';

interface HardwareCard {
  label: string;
  icon: LucideIcon;
  value: string;
  line: string;
}

function cardsFor(info: SystemInfo): HardwareCard[] {
  return [
    { label: 'Processor', icon: Cpu, value: info.cpu || 'Unknown', line: `${info.cores} cores · ${info.threads} threads` },
    { label: 'Graphics', icon: MonitorCog, value: info.gpus[0] ?? 'Unknown', line: graphicsLine(info) },
    {
      label: 'Memory',
      icon: MemoryStick,
      value: formatMemory(info.totalMemoryMb),
      line: `${formatMemory(info.availableMemoryMb)} free · launcher uses ${info.launcherMemoryMb} MB`,
    },
  ];
}

export function HardwareCards({ info }: { info: SystemInfo | null }) {
  if (!info)
    return (
      <div className="hw-grid">
        {[0, 1, 2].map((i) => (
          <div key={i} className="glass hw-card">
            <Skeleton w={36} h={36} r={10} />
            <div className="col grow hw-text">
              <Skeleton w="40%" h={11} />
              <Skeleton w="80%" />
            </div>
          </div>
        ))}
      </div>
    );
  return (
    <div className="hw-grid">
      {cardsFor(info).map((card, i) => (
        <motion.div
          key={card.label}
          className="glass hw-card"
          initial={{ opacity: 0, y: 8 }}
          animate={{ opacity: 1, y: 0 }}
          transition={{ delay: i * 0.05 }}
        >
          <span className="hw-icon">
            <card.icon aria-hidden="true" />
          </span>
          <div className="col grow hw-text">
            <span className="t-label">{card.label}</span>
            <span className="hw-value truncate" title={card.value}>
              {card.value}
            </span>
            <span className="t-faint hw-line">{card.line}</span>
          </div>
        </motion.div>
      ))}
    </div>
  );
}
