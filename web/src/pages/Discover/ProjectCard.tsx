import { Download, Heart } from 'lucide-react';
import { motion } from 'motion/react';

import { formatCount, formatRelativeTimeInText, outsideImageUrl } from '../../store';
import type { InstanceView, MrSearchHit } from '../../store';
import { spaced, type DiscoverType } from './discoverModel';
import { ProjectInstallButton } from './ProjectInstallButton';

export function ProjectCard({
  hit,
  index,
  type,
  target,
  installed,
  onOpen,
}: {
  hit: MrSearchHit;
  index: number;
  type: DiscoverType;
  target: InstanceView | undefined;
  installed: boolean;
  onOpen: () => void;
}) {
  const icon = outsideImageUrl(hit.icon_url);
  return (
    <motion.div
      className="result-card glass"
      role="button"
      tabIndex={0}
      aria-label={hit.title}
      onClick={onOpen}
      onKeyDown={(e) => e.key === 'Enter' && e.target === e.currentTarget && onOpen()}
      initial={{ opacity: 0, y: 10 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ type: 'spring', stiffness: 320, damping: 30, delay: Math.min(index % 24, 12) * 0.025 }}
    >
      <div className="result-head">
        {icon ? (
          <img className="result-icon" src={icon} alt="" loading="lazy" />
        ) : (
          <div className="result-icon result-icon--empty" />
        )}
        <div className="col grow result-main">
          <div className="result-title truncate">{hit.title}</div>
          <div className="t-faint truncate">by {hit.author}</div>
          <div className="result-stats">
            <span>
              <Download aria-hidden="true" />
              {formatCount(hit.downloads)}
            </span>
            <span>
              <Heart aria-hidden="true" />
              {formatCount(hit.follows)}
            </span>
            <span>Updated {formatRelativeTimeInText(Date.parse(hit.date_modified))}</span>
          </div>
        </div>
        <ProjectInstallButton
          project={{ projectId: hit.project_id, title: hit.title, iconUrl: hit.icon_url }}
          type={type}
          target={target}
          installed={installed}
        />
      </div>
      <p className="result-desc clamp-2">{hit.description}</p>
      <div className="result-tags">
        {hit.display_categories.slice(0, 4).map((c) => (
          <span key={c} className="chip">
            {spaced(c)}
          </span>
        ))}
      </div>
    </motion.div>
  );
}
