import { Search } from 'lucide-react';
import { useState, type FormEvent } from 'react';

import { Button, Notice, Segmented, SkinFigure, TextField } from '../../controls';
import { api, errorMessage } from '../../store';
import type { FoundSkin } from '../../store';
import { QUICK_PICKS } from './popular';
import { SaveFoundButtons } from './SaveFoundButtons';
import type { FinderProps } from './finderProps';
import { useSaveFound } from './useSaveFound';

export const isSkinLink = (text: string) => /^https?:\/\//i.test(text);

// The link's host without a leading "www.", or null when it has none.
export function linkHost(link: string): string | null {
  try {
    const host = new URL(link).hostname;
    return host ? host.replace(/^www\./i, '') : null;
  } catch {
    return null;
  }
}

interface Found {
  skin: FoundSkin;
  host: string | null;
}

export function FindSkins({ preview, onPreview, canApply, onSaved }: FinderProps) {
  const [input, setInput] = useState('');
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [found, setFound] = useState<Found | null>(null);
  const { busy, save } = useSaveFound(onSaved);

  const search = async (pick?: string) => {
    const text = (pick ?? input).trim();
    if (pick !== undefined) setInput(pick);
    if (!text) return;
    setSearching(true);
    setError(null);
    try {
      const link = isSkinLink(text);
      const skin = link ? await api.fetchSkinLink(text) : await api.findPlayerSkin(text);
      setFound({ skin, host: link ? linkHost(text) : null });
      onPreview(skin);
    } catch (e) {
      setFound(null);
      setError(errorMessage(e));
    } finally {
      setSearching(false);
    }
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    void search();
  };

  const setModel = (model: string) => {
    if (!found) return;
    const skin = { ...found.skin, model: model === 'slim' ? ('slim' as const) : ('classic' as const) };
    setFound({ ...found, skin });
    onPreview(skin);
  };

  const saveFound = async (action: 'save' | 'apply') => {
    if (!found) return;
    const name = found.skin.source === 'player' ? `${found.skin.name}'s skin` : found.skin.name;
    if (await save(name, found.skin, action)) {
      setFound(null);
      setInput('');
    }
  };

  const previewing = found !== null && found.skin.dataUrl === preview;
  return (
    <div className="col find-skins">
      <form className="row" onSubmit={submit}>
        <TextField
          className="grow"
          icon={Search}
          value={input}
          onChange={setInput}
          placeholder="Player name or skin link"
          autoFocus
        />
        <Button type="submit" variant="primary" loading={searching} disabled={!input.trim()}>
          Search
        </Button>
      </form>
      <div className="quick-picks">
        <span className="t-faint">Try</span>
        {QUICK_PICKS.map((name) => (
          <button key={name} type="button" className="quick-pick" onClick={() => void search(name)}>
            {name}
          </button>
        ))}
      </div>
      {error && <Notice tone="warning">{error}</Notice>}
      {found ? (
        <div className={previewing ? 'found-skin found-skin--previewing' : 'found-skin'}>
          <button
            type="button"
            className="found-skin-art"
            data-tip="Show on the model"
            aria-label="Show on the model"
            onClick={() => onPreview(found.skin)}
          >
            <SkinFigure src={found.skin.dataUrl} slim={found.skin.model === 'slim'} height={104} />
          </button>
          <div className="col grow">
            <span className="found-skin-name truncate">{found.skin.name}</span>
            <span className="t-faint">
              {found.skin.source === 'player' ? 'Current skin of this player' : `From ${found.host ?? 'a link'}`}
            </span>
            <Segmented
              size="sm"
              value={found.skin.model === 'slim' ? 'slim' : 'classic'}
              onChange={setModel}
              options={[
                { value: 'classic', label: 'Classic arms' },
                { value: 'slim', label: 'Slim arms' },
              ]}
            />
            <div className="row">
              <SaveFoundButtons busy={busy} canApply={canApply} onSave={(action) => void saveFound(action)} />
            </div>
          </div>
        </div>
      ) : (
        !error && (
          <p className="t-faint">
            Type any player's name to borrow their current skin, or paste a skin link. On skin sites, copy the link of
            the Download button. Found skins show on the model before you save anything.
          </p>
        )
      )}
    </div>
  );
}
