import { Download, Heart } from 'lucide-react';
import { motion } from 'motion/react';

import { OutsideImage } from '../../controls';
import { formatCount, formatRelativeTimeInText } from '../../store';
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
  return (
    // The whole card opens the project under a pointer; the keyboard and
    // assistive technology reach that through its title, a button beside
    // (not around) the install button.
    <motion.div
      className="result-card glass"
      onClick={onOpen}
      initial={{ opacity: 0, y: 10 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ type: 'spring', stiffness: 320, damping: 30, delay: Math.min(index % 24, 12) * 0.025 }}
    >
      <div className="result-head">
        <OutsideImage
          className="result-icon"
          src={hit.icon_url}
          alt=""
          loading="lazy"
          fallback={<div className="result-icon result-icon--empty" />}
        />
        <div className="col grow result-main">
          <button
            type="button"
            className="result-title truncate"
            onClick={(e) => {
              e.stopPropagation();
              onOpen();
            }}
          >
            {hit.title}
          </button>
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
