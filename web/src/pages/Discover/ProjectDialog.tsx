import { Download, ExternalLink, Heart, Scale, X } from 'lucide-react';
import { useState } from 'react';

import { Button, EmptyState, IconButton, Modal, OutsideImage, Skeleton, Tabs, Toggle, useReply } from '../../controls';
import { api, errorMessage, formatCount, formatRelativeTime, toast } from '../../store';
import type { InstanceView, MrProject, MrSearchHit, MrVersion } from '../../store';
import {
  compatText,
  galleryOf,
  MAX_VERSIONS,
  noVersionsText,
  siteUrl,
  versionLine,
  type DiscoverType,
} from './discoverModel';
import { installProject } from './installProject';
import { MarkdownView } from './MarkdownView';
import { ProjectInstallButton } from './ProjectInstallButton';

type ProjectTab = 'about' | 'versions';

export function ProjectDialog({
  hit,
  type,
  target,
  installed,
  onClose,
}: {
  hit: MrSearchHit | null;
  type: DiscoverType;
  target: InstanceView | undefined;
  installed: (projectId: string) => boolean;
  onClose: () => void;
}) {
  return (
    <Modal open={hit !== null} onClose={onClose} size="xl" className="project" label={hit?.title}>
      {hit && <ProjectView key={hit.project_id} hit={hit} type={type} target={target} installed={installed(hit.project_id)} onClose={onClose} />}
    </Modal>
  );
}

// Keyed by the project: a reply for the previous one never lands here.
function ProjectView({
  hit,
  type,
  target,
  installed,
  onClose,
}: {
  hit: MrSearchHit;
  type: DiscoverType;
  target: InstanceView | undefined;
  installed: boolean;
  onClose: () => void;
}) {
  const [project, setProject] = useState<MrProject | null>(null);
  const [tab, setTab] = useState<ProjectTab>('about');
  const [compatible, setCompatible] = useState(true);
  const [versions, setVersions] = useState<MrVersion[] | null>(null);

  useReply(
    () => api.project(hit.project_id),
    [hit.project_id],
    {
      onReply: setProject,
      onError: (e) => toast.error("Couldn't load the project", errorMessage(e)),
    },
  );

  const filtered = compatible && target !== undefined && type !== 'modpack';
  useReply(
    () => {
      setVersions(null);
      if (tab !== 'versions') return null;
      return api.projectVersions(
        hit.project_id,
        filtered && type === 'mod' ? target.loader : null,
        filtered ? target.gameVersion : null,
      );
    },
    [hit.project_id, tab, filtered, target?.id, target?.loader, target?.gameVersion, type],
    {
      onReply: setVersions,
      onError: () => setVersions([]),
    },
  );

  const site = siteUrl(hit.project_type, hit.slug, hit.project_id);
  const licence = project?.license ? project.license.name || project.license.id : null;
  return (
    <>
      <div className="project-head">
        <OutsideImage
          className="result-icon project-icon"
          src={hit.icon_url}
          alt=""
          fallback={<div className="result-icon result-icon--empty project-icon" />}
        />
        <div className="col grow project-intro">
          <h2 className="project-title">{hit.title}</h2>
          <p className="t-muted">{hit.description}</p>
          <div className="result-stats">
            <span>
              <Download aria-hidden="true" />
              {formatCount(hit.downloads)} downloads
            </span>
            <span>
              <Heart aria-hidden="true" />
              {formatCount(hit.follows)}
            </span>
            {licence && (
              <span>
                <Scale aria-hidden="true" />
                {licence}
              </span>
            )}
          </div>
        </div>
        <div className="col project-actions">
          <div className="row project-actions-top">
            <ProjectInstallButton
              project={{ projectId: hit.project_id, title: hit.title, iconUrl: hit.icon_url }}
              type={type}
              target={target}
              installed={installed}
              size="md"
            />
            <IconButton label="Close" onClick={onClose}>
              <X />
            </IconButton>
          </div>
          <Button size="sm" variant="ghost" icon={ExternalLink} onClick={() => void api.openUrl(site).catch(() => undefined)}>
            modrinth.com
          </Button>
        </div>
      </div>
      <Tabs
        items={[
          { id: 'about', label: 'About' },
          { id: 'versions', label: 'Versions' },
        ]}
        value={tab}
        onChange={setTab}
        style={{ padding: '0 22px' }}
      />
      <div className="project-body">
        {tab === 'about' ? (
          <About project={project} />
        ) : (
          <Versions
            hit={hit}
            type={type}
            target={target}
            compatible={compatible}
            onCompatible={setCompatible}
            versions={versions}
          />
        )}
      </div>
    </>
  );
}

function About({ project }: { project: MrProject | null }) {
  if (!project)
    return (
      <div className="col project-loading">
        <Skeleton h={180} r={12} />
        {['90%', '100%', '75%', '85%'].map((w) => (
          <Skeleton key={w} w={w} h={12} />
        ))}
      </div>
    );
  const gallery = galleryOf(project.gallery);
  return (
    <>
      {gallery.length > 0 && (
        <div className="gallery">
          {gallery.map((g) => (
            <OutsideImage key={g.url} src={g.url} alt={g.title ?? ''} loading="lazy" />
          ))}
        </div>
      )}
      <MarkdownView body={project.body ?? ''} />
    </>
  );
}

function Versions({
  hit,
  type,
  target,
  compatible,
  onCompatible,
  versions,
}: {
  hit: MrSearchHit;
  type: DiscoverType;
  target: InstanceView | undefined;
  compatible: boolean;
  onCompatible: (on: boolean) => void;
  versions: MrVersion[] | null;
}) {
  const content = type !== 'modpack';
  return (
    <div className="col project-versions">
      {target && content && (
        <div className="discover-compat">
          <Toggle checked={compatible} onChange={onCompatible} label="Only compatible" />
          Only versions for {compatText(type, target)}
        </div>
      )}
      {versions === null ? (
        [0, 1, 2, 3].map((i) => <Skeleton key={i} h={52} r={12} />)
      ) : versions.length === 0 ? (
        <EmptyState title="No matching versions">{noVersionsText(type)}</EmptyState>
      ) : (
        versions.slice(0, MAX_VERSIONS).map((v) => (
          <div key={v.id} className="version-row">
            <div className="col grow">
              <div className="row version-name">
                <span className="truncate">{v.name || v.version_number}</span>
                {v.version_type !== 'release' && <span className="chip chip--warning">{v.version_type}</span>}
              </div>
              <div className="t-faint version-sub">
                {versionLine(v, formatRelativeTime(Date.parse(v.date_published)))}
              </div>
            </div>
            <VersionInstall hit={hit} type={type} target={target} versionId={v.id} />
          </div>
        ))
      )}
    </div>
  );
}

function VersionInstall({
  hit,
  type,
  target,
  versionId,
}: {
  hit: MrSearchHit;
  type: DiscoverType;
  target: InstanceView | undefined;
  versionId: string;
}) {
  const [working, setWorking] = useState(false);
  const install = async () => {
    setWorking(true);
    try {
      await installProject({ type, projectId: hit.project_id, title: hit.title, iconUrl: hit.icon_url, target, versionId });
    } finally {
      setWorking(false);
    }
  };
  return (
    <Button size="sm" icon={Download} disabled={type !== 'modpack' && !target} loading={working} onClick={() => void install()}>
      Install
    </Button>
  );
}
